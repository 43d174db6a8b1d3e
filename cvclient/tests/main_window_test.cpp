// The main window and the small windows around it, as the user meets them: start-up state, the
// connection buttons without a server, child-window placement, hints, About, name prompt, splash.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTranslator>
#include <QTreeWidget>
#include <QWindow>

#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/file_system_controls.h"
#include "cvclient/forms/window_helpers.h"
#include "cvclient/link/tests/pty_line.h"
#include "cvclient/tests/client_test_support.h"

using namespace corvane::client;
using namespace corvane::client::testing;

namespace {

// Tool tips are asked for as the platform does when the mouse rests on a control.
QString ToolTipShownFor(QWidget* w) {
    // Any tool tip still up from an earlier call is hidden first, so the visibility check below
    // reflects only this request; if it will not go within 3 seconds, a marker text is returned so
    // that the caller's comparison fails visibly.
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000))
        return QStringLiteral("(a tool tip stayed)");
    // A ToolTip help event at (2, 2) inside the widget, with the matching global point, is what
    // makes the widget show its tool tip; nothing is shown if tool tips are switched off.
    QHelpEvent ask(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(w, &ask);
    // An empty string means no tool tip came up, which is what the tests compare against when
    // hints are unticked.
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// Types text as a keyboard would, one key per character (any alphabet).
void Type(QWidget* w, const QString& text) {
    // Each key event carries key code 0 and the character only as text, so Cyrillic and other
    // non-Latin characters reach the widget without a key code of their own.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Returns the newest line of the About window's error log, the last combo box item, or an empty
// string when the log holds nothing.
QString LastLogLine(TFAbout& about) {
    return about.ComboBox1->count() ? about.ComboBox1->itemText(about.ComboBox1->count() - 1)
                                    : QString();
}

}  // namespace

// QtTest runs these private slots as test functions in the order declared, each *_data slot
// supplying the rows for the slot named after it.
class MainWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void startUpState();
    void buttonsStretchWithTheWindow();
    void splitterMovesThePanelsAndTheButtons();
    void standardButtonsInRussian_data();
    void standardButtonsInRussian();
    void progressElidesLongPaths_data();
    void progressElidesLongPaths();
    void openPortButtonTwice();
    void openPortWithoutPort();
    void connectWithoutPort();
    void stopServerWithPortClosed();
    void childWindowPlacement();
    void backdropsOnlyOnNtFamily();
    void setButtonFaceIgnoresMissingPicture();
    void hintsFollowTheCheckBox();
    void aboutWindowAndErrorLog();
    void aboutRollsUpOutsideNtFamily();
    void childWindowsClosedByTheWindowManager_data();
    void childWindowsClosedByTheWindowManager();
    void commandLineGrowsTheWindowOnce();
    void restoredGeometryIsBroughtOnScreen_data();
    void restoredGeometryIsBroughtOnScreen();
    void startUpErrorIsNotLogged();
    void namePromptLengthRule_data();
    void namePromptLengthRule();
    void splashOnceThenMainWindow();
    void splashSwitchedOffInRegistry();
};

