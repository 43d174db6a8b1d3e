// Cancelling the handshake window in both of its modes, against a peer on the test line that
// offers the handshake as the server does but never sends its version. (The whole handshake
// against cvserver is in server_test.cpp.)
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/pie_shape.h"
#include "cvclient/forms/window_helpers.h"
#include "cvclient/link/tests/pty_line.h"
#include "cvclient/tests/client_test_support.h"

using namespace corvane::client;
using namespace corvane::client::testing;
using corvane::link::testing::PtyLine;

namespace {

// Stops after its confirmation, leaving the client waiting for the version (state 3).
class HandshakePeer {
  public:
    explicit HandshakePeer(PtyLine& line) : line_(line) {
        thread_ = std::thread([this] { Run(); });
    }
    ~HandshakePeer() {
        stop_ = true;
        thread_.join();
    }
    HandshakePeer(const HandshakePeer&) = delete;
    HandshakePeer& operator=(const HandshakePeer&) = delete;

  private:
    void Pause(int ms) {
        for (int waited = 0; waited < ms && !stop_; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    void Run() {
        std::string heard;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stop_ && heard.find("ATHANDSHAKECLIENT\r") == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return;
            line_.Write("ATHANDSHAKESERVER\r");
            heard += line_.Read(18, 400);
        }
        // Far enough from the client's token that the client takes the burst on its own.
        Pause(300);
        if (!stop_) line_.Write("ATHANDSHAKEDONE\r");
    }

    PtyLine& line_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

constexpr int kHandshakeMs = 30000;

}  // namespace

class HandshakeTest : public QObject {
    Q_OBJECT
  private slots:
    void cancelWhileWaitingForTheVersion_data();
    void cancelWhileWaitingForTheVersion();
    void hintWhileTheLineIsSilent_data();
    void hintWhileTheLineIsSilent();
};

void HandshakeTest::cancelWhileWaitingForTheVersion_data() {
    QTest::addColumn<bool>("ntFamily");
    QTest::addColumn<bool>("byWindowManager");
    QTest::newRow("timer-driven") << true << false;
    QTest::newRow("blocking") << false << false;
    // Alt+F4 or the title bar's close button act as "Отмена".
    QTest::newRow("timer-driven, closed") << true << true;
    QTest::newRow("blocking, closed") << false << true;
}

void HandshakeTest::cancelWhileWaitingForTheVersion() {
    QFETCH(bool, ntFamily);
    QFETCH(bool, byWindowManager);
    TestEnvironment env(ntFamily);
    PtyLine line(1);
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    const QString confirmed = QStringLiteral("Получено подтверждение от  сервера...");

    // The user presses "Отмена" once the confirmation is in; the blocking mode only lets the
    // click through its own event processing.
    int backdropsWhileWaiting = -1;
    QTimer user;
    user.setInterval(20);
    connect(&user, &QTimer::timeout, &user, [&] {
        if (m.HS->Label1->text() != confirmed || !m.HS->Running()) return;
        user.stop();
        // A second connect while one runs starts nothing.
        const int before = m.BackdropCount;
        m.BitBtn2->click();
        backdropsWhileWaiting = m.BackdropCount - before;
        if (byWindowManager)
            m.HS->windowHandle()->close();
        else
            m.HS->BitBtn1->click();
    });
    user.start();

    HandshakePeer peer(line);
    m.BitBtn2->click();
    QTRY_VERIFY_WITH_TIMEOUT(!m.HS->Running(), kHandshakeMs);
    QCOMPARE(backdropsWhileWaiting, 0);
    QCOMPARE(m.HS->Label1->text(), confirmed);
    QVERIFY(!m.HS->isVisible());
    QVERIFY(!m.Connected);
    QVERIFY(m.PortOpen());
    QVERIFY(m.ServerVersion.isEmpty());
    QVERIFY(!m.GroupBox1->isEnabled());
    QVERIFY(!m.GroupBox2->isEnabled());
    QVERIFY(!m.ComTim->isActive());
    QVERIFY(!m.HS->Timer1->isActive());
    // Nothing waits any more, and the status bar no longer says so.
    QCOMPARE(m.StatusText(), QStringLiteral("Связь с сервером не установлена"));
    // The server answered: no hint about a silent line came up meanwhile.
    QVERIFY(!m.HS->HintTimer->isActive());
    QVERIFY(!m.HS->LabelHint->isVisible());
    // The main window's buttons act again: "Открыть порт" closes the open port.
    m.BitBtn1->click();
    QVERIFY(!m.PortOpen());
}

void HandshakeTest::hintWhileTheLineIsSilent_data() {
    QTest::addColumn<bool>("ntFamily");
    QTest::newRow("timer-driven") << true;
    QTest::newRow("blocking") << false;
}

// Nobody answers on the line: after the wait the hint line appears under the pie, the window
// keeps waiting, and "Отмена" ends it.
void HandshakeTest::hintWhileTheLineIsSilent() {
    QFETCH(bool, ntFamily);
    TestEnvironment env(ntFamily);
    PtyLine line(1);
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    THS& hs = *m.HS;
    hs.HintDelayMs = 1000;
    const int plainHeight = hs.height();

    struct Seen {
        bool first = true;
        bool hiddenAtFirst = false;
        QString hint;
        QString label;
        QString status;
        bool running = false;
        bool hintInside = false;
        bool backdropCovers = false;
    } seen;
    QTimer user;
    user.setInterval(20);
    connect(&user, &QTimer::timeout, &user, [&] {
        if (!hs.Running()) return;
        if (seen.first) {
            seen.first = false;
            seen.hiddenAtFirst = !hs.LabelHint->isVisible();
            return;
        }
        if (!hs.LabelHint->isVisible()) return;
        user.stop();
        seen.hint = hs.LabelHint->text();
        seen.label = hs.Label1->text();
        seen.status = m.StatusText();
        seen.running = hs.Running();
        seen.hintInside = hs.rect().contains(hs.LabelHint->geometry()) &&
                          hs.LabelHint->geometry().top() >= hs.Pie1->geometry().bottom();
        seen.backdropCovers = !hs.Backdrop || hs.Backdrop->geometry() == hs.rect();
        hs.BitBtn1->click();
    });
    user.start();
    m.BitBtn2->click();
    QTRY_VERIFY_WITH_TIMEOUT(!hs.Running(), 30000);
    QVERIFY(seen.hiddenAtFirst);
    QCOMPARE(seen.hint, QStringLiteral("Нет ответа: порт COM1, 115200 бод. Проверьте кабель и "
                                       "запущен ли сервер."));
    QVERIFY(seen.running);
    QCOMPARE(seen.label, QStringLiteral("Ожидаем соединения с сервером..."));
    QCOMPARE(seen.status, QStringLiteral("Ожидаем соединения с сервером..."));
    QVERIFY(seen.hintInside);
    QVERIFY(seen.backdropCovers);
    // Cancelled: the status bar no longer says it waits; the next showing starts without hint.
    QCOMPARE(m.StatusText(), QStringLiteral("Связь с сервером не установлена"));
    QVERIFY(!m.Connected);
    QVERIFY(m.PortOpen());
    QVERIFY(!hs.HintTimer->isActive());
    QCOMPARE(hs.height(), plainHeight);
}

QTEST_MAIN(HandshakeTest)
#include "handshake_test.moc"
