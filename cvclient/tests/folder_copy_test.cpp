// Whole directories copied through the window against cvserver: trees with Cyrillic names, a
// nested and an empty directory, both ways, compared file by file afterwards; a tree in which
// files fail; names that the other side cannot hold; the status bar's outcome.
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <map>

#include "cvclient/forms/bar_gauge.h"
#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/file_system_controls.h"
#include "cvclient/forms/main_window.h"
#include "cvclient/forms/progress_window.h"
#include "cvclient/tests/board_client.h"
#include "testing/test_files.h"

using namespace corvane::client;
using namespace corvane::client::testing;
namespace fs = std::filesystem;

namespace {

// Everything below root: relative path -> content, "<dir>" for a directory.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const fs::path& root) {
    Snapshot out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        out[rel] = e.is_directory() ? "<dir>" : ReadFile(e.path());
    }
    return out;
}

// A click on the first index, Ctrl-clicks on the others.
void SelectLines(QAbstractItemView* view, const QList<QModelIndex>& indexes) {
    for (int i = 0; i < indexes.size(); ++i)
        QTest::mouseClick(view->viewport(), Qt::LeftButton,
                          i ? Qt::ControlModifier : Qt::NoModifier,
                          view->visualRect(indexes[i]).center());
    QCoreApplication::processEvents();
}

void SelectLocalDirs(TForm1& m, const QStringList& names) {
    QList<QModelIndex> indexes;
    QListWidget* list = m.DirectoryListBox1;
    for (int i = 0; i < list->count(); ++i)
        if (names.contains(list->item(i)->text().trimmed())) indexes << list->model()->index(i, 0);
    SelectLines(list, indexes);
}

void SelectLocalFiles(TForm1& m, const QStringList& names) {
    QList<QModelIndex> indexes;
    for (const QString& name : names)
        indexes << m.FileListBox1->indexFromItem(
            m.FileListBox1->findItems(name, Qt::MatchExactly).value(0));
    SelectLines(m.FileListBox1, indexes);
    m.FileListBox1Click();
}

void SelectRemoteDirs(TForm1& m, const QStringList& names) {
    QList<QModelIndex> indexes;
    for (const QString& name : names)
        indexes << m.SDL->indexFromItem(m.SDL->findItems(name, Qt::MatchExactly).value(0));
    SelectLines(m.SDL, indexes);
}

// The batch row as it stood during the transfer.
struct BatchWatch {
    QStringList labels;
    int maximum = -1;
};

// Presses button and records the progress window's batch row meanwhile.
BatchWatch Press(TForm1& m, BitBtn* button) {
    BatchWatch w;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (!m.Fsf->isVisible() || !m.Fsf->CGauge2->isVisible()) return;
        w.maximum = m.Fsf->CGauge2->MaxValue();
        if (!w.labels.contains(m.Fsf->Label2->text())) w.labels << m.Fsf->Label2->text();
    });
    watcher.start();
    button->click();
    return w;
}

}  // namespace

class FolderCopyTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void treesBothWays();
    void filesThatFailDoNotStopTheRest();
    void namesTheServerCannotHoldAreSkipped();
    void intoAnOpenedDirectory();
};

void FolderCopyTest::initTestCase() {
    QuietOpacityWarnings();
}

