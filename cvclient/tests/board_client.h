// The client against a board: cvserver on a pseudo-terminal linked as COM1, serving two
// folders of the test as drives C: and A:, and the client's windows on a private registry, with
// a local working folder for the left panel.
#pragma once

#include <QAbstractItemView>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cvclient/forms/client_forms.h"
#include "cvclient/tests/client_test_support.h"
#include "testing/child_process.h"
#include "testing/test_files.h"

namespace corvane::client::testing {

class BoardClient {
  public:
    explicit BoardClient(bool ntFamily = true) : env(ntFamily) {}

    // Makes the drive folders and the local folder, starts the server with the extra
    // arguments, creates the windows and shows the main window. False on a failure.
    bool Start(const std::vector<std::string>& serverArgs = {});
    // Presses "Установить связь " and waits until the panels are filled.
    bool Connect();

    TForm1& Main() const { return *forms->Form1; }
    std::filesystem::path Drive(char letter) const;  // <dir>/c for 'C'
    std::filesystem::path Local() const { return dir() / "local"; }
    // The requests the server took in, as "05 07 \"02\"", from the log line number `from` on.
    QStringList Requests(int from = 0) const;
    int LogLines() const;

    // The remote panel as the user sees it.
    QStringList TreeTexts() const;  // top-level nodes in order
    QStringList FileRows() const;   // "name|size" in order
    QStringList LocalFiles() const;

    TestEnvironment env;
    corvane::testing::ChildProcess server;
    std::unique_ptr<ClientForms> forms;

  private:
    std::filesystem::path dir() const { return env.Dir().toStdString(); }
    QStringList LogText() const;
};

// Clicks a file of the remote list as a user does.
void SelectRemote(TForm1& m, const QString& name);
// Clicks the local files, the first alone and the others with Ctrl.
void SelectLocal(TForm1& m, const QStringList& names);

// The child of parent (a top-level item for none) with the text, nullptr when there is none.
QTreeWidgetItem* Child(QTreeWidget* view, QTreeWidgetItem* parent, const QString& text);
// The centre of an item, scrolled into view.
QPoint Centre(QTreeWidget* view, QTreeWidgetItem* item);
void DoubleClick(QTreeWidget* view, QTreeWidgetItem* item);
// A click in a list, and the queued click handler after it.
void Click(QTreeWidget* view, QTreeWidgetItem* item, Qt::KeyboardModifiers keys = {});

// A double-click as a user makes it: a click, then the second press.
void DoubleClickAt(QAbstractItemView* view, const QPoint& at);

// The offscreen platform has no window opacity and says so at every step of a fade: those
// messages are dropped, the others pass.
void QuietOpacityWarnings();

using corvane::testing::ReadFile;
using corvane::testing::WriteFile;
// Every file and directory under root, relative ("DIR/" for a directory), sorted.
QStringList DiskTree(const std::filesystem::path& root);

}  // namespace corvane::client::testing
