// Transfers as the user starts them: the progress window on its own, then against cvserver an
// upload of two files with the first cancelled (and the other commands refused meanwhile), a
// download with a damaged block asked again, a download over an existing local file, and the
// server self-update in both modes.
#include <sys/wait.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

#include "cvclient/forms/about_window.h"
#include "cvclient/forms/bar_gauge.h"
#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/file_system_controls.h"
#include "cvclient/forms/handshake_window.h"
#include "cvclient/forms/main_window.h"
#include "cvclient/forms/progress_window.h"
#include "cvclient/forms/settings_window.h"
#include "cvclient/forms/window_helpers.h"
#include "cvclient/tests/board_client.h"
#include "testing/test_files.h"

using namespace corvane::client;
using namespace corvane::client::testing;
namespace fs = std::filesystem;

namespace {

// The last line of the error log, empty when nothing was reported.
QString LastLogged(TForm1& m) {
    const int n = m.FAbout->ComboBox1->count();
    return n > 0 ? m.FAbout->ComboBox1->itemText(n - 1) : QString();
}

}  // namespace

class TransferTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void progressWindow();
    void progressWindowOutsideNt();
    void uploadTwoFilesFirstCancelled();
    void downloadRepeatsDamagedBlock();
    void downloadOverAnExistingLocalFile_data();
    void downloadOverAnExistingLocalFile();
    void selfUpdate_data();
    void selfUpdate();
};

void TransferTest::initTestCase() {
    QuietOpacityWarnings();
}

void TransferTest::progressWindow() {
    TestEnvironment env;
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    TFsf& f = *m.Fsf;
    QVERIFY(ShowMain(*forms));
    // One file: no batch row, the window 40 pixels lower and the button 40 higher.
    QCOMPARE(f.height(), 120);
    QCOMPARE(f.BitBtn1->y(), 76);
    QVERIFY(!f.Label2->isVisibleTo(&f) && !f.CGauge2->isVisibleTo(&f));
    f.SetMultiFile(true);
    QCOMPARE(f.height(), 160);
    QCOMPARE(f.BitBtn1->y(), 116);
    QVERIFY(f.Label2->isVisibleTo(&f) && f.CGauge2->isVisibleTo(&f));

    f.FileName = QStringLiteral("Папка.TXT");
    f.BlocksTotal = 4;
    f.BeginFile();
    QVERIFY(f.isVisible());
    QVERIFY(f.Backdrop);
    QCOMPARE(f.Label1->text(), QStringLiteral("Копирую: Папка.TXT"));
    QCOMPARE(f.CGauge1->MaxValue(), 4);
    QCOMPARE(f.CGauge1->Progress(), 0);
    QCOMPARE(f.CGauge1->ForeColor(), QColor(0, 128, 0));
    QCOMPARE(f.CGauge2->ForeColor(), QColor(0, 0, 255));

    // The rate: the speed of the last block, or the repetitions once there were any.
    corvane::remote::Session& s = m.RemoteSession();
    s.BytesPerSecond = 11505;
    f.BlocksDone = 1;
    f.ShowProgress();
    QCOMPARE(f.Label3->text(), QStringLiteral("CPS: 11505 B/s"));
    QCOMPARE(f.CGauge1->Text(), QStringLiteral("25%"));
    s.CrcErrors = 2;
    f.ShowProgress();
    QCOMPARE(f.Label3->text(), QStringLiteral("CRC Error: 2"));
    f.ShowError(QStringLiteral("12:0:1:5 > Сервер не отвечает!"));
    QCOMPARE(f.Label1->text(), QStringLiteral("12:0:1:5 > Сервер не отвечает!"));

    // On the NT family the window fades out in 10 ms steps and then goes.
    f.Finish();
    QVERIFY(f.Timer1->isActive());
    QCOMPARE(f.Timer1->interval(), 10);
    QTRY_VERIFY(f.windowOpacity() < 0.9);
    QVERIFY(f.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), 15000);
    QVERIFY(!f.Timer1->isActive());
    QVERIFY(!f.Backdrop);

    // The next file stops a fade; the cancel button sets the flag and starts the fade.
    f.BeginFile();
    QCOMPARE(f.windowOpacity(), 1.0);
    s.CancelTransfer = false;
    f.BitBtn1->click();
    QVERIFY(s.CancelTransfer);
    QVERIFY(f.Timer1->isActive());
}