// Checks the state right after CreateForms, without showing the main window: texts, sizes,
// buttons, menus and the hidden child windows.
void MainWindowTest::startUpState() {
    TestEnvironment env;
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QCOMPARE(m.windowTitle(), QStringLiteral("Corvane"));
    QCOMPARE(m.StatusText(),
             QStringLiteral("Для начала работы необходимо установить связь с сервером."));
    QCOMPARE(m.ClientVersionText, QStringLiteral("1.4.0"));
    QCOMPARE(m.Port().PortBufferSize, 8212u);
    QCOMPARE(m.ExcludedDrives, QStringLiteral("B"));
    QCOMPARE(m.ReadOnlyMarker, QStringLiteral("READONLY"));
    QCOMPARE(m.ReadOnlyHint, QStringLiteral("Только чтение!"));
    QVERIFY(m.WritableHint.isEmpty());
    QVERIFY(m.IsWindowsNT);
    QVERIFY(!m.PortOpen());
    QVERIFY(!m.Connected);
    QVERIFY(!m.ComTim->isActive());
    QCOMPARE(m.minimumSize(), QSize(320, 240));
    QCOMPARE(m.ClientWidth(), 760);
    QCOMPARE(m.ClientHeight(), 464);

    // One row per bottom or top button: the button, the object name it must be found by, its
    // caption, the index of its picture in ImageList3 and its hint.
    struct Face {
        BitBtn* button;
        const char* name;
        QString caption;
        int glyph;
        QString hint;
    };
    const Face faces[] = {
        {m.BitBtn1, "BitBtn1", "Открыть порт", 0,
         "Открыть выбранный COM-порт для установки связи с сервером"},
        {m.BitBtn2, "BitBtn2", "Установить связь ", 1,
         "Установить связь с сервером. Нажать тут, а затем начать загрузку удаленного PC"},
        {m.BitBtn4, "BitBtn4", "Остановить сервер", 2,
         "Остановить выполнение серверной программы на удаленном РС и разорвать связь"},
        {m.bbCopy, "bbCopy", "Копировать", 3, "Копировать файл(ы) с локального PC на удаленный"},
        {m.bbCopyFrom, "bbCopyFrom", "Копировать", 4,
         "Копировать файл(ы) с удаленного PC на локальный"},
        {m.BitBtn3, "BitBtn3", "Обновить лист", 5, "Обновить список файлов на удаленном PC"},
        {m.BitBtn5, "BitBtn5", "Обновить лист", 5, "Обновить список файлов на локальном PC"},
    };
    for (const Face& f : faces) {
        // Looking the button up by its object name must return the very same pointer, so the name
        // and the member stay in step.
        QCOMPARE(m.findChild<BitBtn*>(QString::fromLatin1(f.name)), f.button);
        QCOMPARE(f.button->text(), f.caption);
        QCOMPARE(f.button->toolTip(), f.hint);
        // Pixmaps are compared through toImage, which compares pixels; the glyph must be the
        // ImageList3 picture at the row's index.
        QCOMPARE(f.button->Glyph().toImage(), m.ImageList3.Picture(f.glyph).toImage());
        QCOMPARE(f.button->Glyph().size(), QSize(32, 32));
        QCOMPARE(f.button->Margin(), 3);
        QVERIFY(f.button->WordWrap());
        QCOMPARE(f.button->width(), 150);
        QVERIFY(f.button->isEnabled());
    }
    // The "РС" of BitBtn4's hint is Cyrillic, not Latin.
    QVERIFY(
        m.BitBtn4->toolTip().endsWith(QStringLiteral("удаленном \u0420\u0421 и разорвать связь")));

    QVERIFY(!m.GroupBox1->isEnabled());
    QVERIFY(!m.GroupBox2->isEnabled());
    QVERIFY(m.GroupBox5->isEnabled());
    QVERIFY(m.GroupBox3->isHidden());
    QVERIFY(!m.GroupBox3->isEnabled());
    QCOMPARE(m.GroupBox1->title(), QStringLiteral("Локальный PC"));
    QCOMPARE(m.GroupBox2->title(), QStringLiteral("Удаленный PC"));
    QCOMPARE(m.GroupBox3->title(), QStringLiteral("Командная строка"));
    QCOMPARE(m.SDriveBox->toolTip(), QStringLiteral("Текущий диск"));
    QCOMPARE(m.SDL->toolTip(), QStringLiteral("Дерево директорий"));
    QCOMPARE(m.Edit2->toolTip(), QStringLiteral("Отмеченные файлы"));
    QCOMPARE(m.SFL->headerItem()->text(0), QStringLiteral("Имя"));
    QCOMPARE(m.SFL->headerItem()->text(1), QStringLiteral("Размер"));
    QCOMPARE(m.SFL->columnWidth(0), 105);
    QCOMPARE(m.SFL->columnWidth(1), 87);
    QCOMPARE(m.SFL->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(m.FilterComboBox1->count(), 2);
    QCOMPARE(m.FilterComboBox1->itemText(1), QStringLiteral("Executable(*.exe)"));
    // Every listed name must resolve to a child widget; the name is passed as the failure message,
    // so a missing one is named in the output.
    for (const char* name :
         {"GroupBox1", "GroupBox2", "GroupBox3", "GroupBox4", "GroupBox5", "GroupBox6", "SDriveBox",
          "SDL", "SFL", "LSDLPath", "Edit1", "Edit2", "Edit3", "Label1", "DriveComboBox1",
          "DirectoryListBox1", "FileListBox1", "FilterComboBox1", "StatusBar1"})
        QVERIFY2(m.findChild<QWidget*>(QString::fromLatin1(name)), name);

    QCOMPARE(m.N2->title(), QStringLiteral("Опции"));
    QCOMPARE(m.N3->text(), QStringLiteral("Настройки"));
    QCOMPARE(m.N3->toolTip(), QStringLiteral("Настройки программы"));
    QCOMPARE(m.N11->text(), QStringLiteral("Сброс в дефолт"));
    QCOMPARE(m.N11->toolTip(), QStringLiteral("Сброс настроек в исходное состояние"));
    QCOMPARE(m.O1->text(), QStringLiteral("O..."));
    QCOMPARE(m.C1->text(), QStringLiteral("Создать"));
    QCOMPARE(m.N4->text(), QStringLiteral("Удалить"));
    QCOMPARE(m.N9->text(), QStringLiteral("Выполнить"));
    QCOMPARE(m.N1->text(), QStringLiteral("Трассировать"));
    QCOMPARE(m.N10->text(), QStringLiteral("Атрибуты"));
    QCOMPARE(m.FlashProt->text(), QStringLiteral("Снять защиту с Flash-диска"));
    QCOMPARE(m.FlashUnProt->text(), QStringLiteral("Установить защиту на Flash-диск"));
    QVERIFY(m.N5->isEnabled() && m.N6->isEnabled() && m.N7->isEnabled());
    QVERIFY(!m.N8->isEnabled());

    // Every window exists, hidden, and knows the main window.
    QVERIFY(m.Fsf && m.HS && m.Ps && m.IFN && m.FAbout && m.Fe && m.Fpr);
    // Each child window is created but not shown at start-up.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m.Fsf, m.HS, m.Ps, m.IFN, m.FAbout, m.Fe, m.Fpr})
        QVERIFY(!w->isVisible());
    QVERIFY(!m.Terminated);
    QCOMPARE(m.Ps->windowTitle(), QStringLiteral("Настройки"));
}

// Resizes the shown main window and checks how the bars, the panels and the bottom buttons follow.
void MainWindowTest::buttonsStretchWithTheWindow() {
    TestEnvironment env;
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    // Shown: the bars' buttons take the bars' heights less 5.
    QCOMPARE(m.BitBtn1->height(), m.GroupBox4->height() - 5);
    QCOMPARE(m.bbCopy->height(), m.GroupBox5->height() - 5);
    // The bottom bar sits 3 pixels above the status bar.
    QCOMPARE(m.GroupBox5->y(), m.StatusBar1->y() - m.GroupBox5->height() - 3);
    const int panelHeight = m.GroupBox6->height();
    const int panelWidth = m.GroupBox6->width();
    const int localWidth = m.GroupBox1->width();
    const int remoteWidth = m.GroupBox2->width();
    QString misplaced = BottomButtonsMisplaced(m);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));

    // The window grows by 100 pixels in width and 120 in height; layout follows through events, so
    // the next check waits with QTRY.
    m.SetOuterGeometry(m.Left(), m.Top(), m.Width() + 100, m.Height() + 120);
    QTRY_COMPARE(m.GroupBox5->y(), m.StatusBar1->y() - m.GroupBox5->height() - 3);
    // All of the extra height goes to the panel area GroupBox6, and all of the extra width too.
    QCOMPARE(m.GroupBox6->height(), panelHeight + 120);
    QCOMPARE(m.GroupBox6->width(), panelWidth + 100);
    // The panel area ends exactly where the bottom bar begins.
    QCOMPARE(m.GroupBox6->y() + m.GroupBox6->height(), m.GroupBox5->y());
    // The buttons keep their heights; both panels share the new width, the remote one up to
    // the right edge, and the bottom buttons stay under their panels.
    QCOMPARE(m.BitBtn1->height(), m.GroupBox4->height() - 5);
    QCOMPARE(m.BitBtn3->height(), m.GroupBox5->height() - 5);
    // The right edge of the remote panel, mapped into GroupBox6, must equal GroupBox6's width, so
    // the remote panel reaches the right edge.
    QCOMPARE(m.GroupBox2->mapTo(m.GroupBox6, QPoint(m.GroupBox2->width(), 0)).x(),
             m.GroupBox6->width());
    // The 100 extra pixels are shared with no loss: the two widths sum to exactly 100 more than
    // before.
    QCOMPARE(m.GroupBox1->width() + m.GroupBox2->width(), localWidth + remoteWidth + 100);
    // Each panel gets at least 40 of the 100 pixels, so neither takes the whole growth.
    QVERIFY(m.GroupBox1->width() >= localWidth + 40);
    QVERIFY(m.GroupBox2->width() >= remoteWidth + 40);
    misplaced = BottomButtonsMisplaced(m);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
    QCOMPARE(m.SFL->y() + m.SFL->height(), m.GroupBox2->height() - 8);
    QCOMPARE(m.SFL->x() + m.SFL->width(), m.GroupBox2->width() - 8);
    QCOMPARE(m.FileListBox1->x() + m.FileListBox1->width(), m.GroupBox1->width() - 8);

    // Down to the smallest window both panels stay in it, the buttons under them.
    m.SetOuterGeometry(m.Left(), m.Top(), 320, 240);
    QTRY_COMPARE(m.width(), m.minimumWidth());
    // At the minimum, the remote panel's right edge may not pass beyond the panel area.
    QVERIFY(m.GroupBox2->mapTo(m.GroupBox6, QPoint(m.GroupBox2->width(), 0)).x() <=
            m.GroupBox6->width());
    misplaced = BottomButtonsMisplaced(m);
    QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
}

