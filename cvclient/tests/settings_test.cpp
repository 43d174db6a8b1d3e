// The settings store and the settings window: first start, reading with values missing or of
// the wrong type, the order of writes, the exit sequence and the start counter, the reset, the
// port search, the speed box's time-outs and the window's buttons.
#include <sys/resource.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <string>
#include <vector>

#include "cvclient/demo/seed_settings.h"
#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/file_system_controls.h"
#include "cvclient/link/tests/pty_line.h"
#include "cvclient/tests/client_test_support.h"
#include "protocol/frame_codec.h"
#include "testing/test_files.h"

using namespace corvane::client;
using namespace corvane::client::testing;
using corvane::platform::RegistryValue;
using corvane::testing::ReadFile;

namespace {

// Names the first start writes, in the order StoredNames reports them; firstStartCreatesTheKey
// compares against this list exactly, so adding or reordering a save in the client means changing
// it here. HowManySystemStarts is not among them: on a first start the counter is written only by
// the exit sequence.
const std::vector<std::string> kSaveOrder = {"PortAutoOpen",
                                             "DisableCache",
                                             "DisableEnumeratePorts",
                                             "UpdServerSrcLocation",
                                             "UpdServerDestLocation",
                                             "Timeout",
                                             "ClientVersion",
                                             "CommandPromptEnable",
                                             "PortBaud",
                                             "Comport",
                                             "ServerFlashDisk1",
                                             "ServerFlashDisk2",
                                             "ServerFlashDiskUtil",
                                             "ServerFlashDiskUtilProtect",
                                             "ServerFlashDiskUtilUnProtect",
                                             "ShowHints"};

// The seven values the reset deletes: resetRemovesSevenValues checks each is present before the
// reset and gone after it. ClientLocalPanelWidth is deleted as well but is checked on its own.
const std::vector<std::string> kResetValues = {"ClientPosLeft", "ClientPosTop",  "ClientHeight",
                                               "ClientWidth",   "ClientWorkDir", "ClientWorkDrive",
                                               "PortAutoOpen"};

// Types into an editable box as the user does, replacing what it shows.
void TypeInto(QComboBox* box, const QString& text) {
    // Selecting first makes the typed text replace the box's text rather than add to it. keyClicks
    // then sends one key at a time, so the box's text passes through every prefix on the way, e.g.
    // "9", "96", "960", "9600".
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
}

}  // namespace

// Each slot builds its own TestEnvironment and forms, and the slots with a _data twin are run once
// per row that twin adds.
class SettingsTest : public QObject {
    Q_OBJECT
  private slots:
    void firstStartCreatesTheKey();
    void exitSequenceAndStartCounter();
    void missingValuesTakeTheirDefaults();
    void wrongTypesAreReportedAndStartGoesOn();
    void resetRemovesSevenValues();
    void resetWithoutKeyDoesNothing();
    void speedBoxSetsTimeouts_data();
    void speedBoxSetsTimeouts();
    void portSearchAndStoredPort();
    void noPortsEndTheProgram();
    void openAutomaticallyAtStart();
    void settingsWindowButtons();
    void okAndCancel();
    void unwritableRegistry();
    void damagedFileIsToldOnce();
    void resetThatCannotWriteSaysSo();
    void keyFieldsLeaveTheirCaptionsWhole();
    void typingAPortName();
    void seedValueArguments_data();
    void seedValueArguments();
    void seededFlashToolBeforeTheFirstStart();
};

// An environment with no key at all: CreateForms alone, without showing a window, must create the
// key and save every default.
void SettingsTest::firstStartCreatesTheKey() {
    TestEnvironment env;
    QVERIFY(!env.KeyExists());
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(env.KeyExists());
    // Comparing the list, and not only single values, checks both which names were written and the
    // order they were written in.
    QCOMPARE(env.StoredNames(), kSaveOrder);
    struct Expect {
        const char* name;
        RegistryValue value;
    };
    const Expect stored[] = {
        {"PortAutoOpen", RegistryValue::Dword(0)},
        {"DisableCache", RegistryValue::Dword(0)},
        {"DisableEnumeratePorts", RegistryValue::Dword(0)},
        {"UpdServerSrcLocation", RegistryValue::Text("")},
        {"UpdServerDestLocation", RegistryValue::Text("C:\\")},
        {"Timeout", RegistryValue::Text("100")},
        {"ClientVersion", RegistryValue::Text("1.4.0")},
        {"CommandPromptEnable", RegistryValue::Dword(0)},
        {"PortBaud", RegistryValue::Text("115200")},
        {"Comport", RegistryValue::Text("Нету порта")},
        {"ServerFlashDisk1", RegistryValue::Text("A")},
        {"ServerFlashDisk2", RegistryValue::Text("")},
        {"ServerFlashDiskUtil", RegistryValue::Text("")},
        {"ServerFlashDiskUtilProtect", RegistryValue::Text("")},
        {"ServerFlashDiskUtilUnProtect", RegistryValue::Text("")},
        {"ShowHints", RegistryValue::Dword(1)},
    };
    // QVERIFY2 names the value that differs, since a plain check in a loop would not tell which
    // one failed.
    for (const Expect& e : stored) QVERIFY2(env.Stored(e.name) == e.value, e.name);
    QVERIFY(env.Dialogs.Messages.isEmpty());
    QVERIFY(env.Dialogs.Errors.isEmpty());
    // A first start leaves the start counter at 0 and still shows the logo.
    QCOMPARE(m.StartCount, 0);
    QVERIFY(m.ShowLogo);
    // The ports are searched after the save: the box shows the first one found.
    QCOMPARE(m.Ps->cbPort->currentText(), QStringLiteral("COM1"));
    // The port number comes from the port name, so "COM1" gives 1. The speed and time-out that
    // follow come from the stored texts "115200" and "100".
    QCOMPARE(m.Port().PortNumber, uint8_t(1));
    QCOMPARE(m.Port().CurrentBaud, 115200);
    QCOMPARE(m.Port().RxTimeout, 100);
    QCOMPARE(m.FlashDisk1, QStringLiteral("A"));
    QVERIFY(m.FlashDisk2.isEmpty());
    // On a first start the tool path is empty, unlike the "A:\FDTOOL\fdtool.exe" shown when a key
    // exists but that value is missing (missingValuesTakeTheirDefaults).
    QCOMPARE(m.Ps->eUtil->text(), QString());
}