void TransferTest::progressWindowOutsideNt() {
    TestEnvironment env(false);
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    m.Fsf->BlocksTotal = 1;
    m.Fsf->BeginFile();
    QVERIFY(!m.Fsf->Backdrop);
    // Finish holds the program for a second, then hides the window.
    QElapsedTimer clock;
    clock.start();
    m.Fsf->Finish();
    QVERIFY(clock.elapsed() >= 990);
    QVERIFY(!m.Fsf->isVisible());
    QVERIFY(!m.Fsf->Timer1->isActive());
}

void TransferTest::uploadTwoFilesFirstCancelled() {
    BoardClient b;
    const std::string big = corvane::testing::RandomBytes(20 * 1024, 1);
    const std::string small = "small file\r\n";
    WriteFile(b.Local() / "big.bin", big);
    WriteFile(b.Local() / "small.txt", small);
    QVERIFY(b.Start());
    TForm1& m = b.Main();
    TFsf& f = *m.Fsf;
    QVERIFY(b.Connect());
    SelectLocal(m, {QStringLiteral("big.bin"), QStringLiteral("small.txt")});
    QCOMPARE(m.Edit1->text(), QStringLiteral("big.bin; small.txt; "));

    // Watches the progress window at every event round of the transfer. In the first file,
    // after two blocks, it tries other commands, which must start nothing, cancels, and tries
    // to close the main window, which stays open.
    const QString bigLabel =
        QStringLiteral("Копирую: ") + QString::fromStdString((b.Local() / "big.bin").string());
    bool cancelled = false;
    bool closeRefused = false;
    bool batchRowShown = false;
    QStringList batchLabels;
    QTimer watcher;
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (!f.isVisible()) return;
        batchRowShown = batchRowShown || f.CGauge2->isVisible();
        if (!batchLabels.contains(f.Label2->text())) batchLabels << f.Label2->text();
        if (cancelled || f.Label1->text() != bigLabel || f.CGauge1->Progress() < 2) return;
        m.BitBtn3->click();
        m.bbCopy->click();
        m.bbCopyFrom->click();
        m.BitBtn1->click();
        m.BitBtn2->click();
        m.BitBtn4->click();
        m.SDriveBox->setCurrentIndex(1);
        emit m.SDriveBox->activated(1);
        QTest::mouseClick(m.SDL->viewport(), Qt::LeftButton);
        cancelled = true;
        f.BitBtn1->click();
        closeRefused = !m.close();
    });
    watcher.start();
    const int mark = b.LogLines();
    m.bbCopy->click();
    watcher.stop();

    QVERIFY(cancelled);
    QVERIFY(closeRefused);
    QVERIFY(m.isVisible());
    QVERIFY(batchRowShown);
    QCOMPARE(batchLabels, QStringList({"Скопировано: 0 из 2", "Скопировано: 1 из 2"}));
    QCOMPARE(f.CGauge2->Progress(), 2);
    QCOMPARE(f.CGauge2->MaxValue(), 2);
    QCOMPARE(ReadFile(b.Drive('C') / "small.txt"), small);
    QVERIFY(ReadFile(b.Drive('C') / "big.bin") != big);
    // The status bar names the failure, the error log its reason.
    QVERIFY2(m.StatusText().startsWith(
                 QStringLiteral("Ошибка передачи, не передано файлов: 1. Передано файлов: 1, ")),
             qPrintable(m.StatusText()));
    QVERIFY(LastLogged(m).endsWith(QStringLiteral(" > Передача файла прервана!")));
    // The port stayed open, no handshake started, the drive box shows what it showed.
    QVERIFY(m.PortOpen());
    QVERIFY(m.Connected);
    QVERIFY(!m.HS->isVisible());
    QVERIFY(m.SDriveBox->currentText().startsWith(QStringLiteral("C:       (Free: ")));
    QCOMPARE(m.LSDLPath->text(), QStringLiteral("C:\\"));
    QVERIFY(b.FileRows().contains(QStringLiteral("small.txt|12")));
    // Two opens, and no request of the refused commands among the transfer's: the only
    // listing is the one after the transfer.
    const QStringList requests = b.Requests(mark);
    QCOMPARE(requests.filter(QRegularExpression(QStringLiteral("^03 01 "))).size(), 2);
    QCOMPARE(requests.filter(QRegularExpression(QStringLiteral("^05 "))),
             QStringList({"05 07 \"04\"", "05 07 \"0F\""}));
    QVERIFY(requests.last() == QStringLiteral("05 07 \"0F\""));
}

