// The two panels of the main window as a user works with them: against cvserver, the remote
// panel after connecting, browsing, renaming in place, creating, deleting, copy and cut with
// paste, a refused directory change, rename and delete of an open node, a flash disk with its
// marker; on the local disk, the selection and opening a file.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/file_system_controls.h"
#include "cvclient/forms/main_window.h"
#include "cvclient/forms/name_prompt.h"
#include "cvclient/forms/panel_views.h"
#include "cvclient/tests/board_client.h"

using namespace corvane::client;
using namespace corvane::client::testing;
namespace fs = std::filesystem;

namespace {

// Edits an item's label in place and ends the edit with Enter.
bool EditLabel(QTreeWidget* view, QTreeWidgetItem* item, const QString& text) {
    view->setCurrentItem(item);
    view->editItem(item, 0);
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    if (!editor) return false;
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits the edit in a queued call.
    QCoreApplication::processEvents();
    return true;
}

QImage NodePicture(QTreeWidgetItem* item) {
    return item->icon(0).pixmap(16, 16).toImage();
}

// Types the answer into the name prompt once it is shown; a prompt still open after ten
// seconds is cancelled, so the test never hangs.
void AnswerNamePrompt(TIFN* prompt, const QString& name) {
    QTimer::singleShot(0, prompt, [prompt, name] {
        prompt->Edit1->setText(name);
        QTest::keyClick(prompt->Edit1, Qt::Key_Return);
    });
    QTimer::singleShot(10000, prompt, [prompt] {
        if (prompt->isVisible()) prompt->reject();
    });
}

const QRegularExpression kReport(QStringLiteral("^\\d+:\\d+:\\d+:\\d+ > "));

}  // namespace

class PanelsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void sortOrder();
    void remotePanelWalk();
    void refusedDirectoryChange_data();
    void refusedDirectoryChange();
    void openedNodeRenameAndDelete();
    void flashDiskReadOnly();
    void localSelection();
    void openLocalFile();
};

void PanelsTest::initTestCase() {
    // One locale for the order of captions, whatever the machine's.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void PanelsTest::sortOrder() {
    // Case does not count, and letters sort by the locale, not by their codes (Ё after Е).
    QVERIFY(CompareByText(QStringLiteral("A.TXT"), QStringLiteral("b.txt")) < 0);
    QVERIFY(CompareByText(QStringLiteral("b.txt"), QStringLiteral("C.TXT")) < 0);
    QVERIFY(CompareByText(QStringLiteral("Ёлка"), QStringLiteral("Елка")) > 0);
    QVERIFY(CompareByText(QStringLiteral("Ёлка"), QStringLiteral("Жук")) < 0);
}

