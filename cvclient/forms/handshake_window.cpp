/*
 * Runs the handshake window. StartHandshake opens the port if needed, clears the input, arms the
 * hint timer and picks a mode. In the blocking mode it calls Handshake::Run. In the timer mode it
 * starts Timer1 and the receive pump, then spins the event loop while the state is AwaitingToken.
 * Each tick turns the pie and advances the handshake with RunTick: Finishing slows the tick and
 * stops the pump, Waiting stores the version once it has arrived, and Complete runs
 * CompleteHandshake. Success, Cancel, Escape and a window close all end in EndHandshake, which
 * stops the pump and timers, hides the hint, releases the backdrop and closes the window.
 */
#include "cvclient/forms/handshake_window.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <chrono>
#include <thread>

#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/main_window.h"
#include "cvclient/forms/pie_shape.h"
#include "cvclient/forms/window_helpers.h"
#include "protocol/code_pages.h"

namespace corvane::client {
namespace {

// Chunk passed to StartPump in the timer-driven mode.
constexpr uint32_t kPumpChunk = 100;
// Tick while waiting for the token; after RunTick reports Finishing, the tick is kFinishTickMs.
constexpr int kFirstTickMs = 10;
constexpr int kFinishTickMs = 200;
// Pause after success, before the work panels are enabled.
constexpr int kCompletionPauseMs = 1000;
constexpr int kWidth = 349;
constexpr int kHeight = 66;
// Height the window grows by while the hint is shown.
constexpr int kHintHeight = 36;
// A constant because BitBtn1Click compares the status text with it to tell whether waiting was
// still shown.
const char kWaitingText[] = "Ожидаем соединения с сервером...";

}  // namespace

THS::THS(TForm1& main)
    : QWidget(nullptr, Qt::Window), main_(main), line_(main.Port(), &main.RxRing) {
    setObjectName(QStringLiteral("HS"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 12, 240, 17);
    Pie1 = new PieShape(this);
    Pie1->setObjectName(QStringLiteral("Pie1"));
    Pie1->setGeometry(290, 8, 49, 49);
    BitBtn1 = new BitBtn(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setText(QStringLiteral("Отмена"));
    BitBtn1->setGeometry(16, 34, 89, 25);
    connect(BitBtn1, &QPushButton::clicked, this, &THS::BitBtn1Click);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kFirstTickMs);
    connect(Timer1, &QTimer::timeout, this, &THS::Timer1Timer);
    LabelHint = new QLabel(this);
    LabelHint->setObjectName(QStringLiteral("LabelHint"));
    LabelHint->setWordWrap(true);
    // Placed just under the normal height, out of view until ShowHint makes the window taller.
    LabelHint->setGeometry(16, kHeight - 4, kWidth - 32, kHintHeight);
    LabelHint->hide();
    HintTimer = new QTimer(this);
    HintTimer->setObjectName(QStringLiteral("HintTimer"));
    HintTimer->setSingleShot(true);
    connect(HintTimer, &QTimer::timeout, this, &THS::ShowHint);
}

void THS::ShowHint() {
    const link::PortOperations& port = main_.Port();
    LabelHint->setText(
        QStringLiteral("Нет ответа: порт COM%1, %2 бод. Проверьте кабель и запущен ли сервер.")
            .arg(port.PortNumber)
            .arg(port.CurrentBaud));
    setFixedSize(kWidth, kHeight + kHintHeight);
    // Keeps the backdrop covering the taller window.
    if (Backdrop) Backdrop->resize(size());
    LabelHint->show();
}

void THS::HideHint() {
    HintTimer->stop();
    LabelHint->hide();
    setFixedSize(kWidth, kHeight);
}

void THS::FormCreate() {
    // Puts the window back to rest: no handshake, full opacity, timer off.
    handshake_.Stop();
    setWindowOpacity(1.0);
    Timer1->stop();
}

void THS::SetLabel(const QString& text) {
    Label1->setText(text);
}

link::HandshakeHooks THS::Hooks() {
    link::HandshakeHooks hooks;
    hooks.label = [this](const std::string& text) {
        // The server answers: the hint about a silent line would mislead.
        HintTimer->stop();
        SetLabel(QString::fromStdString(text));
    };
    hooks.step = [this] {
        PieStep();
        // Events are processed after each step so the pie repaints and a Cancel click is seen
        // during the blocking loop.
        QCoreApplication::processEvents();
    };
    hooks.processEvents = [] { QCoreApplication::processEvents(); };
    // Blocks the thread without processing events, unlike main_.Delay.
    hooks.delay = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    return hooks;
}

void THS::PieStep() {
    // Blue: the colour value 0xFF0000 of the form's palette is stored as blue, green, red.
    Pie1->SetColor(QColor(0, 0, 255));
    // Starting from 60 and 100, each step takes 10 degrees off; an angle reaching 0 turns into 360
    // on the next step.
    Pie1->StartAngle = Pie1->StartAngle <= 0 ? 360 : Pie1->StartAngle - 10;
    Pie1->EndAngle = Pie1->EndAngle <= 0 ? 360 : Pie1->EndAngle - 10;
    Pie1->update();
}

int THS::StartHandshake() {
    running_ = true;
    if (!main_.PortOpen()) {
        SetLabel(QStringLiteral("Открываем порт"));
        if (!main_.ReopenPort()) return 6;
    }
    // Clears the connection flag and the stale input, so leftover bytes are not taken as the
    // server's answer.
    main_.Connected = false;
    main_.PurgeRx();
    SetLabel(QString::fromUtf8(kWaitingText));
    main_.SetStatusText(QString::fromUtf8(kWaitingText));
    // The label hook stops this timer when the server first answers.
    HintTimer->start(HintDelayMs);
    Pie1->StartAngle = 60;
    Pie1->EndAngle = 100;
    // Blocking mode; it returns 0 whether or not Run succeeds.
    if (!main_.IsWindowsNT) {
        HandshakeLoop();
        return 0;
    }
    Timer1->setInterval(kFirstTickMs);
    Timer1->start();
    handshake_.Start();
    main_.StartPump(kPumpChunk);
    // Ends with the first token, or when the handshake is cancelled.
    while (handshake_.state() == link::Handshake::AwaitingToken)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return 0;
}

void THS::Timer1Timer() {
    PieStep();
    // The hooks are built fresh on every tick.
    switch (handshake_.RunTick(Hooks())) {
        case link::Handshake::Tick::Complete:
            CompleteHandshake(true);
            break;
        case link::Handshake::Tick::Finishing:
            Timer1->setInterval(kFinishTickMs);
            main_.StopPump();
            break;
        case link::Handshake::Tick::Waiting:
            // The version is stored as soon as the state shows it arrived, before the handshake
            // completes.
            if (handshake_.state() == link::Handshake::VersionReceived) StoreVersion();
            break;
    }
}

void THS::HandshakeLoop() {
    // The version is stored and the handshake completed only when Run returns true.
    if (!handshake_.Run(Hooks())) return;
    StoreVersion();
    CompleteHandshake(false);
}

void THS::StoreVersion() {
    // The version arrives in Windows-1251 and is converted before it becomes a QString.
    main_.ServerVersion = QString::fromStdString(FromWin1251(handshake_.Version()));
}

void THS::CompleteHandshake(bool timerMode) {
    handshake_.Stop();
    main_.Connected = true;
    SetLabel(QStringLiteral("Хендшейк установлен!"));
    main_.PurgeTx();
    main_.PurgeRx();
    // Only the timer mode fed the ring, so only that mode clears it.
    if (timerMode) main_.RxRing.RingClear();
    main_.Delay(kCompletionPauseMs);
    main_.EnableWorkPanels();
    EndHandshake();
    main_.SetStatusText(QStringLiteral("Хендшейк установлен!"));
}

void THS::EndHandshake() {
    // The pump stops before the receive purge, so nothing refills the input afterwards.
    main_.StopPump();
    handshake_.Stop();
    main_.PurgeRx();
    Timer1->stop();
    HideHint();
    ReleaseBackdrop(Backdrop);
    // Cleared before close(), so closeEvent does not run BitBtn1Click a second time.
    running_ = false;
    close();
}

void THS::BitBtn1Click() {
    EndHandshake();
    // Nothing waits any more; an error of the port's opening stays in view.
    if (main_.StatusText() == QString::fromUtf8(kWaitingText))
        main_.SetStatusText(QStringLiteral("Связь с сервером не установлена"));
}

void THS::closeEvent(QCloseEvent* event) {
    // Closed by the window manager while it runs: as "Отмена", or the handshake would go on
    // without a window and keep the main window's buttons from starting anything.
    if (running_) BitBtn1Click();
    QWidget::closeEvent(event);
}

void THS::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        BitBtn1->click();
    else
        QWidget::keyPressEvent(event);
}

}  // namespace corvane::client
