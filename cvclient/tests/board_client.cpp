/*
 * Test harness that runs the cvserver binary on a pty with drives C and A mapped to folders under
 * dir(), then builds and shows the client window. Start must be called first: it creates the
 * folders and tells the server to log to server.log, which LogText, LogLines and Requests read.
 * The widget readers return the texts of the remote tree, the remote file rows and the local list.
 * The free helpers drive the views with simulated mouse clicks and pump events so selection
 * handlers run before the next step.
 */
#include "cvclient/tests/board_client.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>

#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/file_system_controls.h"
#include "cvclient/forms/main_window.h"

namespace corvane::client::testing {

namespace fs = std::filesystem;

// The caller's extra server arguments are appended after these defaults.
bool BoardClient::Start(const std::vector<std::string>& serverArgs) {
    fs::create_directories(Drive('C'));
    fs::create_directories(Drive('A'));
    fs::create_directories(Local());
    std::vector<std::string> args{"--pty",
                                  "--link",
                                  "COM1",
                                  "--drive",
                                  "C=" + Drive('C').string(),
                                  "--drive",
                                  "A=" + Drive('A').string(),
                                  "--burst-gap",
                                  "500",
                                  "--log",
                                  (dir() / "server.log").string()};
    args.insert(args.end(), serverArgs.begin(), serverArgs.end());
    if (!server.Start(corvane::testing::BinPath("cvserver"), args)) return false;
    // Waits up to 10000 ms for the server's first output line, and fails if none arrives, before
    // building the window.
    if (!server.ReadLine(10000)) return false;
    forms = CreateForms();
    // The local panes are pointed at Local() before the window is shown.
    Main().DirectoryListBox1->SetDirectory(QString::fromStdString(Local().string()));
    return ShowMain(*forms);
}

bool BoardClient::Connect() {
    // Clicks BitBtn2, then waits up to 30 s for the status text to show the handshake message.
    Main().BitBtn2->click();
    return QTest::qWaitFor(
        [this] { return Main().StatusText() == QStringLiteral("Хендшейк установлен!"); }, 30000);
}

fs::path BoardClient::Drive(char letter) const {
    // Lower-cases the letter, so drive 'C' maps to the folder "c" under dir().
    return dir() / std::string(1, char(letter - 'A' + 'a'));
}

QStringList BoardClient::LogText() const {
    // Splits on newlines and drops empty lines, so a trailing newline adds no entry.
    return QString::fromStdString(ReadFile(dir() / "server.log"))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Counts the same lines Requests indexes. Passing this count as from afterwards yields only
// requests logged since it was taken.
int BoardClient::LogLines() const {
    return int(LogText().size());
}

// Drops the first space-separated field, the timestamp, keeps only lines marked IN, and returns
// what follows the marker: the example line yields 05 07 "02".
QStringList BoardClient::Requests(int from) const {
    QStringList out;
    const QStringList lines = LogText();
    for (int i = from; i < lines.size(); ++i) {
        // "HH:MM:SS.mmm IN 05 07 \"02\""
        const QString rest = lines[i].section(QLatin1Char(' '), 1);
        if (rest.startsWith(QStringLiteral("IN "))) out << rest.mid(3);
    }
    return out;
}

QStringList BoardClient::TreeTexts() const {
    QStringList out;
    for (int i = 0; i < Main().SDL->topLevelItemCount(); ++i)
        out << Main().SDL->topLevelItem(i)->text(0);
    return out;
}

QStringList BoardClient::FileRows() const {
    QStringList out;
    for (int i = 0; i < Main().SFL->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = Main().SFL->topLevelItem(i);
        // Each row is the first column's text, a bar, then the second column's text.
        out << item->text(0) + QLatin1Char('|') + item->text(1);
    }
    return out;
}

QStringList BoardClient::LocalFiles() const {
    QStringList out;
    for (int i = 0; i < Main().FileListBox1->count(); ++i)
        out << Main().FileListBox1->item(i)->text();
    return out;
}

void SelectRemote(TForm1& m, const QString& name) {
    // Clicks the centre of the first item whose text matches exactly, then pumps events so the
    // selection change is handled.
    QTreeWidgetItem* item = m.SFL->findItems(name, Qt::MatchExactly).value(0);
    QTest::mouseClick(m.SFL->viewport(), Qt::LeftButton, {}, m.SFL->visualItemRect(item).center());
    QCoreApplication::processEvents();
}

void SelectLocal(TForm1& m, const QStringList& names) {
    for (int i = 0; i < names.size(); ++i) {
        QListWidgetItem* item = m.FileListBox1->findItems(names[i], Qt::MatchExactly).value(0);
        // The first name is a plain click, which replaces the selection; each later one is
        // Ctrl-clicked to add to it.
        QTest::mouseClick(m.FileListBox1->viewport(), Qt::LeftButton,
                          i ? Qt::ControlModifier : Qt::NoModifier,
                          m.FileListBox1->visualItemRect(item).center());
    }
    QCoreApplication::processEvents();
}

QTreeWidgetItem* Child(QTreeWidget* view, QTreeWidgetItem* parent, const QString& text) {
    // A null parent searches the top level. Returns the first item whose column-0 text matches, or
    // nullptr.
    const int n = parent ? parent->childCount() : view->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* item = parent ? parent->child(i) : view->topLevelItem(i);
        if (item->text(0) == text) return item;
    }
    return nullptr;
}

QPoint Centre(QTreeWidget* view, QTreeWidgetItem* item) {
    // Scrolls first so the item's rectangle is inside the viewport before its centre is taken.
    view->scrollToItem(item);
    return view->visualItemRect(item).center();
}

void DoubleClick(QTreeWidget* view, QTreeWidgetItem* item) {
    DoubleClickAt(view, Centre(view, item));
}

void Click(QTreeWidget* view, QTreeWidgetItem* item, Qt::KeyboardModifiers keys) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, Centre(view, item));
    QCoreApplication::processEvents();
}

void DoubleClickAt(QAbstractItemView* view, const QPoint& at) {
    // The single click makes the item current before the double-click event arrives.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

namespace {
QtMessageHandler previousHandler = nullptr;
}

void QuietOpacityWarnings() {
    // The lambda captures nothing so it can serve as a plain handler. It reaches the earlier
    // handler through the file-level previousHandler and passes on every message except the
    // window-opacity warning.
    previousHandler = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            if (!text.contains(QStringLiteral("does not support setting window opacity")))
                previousHandler(type, context, text);
        });
}

QStringList DiskTree(const fs::path& root) {
    // Lists every entry below root as a path relative to root with '/' separators, marks
    // directories with a trailing '/', and sorts the list so the order of directory iteration does
    // not matter.
    QStringList out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out << QString::fromStdString(fs::relative(e.path(), root).generic_string()) +
                   (e.is_directory() ? QStringLiteral("/") : QString());
    out.sort();
    return out;
}

}  // namespace corvane::client::testing