void PanelsTest::remotePanelWalk() {
    BoardClient b;
    const fs::path c = b.Drive('C');
    WriteFile(c / "A.TXT", "abc");
    WriteFile(c / "b.txt", "bb");
    WriteFile(c / "C.TXT", "c");
    WriteFile(c / "DOS" / "README.TXT", std::string(5000, 'r'));
    fs::create_directories(c / "TEMP");
    WriteFile(c / "Документы" / "План.txt", "plan");
    WriteFile(c / "Документы" / "Отчеты" / "Квартал 1.txt", "q1");
    // A file of 3 GiB (sparse) shows its size as a negative number.
    std::ofstream(c / "BIG.DAT").close();
    fs::resize_file(c / "BIG.DAT", 3ull << 30);
    QVERIFY(b.Start());
    TForm1& m = b.Main();
    QVERIFY(b.Connect());

    // Connected: drive box, root path, tree and list, sorted.
    QCOMPARE(m.SDriveBox->count(), 2);
    QCOMPARE(m.SDriveBox->itemText(0), QStringLiteral("C"));
    QCOMPARE(m.SDriveBox->itemText(1), QStringLiteral("A"));
    QVERIFY2(QRegularExpression(QStringLiteral("^C:       \\(Free: -?\\d+\\)$"))
                 .match(m.SDriveBox->currentText())
                 .hasMatch(),
             qPrintable(m.SDriveBox->currentText()));
    QCOMPARE(m.SDriveBox->lineEdit()->cursorPosition(), 0);  // the letter in view
    QCOMPARE(m.LSDLPath->text(), QStringLiteral("C:\\"));
    QCOMPARE(b.TreeTexts(), QStringList({"DOS", "TEMP", "Документы"}));
    QCOMPARE(b.FileRows(), QStringList({"A.TXT|3", "b.txt|2", "BIG.DAT|-1073741824", "C.TXT|1"}));
    QCOMPARE(m.StatusText(), QStringLiteral("Хендшейк установлен!"));
    // The list sorts itself by caption; its header neither shows an order nor changes it.
    QVERIFY(!m.SFL->header()->isSortIndicatorShown());
    QVERIFY(!m.SFL->header()->sectionsClickable());
    QVERIFY(m.SFL->toolTip().isEmpty());
    QVERIFY(m.bbCopy->isEnabled());

    // Selecting two files for download.
    Click(m.SFL, Child(m.SFL, nullptr, QStringLiteral("b.txt")));
    Click(m.SFL, Child(m.SFL, nullptr, QStringLiteral("C.TXT")), Qt::ControlModifier);
    QCOMPARE(m.Edit2->text(), QStringLiteral("b.txt; C.TXT; "));
    QCOMPARE(m.RemoteSession().SerSelCount, 2);

    // Into a Cyrillic directory: its subdirectory under it, its files in the list.
    QTreeWidgetItem* docs = Child(m.SDL, nullptr, QStringLiteral("Документы"));
    QVERIFY(NodePicture(docs) == m.ImageList1.Picture(0).toImage());
    DoubleClick(m.SDL, docs);
    QCOMPARE(m.LSDLPath->text(), QStringLiteral("C:\\Документы"));
    QCOMPARE(docs->childCount(), 1);
    QVERIFY(docs->isExpanded());
    QVERIFY(NodePicture(docs) == m.ImageList1.Picture(1).toImage());
    QCOMPARE(b.FileRows(), QStringList({"План.txt|4"}));

    // Renaming a file in place.
    QVERIFY(EditLabel(m.SFL, m.SFL->topLevelItem(0), QStringLiteral("Итог.txt")));
    QCOMPARE(b.FileRows(), QStringList({"Итог.txt|4"}));
    QVERIFY(fs::exists(c / "Документы" / "Итог.txt"));
    QVERIFY(!fs::exists(c / "Документы" / "План.txt"));
    QCOMPARE(m.RemoteSession().SelectedSerItem, std::string("Итог.txt"));

    // Renaming a directory in place: the node is opened first, then renamed on the server.
    QTreeWidgetItem* reports = Child(m.SDL, docs, QStringLiteral("Отчеты"));
    QVERIFY(EditLabel(m.SDL, reports, QStringLiteral("Архив")));
    QCOMPARE(reports->text(0), QStringLiteral("Архив"));
    QVERIFY(fs::is_directory(c / "Документы" / "Архив"));
    QVERIFY(!fs::exists(c / "Документы" / "Отчеты"));
    QCOMPARE(b.FileRows(), QStringList({"Квартал 1.txt|2"}));

    // Creating: the name prompt over the window, then the node is read again.
    AnswerNamePrompt(m.IFN, QStringLiteral("NEWDIR"));
    m.C1->trigger();
    QCOMPARE(m.IFN->Label1->text(), QStringLiteral("Введите имя файла / директории"));
    QCOMPARE(m.IFN->pos(), QPoint(m.Left() + 200, m.Top() + 80));
    QVERIFY(fs::is_directory(c / "Документы" / "Архив" / "NEWDIR"));
    QVERIFY(Child(m.SDL, reports, QStringLiteral("NEWDIR")));
    // A cancelled prompt sends nothing.
    int mark = b.LogLines();
    QTimer::singleShot(0, m.IFN, [&m] { QTest::keyClick(m.IFN->Edit1, Qt::Key_Escape); });
    m.C1->trigger();
    QVERIFY(b.Requests(mark).isEmpty());

    // Deleting a file, then a directory (the tree goes back to the root).
    Click(m.SFL, Child(m.SFL, nullptr, QStringLiteral("Квартал 1.txt")));
    m.N5->trigger();
    QVERIFY(!fs::exists(c / "Документы" / "Архив" / "Квартал 1.txt"));
    QVERIFY(b.FileRows().isEmpty());
    m.SDL->setCurrentItem(Child(m.SDL, reports, QStringLiteral("NEWDIR")));
    m.N4->trigger();
    QVERIFY(!fs::exists(c / "Документы" / "Архив" / "NEWDIR"));
    QCOMPARE(m.LSDLPath->text(), QStringLiteral("C:\\"));
    QCOMPARE(b.TreeTexts(), QStringList({"DOS", "TEMP", "Документы"}));

    // Copy in DOS, paste in TEMP.
    DoubleClick(m.SDL, Child(m.SDL, nullptr, QStringLiteral("DOS")));
    Click(m.SFL, Child(m.SFL, nullptr, QStringLiteral("README.TXT")));
    m.N6->trigger();
    QVERIFY(!m.N5->isEnabled() && !m.N6->isEnabled() && !m.N7->isEnabled());
    QVERIFY(m.N8->isEnabled());
    DoubleClick(m.SDL, Child(m.SDL, nullptr, QStringLiteral("TEMP")));
    QVERIFY(b.FileRows().isEmpty());
    m.N8->trigger();
    QCOMPARE(ReadFile(c / "TEMP" / "README.TXT"), std::string(5000, 'r'));
    QVERIFY(fs::exists(c / "DOS" / "README.TXT"));
    QCOMPARE(b.FileRows(), QStringList({"README.TXT|5000"}));
    QCOMPARE(m.StatusText(), QStringLiteral("Дождитесь окончания операции!"));
    QVERIFY(m.N5->isEnabled() && m.N6->isEnabled() && m.N7->isEnabled());
    QVERIFY(!m.N8->isEnabled());

    // Cut in TEMP, paste in the root after a refresh.
    Click(m.SFL, Child(m.SFL, nullptr, QStringLiteral("README.TXT")));
    m.N7->trigger();
    m.BitBtn3->click();
    QCOMPARE(m.LSDLPath->text(), QStringLiteral("C:\\"));
    m.N8->trigger();
    QVERIFY(!fs::exists(c / "TEMP" / "README.TXT"));
    QCOMPARE(ReadFile(c / "README.TXT"), std::string(5000, 'r'));
    QVERIFY(b.FileRows().contains(QStringLiteral("README.TXT|5000")));

    // A file renamed since the last listing has no known size: the paste is refused with both
    // boxes and the clipboard is kept.
    QVERIFY(EditLabel(m.SFL, Child(m.SFL, nullptr, QStringLiteral("README.TXT")),
                      QStringLiteral("READ2.TXT")));
    m.N6->trigger();
    b.env.Dialogs.Messages.clear();
    mark = b.LogLines();
    m.N8->trigger();
    QCOMPARE(b.env.Dialogs.Messages.size(), 2);
    QCOMPARE(b.env.Dialogs.Messages[0], QStringLiteral("Хм. Размер файла не определен."));
    QVERIFY(b.env.Dialogs.Messages[1].endsWith(
        QStringLiteral(" > Ошибка. Нет места на диске для выполнения операции copy-cut-paste!")));
    QVERIFY(kReport.match(b.env.Dialogs.Messages[1]).hasMatch());
    QCOMPARE(m.StatusText(), b.env.Dialogs.Messages[1]);
    QCOMPARE(b.Requests(mark), QStringList({"05 04 \"\""}));
    QVERIFY(m.N5->isEnabled() && !m.N6->isEnabled() && !m.N7->isEnabled() && m.N8->isEnabled());

    // An opened node closes on a double-click without asking the server anything.
    docs = Child(m.SDL, nullptr, QStringLiteral("Документы"));
    DoubleClick(m.SDL, docs);
    QCOMPARE(docs->childCount(), 1);
    mark = b.LogLines();
    DoubleClick(m.SDL, docs);
    QCOMPARE(docs->childCount(), 0);
    QVERIFY(NodePicture(docs) == m.ImageList1.Picture(0).toImage());
    QVERIFY(b.Requests(mark).isEmpty());
}