void SettingsTest::exitSequenceAndStartCounter() {
    TestEnvironment env;
    // A pseudo-terminal behind port 1, so that the port button can really open COM1 and the stop
    // request can be read back.
    corvane::link::testing::PtyLine line(1);
    // The canonical path is used so that the comparison with what the exit sequence stores does
    // not depend on links in the temporary folder's path.
    const QString workDir = QDir(env.Dir()).canonicalPath();
    {
        const auto forms = CreateForms();
        TForm1& m = *forms->Form1;
        QVERIFY(ShowMain(*forms));
        // These four numbers come back later as ClientPosLeft 30, ClientPosTop 40, ClientWidth 700
        // and ClientHeight 500.
        m.SetOuterGeometry(30, 40, 700, 500);
        QVERIFY(m.Ps->isHidden());
        m.N3Click();
        QVERIFY(m.Ps->isVisible());
        m.DirectoryListBox1->SetDirectory(workDir);
        m.BitBtn1->click();
        QVERIFY(m.PortOpen());
        // Connected is set by hand so that the exit sequence has a connection to end, and
        // therefore sends the stop request.
        m.Connected = true;
        // Discards what is already waiting on the line, so the read below sees only what the exit
        // sequence sends.
        line.Drain(20, 200);
        // Closing runs the exit sequence: it hides the settings window, clears Connected, sends
        // the stop request and writes the work directory, the geometry and the counter.
        m.close();
        QVERIFY(!m.Ps->isVisible());
        QVERIFY(!m.Connected);
        // The stop request went out before the end.
        const auto scan = corvane::ScanRequest(line.Read(64, 2000));
        QCOMPARE(int(scan.kind), int(corvane::RequestScan::Kind::Frame));
        QCOMPARE(scan.frame.function, uint8_t(2));
        QVERIFY(scan.frame.crcOk);
    }
    // On this platform the work drive is stored as the root "/".
    QVERIFY(env.Stored("ClientWorkDrive") == RegistryValue::Text("/"));
    QVERIFY(env.Stored("ClientWorkDir") == RegistryValue::Text(workDir.toStdString()));
    QVERIFY(env.Stored("ClientPosTop") == RegistryValue::Dword(40));
    QVERIFY(env.Stored("ClientPosLeft") == RegistryValue::Dword(30));
    QVERIFY(env.Stored("ClientWidth") == RegistryValue::Dword(700));
    QVERIFY(env.Stored("ClientHeight") == RegistryValue::Dword(500));
    // The first start's counter, 0, is written only now, at the exit.
    QVERIFY(env.Stored("HowManySystemStarts") == RegistryValue::Dword(0));

    // Each later start reads the stored counter and adds one: run 1 reads 0, shows 1 and writes 1
    // at its close; run 2 reads 1, shows 2 and writes 2.
    for (uint32_t run = 1; run <= 2; ++run) {
        const auto forms = CreateForms();
        TForm1& m = *forms->Form1;
        QCOMPARE(m.StartCount, int32_t(run));
        // "Нету порта" was replaced by the first port found at once.
        QVERIFY(env.Stored("Comport") == RegistryValue::Text("COM1"));
        // The directory list starts in the stored work directory, and once shown the window takes
        // the stored place and size.
        QCOMPARE(m.DirectoryListBox1->Directory(), workDir);
        QVERIFY(ShowMain(*forms));
        QCOMPARE(QRect(m.Left(), m.Top(), m.Width(), m.Height()), QRect(30, 40, 700, 500));
        m.close();
        QVERIFY(env.Stored("HowManySystemStarts") == RegistryValue::Dword(run));
    }
}