// Drags the splitter, then checks that the split is stored, restored at the next start and kept
// usable when the stored value is out of range.
void MainWindowTest::splitterMovesThePanelsAndTheButtons() {
    TestEnvironment env;
    int localWidth = 0;
    {
        const auto forms = CreateForms();
        TForm1& m = *forms->Form1;
        QVERIFY(ShowMain(*forms));
        const int localBefore = m.GroupBox1->width();
        const int remoteBefore = m.GroupBox2->width();
        // The user drags the handle 120 pixels to the right (it moves along with the mouse).
        QSplitterHandle* handle = m.PanelSplitter->handle(1);
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
        QTest::mouseMove(handle, grip + QPoint(120, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, grip);
        // The local panel gains the 120 pixels the remote one loses.
        QTRY_COMPARE(m.GroupBox1->width(), localBefore + 120);
        QCOMPARE(m.GroupBox2->width(), remoteBefore - 120);
        const QString misplaced = BottomButtonsMisplaced(m);
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
        localWidth = m.GroupBox1->width();
        // Closing the window stores its geometry, which the block below checks for the panel
        // width.
        m.close();
    }
    // Stored with the geometry, the split comes back at the next start.
    QVERIFY(env.Stored("ClientLocalPanelWidth").has_value());
    {
        const auto forms = CreateForms();
        TForm1& m = *forms->Form1;
        QVERIFY(ShowMain(*forms));
        QCOMPARE(m.GroupBox1->width(), localWidth);
        const QString misplaced = BottomButtonsMisplaced(m);
        QVERIFY2(misplaced.isEmpty(), qPrintable(misplaced));
        m.close();
    }
    // A width out of range (a file edited by hand) still leaves both panels usable.
    for (const uint32_t stored : {uint32_t(0x7FFFFFFF), uint32_t(0xFFFFFFFF), uint32_t(0)}) {
        env.Store("ClientLocalPanelWidth", Dword(stored));
        const auto forms = CreateForms();
        TForm1& m = *forms->Form1;
        QVERIFY(ShowMain(*forms));
        QVERIFY(m.GroupBox1->width() >= m.GroupBox1->minimumWidth());
        QVERIFY(m.GroupBox2->width() >= m.GroupBox2->minimumWidth());
        m.close();
    }
}

// Row order matters here: the row without the file runs first, as the existing note says, because
// of what an installed translator leaves behind.
void MainWindowTest::standardButtonsInRussian_data() {
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QStringList>("captions");
    // Without the file first: a translator once installed stays for the rest of the process.
    QTest::newRow("translation missing") << false << QStringList{"Cancel", "&Yes", "&No"};
    QTest::newRow("translation installed") << true << QStringList{"Отмена", "&Да", "&Нет"};
}

void MainWindowTest::standardButtonsInRussian() {
    QFETCH(bool, installed);
    QFETCH(QStringList, captions);
    const QString qtDir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The file is required only for the installed row; the message names the package to install
    // when it is missing.
    QVERIFY2(!installed || QFile::exists(qtDir + QStringLiteral("/qtbase_ru.qm")),
             "qtbase_ru.qm is missing: install qt6-translations-l10n");
    QTemporaryDir empty;
    // An empty temporary directory holds no translations, so loading from it must report false.
    QCOMPARE(LoadStandardTranslations(installed ? qtDir : empty.path()), installed);
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("Удалить?"),
                    QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
    // The captions of the three standard buttons show whether the translator took effect.
    QCOMPARE(
        (QStringList{box.button(QMessageBox::Cancel)->text(), box.button(QMessageBox::Yes)->text(),
                     box.button(QMessageBox::No)->text()}),
        captions);
    // Removes and deletes every translator that is a child of the application object.
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

// Three paths: one that fits, one with long directories but a short name, and one whose file name
// alone is too long.
void MainWindowTest::progressElidesLongPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("nameWhole");
    QTest::newRow("short") << QStringLiteral("/home/user/План.txt") << true;
    QTest::newRow("long directories")
        << QStringLiteral(
               "/home/user/Документы/Отчеты по объектам/2026/Четвертый квартал/"
               "Сводные таблицы и приложения к ним/Квартальный отчет.txt")
        << true;
    // A file name of 120 copies of one character, too long to stay whole in the label.
    QTest::newRow("long name") << QStringLiteral("/home/user/") + QString(120, QChar(0x416))
                               << false;
}

void MainWindowTest::progressElidesLongPaths() {
    QFETCH(QString, path);
    QFETCH(bool, nameWhole);
    TestEnvironment env;
    const auto forms = CreateForms();
    QVERIFY(ShowMain(*forms));
    TFsf& fsf = *forms->Fsf;
    fsf.FileName = path;
    // FileName and BlocksTotal are set before BeginFile, which builds the label text from them.
    fsf.BlocksTotal = 3;
    fsf.BeginFile();
    const QString shown = fsf.Label1->text();
    const QString prefix = QStringLiteral("Копирую: ");
    const QFontMetrics metrics(fsf.Label1->font());
    // Whatever the path, the shown text fits into the label's width in the label's font.
    QVERIFY2(metrics.horizontalAdvance(shown) <= fsf.Label1->width(), qPrintable(shown));
    // The tool tip always carries the whole path, elided or not.
    QCOMPARE(fsf.Label1->toolTip(), path);
    QVERIFY2(shown.startsWith(prefix + QStringLiteral("/home/")), qPrintable(shown));
    // A path that fits together with the prefix is shown unchanged.
    if (metrics.horizontalAdvance(prefix + path) <= fsf.Label1->width()) {
        QCOMPARE(shown, prefix + path);
    } else {
        // Only the middle gives way; the file's own name stays whole when it fits by itself.
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        // The end of the path stays: its last 6 characters are still at the end of the shown text.
        QVERIFY2(shown.endsWith(path.right(6)), qPrintable(shown));
    }
    // For nameWhole rows the text ends with the whole file name, everything after the last '/';
    // for the long-name row it must not.
    QCOMPARE(shown.endsWith(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)), nameWhole);
    fsf.Finish();
}