void PanelsTest::refusedDirectoryChange_data() {
    QTest::addColumn<bool>("restart");
    QTest::newRow("the directory went away") << false;
    QTest::newRow("the server started again on drive C") << true;
}

// The panel shows A:\ with FDTOOL in the tree when the server no longer is where the panel
// says. Opening FDTOOL never shows another directory's files under A:\FDTOOL, and "Удалить"
// then deletes nothing: the panel learns where the server is and shows that.
void PanelsTest::refusedDirectoryChange() {
    QFETCH(bool, restart);
    BoardClient b;
    WriteFile(b.Drive('C') / "CONFIG.SYS", "config");
    WriteFile(b.Drive('A') / "FDTOOL" / "fdtool.exe", "tool");
    WriteFile(b.Drive('A') / "NOTES.TXT", "notes");
    QVERIFY(b.Start({"--stay"}));
    TForm1& m = b.Main();
    QVERIFY(b.Connect());
    m.SDriveBox->setCurrentIndex(1);
    emit m.SDriveBox->activated(1);
    QCOMPARE(m.LSDLPath->text(), QStringLiteral("A:\\"));
    QCOMPARE(b.TreeTexts(), QStringList({"FDTOOL"}));
    SelectRemote(m, QStringLiteral("NOTES.TXT"));
    if (restart)
        m.BitBtn4->click();  // --stay: the server begins again at the root of C
    else
        fs::remove_all(b.Drive('A') / "FDTOOL");

    const int mark = b.LogLines();
    DoubleClick(m.SDL, Child(m.SDL, nullptr, QStringLiteral("FDTOOL")));
    if (m.LSDLPath->text() == QStringLiteral("A:\\FDTOOL")) {
        QVERIFY2(b.FileRows().isEmpty(), qPrintable(b.FileRows().join(QLatin1Char(' '))));
        QVERIFY(m.Edit2->text().isEmpty());
    }
    m.N5->trigger();
    QVERIFY(fs::exists(b.Drive('C') / "CONFIG.SYS"));
    QVERIFY(fs::exists(b.Drive('A') / "NOTES.TXT"));
    QVERIFY(!b.Requests(mark).contains(QStringLiteral("08 12 \"NOTES.TXT\"")));
    QVERIFY(!b.Requests(mark).contains(QStringLiteral("08 12 \"CONFIG.SYS\"")));
    // The panel shows the server's drive and directory again.
    const QString drive = restart ? QStringLiteral("C") : QStringLiteral("A");
    QCOMPARE(m.LSDLPath->text(), drive + QStringLiteral(":\\"));
    QVERIFY(m.SDriveBox->currentText().startsWith(drive));
    QCOMPARE(b.FileRows(), restart ? QStringList{"CONFIG.SYS|6"} : QStringList{"NOTES.TXT|5"});
}

