// The dialog offscreen: start-up, the header of the file, whole runs, keys and the password.
#include "update/update_dlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "update/tests/ftp_test_server.h"
#include "update/tests/private_network.h"
#include "update/update_app.h"

namespace corvane::update {
namespace {

using namespace corvane::update::testing;
namespace fs = std::filesystem;

// Set once in main before QApplication exists; tests that need the server skip when it is false.
bool gNetwork = false;
// The reason EnterPrivateNetwork gave when it failed, shown in skip messages.
std::string gNetworkWhy;

}  // namespace

// Qt Test calls init before and cleanup after each private slot below, so every test gets a fresh
// directory and hook.
class UpdateDlgTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void startWithoutScriptShowsTheErrorAndEnds_data();
    void startWithoutScriptShowsTheErrorAndEnds();
    void titleAndCommentsAtStart();
    void wholeRunIsLoggedAndEndsWithOk();
    void failedRunsSaySoInStatusAndBox_data();
    void failedRunsSaySoInStatusAndBox();
    void emptyFileUploadShowsTheBarComplete();
    void enterStartsARun();
    void secondRunIsRefusedWhileOneRuns();
    void passwordFieldHidesItsText();
    void escCloses();
    void aboutShowsTheMaker();

  private:
    // Looks a control up by object name and ends the whole test run with qFatal when it is absent,
    // so a renamed widget fails loudly instead of being dereferenced as null.
    template <typename T>
    T* Find(QWidget& dialog, const char* name) {
        T* w = dialog.findChild<T*>(QString::fromLatin1(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    // Every row of listLog, top to bottom.
    QStringList LogOf(QWidget& dialog) {
        QStringList lines;
        auto* list = Find<QListWidget>(dialog, "listLog");
        for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
        return lines;
    }
    // Serves the temporary tree's server folder. The test is skipped without the private network
    // and fails with the server's own reason when Start fails.
    void StartServer(const FtpServerOptions& options = {}) {
        if (!gNetwork)
            QSKIP(qPrintable(QString::fromStdString("no network namespace: " + gNetworkWhy)));
        std::string why;
        fs::create_directories(dir_->Path() / "server");
        QVERIFY2(server_.Start(dir_->Path() / "server", dir_->Path(), options, why), why.c_str());
    }
    // The dialog opens update.dat from the working directory, which init sets to Local().
    void WriteScript(const std::string& text) { WriteFile(Local() / "update.dat", text); }
    fs::path Local() const { return dir_->Path() / "local"; }
    // The password holds a blank, so the run must pass it to the server whole.
    void Fill(QWidget& dialog, const QString& ip) {
        Find<QLineEdit>(dialog, "editRemoteIp")->setText(ip);
        Find<QLineEdit>(dialog, "editUserName")->setText(QStringLiteral("board"));
        Find<QLineEdit>(dialog, "editPassword")->setText(QStringLiteral("s3cret pass"));
    }

    // A fresh temporary tree for each test, holding the local folder and the server folder.
    std::unique_ptr<TempDir> dir_;
    FtpTestServer server_;
    // Working directory from before init, restored in cleanup before the tree is deleted.
    fs::path previous_;
    // Each message box the dialog asked for, as kind|caption|text, collected by the hook instead
    // of shown.
    QStringList boxes_;
};

void UpdateDlgTest::init() {
    dir_ = std::make_unique<TempDir>();
    fs::create_directories(Local());
    previous_ = fs::current_path();
    fs::current_path(Local());
    boxes_.clear();
    // A modal box would block an offscreen test, so the hook records it instead. Critical is
    // recorded as error and every other icon as info.
    CUpdateDlg::SetMessageBoxHook(
        [this](QWidget*, QMessageBox::Icon icon, const QString& caption, const QString& text) {
            const QString kind =
                icon == QMessageBox::Critical ? QStringLiteral("error") : QStringLiteral("info");
            boxes_ << kind + QLatin1Char('|') + caption + QLatin1Char('|') + text;
        });
}

// The working directory is moved back out of the temporary tree before that tree is deleted.
void UpdateDlgTest::cleanup() {
    server_.Stop();
    fs::current_path(previous_);
    dir_.reset();
}

// Two ways the script can fail to open: it is absent, or a directory has its name.
void UpdateDlgTest::startWithoutScriptShowsTheErrorAndEnds_data() {
    QTest::addColumn<bool>("directory");
    QTest::newRow("no update.dat") << false;
    QTest::newRow("update.dat is a directory") << true;
}

void UpdateDlgTest::startWithoutScriptShowsTheErrorAndEnds() {
    QFETCH(bool, directory);
    if (directory) fs::create_directories(Local() / "update.dat");
    // Run returns 1 when InitDialog fails, and no window may be left visible.
    CUpdateApp app;
    QCOMPARE(app.Run(), 1);
    QCOMPARE(
        boxes_,
        QStringList{QStringLiteral("error|Update Shell|Unable to find update information file.")});
    for (QWidget* w : QApplication::topLevelWidgets()) QVERIFY(!w->isVisible());
}

void UpdateDlgTest::titleAndCommentsAtStart() {
    // Comments lose their semicolon, title sets the caption with its leading blank, and a comment
    // after bye is still read. The CR LF ends are trimmed for display.
    WriteScript(";Server update\r\ntitle Board update\r\ncd /bin\r\nbye\r\n; after bye\r\n");
    CUpdateDlg dialog;
    QVERIFY(dialog.InitDialog());
    QCOMPARE(dialog.windowTitle(), QStringLiteral(" Board update"));
    QCOMPARE(LogOf(dialog),
             (QStringList{QStringLiteral("Orvex Update Shell Version 1.02"),
                          QStringLiteral("Server update"), QStringLiteral(" after bye")}));
    QCOMPARE(Find<QLabel>(dialog, "labelStatus")->text(), QStringLiteral("Ready"));
    QVERIFY(boxes_.isEmpty());
}

void UpdateDlgTest::wholeRunIsLoggedAndEndsWithOk() {
    StartServer();
    WriteFile(Local() / "app.exe", std::string(10000, 'a'));
    WriteFile(dir_->Path() / "server" / "gone.cfg", "old");
    WriteScript(
        ";Server update\ntitle Board update\ndel gone.cfg\nmd bin\ncd bin\nput app.exe\nbye\n");
    CUpdateDlg dialog;
    QVERIFY(dialog.InitDialog());
    dialog.show();
    Fill(dialog, QStringLiteral("127.0.0.1"));
    // The click runs the whole update synchronously inside OnUpdate, so the checks below see the
    // finished run.
    QTest::mouseClick(Find<QPushButton>(dialog, "btnUpdate"), Qt::LeftButton);

    QCOMPARE(LogOf(dialog),
             (QStringList{
                 QStringLiteral("Orvex Update Shell Version 1.02"), QStringLiteral("Server update"),
                 QStringLiteral("Connecting to 127.0.0.1..."), QStringLiteral("Connected."),
                 QStringLiteral("Delete gone.cfg"), QStringLiteral("Make directory \"bin\""),
                 QStringLiteral("Change directory to \"bin\""), QStringLiteral("Update app.exe"),
                 QStringLiteral("Disconnectd from server.")}));
    QCOMPARE(Find<QLabel>(dialog, "labelStatus")->text(), QStringLiteral("OK!"));
    // The bar is back at 0 after the run, although the upload reached its end.
    QCOMPARE(Find<QProgressBar>(dialog, "progressBar")->value(), 0);
    QCOMPARE(boxes_, QStringList{QStringLiteral("info|Done|Update completed.")});
    QCOMPARE(ReadFile(dir_->Path() / "server" / "bin" / "app.exe"), std::string(10000, 'a'));
    QVERIFY(!fs::exists(dir_->Path() / "server" / "gone.cfg"));
    // Buttons are enabled again and the dialog stays open after a successful run.
    QVERIFY(Find<QPushButton>(dialog, "btnUpdate")->isEnabled());
    QVERIFY(dialog.isVisible());
}

void UpdateDlgTest::failedRunsSaySoInStatusAndBox_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("hangupAt");
    QTest::addColumn<QString>("lastLog");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("box");
    // A cd the server refuses: one failed command and a normal disconnect.
    QTest::newRow("refused command")
        << QStringLiteral("s3cret pass") << QString() << QStringLiteral("Disconnectd from server.")
        << QStringLiteral("Failed!")
        << QStringLiteral(
               "error|Update Shell|1 command failed. The update was "
               "not completed; the log shows why.");
    // A wrong password: the run goes on, the cd fails unauthenticated, and the box also names the
    // rejected login.
    QTest::newRow("rejected login")
        << QStringLiteral("wrong") << QString() << QStringLiteral("Disconnectd from server.")
        << QStringLiteral("Failed!")
        << QStringLiteral(
               "error|Update Shell|The login was rejected. 1 command "
               "failed. The update was not completed; the log shows "
               "why.");
    // The server hangs up at the command naming nowhere, so the run ends with its lost-connection
    // line, status and box.
    QTest::newRow("lost connection")
        << QStringLiteral("s3cret pass") << QStringLiteral("nowhere")
        << QStringLiteral("Connection to the server lost.") << QStringLiteral("Connection lost!")
        << QStringLiteral(
               "error|Update Shell|The connection to the server was "
               "lost. The update was not completed; the log shows "
               "the last command.");
}

void UpdateDlgTest::failedRunsSaySoInStatusAndBox() {
    QFETCH(QString, password);
    QFETCH(QString, hangupAt);
    QFETCH(QString, lastLog);
    QFETCH(QString, status);
    QFETCH(QString, box);
    FtpServerOptions options;
    options.hangupAt = hangupAt.toStdString();
    StartServer(options);
    WriteScript("cd nowhere\nbye\n");
    CUpdateDlg dialog;
    QVERIFY(dialog.InitDialog());
    dialog.show();
    Fill(dialog, QStringLiteral("127.0.0.1"));
    // Overrides the password Fill set, for the rejected-login row.
    Find<QLineEdit>(dialog, "editPassword")->setText(password);
    QTest::mouseClick(Find<QPushButton>(dialog, "btnUpdate"), Qt::LeftButton);
    QCOMPARE(LogOf(dialog).last(), lastLog);
    // In every row the cd was attempted before the run ended.
    QVERIFY(LogOf(dialog).contains(QStringLiteral("Change directory to \"nowhere\"")));
    QCOMPARE(Find<QLabel>(dialog, "labelStatus")->text(), status);
    QCOMPARE(boxes_, QStringList{box});
}

// An empty file must still show a finished transfer. SetProgressRange keeps the maximum at least
// 1, so the bar never turns into a busy indicator, which is what min equal to max would give.
void UpdateDlgTest::emptyFileUploadShowsTheBarComplete() {
    StartServer();
    WriteFile(Local() / "empty.dat", "");
    WriteScript("put empty.dat\n");
    CUpdateDlg dialog;
    QVERIFY(dialog.InitDialog());
    dialog.show();
    Fill(dialog, QStringLiteral("127.0.0.1"));
    auto* bar = Find<QProgressBar>(dialog, "progressBar");
    bool busy = false;
    bool complete = false;
    // Watches every value change during the run, remembering whether the bar was ever in busy mode
    // and whether it ever reached a non-empty maximum.
    connect(bar, &QProgressBar::valueChanged, &dialog, [&](int value) {
        busy = busy || bar->maximum() == bar->minimum();
        complete = complete || (value == bar->maximum() && bar->maximum() > bar->minimum());
    });
    QTest::mouseClick(Find<QPushButton>(dialog, "btnUpdate"), Qt::LeftButton);
    QCOMPARE(boxes_, QStringList{QStringLiteral("info|Done|Update completed.")});
    QVERIFY2(complete, "the bar never showed the upload complete");
    QVERIFY2(!busy, "the bar showed a busy indicator");
    QVERIFY(bar->maximum() > bar->minimum());
    QCOMPARE(bar->value(), 0);
}

void UpdateDlgTest::enterStartsARun() {
    if (!gNetwork) QSKIP("no network namespace");
    WriteScript("bye\n");
    CUpdateDlg dialog;
    QVERIFY(dialog.InitDialog());
    dialog.show();
    Fill(dialog, QStringLiteral("127.0.0.1"));
    // Nothing listens: the run ends after its first step.
    QTest::keyClick(Find<QLineEdit>(dialog, "editPassword"), Qt::Key_Return);
    // mid(1) drops the banner row.
    QCOMPARE(LogOf(dialog).mid(1),
             (QStringList{QStringLiteral("Connecting to 127.0.0.1..."),
                          QStringLiteral("Unable to connect to \"127.0.0.1\".")}));
    QVERIFY(dialog.isVisible());
    QVERIFY(boxes_.isEmpty());

    // An empty address changes nothing at all.
    Find<QLineEdit>(dialog, "editRemoteIp")->clear();
    QTest::keyClick(Find<QLineEdit>(dialog, "editUserName"), Qt::Key_Enter);
    // With the address empty, OnUpdate returns before logging anything, so the three rows from the
    // first run remain.
    QCOMPARE(LogOf(dialog).size(), 3);
}

void UpdateDlgTest::secondRunIsRefusedWhileOneRuns() {
    // The server never opens the data connection, so the upload waits inside the run.
    StartServer(WithoutDataConnection());
    WriteFile(Local() / "f.txt", "f");
    WriteScript("put f.txt\n");
    CUpdateDlg dialog;
    QVERIFY(dialog.InitDialog());
    // Bounds that wait to 1.5 s so the run, and the test, end.
    dialog.SetWaitBound(1500);
    dialog.show();
    Fill(dialog, QStringLiteral("127.0.0.1"));
    bool sawRun = false;
    bool buttonDisabled = false;
    // Fires while the run waits for the data connection that never comes.
    QTimer::singleShot(300, &dialog, [&] {
        sawRun = dialog.IsRunning();
        buttonDisabled = !Find<QPushButton>(dialog, "btnUpdate")->isEnabled();
        QTest::keyClick(Find<QLineEdit>(dialog, "editRemoteIp"), Qt::Key_Return);
        dialog.OnUpdate();
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    // Blocks until the run ends.
    dialog.OnUpdate();
    QVERIFY(sawRun);
    QVERIFY(buttonDisabled);
    // Only one Connecting row, so neither re-entry started a second run.
    QCOMPARE(LogOf(dialog).count(QStringLiteral("Connecting to 127.0.0.1...")), 1);
    // Escape during the run did not close the dialog.
    QVERIFY(dialog.isVisible());
    // The one box is the lost-connection error that ends the timed-out wait.
    QCOMPARE(boxes_.size(), 1);
    QVERIFY(
        boxes_[0].startsWith(QStringLiteral("error|Update Shell|The connection to the server")));
}

void UpdateDlgTest::passwordFieldHidesItsText() {
    WriteScript("bye\n");
    CUpdateDlg dialog;
    QVERIFY(dialog.InitDialog());
    dialog.show();
    auto* password = Find<QLineEdit>(dialog, "editPassword");
    QTest::keyClicks(password, QStringLiteral("s3cret"));
    QCOMPARE(password->text(), QStringLiteral("s3cret"));
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // The display shows masks only, one per typed character, so six for six letters.
    QVERIFY(!password->displayText().contains(QStringLiteral("s3cret")));
    QCOMPARE(password->displayText().size(), 6);
    QCOMPARE(Find<QLineEdit>(dialog, "editUserName")->echoMode(), QLineEdit::Normal);
}

void UpdateDlgTest::escCloses() {
    if (!gNetwork) QSKIP("no network namespace");
    WriteScript("bye\n");
    CUpdateDlg dialog;
    QVERIFY(dialog.InitDialog());
    dialog.show();
    Fill(dialog, QStringLiteral("127.0.0.1"));
    QTest::mouseClick(Find<QPushButton>(dialog, "btnUpdate"), Qt::LeftButton);
    // Banner, Connecting and Unable to connect: the run has ended and running_ is clear again.
    QCOMPARE(LogOf(dialog).size(), 3);
    // Escape goes to reject, which closes only when no run is in progress.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

void UpdateDlgTest::aboutShowsTheMaker() {
    WriteScript("bye\n");
    CUpdateDlg dialog;
    QVERIFY(dialog.InitDialog());
    dialog.show();
    // The About button reports through the same hook as the run's boxes, with an information icon.
    QTest::mouseClick(Find<QPushButton>(dialog, "btnAbout"), Qt::LeftButton);
    QCOMPARE(boxes_.size(), 1);
    QVERIFY(boxes_[0].startsWith(QStringLiteral("info|About Orvex|Orvex")));
    QVERIFY(boxes_[0].contains(QStringLiteral("E-mail:")));
}

}  // namespace corvane::update

int main(int argc, char* argv[]) {
    // Before Qt starts any thread, so that the whole process is in the namespace.
    corvane::update::gNetwork =
        corvane::update::testing::EnterPrivateNetwork(corvane::update::gNetworkWhy);
    // QApplication must exist before any widget is made. qExec then runs each private slot as a
    // test.
    QApplication app(argc, argv);
    corvane::update::UpdateDlgTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "update_dlg_test.moc"