// Opens and closes the port with BitBtn1 against a test line standing for port 1.
void MainWindowTest::openPortButtonTwice() {
    TestEnvironment env;
    corvane::link::testing::PtyLine line(1);
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    // The default port number is 1, the number the test line above provides.
    QCOMPARE(m.Port().PortNumber, uint8_t(1));
    m.BitBtn1->click();
    QVERIFY(m.PortOpen());
    QCOMPARE(m.BitBtn1->text(), QStringLiteral("Открыт"));
    m.BitBtn1->click();
    QVERIFY(!m.PortOpen());
    // After the second click closes the port, the caption still reads "Открыт".
    QCOMPARE(m.BitBtn1->text(), QStringLiteral("Открыт"));
    // Opening and closing leave the start-up status text unchanged.
    QCOMPARE(m.StatusText(),
             QStringLiteral("Для начала работы необходимо установить связь с сервером."));
}

void MainWindowTest::openPortWithoutPort() {
    TestEnvironment env;
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    // Port number 0 makes the open fail with the invalid port number text.
    m.Port().PortNumber = 0;
    m.BitBtn1->click();
    QVERIFY(!m.PortOpen());
    QVERIFY(m.StatusText().endsWith(QStringLiteral(" > Неверно указан номер порта")));
    QCOMPARE(m.BitBtn1->text(), QStringLiteral("Открыть порт"));
    // The error goes to the About window's log as well, the same text as the status bar.
    QCOMPARE(LastLogLine(*m.FAbout), m.StatusText());
}

// Presses "Установить связь " with no test line behind COM1, then with no port number at all.
void MainWindowTest::connectWithoutPort() {
    TestEnvironment env;
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    // COM1 leads nowhere: the open fails with 6 and the window waits for a cancel.
    m.BitBtn2->click();
    QVERIFY(m.HS->isVisible());
    QCOMPARE(m.HS->Label1->text(), QStringLiteral("Открываем порт"));
    QVERIFY(m.StatusText().endsWith(QStringLiteral(" > Ошибка при открытии порта")));
    QVERIFY(!m.PortOpen());
    QVERIFY(m.HS->Running());
    // Nothing waits for a server, so no hint about one is due.
    QVERIFY(!m.HS->HintTimer->isActive());
    m.HS->BitBtn1->click();
    QVERIFY(!m.HS->isVisible());
    // The port's error stays in view after "Отмена".
    QVERIFY(m.StatusText().endsWith(QStringLiteral(" > Ошибка при открытии порта")));
    QVERIFY(!m.HS->Running());
    QVERIFY(!m.Connected);
    QVERIFY(!m.GroupBox1->isEnabled());

    // No port at all: the text of code 1.
    m.Port().PortNumber = 0;
    m.BitBtn2->click();
    QVERIFY(m.StatusText().endsWith(QStringLiteral(" > Неверно указан номер порта")));
    QCOMPARE(m.HS->Label1->text(), QStringLiteral("Открываем порт"));
    QTest::keyClick(m.HS, Qt::Key_Escape);
    QVERIFY(!m.HS->isVisible());
}

