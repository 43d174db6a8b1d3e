// Dragging between the panels against cvserver: files both ways, into a remote directory node
// and into a local directory, whole directories both ways, and the drops that must copy nothing
// (within one panel, stale or foreign data, a write-protected disk, a transfer under way).
#include <QDropEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <memory>

#include "cvclient/forms/bar_gauge.h"
#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/file_system_controls.h"
#include "cvclient/forms/main_window.h"
#include "cvclient/forms/panel_drag.h"
#include "cvclient/forms/progress_window.h"
#include "cvclient/tests/board_client.h"
#include "testing/test_files.h"

using namespace corvane::client;
using namespace corvane::client::testing;
namespace fs = std::filesystem;

namespace {

// What a drag from the view would carry now; nullptr when no drag would start.
template <class View>
std::unique_ptr<QMimeData> DragFrom(View* view) {
    return std::unique_ptr<QMimeData>(
        PanelItemsData(static_cast<PanelDragView<View>*>(view)->describe()));
}

// Carries data over the viewport to `at` and drops it, as the system delivers a drag; true when
// the view took the drop as a copy.
bool DropAt(QAbstractItemView* view, const QPoint& at, const QMimeData* data) {
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &enter);
    if (!enter.isAccepted()) return false;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &drop);
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

QPoint ListCentre(QListWidget* list, const QString& text) {
    QListWidgetItem* item = list->findItems(text, Qt::MatchEndsWith).value(0);
    return item ? list->visualItemRect(item).center() : QPoint(-1, -1);
}

// Lets a queued drop run; whatever it started has ended when this returns.
void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

class DragDropTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void copiesBothWays();
    void foldersTravelWhole();
    void dropsThatCopyNothing_data();
    void dropsThatCopyNothing();
    void nothingStartsDuringATransfer();
};

void DragDropTest::initTestCase() {
    QuietOpacityWarnings();
}

void DragDropTest::copiesBothWays() {
    BoardClient b;
    const fs::path c = b.Drive('C');
    const std::string a = corvane::testing::RandomBytes(2500, 1);
    const std::string cyr = "кириллица\r\n";
    const std::string old = corvane::testing::RandomBytes(3000, 2);
    WriteFile(b.Local() / "a.bin", a);
    WriteFile(b.Local() / "файл.txt", cyr);
    fs::create_directories(b.Local() / "down");
    WriteFile(c / "DOCS" / "OLD.TXT", old);
    WriteFile(c / "R.TXT", "root");
    QVERIFY(b.Start());
    TForm1& m = b.Main();
    QVERIFY(b.Connect());

    // Two local files onto the remote list: into the directory it shows.
    SelectLocal(m, {QStringLiteral("a.bin"), QStringLiteral("файл.txt")});
    auto data = DragFrom(m.FileListBox1);
    QVERIFY(data);
    QVERIFY(DropAt(m.SFL, m.SFL->viewport()->rect().center(), data.get()));
    QTRY_VERIFY_WITH_TIMEOUT(b.FileRows().contains(QStringLiteral("файл.txt|20")), 20000);
    QCOMPARE(ReadFile(c / "a.bin"), a);
    QCOMPARE(ReadFile(c / "файл.txt"), cyr);
    QCOMPARE(m.LSDLPath->text(), QStringLiteral("C:\\"));

    // One onto the directory node DOCS: the node is opened, the file goes in there.
    SelectLocal(m, {QStringLiteral("a.bin")});
    data = DragFrom(m.FileListBox1);
    QTreeWidgetItem* docs = Child(m.SDL, nullptr, QStringLiteral("DOCS"));
    QVERIFY(DropAt(m.SDL, Centre(m.SDL, docs), data.get()));
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(c / "DOCS" / "a.bin"), 20000);
    Settle();
    QCOMPARE(ReadFile(c / "DOCS" / "a.bin"), a);
    QCOMPARE(m.LSDLPath->text(), QStringLiteral("C:\\DOCS"));
    QCOMPARE(m.SDL->currentItem(), docs);
    QCOMPARE(b.FileRows(), QStringList({"a.bin|2500", "OLD.TXT|3000"}));

    // A remote file onto the local file list, then onto the local directory "down".
    SelectRemote(m, QStringLiteral("OLD.TXT"));
    data = DragFrom(m.SFL);
    QVERIFY(DropAt(m.FileListBox1, m.FileListBox1->viewport()->rect().center(), data.get()));
    QTRY_VERIFY_WITH_TIMEOUT(b.LocalFiles().contains(QStringLiteral("OLD.TXT")), 20000);
    QCOMPARE(ReadFile(b.Local() / "OLD.TXT"), old);
    QVERIFY(DropAt(m.DirectoryListBox1, ListCentre(m.DirectoryListBox1, QStringLiteral("down")),
                   data.get()));
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(b.Local() / "down" / "OLD.TXT"), 20000);
    Settle();
    QCOMPARE(ReadFile(b.Local() / "down" / "OLD.TXT"), old);
    QCOMPARE(m.FileListBox1->Directory(), QString::fromStdString((b.Local() / "down").string()));

    // Nothing else was written on either side.
    QCOMPARE(DiskTree(c),
             QStringList({"DOCS/", "DOCS/OLD.TXT", "DOCS/a.bin", "R.TXT", "a.bin", "файл.txt"}));
    QCOMPARE(DiskTree(b.Local()),
             QStringList({"OLD.TXT", "a.bin", "down/", "down/OLD.TXT", "файл.txt"}));
}