// Renaming or deleting a node that is open acts on that node, wherever the server was.
void PanelsTest::openedNodeRenameAndDelete() {
    BoardClient b;
    const fs::path c = b.Drive('C');
    fs::create_directories(c / "DOS" / "UTIL");
    fs::create_directories(c / "X" / "Y");
    fs::create_directories(c / "TEMP" / "X");
    QVERIFY(b.Start());
    TForm1& m = b.Main();
    QVERIFY(b.Connect());
    for (const char* name : {"DOS", "X", "TEMP"})
        DoubleClick(m.SDL, Child(m.SDL, nullptr, QString::fromLatin1(name)));
    QCOMPARE(m.LSDLPath->text(), QStringLiteral("C:\\TEMP"));

    QVERIFY(EditLabel(m.SDL, Child(m.SDL, nullptr, QStringLiteral("DOS")), QStringLiteral("DOS2")));
    QVERIFY(fs::is_directory(c / "DOS2" / "UTIL"));
    QVERIFY(fs::is_directory(c / "TEMP" / "X"));

    // X is not empty: the server refuses, and C:\TEMP\X, named like it, stays.
    DoubleClick(m.SDL, Child(m.SDL, nullptr, QStringLiteral("TEMP")));
    DoubleClick(m.SDL, Child(m.SDL, nullptr, QStringLiteral("TEMP")));
    m.SDL->setCurrentItem(Child(m.SDL, nullptr, QStringLiteral("X")));
    const int mark = b.LogLines();
    m.N4->trigger();
    QVERIFY(b.Requests(mark).contains(QStringLiteral("05 0C \"X\\\\\"")));
    QVERIFY(fs::is_directory(c / "TEMP" / "X"));
    QVERIFY(fs::is_directory(c / "X" / "Y"));
}