// Connected is set by hand with the port closed, so the stop request cannot be sent.
void MainWindowTest::stopServerWithPortClosed() {
    TestEnvironment env;
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    m.Connected = true;
    m.BitBtn4->click();
    // The status bar says the server stopped even though the log's last line reports that the port
    // is not open.
    QCOMPARE(m.StatusText(), QStringLiteral("Сервер остановлен"));
    QVERIFY(LastLogLine(*m.FAbout).endsWith(QStringLiteral(" > Порт не открыт ")));
    // The connection flag is cleared either way.
    QVERIFY(!m.Connected);
}

void MainWindowTest::childWindowPlacement() {
    TestEnvironment env;
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    // A client area of 752 x 437 at Left 100, Top 50.
    const int menu = m.height() - m.ClientHeight();
    m.resize(752, 437 + menu);
    m.move(100, 50);
    QTRY_COMPARE(m.ClientHeight(), 437);
    QCOMPARE(m.ClientWidth(), 752);
    QCOMPARE(m.Left(), 100);
    QCOMPARE(m.Top(), 50);

    TFAbout& about = *m.FAbout;
    about.resize(339, 240);
    BackdropPicture* picture = m.PrepareChildForm(&about);
    // Centred on the client area: 100 + 752/2 - 339/2 = 100 + 376 - 169 = 307, and 50 + 437/2 -
    // 240/2 = 50 + 218 - 120 = 148.
    QCOMPARE(about.frameGeometry().topLeft(), QPoint(307, 148));
    QVERIFY(about.windowFlags() & Qt::FramelessWindowHint);
    // On the NT family PrepareChildForm returns a backdrop picture that is a child of the window
    // and covers all of its 339 x 240.
    QVERIFY(picture);
    QCOMPARE(picture->parentWidget(), &about);
    QCOMPARE(picture->geometry(), QRect(0, 0, 339, 240));
    // The backdrop is released here so that nothing is left attached to the About window.
    ReleaseBackdrop(picture);
}

// Checks backdrop naming and picture on the NT family, and that no backdrop is made outside it.
void MainWindowTest::backdropsOnlyOnNtFamily() {
    {
        TestEnvironment env;
        const auto forms = CreateForms();
        TForm1& m = *forms->Form1;
        // Backdrop numbering continues from the main window's counter, so the test reads it first
        // rather than assuming a start value.
        const int first = m.BackdropCount;
        BackdropPicture* a = m.PrepareChildForm(m.FAbout);
        // The name is "img_bg_", the counter value, then the window's class name.
        QCOMPARE(a->objectName(), QStringLiteral("img_bg_%1TFAbout").arg(first));
        QVERIFY(!a->pixmap().isNull());
        QCOMPARE(a->pixmap().size(), QSize(512, 512));
        ReleaseBackdrop(a);
        // ReleaseBackdrop clears the pointer it was given.
        QVERIFY(!a);
        BackdropPicture* b = m.PrepareChildForm(m.FAbout);
        // The counter keeps rising after a release: the next backdrop takes the next number.
        QCOMPARE(b->objectName(), QStringLiteral("img_bg_%1TFAbout").arg(first + 1));
        BackdropPicture* c = m.PrepareChildForm(m.HS);
        QCOMPARE(c->objectName(), QStringLiteral("img_bg_%1THS").arg(first + 2));
        // The 16-colour "BG" picture.
        QImage bg(QString::fromLatin1(kBackdropResource));
        QCOMPARE(bg.size(), QSize(512, 512));
        QVERIFY(bg.colorCount() > 0 && bg.colorCount() <= 16);
    }
    // TestEnvironment with false stands for a system outside the NT family.
    TestEnvironment win9x(false);
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(!m.IsWindowsNT);
    m.FAbout->resize(339, 206);
    // No backdrop is made here, yet the window is still made frameless and centred on the client
    // area.
    QVERIFY(!m.PrepareChildForm(m.FAbout));
    QVERIFY(m.FAbout->windowFlags() & Qt::FramelessWindowHint);
    // Integer halves, as in childWindowPlacement: left + clientWidth/2 - 169 and top +
    // clientHeight/2 - 103.
    QCOMPARE(m.FAbout->pos(), QPoint(m.Left() + m.ClientWidth() / 2 - 339 / 2,
                                     m.Top() + m.ClientHeight() / 2 - 206 / 2));
    // With no backdrops made, the counter stays at 0.
    QCOMPARE(m.BackdropCount, 0);
}

void MainWindowTest::setButtonFaceIgnoresMissingPicture() {
    TestEnvironment env;
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    const ImageList& list = m.ImageList2;
    QCOMPARE(list.Count(), 13);
    BitBtn button(&m);
    button.setText(QStringLiteral("before"));
    // Index Count is one past the last picture, so the call changes nothing: the caption stays,
    // there is no glyph and the margin keeps -1.
    m.SetButtonFace(&button, list, QStringLiteral("after"), list.Count());
    QCOMPARE(button.text(), QStringLiteral("before"));
    QVERIFY(button.Glyph().isNull());
    QCOMPARE(button.Margin(), -1);
    // The last valid index, Count - 1, sets both the caption and the picture.
    m.SetButtonFace(&button, list, QStringLiteral("after"), list.Count() - 1);
    QCOMPARE(button.text(), QStringLiteral("after"));
    QCOMPARE(button.Glyph().toImage(), list.Picture(list.Count() - 1).toImage());
}