// The key exists, so this is no first start. Only four values are stored, and every other value
// must take its default without being written.
void SettingsTest::missingValuesTakeTheirDefaults() {
    TestEnvironment env;
    env.Store("Timeout", Text("250"));
    env.Store("PortBaud", Text("4800"));
    env.Store("CommandPromptEnable", Dword(1));
    env.Store("UpdServerDestLocation", Text("D:\\SERVER"));
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    TPs& ps = *m.Ps;
    QVERIFY(env.Dialogs.Errors.isEmpty());
    // The defaults here differ from the first start's: a missing tool path reads as
    // "A:\FDTOOL\fdtool.exe", and the key fields read as "PROTECT" and "UNPROTECT".
    QCOMPARE(ps.StoredComport, QStringLiteral("COM1"));
    QCOMPARE(ps.eFlash1->text(), QStringLiteral("A"));
    QCOMPARE(ps.eFlash2->text(), QString());
    QCOMPARE(ps.eUtil->text(), QStringLiteral("A:\\FDTOOL\\fdtool.exe"));
    QCOMPARE(ps.eProtect->text(), QStringLiteral("PROTECT"));
    QCOMPARE(ps.eUnprotect->text(), QStringLiteral("UNPROTECT"));
    QVERIFY(ps.cbHints->isChecked());
    QVERIFY(!ps.cbAutoOpen->isChecked());
    QCOMPARE(ps.eServerFile->text(), QString());
    QCOMPARE(ps.eServerDest->text(), QStringLiteral("D:\\SERVER"));
    QCOMPARE(ps.eTimeout->text(), QStringLiteral("250"));
    // CommandPromptEnable stored as Dword 1 turns the command prompt on.
    QVERIFY(m.CommandPromptEnabled);
    // A stored speed outside the speed box's list is still shown and used.
    QCOMPARE(m.ConfiguredBaud, 4800);
    QCOMPARE(m.Port().CurrentBaud, 4800);
    QCOMPARE(ps.cbBaud->currentText(), QStringLiteral("4800"));
    QCOMPARE(m.Port().RxTimeout, 250);
    // The counter was missing: written with 0 at once, then counted.
    QVERIFY(env.Stored("HowManySystemStarts") == RegistryValue::Dword(0));
    QCOMPARE(m.StartCount, 1);
    // Nothing else was written at the start.
    QVERIFY(!env.Stored("Comport"));
    QVERIFY(!env.Stored("ShowHints"));
}

// Each value is stored with a type or content the reader does not accept. Every one must give an
// error box, and the start must go on with the defaults.
void SettingsTest::wrongTypesAreReportedAndStartGoesOn() {
    TestEnvironment env;
    env.Store("PortAutoOpen", Text("1"));
    env.Store("PortBaud", Text("fast"));
    env.Store("HowManySystemStarts", Text("7"));
    env.Store("ShowHints", Text("yes"));
    env.Store("Timeout", Dword(5));
    env.Store("UpdServerSrcLocation", RegistryValue::ExpandText("%TEMP%\\cv.exe"));
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    // The messages follow the reading order, which differs from the save order (Timeout comes
    // before PortBaud here). PortBaud is of the right type, so its message names the bad number
    // 'fast' instead of the value.
    QCOMPARE(env.Dialogs.Errors,
             QStringList({QStringLiteral("Неверный тип данных для 'PortAutoOpen'"),
                          QStringLiteral("Неверный тип данных для 'Timeout'"),
                          QStringLiteral("'fast' - неверное целое число"),
                          QStringLiteral("Неверный тип данных для 'HowManySystemStarts'"),
                          QStringLiteral("Неверный тип данных для 'ShowHints'")}));
    // None of these errors ends the program, and each value falls back to its default: auto-open
    // off, time-out "100", speed 115200, hints on.
    QVERIFY(!m.Terminated);
    QVERIFY(!m.Ps->cbAutoOpen->isChecked());
    QCOMPARE(m.Ps->eTimeout->text(), QStringLiteral("100"));
    QCOMPARE(m.ConfiguredBaud, 115200);
    QVERIFY(m.Ps->cbHints->isChecked());
    // Expandable text reads like text.
    QCOMPARE(m.Ps->eServerFile->text(), QStringLiteral("%TEMP%\\cv.exe"));
    // A counter of the wrong type is not overwritten at the start.
    QVERIFY(env.Stored("HowManySystemStarts") == RegistryValue::Text("7"));
    // The counter is still counted, giving 1, the same as if it had read 0.
    QCOMPARE(m.StartCount, 1);
}