// A directory dragged from either panel arrives with everything in it, empty directories too.
void DragDropTest::foldersTravelWhole() {
    BoardClient b;
    const fs::path c = b.Drive('C');
    WriteFile(b.Local() / "Папка" / "вложенный.txt", "nested");
    WriteFile(b.Local() / "Папка" / "Sub" / "DATA.BIN", corvane::testing::RandomBytes(3000, 4));
    fs::create_directories(b.Local() / "Папка" / "Пусто");
    WriteFile(c / "DOCS" / "Отчет.txt", "report");
    WriteFile(c / "DOCS" / "IN" / "R.BIN", corvane::testing::RandomBytes(2000, 5));
    fs::create_directories(c / "DOCS" / "EMPTY");
    QVERIFY(b.Start());
    TForm1& m = b.Main();
    QVERIFY(b.Connect());

    QTest::mouseClick(m.DirectoryListBox1->viewport(), Qt::LeftButton, {},
                      ListCentre(m.DirectoryListBox1, QStringLiteral("Папка")));
    auto data = DragFrom(m.DirectoryListBox1);
    QVERIFY(data);
    QVERIFY(DropAt(m.SFL, m.SFL->viewport()->rect().center(), data.get()));
    QTRY_VERIFY_WITH_TIMEOUT(b.TreeTexts().contains(QStringLiteral("Папка")), 30000);
    QCOMPARE(DiskTree(c / "Папка"), DiskTree(b.Local() / "Папка"));
    QCOMPARE(ReadFile(c / "Папка" / "Sub" / "DATA.BIN"),
             ReadFile(b.Local() / "Папка" / "Sub" / "DATA.BIN"));

    Click(m.SDL, Child(m.SDL, nullptr, QStringLiteral("DOCS")));
    data = DragFrom(m.SDL);
    QVERIFY(data);
    QVERIFY(DropAt(m.FileListBox1, m.FileListBox1->viewport()->rect().center(), data.get()));
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(b.Local() / "DOCS" / "EMPTY"), 30000);
    Settle();
    QCOMPARE(DiskTree(b.Local() / "DOCS"), DiskTree(c / "DOCS"));
    QCOMPARE(ReadFile(b.Local() / "DOCS" / "IN" / "R.BIN"), ReadFile(c / "DOCS" / "IN" / "R.BIN"));
    QCOMPARE(ReadFile(b.Local() / "DOCS" / "Отчет.txt"), std::string("report"));
}

void DragDropTest::dropsThatCopyNothing_data() {
    QTest::addColumn<QString>("from");  // "local", "remote", "other" (plain text)
    QTest::addColumn<QString>("onto");  // the view, with ":NODE" for a tree node
    // Done after the drag started: "open DOCS", "select M.TXT", "protect".
    QTest::addColumn<QString>("first");
    const auto row = [](const char* name, const char* from, const char* onto, const char* first) {
        QTest::newRow(name) << QString::fromUtf8(from) << QString::fromUtf8(onto)
                            << QString::fromUtf8(first);
    };
    row("local onto local files", "local", "FileListBox1", "");
    row("local onto local directory", "local", "DirectoryListBox1", "");
    row("remote onto remote list", "remote", "SFL", "");
    row("remote onto remote node", "remote", "SDL:DOCS", "");
    row("text onto remote list", "other", "SFL", "");
    row("text onto local files", "other", "FileListBox1", "");
    // The names were listed in C:\ and mean other files in C:\DOCS.
    row("remote listed elsewhere", "remote", "FileListBox1", "open DOCS");
    row("local selection changed", "local", "SFL", "select M.TXT");
    // The upload button is off on a write-protected disk: a drop is no way around it.
    row("local onto protected node", "local", "SDL:DOCS", "protect");
}