void MainWindowTest::hintsFollowTheCheckBox() {
    TestEnvironment env;
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    // N3Click opens the settings window that holds the hints check box.
    m.N3Click();
    QVERIFY(QTest::qWaitForWindowExposed(m.Ps));
    QVERIFY(m.Ps->cbHints->isChecked());
    // With hints ticked, a control shows the same text as its toolTip property.
    QCOMPARE(ToolTipShownFor(m.BitBtn1), m.BitBtn1->toolTip());
    QCOMPARE(ToolTipShownFor(m.Ps->bbEcho),
             QStringLiteral("ЭХО-тест. Необходимо отключить порт и закоротить RX-TX порта."));
    // Unticked: no tool tip anywhere, at once, before anything is saved.
    m.Ps->cbHints->click();
    QCOMPARE(ToolTipShownFor(m.BitBtn1), QString());
    QCOMPARE(ToolTipShownFor(m.Ps->bbEcho), QString());
    QCOMPARE(ToolTipShownFor(m.SDL), QString());
    m.Ps->cbHints->click();
    // Ticking again brings tool tips back at once, the remote tree's included.
    QCOMPARE(ToolTipShownFor(m.SDL), QStringLiteral("Дерево директорий"));
    // Hidden so that no tool tip lingers into the next test.
    QToolTip::hideText();
}

// Opens About, fills the error log through ReportError and checks the log's visibility and
// contents across two openings.
void MainWindowTest::aboutWindowAndErrorLog() {
    TestEnvironment env;
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    TFAbout& about = *m.FAbout;
    QVERIFY(ShowMain(*forms));
    m.O1->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // On the NT family the About window gets a backdrop, and the main window stays visible.
    QVERIFY(about.Backdrop);
    QVERIFY(m.isVisible());
    QCOMPARE(about.windowTitle(), QStringLiteral("О программе...."));
    QCOMPARE(about.Label1->text(), QStringLiteral("Версия клиента: 1.4.0"));
    QCOMPARE(about.Label2->text(),
             QStringLiteral("Версия сервера: будет получена после хендшейка :-)"));
    QCOMPARE(about.Label5->text(), QStringLiteral("Система: WINNT"));
    QCOMPARE(about.bShowErrorLog->text(), QStringLiteral("Лог ошибок"));
    // The log button's picture is ImageList2's picture 9.
    QCOMPARE(about.bShowErrorLog->Glyph().toImage(), m.ImageList2.Picture(9).toImage());
    QVERIFY(about.ComboBox1->isHidden());

    const int before = about.ComboBox1->count();
    // Three errors: each becomes a log line and the status text, and returns that text.
    const QString r1 = m.ReportError(17);
    const QString r2 = m.ReportError(63);
    const QString r3 = m.ReportError(15);
    QVERIFY(r1.endsWith(QStringLiteral(" > Ошибка при чтении порта")));
    // The test expects code 63 to come out as "3F", its value in hexadecimal.
    QVERIFY(r2.endsWith(QStringLiteral(" > 3F")));
    QCOMPARE(about.ComboBox1->count(), before + 3);
    QCOMPARE(about.ComboBox1->itemText(before), r1);
    QCOMPARE(about.ComboBox1->itemText(before + 1), r2);
    QCOMPARE(about.ComboBox1->itemText(before + 2), r3);
    // The log selects the newest line, which is also the status text.
    QCOMPARE(about.ComboBox1->currentText(), r3);
    QCOMPARE(m.StatusText(), r3);

    about.bShowErrorLog->click();
    QVERIFY(about.ComboBox1->isVisible());
    about.ComboBox1->setCurrentIndex(before);
    // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user's choice
    // would, and the tool tip must follow the chosen line.
    emit about.ComboBox1->activated(before);
    QCOMPARE(about.ComboBox1->toolTip(), r1);
    about.bClose->click();
    QVERIFY(!about.isVisible());
    // Closing the window releases its backdrop.
    QVERIFY(!about.Backdrop);
    // Opened again: the log is hidden again, and still holds every line.
    m.O1->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QVERIFY(about.ComboBox1->isHidden());
    QCOMPARE(about.ComboBox1->count(), before + 3);
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
}

// Outside the NT family About hides the main window while it is open and rolls itself up when
// closed.
void MainWindowTest::aboutRollsUpOutsideNtFamily() {
    TestEnvironment env(false);
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    TFAbout& about = *m.FAbout;
    QVERIFY(ShowMain(*forms));
    m.O1->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QVERIFY(!about.Backdrop);
    QVERIFY(!m.isVisible());
    QCOMPARE(about.height(), 206);
    QCOMPARE(about.Label5->text(), QStringLiteral("Система: WIN'98"));

    std::vector<int> heights;
    // An event filter that records the height of every resize of the About window without stopping
    // the event.
    struct HeightLog : QObject {
        std::vector<int>* out;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Resize) out->push_back(static_cast<QWidget*>(o)->height());
            return false;
        }
    } log;
    log.out = &heights;
    about.installEventFilter(&log);
    about.bClose->click();
    // Right after the click the window is still visible: the roll-up runs over time, so the test
    // waits up to 5 seconds for it to end.
    QVERIFY(about.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!about.isVisible(), 5000);
    about.removeEventFilter(&log);
    // 206 (unchanged), 196, ..., 6, then back to the full height for the next opening.
    std::vector<int> expected;
    // h runs 196, 186, ..., 6: twenty steps of 10, stopping before 0, then 206 restores the full
    // height.
    for (int h = 196; h > 0; h -= 10) expected.push_back(h);
    expected.push_back(206);
    QCOMPARE(heights, expected);
    // The main window comes back once About is gone.
    QVERIFY(m.isVisible());
}