// A full start and close come first, so that the geometry, the work directory and the panel split
// are stored for the reset to delete.
void SettingsTest::resetRemovesSevenValues() {
    TestEnvironment env;
    {
        const auto forms = CreateForms();
        QVERIFY(ShowMain(*forms));
        forms->Form1->close();
    }
    // PortAutoOpen is one of the reset values; DisableLogo is not, and it must survive the reset.
    env.Store("PortAutoOpen", Dword(1));
    env.Store("DisableLogo", Dword(1));
    for (const std::string& name : kResetValues) QVERIFY2(env.Stored(name), name.c_str());
    // The panel split is part of the window's place as well.
    QVERIFY(env.Stored("ClientLocalPanelWidth"));

    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    // Triggering the menu action runs the reset. It shows the restart message, sets SettingsReset
    // and closes the main window.
    m.N11->trigger();
    QCOMPARE(env.Dialogs.Messages, QStringList({QStringLiteral("Перезапустите приложение.")}));
    QVERIFY(m.SettingsReset);
    QVERIFY(!m.isVisible());
    // The exit sequence ran without writing the work directory and the geometry back.
    for (const std::string& name : kResetValues) QVERIFY2(!env.Stored(name), name.c_str());
    QVERIFY(!env.Stored("ClientLocalPanelWidth"));
    // The counter is still written by the reset's exit: this was the second start, so it holds 1.
    QVERIFY(env.Stored("HowManySystemStarts") == RegistryValue::Dword(1));
    for (const char* kept :
         {"Comport", "ShowHints", "PortBaud", "Timeout", "DisableLogo", "ClientVersion"})
        QVERIFY2(env.Stored(kept), kept);
}

// With the hive file removed after the start, the reset finds no key. It shows no message, leaves
// the window open and does not create the key again.
void SettingsTest::resetWithoutKeyDoesNothing() {
    TestEnvironment env;
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    QVERIFY(QFile::remove(env.RegistryPath()));
    m.N11Click();
    QVERIFY(env.Dialogs.Messages.isEmpty());
    QVERIFY(!m.SettingsReset);
    QVERIFY(m.isVisible());
    QVERIFY(!env.KeyExists());
}

// Each row gives the speed typed, the time-out text it must set, the speed the port must end with,
// and whether the port is open afterwards. Speeds of 9600 and 19200 give 400 and 200, and the
// higher listed speeds give 100. An unlisted speed changes nothing, so the 777 set beforehand
// stays.
void SettingsTest::speedBoxSetsTimeouts_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("timeout");
    QTest::addColumn<int>("baud");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("9600") << "9600"
                          << "400" << 9600 << true;
    QTest::newRow("19200") << "19200"
                           << "200" << 19200 << true;
    QTest::newRow("38400") << "38400"
                           << "100" << 38400 << true;
    QTest::newRow("57600") << "57600"
                           << "100" << 57600 << true;
    QTest::newRow("115200") << "115200"
                            << "100" << 115200 << true;
    QTest::newRow("4800 is not in the list") << "4800"
                                             << "777" << 115200 << false;
}

void SettingsTest::speedBoxSetsTimeouts() {
    QFETCH(QString, typed);
    QFETCH(QString, timeout);
    QFETCH(int, baud);
    QFETCH(bool, reopened);
    TestEnvironment env;
    corvane::link::testing::PtyLine line(1);
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    TPs& ps = *m.Ps;
    // The box lists five speeds, starting at 9600; 4800 is not among them.
    QCOMPARE(ps.cbBaud->count(), 5);
    QCOMPARE(ps.cbBaud->itemText(0), QStringLiteral("9600"));
    // Both the shown time-out and the port's own time-out are set to 777, so a row that changes
    // nothing shows up as 777 in both places.
    ps.eTimeout->setText(QStringLiteral("777"));
    m.Port().RxTimeout = 777;
    TypeInto(ps.cbBaud, typed);
    QCOMPARE(ps.eTimeout->text(), timeout);
    QCOMPARE(m.Port().CurrentBaud, baud);
    QCOMPARE(m.Port().RxTimeout, timeout.toInt());
    // A listed speed also opens the port on the pseudo-terminal, and the port's read time-out then
    // equals the new time-out.
    QCOMPARE(m.PortOpen(), reopened);
    if (reopened) QCOMPARE(m.Port().Port().ReadTimeout(), uint32_t(timeout.toInt()));
    QVERIFY(env.Dialogs.Errors.isEmpty());

    // Choosing from the list works the same way.
    ps.cbBaud->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which QComboBox emits only for a user's choice, so
    // it is emitted by hand to reach the same handler. Index 1 is 19200, which gives 200.
    emit ps.cbBaud->activated(1);
    QCOMPARE(ps.eTimeout->text(), QStringLiteral("200"));
    QCOMPARE(m.Port().CurrentBaud, 19200);
}

