#include "cvclient/forms/handshake_window.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/main_window.h"
#include "cvclient/forms/pie_shape.h"
#include "cvclient/forms/window_helpers.h"
#include "protocol/code_pages.h"

namespace corvane::client {
namespace {

constexpr std::string_view kServerToken = "ATHANDSHAKESERVER\r";
constexpr std::string_view kClientToken = "ATHANDSHAKECLIENT\r";
constexpr std::string_view kDoneToken = "ATHANDSHAKEDONE\r";
constexpr uint32_t kRingTake = 18;
constexpr uint32_t kPumpChunk = 100;
constexpr int kFirstTickMs = 10;
constexpr int kFinishTickMs = 200;
constexpr int kClientTokenPauseMs = 100;
constexpr int kCompletionPauseMs = 1000;

using Buffer = std::array<uint8_t, 255>;

// The buffer's text up to its first zero byte.
std::string_view TextOf(const Buffer& b) {
    const auto* bytes = reinterpret_cast<const char*>(b.data());
    return std::string_view(bytes, strnlen(bytes, b.size()));
}

// The version line as a window text.
QString VersionOf(const link::VersionLine& line) {
    return QString::fromStdString(FromWin1251(line.Text()));
}

}  // namespace

THS::THS(TForm1& main) : QWidget(nullptr, Qt::Window), main_(main) {
    setObjectName(QStringLiteral("HS"));
    setFixedSize(349, 66);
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
}

void THS::FormCreate() {
    HandshakeState = Idle;
    setWindowOpacity(1.0);
    Timer1->stop();
}

void THS::SetLabel(const QString& text) {
    Label1->setText(text);
}

void THS::PieStep() {
    // Blue: the colour value 0xFF0000 of the form's palette is stored as blue, green, red.
    Pie1->SetColor(QColor(0, 0, 255));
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
    main_.Connected = false;
    main_.PurgeRx();
    SetLabel(QStringLiteral("Ожидаем соединения с сервером..."));
    main_.SetStatusText(QStringLiteral("Ожидаем соединения с сервером..."));
    Pie1->StartAngle = 60;
    Pie1->EndAngle = 100;
    if (!main_.IsWindowsNT) {
        HandshakeLoop();
        return 0;
    }
    Timer1->setInterval(kFirstTickMs);
    Timer1->start();
    HandshakeState = AwaitingToken;
    main_.StartPump(kPumpChunk);
    // Ends with the first token, or when the handshake is cancelled.
    while (HandshakeState == AwaitingToken)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return 0;
}

void THS::Timer1Timer() {
    Buffer buffer{};
    PieStep();
    if (HandshakeState == Finishing) {
        CompleteHandshake(true);
        return;
    }
    if (HandshakeState == VersionReceived) {
        Timer1->setInterval(kFinishTickMs);
        main_.StopPump();
        HandshakeState = Finishing;
        return;
    }
    if (HandshakeState == ClientTokenDue) {
        main_.PurgeTx();
        main_.WritePort(kClientToken.data(), uint32_t(kClientToken.size()));
        HandshakeState = AwaitingToken;
        return;
    }
    if (main_.RxRing.RxPending && HandshakeState == AwaitingToken) {
        main_.RxRing.RingGet(buffer.data(), kRingTake);
        const std::string_view text = TextOf(buffer);
        if (text == kServerToken) {
            main_.PurgeRx();
            main_.RxRing.RingClear();
            HandshakeState = ClientTokenDue;
            SetLabel(QStringLiteral("Получен запрос от  сервера..."));
        } else if (text == kDoneToken) {
            main_.RxRing.RingClear();
            versionLine_ = {};
            HandshakeState = AwaitingVersion;
            SetLabel(QStringLiteral("Получено подтверждение от  сервера..."));
        }
    }
    if (main_.RxRing.RxPending && HandshakeState == AwaitingVersion) {
        buffer.fill(0);
        main_.RxRing.RingGet(buffer.data(), kRingTake);
        if (versionLine_.Add(TextOf(buffer))) {
            SetLabel(QStringLiteral("Получена версия сервера."));
            HandshakeState = VersionReceived;
            main_.ServerVersion = VersionOf(versionLine_);
        }
    }
}

void THS::HandshakeLoop() {
    HandshakeState = AwaitingToken;
    while (HandshakeState != Idle) {
        PieStep();
        QCoreApplication::processEvents();
        // Cancelled while events were processed.
        if (HandshakeState == Idle) break;
        Buffer buffer{};
        uint32_t count = HandshakeState == AwaitingToken    ? 19
                         : HandshakeState == ClientTokenDue ? 17
                                                            : 255;
        if (main_.ReadPort(buffer.data(), count) != 0) continue;
        const std::string_view text = TextOf(buffer);
        if (HandshakeState == AwaitingVersion) {
            link::VersionLine line;
            if (!line.Add(text)) {
                Buffer rest{};
                uint32_t restCount = uint32_t(rest.size() - text.size());
                if (main_.ReadPort(rest.data(), restCount) == 0) line.Add(TextOf(rest));
            }
            SetLabel(QStringLiteral("Получена версия сервера."));
            HandshakeState = VersionReceived;
            main_.ServerVersion = VersionOf(line);
            break;
        }
        if (text == kServerToken) {
            main_.PurgeRx();
            HandshakeState = ClientTokenDue;
            SetLabel(QStringLiteral("Получен запрос от  сервера..."));
            std::this_thread::sleep_for(std::chrono::milliseconds(kClientTokenPauseMs));
            main_.WritePort(kClientToken.data(), uint32_t(kClientToken.size()));
            QCoreApplication::processEvents();
        }
        if (text == kDoneToken) {
            main_.PurgeRx();
            HandshakeState = AwaitingVersion;
            SetLabel(QStringLiteral("Получено подтверждение от  сервера..."));
            QCoreApplication::processEvents();
        }
    }
    if (HandshakeState == VersionReceived) CompleteHandshake(false);
}

void THS::CompleteHandshake(bool timerMode) {
    HandshakeState = Idle;
    main_.Connected = true;
    SetLabel(QStringLiteral("Хендшейк установлен!"));
    main_.PurgeTx();
    main_.PurgeRx();
    if (timerMode) main_.RxRing.RingClear();
    main_.Delay(kCompletionPauseMs);
    main_.EnableWorkPanels();
    EndHandshake();
    main_.SetStatusText(QStringLiteral("Хендшейк установлен!"));
}

void THS::EndHandshake() {
    main_.StopPump();
    HandshakeState = Idle;
    main_.PurgeRx();
    Timer1->stop();
    ReleaseBackdrop(Backdrop);
    running_ = false;
    close();
}

void THS::BitBtn1Click() {
    EndHandshake();
}

void THS::closeEvent(QCloseEvent* event) {
    // Closed by the window manager while it runs: as "Отмена", or the handshake would go on
    // without a window and keep the main window's buttons from starting anything.
    if (running_) EndHandshake();
    QWidget::closeEvent(event);
}

void THS::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape)
        BitBtn1->click();
    else
        QWidget::keyPressEvent(event);
}

}  // namespace corvane::client