void DragDropTest::dropsThatCopyNothing() {
    QFETCH(QString, from);
    QFETCH(QString, onto);
    QFETCH(QString, first);
    BoardClient b;
    const fs::path c = b.Drive('C');
    WriteFile(b.Local() / "L.TXT", "local");
    WriteFile(b.Local() / "M.TXT", "more");
    WriteFile(c / "R.TXT", "remote");
    WriteFile(c / "DOCS" / "R.TXT", "other remote");
    QVERIFY(b.Start());
    TForm1& m = b.Main();
    QVERIFY(b.Connect());
    SelectLocal(m, {QStringLiteral("L.TXT")});
    SelectRemote(m, QStringLiteral("R.TXT"));

    std::unique_ptr<QMimeData> data;
    if (from == "local") data = DragFrom(m.FileListBox1);
    if (from == "remote") data = DragFrom(m.SFL);
    if (from == "other") {
        data = std::make_unique<QMimeData>();
        data->setText(QStringLiteral("R.TXT"));
    }
    QVERIFY(data);
    if (first == "open DOCS") DoubleClick(m.SDL, Child(m.SDL, nullptr, QStringLiteral("DOCS")));
    if (first == "select M.TXT") SelectLocal(m, {QStringLiteral("M.TXT")});
    if (first == "protect") m.SetReadOnlyMode(true);
    const QStringList remoteBefore = DiskTree(c);
    const QStringList localBefore = DiskTree(b.Local());
    const QString placeBefore = m.LSDLPath->text();
    const int mark = b.LogLines();

    const QString viewName = onto.section(QLatin1Char(':'), 0, 0);
    auto* view = m.findChild<QAbstractItemView*>(viewName);
    QVERIFY(view);
    QPoint at = view->viewport()->rect().center();
    if (onto.contains(QLatin1Char(':')))
        at = Centre(m.SDL, Child(m.SDL, nullptr, onto.section(QLatin1Char(':'), 1)));
    QVERIFY(!DropAt(view, at, data.get()));
    Settle();

    QCOMPARE(b.Requests(mark), QStringList());
    QCOMPARE(DiskTree(c), remoteBefore);
    QCOMPARE(DiskTree(b.Local()), localBefore);
    QCOMPARE(m.LSDLPath->text(), placeBefore);
}

// While a transfer runs, drops and keys start nothing: their exchanges would interleave.
void DragDropTest::nothingStartsDuringATransfer() {
    BoardClient b;
    const std::string big = corvane::testing::RandomBytes(20 * 1024, 3);
    WriteFile(b.Local() / "big.bin", big);
    WriteFile(b.Drive('C') / "R.TXT", "remote");
    WriteFile(b.Drive('C') / "DOCS" / "D.TXT", "docs");
    QVERIFY(b.Start());
    TForm1& m = b.Main();
    QVERIFY(b.Connect());
    SelectRemote(m, QStringLiteral("R.TXT"));
    const auto remoteData = DragFrom(m.SFL);
    SelectLocal(m, {QStringLiteral("big.bin")});
    const auto localData = DragFrom(m.FileListBox1);

    bool tried = false;
    bool dropTaken = false;
    QTimer watcher;
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (tried || !m.Fsf->isVisible() || m.Fsf->CGauge1->Progress() < 2) return;
        tried = true;
        dropTaken =
            DropAt(m.FileListBox1, m.FileListBox1->viewport()->rect().center(), remoteData.get()) ||
            DropAt(m.SDL, Centre(m.SDL, Child(m.SDL, nullptr, QStringLiteral("DOCS"))),
                   localData.get());
        m.SFL->setFocus();
        QTest::keyClick(m.SFL, Qt::Key_F5);
        QTest::keyClick(m.SFL, Qt::Key_Return);
        m.SDL->setCurrentItem(Child(m.SDL, nullptr, QStringLiteral("DOCS")));
        m.SDL->setFocus();
        QTest::keyClick(m.SDL, Qt::Key_Return);
        QTest::keyClick(m.SDL, Qt::Key_R, Qt::ControlModifier);
    });
    watcher.start();
    const int mark = b.LogLines();
    m.bbCopy->click();
    watcher.stop();
    Settle();

    QVERIFY(tried);
    QVERIFY(!dropTaken);
    QCOMPARE(ReadFile(b.Drive('C') / "big.bin"), big);
    QVERIFY(!fs::exists(b.Local() / "R.TXT"));
    QVERIFY(!fs::exists(b.Drive('C') / "DOCS" / "big.bin"));
    QCOMPARE(m.LSDLPath->text(), QStringLiteral("C:\\"));
    // The upload's open, and the one listing after it: nothing of the others.
    const QStringList requests = b.Requests(mark);
    QCOMPARE(requests.filter(QRegularExpression(QStringLiteral("^0[46789] |^05 0C"))),
             QStringList());
    QCOMPARE(requests.filter(QRegularExpression(QStringLiteral("^05 "))),
             QStringList({"05 07 \"04\"", "05 07 \"0F\""}));
}

QTEST_MAIN(DragDropTest)
#include "drag_drop_test.moc"