void SettingsTest::portSearchAndStoredPort() {
    {
        // The search switched off: the stored name, an empty list, nothing probed.
        TestEnvironment env;
        // With the search switched off there is no search at all: the list stays empty, the box
        // shows the stored name, and "COM2" gives port 2.
        env.Store("DisableEnumeratePorts", Dword(1));
        env.Store("Comport", Text("COM2"));
        const auto forms = CreateForms();
        QCOMPARE(env.PortSearches, 0);
        QCOMPARE(forms->Ps->cbPort->count(), 0);
        QCOMPARE(forms->Ps->cbPort->currentText(), QStringLiteral("COM2"));
        QCOMPARE(forms->Form1->Port().PortNumber, uint8_t(2));
    }
    {
        // A stored port that is not there: the first one found, nothing saved.
        TestEnvironment env;
        env.Store("Comport", Text("COM3"));
        // "LPT1" and a bare "COM" are left out, so the list has two entries. They keep the order
        // found, not sorted, which is why COM4 comes first and is chosen.
        env.SetPorts({QStringLiteral("COM4"), QStringLiteral("COM2"), QStringLiteral("LPT1"),
                      QStringLiteral("COM")});
        const auto forms = CreateForms();
        QCOMPARE(env.PortSearches, 1);
        QCOMPARE(forms->Ps->cbPort->count(), 2);
        QCOMPARE(forms->Ps->cbPort->itemText(0), QStringLiteral("COM4"));
        QCOMPARE(forms->Ps->cbPort->currentText(), QStringLiteral("COM4"));
        QCOMPARE(forms->Form1->Port().PortNumber, uint8_t(4));
        // The stored name is not replaced by the one chosen in its place.
        QVERIFY(env.Stored("Comport") == RegistryValue::Text("COM3"));
    }
    {
        // Found regardless of letter case; only the fourth character counts.
        TestEnvironment env;
        env.Store("Comport", Text("com10"));
        env.SetPorts({QStringLiteral("COM2"), QStringLiteral("COM10")});
        const auto forms = CreateForms();
        QCOMPARE(forms->Ps->cbPort->currentText(), QStringLiteral("com10"));
        // "com10" is shown as stored, letter case kept, and gives port number 1, the same as COM1.
        QCOMPARE(forms->Form1->Port().PortNumber, uint8_t(1));
    }
    {
        // Choosing a port opens it at once; a name without a digit after "COM" is an error box.
        TestEnvironment env;
        // A pseudo-terminal behind port 3, so that choosing COM3 can really open it.
        corvane::link::testing::PtyLine line(3);
        env.SetPorts({QStringLiteral("COM2"), QStringLiteral("COM3")});
        const auto forms = CreateForms();
        TPs& ps = *forms->Ps;
        ps.cbPort->setCurrentIndex(1);
        emit ps.cbPort->activated(1);
        QCOMPARE(forms->Form1->Port().PortNumber, uint8_t(3));
        QVERIFY(forms->Form1->PortOpen());
        // "COMX" has no digit as its fourth character. It gives an error box naming 'X', and the
        // port number stays 3.
        TypeInto(ps.cbPort, QStringLiteral("COMX"));
        QVERIFY(!env.Dialogs.Errors.isEmpty());
        QCOMPARE(env.Dialogs.Errors.last(), QStringLiteral("'X' - неверное целое число"));
        QCOMPARE(forms->Form1->Port().PortNumber, uint8_t(3));
    }
}

// With no ports found the start ends the program after a message box, but the exit sequence still
// runs.
void SettingsTest::noPortsEndTheProgram() {
    TestEnvironment env;
    env.SetPorts({});
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QCOMPARE(env.Dialogs.Messages,
             QStringList({QStringLiteral(
                 "Ошибка! В системе отсутствуют COM порты! Приложение будет закрыто.")}));
    QVERIFY(m.Terminated);
    // The exit sequence ran: the stop request failed on the closed port, the counter is stored.
    QVERIFY(m.StatusText().endsWith(QStringLiteral(" > Порт не открыт ")));
    // The counter is stored as 0, this being the first start, and the work directory is stored as
    // well.
    QVERIFY(env.Stored("HowManySystemStarts") == RegistryValue::Dword(0));
    QVERIFY(env.Stored("ClientWorkDir"));
    QVERIFY(!m.isVisible());
}

void SettingsTest::openAutomaticallyAtStart() {
    TestEnvironment env;
    corvane::link::testing::PtyLine line(1);
    // With auto-open stored as on, the port is opened while the forms are created, before anything
    // is shown.
    env.Store("PortAutoOpen", Dword(1));
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(m.PortOpen());
    // The automatic open captions the button "Порт открыт" with picture 0 of ImageList3 and
    // disables it. The settings window's open button sets "Открыт" instead, which
    // settingsWindowButtons checks.
    QCOMPARE(m.BitBtn1->text(), QStringLiteral("Порт открыт"));
    QCOMPARE(m.BitBtn1->Glyph().toImage(), m.ImageList3.Picture(0).toImage());
    QVERIFY(!m.BitBtn1->isEnabled());
    QVERIFY(m.Ps->cbAutoOpen->isChecked());
}