void PanelsTest::flashDiskReadOnly() {
    BoardClient b;
    WriteFile(b.Drive('A') / "READONLY", "");
    WriteFile(b.Drive('A') / "LOG.TXT", "log");
    QVERIFY(b.Start());
    TForm1& m = b.Main();
    QVERIFY(b.Connect());
    // Picking the flash disk A from the box: its marker makes the list read-only.
    m.SDriveBox->setCurrentIndex(1);
    emit m.SDriveBox->activated(1);
    QCOMPARE(m.SDriveBox->currentText(), QStringLiteral("A"));
    QCOMPARE(m.LSDLPath->text(), QStringLiteral("A:\\"));
    QCOMPARE(b.FileRows(), QStringList({"LOG.TXT|3", "READONLY|0"}));
    QCOMPARE(m.SFL->toolTip(), QStringLiteral("Только чтение!"));
    QVERIFY(!m.bbCopy->isEnabled());
    QVERIFY(!m.N5->isVisible() && !m.N6->isVisible() && !m.N7->isVisible() && !m.N10->isVisible());
    // A double-click shows the drive with its free space.
    QTest::mouseDClick(m.SDriveBox->lineEdit(), Qt::LeftButton);
    QVERIFY2(QRegularExpression(QStringLiteral("^A:       \\(Free: -?\\d+\\)$"))
                 .match(m.SDriveBox->currentText())
                 .hasMatch(),
             qPrintable(m.SDriveBox->currentText()));
    // Back on C the list is writable again.
    m.SDriveBox->setCurrentIndex(0);
    emit m.SDriveBox->activated(0);
    QVERIFY(m.SFL->toolTip().isEmpty());
    QVERIFY(m.bbCopy->isEnabled());
    QVERIFY(m.N5->isVisible());
}