void MainWindowTest::childWindowsClosedByTheWindowManager_data() {
    QTest::addColumn<bool>("ntFamily");
    QTest::addColumn<QString>("window");
    // Each window is tried on both families, giving four rows.
    for (const bool nt : {false, true}) {
        const char* family = nt ? "NT" : "9x";
        QTest::addRow("settings, %s", family) << nt << QStringLiteral("Ps");
        QTest::addRow("About, %s", family) << nt << QStringLiteral("FAbout");
    }
}

void MainWindowTest::childWindowsClosedByTheWindowManager() {
    QFETCH(bool, ntFamily);
    QFETCH(QString, window);
    TestEnvironment env(ntFamily);
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    const bool settings = window == QStringLiteral("Ps");
    QWidget* child = settings ? static_cast<QWidget*>(m.Ps) : m.FAbout;
    // Opens the window the row names through the same handler the menu uses and waits for it to be
    // exposed.
    const auto open = [&] {
        if (settings)
            m.N3Click();
        else
            m.O1Click();
        return QTest::qWaitForWindowExposed(child);
    };
    QVERIFY(open());
    // The main window stays visible only on the NT family; outside it, it is hidden while the
    // child is open.
    QCOMPARE(m.isVisible(), ntFamily);
    // Alt+F4 or the title bar's close button: the window system asks the window to close.
    QVERIFY(child->windowHandle()->close());
    QTRY_VERIFY_WITH_TIMEOUT(!child->isVisible(), 5000);
    QVERIFY(m.isVisible());
    // A backdrop, where there was one, is gone after the close.
    QVERIFY(!(settings ? m.Ps->Backdrop : m.FAbout->Backdrop));
    // And it opens again as before.
    QVERIFY(open());
    QCOMPARE(m.isVisible(), ntFamily);
}

// With the command line enabled, each completed handshake enables the work panels, and the window
// must grow by the command line's box only once.
void MainWindowTest::commandLineGrowsTheWindowOnce() {
    TestEnvironment env;
    env.Store("CommandPromptEnable", Dword(1));
    int designed = 0;
    int box = 0;
    {
        const auto forms = CreateForms();
        TForm1& m = *forms->Form1;
        QVERIFY(ShowMain(*forms));
        designed = m.Height();
        box = m.GroupBox3->height();
        // What every completed handshake does.
        m.EnableWorkPanels();
        QCOMPARE(m.Height(), designed + box);
        // A second call must not add the box's height again.
        m.EnableWorkPanels();
        QCOMPARE(m.Height(), designed + box);
        m.close();
    }
    // Stored without the command line, which the next start shows only after its handshake.
    QVERIFY(env.Stored("ClientHeight") == Dword(uint32_t(designed)));
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    QCOMPARE(m.Height(), designed);
    m.EnableWorkPanels();
    // The next start shows the designed height until EnableWorkPanels runs, then grows by the box
    // once.
    QCOMPARE(m.Height(), designed + box);
}

void MainWindowTest::restoredGeometryIsBroughtOnScreen_data() {
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("shown");
    // The test screen is 1024 x 768 with all of it available.
    QTest::newRow("on the screen") << QRect(100, 50, 800, 600) << QRect(100, 50, 800, 600);
    // A position far outside the screen is moved to 0, 0 with the size kept.
    QTest::newRow("minimised far away") << QRect(-32000, -32000, 800, 600) << QRect(0, 0, 800, 600);
    QTest::newRow("past the right and bottom edges")
        << QRect(900, 700, 800, 600) << QRect(224, 168, 800, 600);
    // A size larger than the screen is cut to the screen, and the window is placed at its origin.
    QTest::newRow("larger than the screen") << QRect(-5, 10, 3000, 2000) << QRect(0, 0, 1024, 768);
}

void MainWindowTest::restoredGeometryIsBroughtOnScreen() {
    QFETCH(QRect, stored);
    QFETCH(QRect, shown);
    TestEnvironment env;
    {
        const auto forms = CreateForms();  // makes the key
    }
    // Negative coordinates go through uint32_t and are stored as their 32-bit two's-complement
    // value.
    env.Store("ClientPosLeft", Dword(uint32_t(stored.left())));
    env.Store("ClientPosTop", Dword(uint32_t(stored.top())));
    env.Store("ClientWidth", Dword(uint32_t(stored.width())));
    env.Store("ClientHeight", Dword(uint32_t(stored.height())));
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    // Left, Top, Width and Height are compared as one rectangle against the expected placement.
    QCOMPARE(QRect(m.Left(), m.Top(), m.Width(), m.Height()), shown);
}

void MainWindowTest::startUpErrorIsNotLogged() {
    TestEnvironment env;
    // Automatic opening of COM2 at start-up, with COM1 and COM2 listed as present ports; no test
    // line backs COM2, so the open fails.
    env.Store("PortAutoOpen", Dword(1));
    env.Store("Comport", Text("COM2"));
    env.SetPorts({QStringLiteral("COM1"), QStringLiteral("COM2")});
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    // The automatic open failed while the About window did not exist yet.
    QVERIFY(m.StatusText().endsWith(QStringLiteral(" > Ошибка при открытии порта")));
    // The failure reaches the status bar but not the error log, which is still empty.
    QCOMPARE(m.FAbout->ComboBox1->count(), 0);
    // The stored "COM2" still sets port number 2, and the open button keeps its caption and stays
    // usable.
    QCOMPARE(m.Port().PortNumber, uint8_t(2));
    QCOMPARE(m.BitBtn1->text(), QStringLiteral("Открыть порт"));
    QVERIFY(m.BitBtn1->isEnabled());
}