void SettingsTest::settingsWindowButtons() {
    TestEnvironment env;
    corvane::link::testing::PtyLine line(1);
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    TPs& ps = *m.Ps;
    QCOMPARE(ps.bbOpen->text(), QStringLiteral("Открыть"));
    // The glyphs are pictures 5, 7 and 8 of ImageList2.
    QCOMPARE(ps.bbOpen->Glyph().toImage(), m.ImageList2.Picture(5).toImage());
    QCOMPARE(ps.bbEcho->Glyph().toImage(), m.ImageList2.Picture(7).toImage());
    QCOMPARE(ps.bbUpdate->Glyph().toImage(), m.ImageList2.Picture(8).toImage());
    QCOMPARE(ps.bbUpdate->text(), QStringLiteral("Обновить"));

    // "Открыть" takes the typed time-out and works as the main window's port button.
    ps.eTimeout->setText(QStringLiteral("250"));
    // The open button reads the time-out typed in the settings window, here 250, before opening.
    ps.bbOpen->click();
    QVERIFY(m.PortOpen());
    QCOMPARE(m.Port().RxTimeout, 250);
    QCOMPARE(m.BitBtn1->text(), QStringLiteral("Открыт"));

    // The echo test on a line that sends nothing back, then on one that does.
    ps.bbEcho->click();
    QCOMPARE(ps.bbEcho->text(), QStringLiteral("Эхо"));
    QVERIFY(m.StatusText().endsWith(QStringLiteral(" > Ошибка при чтении порта")));
    // The line is emptied, then the echo text is written into it; the short wait lets the bytes
    // arrive before the second echo reads them.
    line.Drain(20, 500);
    line.Write("Echo Test");
    QTest::qWait(50);
    ps.bbEcho->click();
    QCOMPARE(ps.bbEcho->text(), QStringLiteral("Ok"));

    // "..." chooses the server file; a cancelled dialog keeps what was typed.
    ps.eServerFile->setText(QStringLiteral("typed.exe"));
    // An empty FileToOpen makes the dialog act as cancelled.
    env.Dialogs.FileToOpen.clear();
    ps.bBrowse->click();
    QCOMPARE(ps.eServerFile->text(), QStringLiteral("typed.exe"));
    env.Dialogs.FileToOpen = QStringLiteral("/srv/cv.exe");
    ps.bBrowse->click();
    QCOMPARE(ps.eServerFile->text(), QStringLiteral("/srv/cv.exe"));
    // The chosen file is kept both in the field and in ServerFilePath.
    QCOMPARE(ps.ServerFilePath, QStringLiteral("/srv/cv.exe"));

    // "Открыть" again closes the port; a time-out that is no number stops it with an error box.
    ps.bbOpen->click();
    QVERIFY(!m.PortOpen());
    // "1O0" holds a letter O. It gives the only entry in Errors, so the echo failure above added
    // none.
    ps.eTimeout->setText(QStringLiteral("1O0"));
    ps.bbOpen->click();
    QVERIFY(!m.PortOpen());
    QCOMPARE(env.Dialogs.Errors, QStringList({QStringLiteral("'1O0' - неверное целое число")}));
}

void SettingsTest::okAndCancel() {
    {
        TestEnvironment env;
        const auto forms = CreateForms();
        TForm1& m = *forms->Form1;
        TPs& ps = *m.Ps;
        QVERIFY(ShowMain(*forms));
        m.N3->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&ps));
        // In the NT family the settings window is frameless and gets a backdrop, which is removed
        // again when it closes.
        QVERIFY(ps.Backdrop);
        QVERIFY(ps.windowFlags() & Qt::FramelessWindowHint);
        // The hive file's bytes are kept so that Cancel can be shown to write nothing at all.
        const std::string before = ReadFile(env.RegistryPath().toStdString());
        ps.eFlash2->setText(QStringLiteral("B"));
        ps.bCancel->click();
        QVERIFY(!ps.isVisible());
        QVERIFY(!ps.Backdrop);
        QCOMPARE(ReadFile(env.RegistryPath().toStdString()), before);

        // ServerFlashDisk2 is saved as "B" below, although that edit was made before Cancel:
        // Cancel hides the window without putting the fields back.
        m.N3->trigger();
        ps.eTimeout->setText(QStringLiteral("333"));
        ps.cbHints->setChecked(false);
        ps.bOK->click();
        QVERIFY(!ps.isVisible());
        QVERIFY(env.Stored("Timeout") == RegistryValue::Text("333"));
        QVERIFY(env.Stored("ServerFlashDisk2") == RegistryValue::Text("B"));
        QVERIFY(env.Stored("ShowHints") == RegistryValue::Dword(0));
        // OK saves the port as well, not only the edited fields.
        QVERIFY(env.Stored("Comport") == RegistryValue::Text("COM1"));
        // The copies of the flash-drive letters are taken at the start only.
        QVERIFY(m.FlashDisk2.isEmpty());
        QVERIFY(env.Dialogs.Messages.isEmpty());
    }
    // Outside the NT family the main window is hidden while the settings window is shown.
    TestEnvironment win9x(false);
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    m.N3Click();
    QVERIFY(!m.Ps->Backdrop);
    QVERIFY(m.Ps->isVisible());
    QVERIFY(!m.isVisible());
    // Escape closes the settings window, and the main window comes back.
    QTest::keyClick(m.Ps, Qt::Key_Escape);
    QVERIFY(!m.Ps->isVisible());
    QVERIFY(m.isVisible());
}