// Up: a selected directory and a selected file; the server already has one of the directories,
// with a file of its own, which is entered and kept. Down: the tree into another local folder
// that already has one of its directories, with a file of the user's, kept as well.
void FolderCopyTest::treesBothWays() {
    BoardClient b;
    const fs::path tree = b.Local() / "Папка";
    WriteFile(tree / "Отчет.txt", "отчет\r\n");
    WriteFile(tree / "Вложенная" / "DATA.BIN", corvane::testing::RandomBytes(5000, 1));
    WriteFile(tree / "Вложенная" / "Глубже" / "три.txt", "3");
    WriteFile(tree / "Вложенная" / "пусто.txt", "");
    fs::create_directories(tree / "Пустая");
    WriteFile(b.Local() / "корень.txt", "корень");
    WriteFile(b.Drive('C') / "Папка" / "Вложенная" / "СТАРЫЙ.TXT", "old");
    QVERIFY(b.Start());
    TForm1& m = b.Main();
    QVERIFY(b.Connect());

    SelectLocalDirs(m, {QStringLiteral("Папка")});
    SelectLocalFiles(m, {QStringLiteral("корень.txt")});
    const BatchWatch up = Press(m, m.bbCopy);
    QCOMPARE(up.maximum, 5);
    QCOMPARE(up.labels.first(), QStringLiteral("Скопировано: 0 из 5"));
    QCOMPARE(up.labels.last(), QStringLiteral("Скопировано: 4 из 5"));
    Snapshot expected = Take(b.Local());
    expected["Папка/Вложенная/СТАРЫЙ.TXT"] = "old";
    QCOMPARE(Take(b.Drive('C')), expected);
    QVERIFY2(m.StatusText().startsWith(QStringLiteral("Передано файлов: 5, 5 025 байт за ")),
             qPrintable(m.StatusText()));
    QVERIFY(m.StatusText().endsWith(QStringLiteral("повторов блоков: 0")));
    // The panel is back where it was, with the new directory in the tree.
    QCOMPARE(m.LSDLPath->text(), QStringLiteral("C:\\"));
    QVERIFY(b.TreeTexts().contains(QStringLiteral("Папка")));
    QVERIFY(b.FileRows().contains(QStringLiteral("корень.txt|12")));

    const fs::path back = b.Local() / "back";
    WriteFile(back / "Папка" / "Вложенная" / "мой.txt", "mine");
    m.DirectoryListBox1->SetDirectory(QString::fromStdString(back.string()));
    SelectRemoteDirs(m, {QStringLiteral("Папка")});
    const BatchWatch down = Press(m, m.bbCopyFrom);
    QCOMPARE(down.maximum, 5);
    QVERIFY(!down.labels.isEmpty());
    for (const QString& label : down.labels) QVERIFY2(label.endsWith(" из 5"), qPrintable(label));
    Snapshot got = Take(back);
    QCOMPARE(got["Папка/Вложенная/мой.txt"], std::string("mine"));
    got.erase("Папка/Вложенная/мой.txt");
    Snapshot board = Take(b.Drive('C'));
    board.erase("корень.txt");
    QCOMPARE(got, board);
    QVERIFY2(m.StatusText().startsWith(QStringLiteral("Передано файлов: 5, 5 016 байт за ")),
             qPrintable(m.StatusText()));
    QCOMPARE(m.LSDLPath->text(), QStringLiteral("C:\\"));
    QVERIFY(b.LocalFiles().isEmpty());
}

// Up: one file the server refuses (a directory has its name there) and one that cannot be read
// (a link to nothing) in the middle of the tree. Down: one file whose local place is taken by a
// directory. The rest arrive, the failure is named, and nothing outside the tree changes. A
// copy that then succeeds replaces the failure in the status bar.
void FolderCopyTest::filesThatFailDoNotStopTheRest() {
    BoardClient b;
    const fs::path tree = b.Local() / "Папка";
    for (const char* name : {"a.txt", "b.txt", "d.txt"}) WriteFile(tree / name, name);
    fs::create_symlink(b.Local() / "nowhere", tree / "c.txt");
    WriteFile(b.Local() / "outside.txt", "user");
    fs::create_directories(b.Drive('C') / "Папка" / "b.txt");
    WriteFile(b.Drive('C') / "OTHER.TXT", "board");
    QVERIFY(b.Start());
    TForm1& m = b.Main();
    QVERIFY(b.Connect());

    const Snapshot boardBefore = Take(b.Drive('C'));
    SelectLocalDirs(m, {QStringLiteral("Папка")});
    Press(m, m.bbCopy);
    Snapshot expected = boardBefore;
    expected["Папка/a.txt"] = "a.txt";
    expected["Папка/d.txt"] = "d.txt";
    QCOMPARE(Take(b.Drive('C')), expected);
    QVERIFY2(m.StatusText().startsWith(QStringLiteral(
                 "Ошибка передачи, не передано файлов: 2. Передано файлов: 2, 10 байт")),
             qPrintable(m.StatusText()));

    const fs::path back = b.Local() / "back";
    fs::create_directories(back / "Папка" / "a.txt");
    WriteFile(back / "Папка" / "a.txt" / "keep", "kept");
    const Snapshot localBefore = Take(b.Local());
    m.DirectoryListBox1->SetDirectory(QString::fromStdString(back.string()));
    SelectRemoteDirs(m, {QStringLiteral("Папка")});
    Press(m, m.bbCopyFrom);
    Snapshot local = localBefore;
    local["back/Папка/d.txt"] = "d.txt";
    local["back/Папка/b.txt"] = "<dir>";
    // What arrived for the refused place lies beside it, as after any failed download.
    local["back/Папка/a.txt.part"] = "a.txt";
    QCOMPARE(Take(b.Local()), local);
    QVERIFY2(m.StatusText().startsWith(
                 QStringLiteral("Ошибка передачи, не передано файлов: 1. Передано файлов: 1, ")),
             qPrintable(m.StatusText()));

    m.DirectoryListBox1->SetDirectory(QString::fromStdString(b.Local().string()));
    SelectLocalFiles(m, {QStringLiteral("outside.txt")});
    Press(m, m.bbCopy);
    QVERIFY2(m.StatusText().startsWith(QStringLiteral("Передано файлов: 1, 4 байт за ")),
             qPrintable(m.StatusText()));
}

