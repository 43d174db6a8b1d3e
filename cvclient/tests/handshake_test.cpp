// The handshake window in both of its modes against a peer on the test line that behaves as the
// server does: its request token until the client answers, then the confirmation and the version
// as separate bursts.
#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "cvclient/forms/bit_button.h"
#include "cvclient/link/tests/pty_line.h"
#include "cvclient/tests/client_test_support.h"

using namespace corvane::client;
using namespace corvane::client::testing;
using corvane::link::testing::PtyLine;

namespace {

class HandshakePeer {
public:
    // Without a version the peer stops after its confirmation, leaving the client in state 3.
    HandshakePeer(PtyLine& line, std::string version) : line_(line), version_(std::move(version)) {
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
        for (int waited = 0; waited < ms && !stop_; waited += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    void Run() {
        std::string heard;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!stop_ && heard.find("ATHANDSHAKECLIENT\r") == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline) return;
            line_.Write("ATHANDSHAKESERVER\r");
            heard += line_.Read(18, 400);
        }
        // Bursts far enough apart that the client takes each on its own.
        Pause(300);
        if (stop_) return;
        line_.Write("ATHANDSHAKEDONE\r");
        Pause(400);
        if (!stop_ && !version_.empty()) line_.Write(version_ + "\r");
    }

    PtyLine& line_;
    std::string version_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

constexpr int kHandshakeMs = 30000;

}  // namespace

class HandshakeTest : public QObject {
    Q_OBJECT
private slots:
    void fullHandshake_data();
    void fullHandshake();
    void cancelWhileWaitingForTheVersion_data();
    void cancelWhileWaitingForTheVersion();
};

void HandshakeTest::fullHandshake_data() {
    QTest::addColumn<bool>("ntFamily");
    QTest::addColumn<bool>("commandLine");
    QTest::newRow("timer-driven, with the command line") << true << true;
    QTest::newRow("blocking") << false << false;
}

void HandshakeTest::fullHandshake() {
    QFETCH(bool, ntFamily);
    QFETCH(bool, commandLine);
    TestEnvironment env(ntFamily);
    PtyLine line(1);
    env.Store("CommandPromptEnable", Dword(commandLine ? 1 : 0));
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QCOMPARE(m.IsWindowsNT, ntFamily);
    QVERIFY(ShowMain(*forms));
    const int heightBefore = m.Height();

    HandshakePeer peer(line, "2.0.1");
    m.BitBtn2->click();
    if (ntFamily) {
        // The click returns at the first token; the window's timer and the pump go on.
        QVERIFY(m.HS->isVisible());
        QVERIFY(m.HS->Backdrop);
        QVERIFY(m.ComTim->isActive());
    } else {
        // The blocking loop returns when everything is done.
        QVERIFY(m.Connected);
    }
    QTRY_VERIFY_WITH_TIMEOUT(m.StatusText() == QStringLiteral("Хендшейк установлен!"), kHandshakeMs);
    QVERIFY(m.Connected);
    QVERIFY(!m.HS->Running());
    QVERIFY(!m.HS->isVisible());
    QVERIFY(!m.HS->Backdrop);
    QCOMPARE(m.HS->HandshakeState, uint8_t(THS::Idle));
    QCOMPARE(m.HS->Label1->text(), QStringLiteral("Хендшейк установлен!"));
    QVERIFY(!m.ComTim->isActive());
    QVERIFY(m.PortOpen());
    QCOMPARE(m.ServerVersion, QStringLiteral("2.0.1"));
    QVERIFY(m.GroupBox1->isEnabled());
    QVERIFY(m.GroupBox2->isEnabled());
    QVERIFY(m.GroupBox5->isEnabled());
    QCOMPARE(m.GroupBox3->isVisible(), commandLine);
    QCOMPARE(m.GroupBox3->isEnabled(), commandLine);
    QCOMPARE(m.Height(), heightBefore + (commandLine ? m.GroupBox3->height() : 0));
    if (commandLine) {
        // The command line sits between the bottom bar and the status bar.
        QTRY_COMPARE(m.GroupBox3->y() + m.GroupBox3->height(), m.StatusBar1->y());
        QCOMPARE(m.GroupBox5->y() + m.GroupBox5->height() + 3, m.GroupBox3->y());
    }

    // The About window now shows the server's version.
    m.O1Click();
    QCOMPARE(m.FAbout->Label2->text(), QStringLiteral("Версия сервера: 2.0.1"));
    m.FAbout->bClose->click();
}

void HandshakeTest::cancelWhileWaitingForTheVersion_data() {
    QTest::addColumn<bool>("ntFamily");
    QTest::newRow("timer-driven") << true;
    QTest::newRow("blocking") << false;
}

void HandshakeTest::cancelWhileWaitingForTheVersion() {
    QFETCH(bool, ntFamily);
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
        m.HS->BitBtn1->click();
    });
    user.start();

    HandshakePeer peer(line, std::string());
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
    QCOMPARE(m.StatusText(), QStringLiteral("Ожидаем соединения с сервером..."));
}

QTEST_MAIN(HandshakeTest)
#include "handshake_test.moc"