void SettingsTest::unwritableRegistry() {
    TestEnvironment env;
    // The hive's folder would have to be made inside a plain file.
    const QString blocker = env.Dir() + QStringLiteral("/not-a-folder");
    {
        QFile f(blocker);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // This is set before CreateForms, so the forms use this path and the folder cannot be made.
    setenv("CORVANE_REGISTRY", (blocker + QStringLiteral("/HKLM.reg")).toLocal8Bit().constData(),
           1);
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    // The failed first-start save gives one message box, and the start goes on: the port search
    // still runs.
    QCOMPARE(env.Dialogs.Messages, QStringList({QStringLiteral("Ошибка сохранения настроек!")}));
    QVERIFY(!m.Terminated);
    QCOMPARE(m.Ps->cbPort->currentText(), QStringLiteral("COM1"));
    // OK tries to save again and shows the same message a second time.
    m.Ps->bOK->click();
    QCOMPARE(env.Dialogs.Messages.size(), 2);
    QCOMPARE(env.Dialogs.Messages.last(), QStringLiteral("Ошибка сохранения настроек!"));
    // Storing the counter reports failure by returning false.
    QVERIFY(!m.Ps->SaveStartCount());
    // Seeding a prepared board's settings says so too, rather than pass for done.
    std::string error;
    QVERIFY(!SeedSettings({{"ServerFlashDiskUtilProtect", "PROTECT"}}, error));
    QVERIFY(!error.empty());
}

void SettingsTest::damagedFileIsToldOnce() {
    TestEnvironment env;
    env.SetPorts({QStringLiteral("COM1"), QStringLiteral("COM2")});
    env.Store("Comport", Text("COM2"));
    QFile hive(env.RegistryPath());
    QVERIFY(hive.open(QIODevice::Append));
    // An unreadable line is appended, followed by a valid Timeout line, so reading must carry on
    // after the damage.
    hive.write("???\n\"Timeout\"=\"291\"\n");
    hive.close();
    const QString notice = QStringLiteral("Файл настроек повреждён");
    {
        const auto forms = CreateForms();
        TForm1& m = *forms->Form1;
        // The status line names the damage and the path the damaged file was kept under, with
        // ".bad" added.
        QVERIFY(m.StatusText().contains(notice));
        QVERIFY(m.StatusText().contains(env.RegistryPath() + QStringLiteral(".bad")));
        // The notice appears once in the about window's list. Saving with OK does not add it
        // again.
        QCOMPARE(m.FAbout->ComboBox1->count(), 1);
        QVERIFY(m.FAbout->ComboBox1->itemText(0).contains(notice));
        // What could be read is used, after the damage too.
        QCOMPARE(m.Ps->eTimeout->text(), QStringLiteral("291"));
        QVERIFY(ShowMain(*forms));
        m.Ps->bOK->click();
        QCOMPARE(m.FAbout->ComboBox1->count(), 1);
        m.close();
    }
    // The damaged copy stays after the client has written the file again.
    QVERIFY(QFile::exists(env.RegistryPath() + QStringLiteral(".bad")));
    // The file was written whole since: the next start says nothing.
    const auto forms = CreateForms();
    QVERIFY(!forms->Form1->StatusText().contains(notice));
    QCOMPARE(forms->Form1->FAbout->ComboBox1->count(), 0);
}

void SettingsTest::resetThatCannotWriteSaysSo() {
    TestEnvironment env;
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    m.close();  // stores the geometry that a reset deletes
    QVERIFY(env.Stored("ClientWidth"));
    QVERIFY(ShowMain(*forms));
    // No file of more than a few bytes can be written now (whoever runs the test).
    rlimit old{};
    QVERIFY(getrlimit(RLIMIT_FSIZE, &old) == 0);
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the whole
    // process.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    // 16 bytes, which is less than the hive file being rewritten.
    tiny.rlim_cur = 16;
    QVERIFY(setrlimit(RLIMIT_FSIZE, &tiny) == 0);
    m.N11Click();
    // The limit and the signal are restored straight after the reset, before any check, so that a
    // failed check can still write its output.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    // The failed reset shows its message box, does not set SettingsReset, keeps the window open
    // and leaves the geometry stored.
    QCOMPARE(env.Dialogs.Messages, QStringList({QStringLiteral("Ошибка сброса настроек!")}));
    QVERIFY(!m.SettingsReset);
    QVERIFY(m.isVisible());
    QVERIFY(env.Stored("ClientWidth"));
}

void SettingsTest::keyFieldsLeaveTheirCaptionsWhole() {
    TestEnvironment env;
    const auto forms = CreateForms();
    TPs& ps = *forms->Form1->Ps;
    const std::pair<QString, QLineEdit*> pairs[] = {
        {QStringLiteral("Ключи установки защиты"), ps.eProtect},
        {QStringLiteral("Ключи снятия защиты"), ps.eUnprotect},
    };
    for (const auto& [caption, field] : pairs) {
        const QLabel* label = nullptr;
        // The label is found by its caption among the group's children; if more than one matches,
        // the last one wins.
        for (const QLabel* l : ps.GroupBox3->findChildren<QLabel*>())
            if (l->text() == caption) label = l;
        QVERIFY2(label, qPrintable(caption));
        // A width below the size hint would cut the caption short.
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(caption));
        QVERIFY2(!label->geometry().intersects(field->geometry()), qPrintable(caption));
        // The field stays inside its group and wide enough to type in.
        QVERIFY(ps.GroupBox3->rect().contains(field->geometry()));
        QVERIFY(field->width() >= 60);
    }
}