void TransferTest::downloadRepeatsDamagedBlock() {
    BoardClient b;
    const std::string data = corvane::testing::RandomBytes(3000, 2);
    WriteFile(b.Drive('C') / "DATA.BIN", data);
    QVERIFY(b.Start({"--fault", "download-crc=2:1"}));
    TForm1& m = b.Main();
    QVERIFY(b.Connect());
    SelectRemote(m, QStringLiteral("DATA.BIN"));
    QCOMPARE(m.Edit2->text(), QStringLiteral("DATA.BIN; "));
    const int mark = b.LogLines();
    m.bbCopyFrom->click();
    QCOMPARE(ReadFile(b.Local() / "DATA.BIN"), data);
    QCOMPARE(m.Fsf->Label1->text(), QStringLiteral("Копирую: DATA.BIN"));
    QCOMPARE(m.Fsf->Label3->text(), QStringLiteral("CRC Error: 1"));
    QVERIFY(!m.Fsf->CGauge2->isVisibleTo(m.Fsf));
    QVERIFY(b.LocalFiles().contains(QStringLiteral("DATA.BIN")));
    const QStringList requests = b.Requests(mark);
    QCOMPARE(requests.count(QStringLiteral("04 16 \"00000002\"")), 2);
    QCOMPARE(requests.last(), QStringLiteral("04 18 \"00000003\""));
}

void TransferTest::downloadOverAnExistingLocalFile_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("local");     // DATA.BIN afterwards: "new" for the board's file
    QTest::addColumn<int>("partial");       // bytes in DATA.BIN.part afterwards, -1 for none
    QTest::addColumn<QString>("outcome");   // starts the status bar
    QTest::addColumn<QString>("reported");  // ends the error log; empty: nothing logged
    QTest::newRow("complete") << QStringLiteral("complete") << QStringLiteral("new") << -1
                              << QStringLiteral("Передано файлов: 1, 3 000 байт за ") << QString();
    QTest::newRow("gone from the board")
        << QStringLiteral("gone") << QStringLiteral("old") << -1
        << QStringLiteral("Ошибка передачи, не передано файлов: 1. Передано файлов: 0, 0 байт за ")
        << QStringLiteral(" > Файл не существует!");
    QTest::newRow("cancelled in block 2")
        << QStringLiteral("cancel") << QStringLiteral("old") << 1024
        << QStringLiteral("Ошибка передачи, не передано файлов: 1. Передано файлов: 0, 1 024 байт")
        << QStringLiteral(" > Передача файла прервана!");
}