void MainWindowTest::namePromptLengthRule_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // 12 characters are accepted and 13 refused, as is an empty name.
    QTest::newRow("12 characters") << QStringLiteral("AUTOEXEC.BAT") << true;
    QTest::newRow("13 characters") << QStringLiteral("AUTOEXEC.BAK1") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("one character") << QStringLiteral("A") << true;
    QTest::newRow("space and Cyrillic") << QStringLiteral("Мой файл.txt") << true;
    // Only the length is checked: wildcards, a backslash, spaces and Cyrillic all pass.
    QTest::newRow("wildcards and backslash") << QStringLiteral("*.?\\") << true;
}

void MainWindowTest::namePromptLengthRule() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    TestEnvironment env;
    const auto forms = CreateForms();
    TIFN& prompt = *forms->IFN;
    // The prompt has no close button in its title bar.
    QVERIFY(!(prompt.windowFlags() & Qt::WindowCloseButtonHint));
    prompt.Label1->setText(QStringLiteral("Введите имя файла / директории"));
    prompt.Edit1->clear();
    // A sentinel result, so that a refused name can be seen to leave the earlier result in place.
    prompt.ResultName = QStringLiteral("old");
    prompt.show();
    QVERIFY(QTest::qWaitForWindowExposed(&prompt));
    QVERIFY(!prompt.Closed);
    Type(prompt.Edit1, typed);
    QCOMPARE(prompt.Edit1->text(), typed);
    // Return submits the name; an accepted one hides the prompt and sets Closed.
    QTest::keyClick(prompt.Edit1, Qt::Key_Return);
    QCOMPARE(prompt.Accepted, accepted);
    QCOMPARE(prompt.isVisible(), !accepted);
    QCOMPARE(prompt.Closed, accepted);
    if (accepted) {
        QCOMPARE(prompt.ResultName, typed);
        return;
    }
    // Refused: the field is emptied, the old result kept, and Escape then cancels.
    QVERIFY(prompt.Edit1->text().isEmpty());
    QCOMPARE(prompt.ResultName, QStringLiteral("old"));
    QTest::keyClick(prompt.Edit1, Qt::Key_Escape);
    QVERIFY(!prompt.isVisible());
    QVERIFY(prompt.Closed);
    QVERIFY(!prompt.Accepted);
    // Escape leaves the prompt closed and not accepted, with ResultName emptied rather than kept
    // as "old".
    QVERIFY(prompt.ResultName.isEmpty());
}

// On the NT family the first show of the main window shows the splash instead, then the main
// window; later shows skip it.
void MainWindowTest::splashOnceThenMainWindow() {
    TestEnvironment env;
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    TFpr& splash = *forms->Fpr;
    QVERIFY(m.ShowLogo);
    QCOMPARE(splash.size(), QSize(305, 330));
    QCOMPARE(splash.SplashMode, 2);
    m.show();
    // Showing the main window brings up the splash first, with the main window still hidden.
    QTRY_VERIFY_WITH_TIMEOUT(splash.isVisible(), 2000);
    QVERIFY(!m.isVisible());
    QVERIFY(!splash.Image1->pixmap().isNull());
    // The fuchsia corners are not part of the window; the logo's middle and the strip are.
    QVERIFY(!splash.mask().contains(QPoint(2, 2)));
    QVERIFY(splash.mask().contains(QPoint(152, 152)));
    QVERIFY(splash.mask().contains(QPoint(2, 320)));
    QTRY_VERIFY_WITH_TIMEOUT(m.isVisible() && !splash.isVisible(), 5000);
    // ShowLogo is cleared once the splash has done its job, which is why the next show goes
    // straight to the main window.
    QVERIFY(!m.ShowLogo);
    // Shown again later, the main window does not bring the splash back.
    m.hide();
    m.show();
    // 200 ms gives a splash time to appear if it were going to.
    QTest::qWait(200);
    QVERIFY(!splash.isVisible());
    QVERIFY(m.isVisible());
}

void MainWindowTest::splashSwitchedOffInRegistry() {
    {
        TestEnvironment env;
        // The test expects a stored DisableLogo, even with the value 0, to switch the splash off.
        env.Store("DisableLogo", Dword(0));
        const auto forms = CreateForms();
        TForm1& m = *forms->Form1;
        QVERIFY(m.IsLogoDisabled());
        QVERIFY(!m.ShowLogo);
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QTest::qWait(200);
        QVERIFY(!forms->Fpr->isVisible());
        QVERIFY(m.isVisible());
    }
    // Outside the NT family the splash is only its 25-pixel strip.
    TestEnvironment win9x(false);
    const auto forms = CreateForms();
    forms->Form1->show();
    QTRY_VERIFY_WITH_TIMEOUT(forms->Fpr->isVisible(), 2000);
    // The splash is 25 pixels high: the logo image has height 0 and the strip image moves to the
    // top-left corner.
    QCOMPARE(forms->Fpr->height(), 25);
    QCOMPARE(forms->Fpr->Image1->height(), 0);
    QCOMPARE(forms->Fpr->Image2->pos(), QPoint(0, 0));
    // The main window still follows the short splash within 5 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(forms->Form1->isVisible(), 5000);
}

// QTEST_MAIN creates the application object and runs every test slot of MainWindowTest.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