void SettingsTest::typingAPortName() {
    TestEnvironment env;
    env.SetPorts({QStringLiteral("COM1"), QStringLiteral("COM2")});
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    m.N3Click();
    QVERIFY(QTest::qWaitForWindowExposed(m.Ps));
    // Clearing and then typing sends "C", "CO", "COM" and "COM2" in turn; with Errors empty
    // afterwards, none of these shorter names gave an error box either.
    m.Ps->cbPort->lineEdit()->clear();
    QTest::keyClicks(m.Ps->cbPort->lineEdit(), QStringLiteral("COM2"));
    QCOMPARE(env.Dialogs.Errors, QStringList());
    QCOMPARE(int(m.Port().PortNumber), 2);
    // A name whose fourth character is no digit is still an error, showing that character.
    m.Ps->cbPort->lineEdit()->clear();
    QTest::keyClicks(m.Ps->cbPort->lineEdit(), QStringLiteral("COMy"));
    // Exactly one error, naming the fourth character 'y'.
    QCOMPARE(env.Dialogs.Errors, QStringList({QStringLiteral("'y' - неверное целое число")}));
}

// A seed argument is split into a name and a text at its first '='.
void SettingsTest::seedValueArguments_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("path") << "ServerFlashDiskUtil=A:\\FDTOOL\\fdtool.exe" << true
                          << "ServerFlashDiskUtil"
                          << "A:\\FDTOOL\\fdtool.exe";
    QTest::newRow("empty text") << "ServerFlashDisk2=" << true << "ServerFlashDisk2"
                                << "";
    // Only the first '=' splits, so "a=b" stays whole as the text.
    QTest::newRow("'=' in the text") << "Key=a=b" << true << "Key"
                                     << "a=b";
    // An argument without '=' or without a name gives no value.
    QTest::newRow("no '='") << "ServerFlashDiskUtil" << false << ""
                            << "";
    QTest::newRow("no name") << "=PROTECT" << false << ""
                             << "";
}

void SettingsTest::seedValueArguments() {
    QFETCH(QString, argument);
    QFETCH(bool, valid);
    QFETCH(QString, name);
    QFETCH(QString, text);
    const auto v = ParseSeedValue(argument.toStdString());
    QCOMPARE(v.has_value(), valid);
    // For invalid rows only the missing value is checked.
    if (!v) return;
    QCOMPARE(QString::fromStdString(v->name), name);
    QCOMPARE(QString::fromStdString(v->text), text);
}

// make run's demo board: its flash tool is in the settings before the client first starts,
// and what the user sets later is never written over.
void SettingsTest::seededFlashToolBeforeTheFirstStart() {
    TestEnvironment env;
    const std::vector<SeedValue> demo = {{"ServerFlashDiskUtil", "A:\\FDTOOL\\fdtool.exe"},
                                         {"ServerFlashDiskUtilProtect", "PROTECT"},
                                         {"ServerFlashDiskUtilUnProtect", "UNPROTECT"}};
    std::string error;
    // Seeding twice still leaves exactly the three names: there are no duplicates, and no defaults
    // are written.
    QVERIFY(SeedSettings(demo, error));
    QVERIFY(SeedSettings(demo, error));
    QCOMPARE(env.StoredNames(),
             (std::vector<std::string>{"ServerFlashDiskUtil", "ServerFlashDiskUtilProtect",
                                       "ServerFlashDiskUtilUnProtect"}));
    {
        const auto forms = CreateForms();
        TForm1& m = *forms->Form1;
        QVERIFY(ShowMain(*forms));
        QCOMPARE(m.Ps->eUtil->text(), QStringLiteral("A:\\FDTOOL\\fdtool.exe"));
        QCOMPARE(m.Ps->eProtect->text(), QStringLiteral("PROTECT"));
        QCOMPARE(m.Ps->eUnprotect->text(), QStringLiteral("UNPROTECT"));
        // The seeded key counts as present, so the start reads the seeded values, and the port
        // search still finds COM1.
        QCOMPARE(m.Ps->cbPort->currentText(), QStringLiteral("COM1"));
        // The user's own tool, and protection keys cleared on purpose, saved with OK.
        m.N3->trigger();
        m.Ps->eUtil->setText(QStringLiteral("C:\\TOOLS\\FD.EXE"));
        m.Ps->eProtect->clear();
        m.Ps->bOK->click();
        m.close();
    }
    // Seeding after the user's save writes over nothing that exists: the cleared key stays an
    // empty text, so a value that is present but empty is kept as well.
    QVERIFY(SeedSettings(demo, error));
    QVERIFY(env.Stored("ServerFlashDiskUtil") == RegistryValue::Text("C:\\TOOLS\\FD.EXE"));
    QVERIFY(env.Stored("ServerFlashDiskUtilProtect") == RegistryValue::Text(""));
    QVERIFY(env.Stored("ServerFlashDiskUtilUnProtect") == RegistryValue::Text("UNPROTECT"));
    // The rest of the user's settings stay as the client wrote them.
    QVERIFY(env.Stored("Comport") == RegistryValue::Text("COM1"));
}

// QTEST_MAIN creates the application and runs each slot in turn. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