// The local file of the same name is replaced only by a whole file: a refused or cancelled
// download leaves it, the blocks received lie beside it.
void TransferTest::downloadOverAnExistingLocalFile() {
    QFETCH(QString, how);
    QFETCH(QString, local);
    QFETCH(int, partial);
    QFETCH(QString, outcome);
    QFETCH(QString, reported);
    BoardClient b;
    const std::string data = corvane::testing::RandomBytes(3000, 3);
    WriteFile(b.Drive('C') / "DATA.BIN", data);
    WriteFile(b.Local() / "DATA.BIN", "old");
    // Block 2 comes damaged until the cancel.
    QVERIFY(b.Start(how == "cancel" ? std::vector<std::string>{"--fault", "download-crc=2:1000"}
                                    : std::vector<std::string>{}));
    TForm1& m = b.Main();
    QVERIFY(b.Connect());
    SelectRemote(m, QStringLiteral("DATA.BIN"));
    if (how == "gone") fs::remove(b.Drive('C') / "DATA.BIN");
    QTimer watcher;
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (m.Fsf->isVisible() && m.Fsf->Label3->text().startsWith(QStringLiteral("CRC Error")))
            m.Fsf->BitBtn1->click();
    });
    if (how == "cancel") watcher.start();
    m.bbCopyFrom->click();
    watcher.stop();

    QCOMPARE(ReadFile(b.Local() / "DATA.BIN"), local == "new" ? data : local.toStdString());
    QStringList expected{QStringLiteral("DATA.BIN")};
    if (partial >= 0) {
        expected << QStringLiteral("DATA.BIN.part");
        QVERIFY(ReadFile(b.Local() / "DATA.BIN.part") == data.substr(0, size_t(partial)));
    }
    QStringList onDisk;
    for (const auto& e : fs::directory_iterator(b.Local()))
        onDisk << QString::fromStdString(e.path().filename().string());
    onDisk.sort();
    QCOMPARE(onDisk, expected);
    QVERIFY2(m.StatusText().startsWith(outcome), qPrintable(m.StatusText()));
    QVERIFY2(reported.isEmpty() ? LastLogged(m).isEmpty() : LastLogged(m).endsWith(reported),
             qPrintable(LastLogged(m)));
}

void TransferTest::selfUpdate_data() {
    QTest::addColumn<bool>("direct");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("uploadedAs");
    QTest::newRow("cached") << false << QString() << QStringLiteral("CV.new");
    QTest::newRow("direct") << true << QString() << QStringLiteral("CV.EXE");
    QTest::newRow("replace unanswered")
        << false << QStringLiteral("silent=01/1A:1") << QStringLiteral("CV.new");
}

void TransferTest::selfUpdate() {
    QFETCH(bool, direct);
    QFETCH(QString, fault);
    QFETCH(QString, uploadedAs);
    BoardClient b;
    const std::string fresh = corvane::testing::RandomBytes(2500, 3);
    WriteFile(b.Drive('C') / "SERVER" / "CV.EXE", "old server");
    WriteFile(b.Local() / "CV.EXE", fresh);
    std::vector<std::string> args;
    if (!fault.isEmpty()) args = {"--fault", fault.toStdString()};
    QVERIFY(b.Start(args));
    TForm1& m = b.Main();
    QVERIFY(b.Connect());

    m.N3Click();
    m.Ps->eServerFile->setText(QString::fromStdString((b.Local() / "CV.EXE").string()));
    m.Ps->eServerDest->setText(QStringLiteral("C:\\SERVER"));
    m.Ps->cbDisableCache->setChecked(direct);
    const int mark = b.LogLines();
    m.Ps->bbUpdate->click();

    const QStringList requests = b.Requests(mark);
    QVERIFY(requests.contains(QStringLiteral("03 01 \"") + uploadedAs + QLatin1Char('"')));
    QCOMPARE(requests.contains(QStringLiteral("01 1A \"CV.new;CV.EXE\"")), !direct);
    if (!fault.isEmpty()) {
        // The failure box, the read's code in the status bar; the server still runs.
        QCOMPARE(b.env.Dialogs.Messages,
                 QStringList({"Обновление завершено с ошибкой. Попробуйте повторить!"}));
        QVERIFY2(m.StatusText().endsWith(QStringLiteral(" > Ошибка при чтении порта")),
                 qPrintable(m.StatusText()));
        QVERIFY(m.Connected);
        QVERIFY(m.Ps->isVisible());
        QVERIFY(!b.server.WaitExit(500));
        return;
    }
    QCOMPARE(b.env.Dialogs.Messages, QStringList({"Перезапустите сервер!"}));
    QCOMPARE(ReadFile(b.Drive('C') / "SERVER" / "CV.EXE"), fresh);
    QVERIFY(!fs::exists(b.Drive('C') / "SERVER" / "CV.new"));
    QVERIFY(!m.Connected);
    QVERIFY(!m.Ps->isVisible());
    // The stop request ends the server; its log is complete then.
    const auto status = b.server.WaitExit(10000);
    QVERIFY(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    QCOMPARE(b.Requests(mark).last(), QStringLiteral("02 00 \"\""));
}

QTEST_MAIN(TransferTest)
#include "transfer_test.moc"