void PanelsTest::localSelection() {
    TestEnvironment env;
    const fs::path dir = env.Dir().toStdString() + "/work";
    WriteFile(dir / "A.TXT", "a");
    WriteFile(dir / "B.TXT", "b");
    WriteFile(dir / "RUN.EXE", "x");
    WriteFile(dir / ".hidden", "h");
    for (int i = 0; i < 300; ++i) WriteFile(dir / "many" / ("F" + std::to_string(i)), "");
    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    m.GroupBox1->setEnabled(true);
    const QString work = QString::fromStdString(dir.string());
    m.DirectoryListBox1->SetDirectory(work);
    QVERIFY(m.Label1->text().endsWith(QStringLiteral("/work")));
    QVERIFY(m.FileListBox1->findItems(QStringLiteral(".hidden"), Qt::MatchExactly).size() == 1);

    auto select = [&m](const QString& name, Qt::KeyboardModifiers keys) {
        QListWidgetItem* item = m.FileListBox1->findItems(name, Qt::MatchExactly).value(0);
        QTest::mouseClick(m.FileListBox1->viewport(), Qt::LeftButton, keys,
                          m.FileListBox1->visualItemRect(item).center());
        QCoreApplication::processEvents();
    };
    select(QStringLiteral("A.TXT"), {});
    select(QStringLiteral("B.TXT"), Qt::ControlModifier);
    const corvane::remote::Session& s = m.RemoteSession();
    QCOMPARE(s.LocalSelCount, 2);
    QCOMPARE(s.LocalSelNames[0], std::string("A.TXT"));
    QCOMPARE(s.LocalSelPaths[1], dir.string() + "/B.TXT");
    QCOMPARE(m.Edit1->text(), QStringLiteral("A.TXT; B.TXT; "));

    // The executable filter lists .exe files only.
    m.FilterComboBox1->setCurrentIndex(1);
    emit m.FilterComboBox1->activated(1);
    QCOMPARE(m.FileListBox1->count(), 1);
    QCOMPARE(m.FileListBox1->item(0)->text(), QStringLiteral("RUN.EXE"));
    m.FilterComboBox1->setCurrentIndex(0);
    emit m.FilterComboBox1->activated(0);

    // A refresh shows a file made meanwhile; the selection made before stays until a click.
    WriteFile(dir / "NEW.TXT", "n");
    m.BitBtn5->click();
    QVERIFY(m.FileListBox1->findItems(QStringLiteral("NEW.TXT"), Qt::MatchExactly).size() == 1);
    QVERIFY(m.FileListBox1->selectedItems().isEmpty());
    QCOMPARE(s.LocalSelCount, 2);

    // More than 255 files selected: refused, nothing left to upload.
    m.DirectoryListBox1->SetDirectory(work + QStringLiteral("/many"));
    QTest::keyClick(m.FileListBox1, Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(env.Dialogs.Messages, QStringList({"Выбрано слишком много файлов!"}));
    QCOMPARE(s.LocalSelCount, 0);
}

void PanelsTest::openLocalFile() {
    TestEnvironment env;
    const fs::path dir = env.Dir().toStdString();
    const fs::path bin = dir / "bin";
    const fs::path out = dir / "opened.txt";
    // A desktop of our own: xdg-mime knows .foo files, an editor for the rest.
    WriteFile(bin / "xdg-mime",
              "#!/bin/sh\n"
              "case \"$1 $2 $3\" in\n"
              "'query filetype '*.foo) echo application/x-foo;;\n"
              "'query default application/x-foo') echo fooview.desktop;;\n"
              "*) exit 4;;\n"
              "esac\n");
    // Each program writes its name and arguments in one step.
    auto writer = [&out](const std::string& name) {
        return "#!/bin/sh\necho \"" + name + " $*\" > \"" + out.string() + ".part\"\n/bin/mv \"" +
               out.string() + ".part\" \"" + out.string() + "\"\n";
    };
    WriteFile(bin / "fooview", writer("fooview"));
    WriteFile(bin / "mousepad", writer("mousepad"));
    fs::permissions(bin / "xdg-mime", fs::perms::owner_all);
    fs::permissions(bin / "fooview", fs::perms::owner_all);
    fs::permissions(bin / "mousepad", fs::perms::owner_all);
    WriteFile(dir / "data" / "applications" / "fooview.desktop",
              "[Desktop Entry]\nType=Application\nName=Foo\nExec=fooview %f\n");
    WriteFile(dir / "work" / "PIC.foo", "p");
    WriteFile(dir / "work" / "NOTES.TXT", "n");
    // Only the test's programs are found; the environment is put back at the end.
    struct Env {
        QByteArray name, old;
        bool had;
        Env(const char* n, const std::string& value)
            : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) {
            qputenv(n, QByteArray::fromStdString(value));
        }
        ~Env() { had ? qputenv(name.constData(), old) : qunsetenv(name.constData()); }
    };
    const Env path("PATH", bin.string());
    const Env home("XDG_DATA_HOME", (dir / "data").string());
    const Env dirs("XDG_DATA_DIRS", (dir / "none").string());

    const auto forms = CreateForms();
    TForm1& m = *forms->Form1;
    QVERIFY(ShowMain(*forms));
    m.GroupBox1->setEnabled(true);
    m.DirectoryListBox1->SetDirectory(QString::fromStdString((dir / "work").string()));
    auto open = [&](const QString& name) {
        fs::remove(out);
        QListWidgetItem* item = m.FileListBox1->findItems(name, Qt::MatchExactly).value(0);
        DoubleClickAt(m.FileListBox1, m.FileListBox1->visualItemRect(item).center());
        if (!QTest::qWaitFor([&] { return fs::exists(out); }, 20000)) return QString();
        return QString::fromStdString(ReadFile(out)).trimmed();
    };
    const QString before = m.StatusText();
    // The associated program.
    QCOMPARE(open(QStringLiteral("PIC.foo")),
             QString::fromStdString("fooview " + (dir / "work/PIC.foo").string()));
    QCOMPARE(m.StatusText(), before);
    // No program for the type: a text editor, with the status text saying so.
    QCOMPARE(open(QStringLiteral("NOTES.TXT")),
             QString::fromStdString("mousepad " + (dir / "work/NOTES.TXT").string()));
    QCOMPARE(m.StatusText(),
             QStringLiteral(
                 "Не найдена программа, открывающая файлы данного типа!. Открываю notepad-ом."));
    // Without an editor either.
    fs::remove(bin / "mousepad");
    QListWidgetItem* notes =
        m.FileListBox1->findItems(QStringLiteral("NOTES.TXT"), Qt::MatchExactly).value(0);
    DoubleClickAt(m.FileListBox1, m.FileListBox1->visualItemRect(notes).center());
    QCOMPARE(m.StatusText(), QStringLiteral("Ошибочка вышла :-("));
}

QTEST_MAIN(PanelsTest)
#include "panels_test.moc"
