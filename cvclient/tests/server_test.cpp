// The client against cvserver on a pseudo-terminal: the connect button's handshake in both
// modes ends with the panels enabled, a second connect finds the handshake again, and the stop
// button ends the server.
#include <sys/wait.h>

#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <optional>
#include <string>

#include "cvclient/forms/about_window.h"
#include "cvclient/forms/bit_button.h"
#include "cvclient/tests/client_test_support.h"
#include "testing/child_process.h"

using namespace corvane::client;
using namespace corvane::client::testing;

class ServerTest : public QObject {
    Q_OBJECT
  private slots:
    void connectAndStop_data();
    void connectAndStop();
};

void ServerTest::connectAndStop_data() {
    QTest::addColumn<bool>("ntFamily");
    QTest::addColumn<bool>("commandLine");
    QTest::newRow("timer-driven, with the command line") << true << true;
    QTest::newRow("blocking") << false << false;
}

void ServerTest::connectAndStop() {
    QFETCH(bool, ntFamily);
    QFETCH(bool, commandLine);
    TestEnvironment env(ntFamily);
    env.Store("CommandPromptEnable", Dword(commandLine ? 1 : 0));
    const std::filesystem::path board = env.Dir().toStdString();
    std::filesystem::create_directories(board / "c");
    std::filesystem::create_directories(board / "a");
    const std::filesystem::path log = board / "server.log";

    // The server points COM1 of the test's device directory at its pseudo-terminal.
    corvane::testing::ChildProcess server;
    QVERIFY(server.Start(
        corvane::testing::BinPath("cvserver"),
        {"--pty", "--link", "COM1", "--drive", "C=" + (board / "c").string(), "--drive",
         "A=" + (board / "a").string(), "--burst-gap", "500", "--log", log.string()}));
    QVERIFY(server.ReadLine(10000).has_value());

    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QCOMPARE(m.IsWindowsNT, ntFamily);
    QVERIFY(ShowMain(*forms));
    const int heightBefore = m.Height();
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
    QTRY_VERIFY_WITH_TIMEOUT(m.StatusText() == QStringLiteral("Хендшейк установлен!"), 30000);
    QVERIFY(m.Connected);
    QVERIFY(m.ServerVersion.startsWith(QStringLiteral("cvserver")));
    QCOMPARE(m.HS->Label1->text(), QStringLiteral("Хендшейк установлен!"));
    QVERIFY(!m.HS->isVisible());
    QVERIFY(!m.HS->Running());
    QVERIFY(!m.HS->Backdrop);
    QVERIFY(!m.ComTim->isActive());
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
    QCOMPARE(m.FAbout->Label2->text(), QStringLiteral("Версия сервера: ") + m.ServerVersion);
    m.FAbout->bClose->click();

    // A second connect in the same window finds the handshake again.
    m.ServerVersion.clear();
    m.BitBtn2->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        m.StatusText() == QStringLiteral("Хендшейк установлен!") && !m.HS->Running(), 30000);
    QVERIFY(m.Connected);
    QVERIFY(m.ServerVersion.startsWith(QStringLiteral("cvserver")));

    m.BitBtn4->click();
    QCOMPARE(m.StatusText(), QStringLiteral("Сервер остановлен"));
    QVERIFY(!m.Connected);
    QVERIFY(m.PortOpen());
    QVERIFY(m.GroupBox1->isEnabled());
    // The stop request ends the server program.
    const std::optional<int> status = server.WaitExit(10000);
    QVERIFY(status.has_value());
    QVERIFY(WIFEXITED(*status));
    QCOMPARE(WEXITSTATUS(*status), 0);
}

QTEST_MAIN(ServerTest)
#include "server_test.moc"