// A file name outside code page 866 would reach the server mangled into another file's name, and
// a directory name with a dot would come out as a file: both are reported and skipped.
void FolderCopyTest::namesTheServerCannotHoldAreSkipped() {
    BoardClient b;
    const fs::path tree = b.Local() / "Папка";
    WriteFile(tree / "звезда★.txt", "new");
    WriteFile(tree / "v1.2" / "inside.txt", "in");
    WriteFile(tree / "ok.txt", "ok");
    WriteFile(b.Drive('C') / "Папка" / "звезда_.txt", "keep");
    WriteFile(b.Local() / "верх★.txt", "new");
    WriteFile(b.Drive('C') / "верх_.txt", "keep");
    QVERIFY(b.Start());
    TForm1& m = b.Main();
    QVERIFY(b.Connect());

    SelectLocalDirs(m, {QStringLiteral("Папка")});
    SelectLocalFiles(m, {QStringLiteral("верх★.txt")});
    const BatchWatch up = Press(m, m.bbCopy);
    // The files with the star are left out at once; the directory's file is counted.
    QCOMPARE(up.maximum, 2);
    QCOMPARE(Take(b.Drive('C')), (Snapshot{{"Папка", "<dir>"},
                                           {"Папка/ok.txt", "ok"},
                                           {"Папка/звезда_.txt", "keep"},
                                           {"верх_.txt", "keep"}}));
    QVERIFY2(m.StatusText().startsWith(
                 QStringLiteral("Ошибка передачи, пропущено имен: 3. Передано файлов: 1, 2 байт")),
             qPrintable(m.StatusText()));
}

// Opened in the tree, a directory takes the upload; its node shows the new directory, the list
// its files. Its own node, selected because it was opened, is no choice for a download.
void FolderCopyTest::intoAnOpenedDirectory() {
    BoardClient b;
    WriteFile(b.Local() / "Папка" / "a.txt", "a");
    WriteFile(b.Drive('C') / "DOS" / "README.TXT", "read me");
    QVERIFY(b.Start());
    TForm1& m = b.Main();
    QVERIFY(b.Connect());
    QTreeWidgetItem* dos = m.SDL->topLevelItem(0);
    DoubleClickAt(m.SDL, m.SDL->visualItemRect(dos).center());
    QTRY_COMPARE(m.LSDLPath->text(), QStringLiteral("C:\\DOS"));

    SelectLocalDirs(m, {QStringLiteral("Папка")});
    Press(m, m.bbCopy);
    QCOMPARE(ReadFile(b.Drive('C') / "DOS" / "Папка" / "a.txt"), std::string("a"));
    QCOMPARE(m.LSDLPath->text(), QStringLiteral("C:\\DOS"));
    QCOMPARE(dos->childCount(), 1);
    QCOMPARE(dos->child(0)->text(0), QStringLiteral("Папка"));
    QCOMPARE(b.FileRows(), QStringList{QStringLiteral("README.TXT|7")});

    const Snapshot local = Take(b.Local());
    QVERIFY(dos->isSelected());
    m.bbCopyFrom->click();
    QCOMPARE(Take(b.Local()), local);

    // Its subdirectory is: it arrives, and the local directory list shows it.
    const fs::path dl = b.Local() / "dl";
    fs::create_directories(dl);
    m.DirectoryListBox1->SetDirectory(QString::fromStdString(dl.string()));
    QTest::mouseClick(m.SDL->viewport(), Qt::LeftButton, {},
                      m.SDL->visualItemRect(dos->child(0)).center());
    Press(m, m.bbCopyFrom);
    QCOMPARE(Take(dl), (Snapshot{{"Папка", "<dir>"}, {"Папка/a.txt", "a"}}));
    QVERIFY(!m.DirectoryListBox1->findItems(QStringLiteral("Папка"), Qt::MatchEndsWith).isEmpty());
    QCOMPARE(m.LSDLPath->text(), QStringLiteral("C:\\DOS"));
    QCOMPARE(b.FileRows(), QStringList{QStringLiteral("README.TXT|7")});
}

QTEST_MAIN(FolderCopyTest)
#include "folder_copy_test.moc"
