// Dragging between the panels and the keys of the panels. Both lead only to what the buttons
// and menus do: a copy is the copy button's, a rename the in-place one, a delete the menu's.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/file_system_controls.h"
#include "cvclient/forms/main_window.h"
#include "cvclient/forms/panel_views.h"
#include "cvclient/remote/listing.h"

namespace corvane::client {
namespace {

template <class View>
void SetDragItems(View* view, std::function<PanelItems()> describe) {
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    view->setDefaultDropAction(Qt::CopyAction);
    static_cast<PanelDragView<View>*>(view)->describe = std::move(describe);
}

// The keys act only while a view they are bound to has the focus: never in a text field, where
// Backspace and Delete edit the text.
void BindKeys(QAction* item, const QList<QKeySequence>& keys,
              std::initializer_list<QWidget*> views) {
    item->setShortcuts(keys);
    item->setShortcutContext(Qt::WidgetShortcut);
    for (QWidget* view : views) view->addAction(item);
}

}  // namespace

void TForm1::ConnectPanelDrags() {
    // A drag carries the selection of its panel, which the copy button would copy.
    SetDragItems(FileListBox1, [this] { return PanelSelection(PanelSide::Local); });
    // The lines of the path above the directory are no content: a drag from one moves nothing.
    SetDragItems(DirectoryListBox1, [this] {
        PanelItems items = PanelSelection(PanelSide::Local);
        return items.dirs.empty() ? PanelItems{} : items;
    });
    SetDragItems(SFL, [this] { return PanelSelection(PanelSide::Remote); });
    SetDragItems(SDL, [this] { return PanelSelection(PanelSide::Remote); });
    const auto upload = [this](const PanelItems& items, const QPoint&) {
        return CanDrop(items, PanelSide::Local);
    };
    new PanelDropTarget(SFL, upload, [this](const PanelItems& items, const QPoint&) {
        DropOnRemote(items, nullptr);
    });
    new PanelDropTarget(SDL, upload, [this](const PanelItems& items, const QPoint& at) {
        DropOnRemote(items, SDL->itemAt(at));
    });
    const auto download = [this](const PanelItems& items, const QPoint&) {
        return CanDrop(items, PanelSide::Remote);
    };
    new PanelDropTarget(FileListBox1, download, [this](const PanelItems& items, const QPoint&) {
        DropOnLocal(items, nullptr);
    });
    new PanelDropTarget(DirectoryListBox1, download,
                        [this](const PanelItems& items, const QPoint& at) {
                            DropOnLocal(items, DirectoryListBox1->itemAt(at));
                        });
}

PanelItems TForm1::PanelSelection(PanelSide side) const {
    if (side == PanelSide::Local) {
        PanelItems items{
            side, FileListBox1->Directory().toStdString(), SelectedTexts(FileListBox1), {}};
        for (const QString& dir : DirectoryListBox1->SelectedSubdirectories())
            items.dirs.push_back(dir.toStdString());
        return items;
    }
    PanelItems items{side, LSDLPath->text().toStdString(), SelectedCaptions(SFL), {}};
    for (QTreeWidgetItem* node : SDL->selectedItems())
        items.dirs.push_back(remote::GetNodePath(session_, remote::NodeId(node)));
    return items;
}

bool TForm1::CanDrop(const PanelItems& items, PanelSide from) const {
    // Data of an earlier drag, or names listed in another directory, no longer say what the
    // panel would copy.
    const PanelItems now = PanelSelection(from);
    return items.side == from && items.dir == now.dir && items.names == now.names &&
           items.dirs == now.dirs && CanCopyFrom(from);
}

bool TForm1::CanCopyFrom(PanelSide side) const {
    // A disabled button (an upload to a write-protected disk) is not pressed by other means.
    return !Busy() && (side == PanelSide::Local ? bbCopy : bbCopyFrom)->isEnabled();
}

void TForm1::CopyFrom(PanelSide side) {
    if (!CanCopyFrom(side)) return;
    if (side == PanelSide::Local)
        bbCopyClick();
    else
        bbCopyFromClick();
}

void TForm1::DropOnRemote(const PanelItems& items, QTreeWidgetItem* node) {
    if (!CanDrop(items, PanelSide::Local)) return;
    // The press that started the drag selected without a click: the selection is taken now.
    FileListBox1Click();
    if (node) {
        SDL->setCurrentItem(node);
        // Into the node's directory or nowhere: not where the server happens to be.
        if (!remote::OpenSerNode(RemoteSession(), remote::NodeId(node))) return;
    }
    CopyFrom(PanelSide::Local);
}

void TForm1::DropOnLocal(const PanelItems& items, QListWidgetItem* dir) {
    if (!CanDrop(items, PanelSide::Remote)) return;
    SFLClick();
    if (dir && !DirectoryListBox1->SetDirectory(DirectoryListBox::ItemPath(dir))) return;
    CopyFrom(PanelSide::Remote);
}

// --- Keys ----------------------------------------------------------------------------------------

void TForm1::CreatePanelKeys() {
    PanelMenu = new QMenu(QStringLiteral("Панели"), this);
    PanelMenu->setObjectName(QStringLiteral("PanelMenu"));
    PanelMenu->setToolTipsVisible(true);
    menuBar()->insertMenu(O1, PanelMenu);
    const auto item = [this](const char* name, const QString& caption, const QString& hint,
                             void (TForm1::*handler)()) {
        QAction* a = PanelMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    PanelCopy =
        item("PanelCopy", QStringLiteral("Копировать на другую панель"),
             QStringLiteral("Копировать отмеченное на другую панель"), &TForm1::PanelCopyClick);
    PanelRename = item("PanelRename", QStringLiteral("Переименовать"),
                       QStringLiteral("Переименовать файл или директорию на удаленном PC"),
                       &TForm1::PanelRenameClick);
    PanelOpen = item("PanelOpen", QStringLiteral("Открыть директорию"),
                     QStringLiteral("Открыть выбранную директорию"), &TForm1::PanelOpenClick);
    PanelUp = item("PanelUp", QStringLiteral("На уровень вверх"),
                   QStringLiteral("Перейти в родительскую директорию"), &TForm1::PanelUpClick);
    PanelRefresh =
        item("PanelRefresh", QStringLiteral("Обновить"),
             QStringLiteral("Обновить список файлов панели"), &TForm1::PanelRefreshClick);

    BindKeys(PanelCopy, {Qt::Key_F5}, {FileListBox1, DirectoryListBox1, SFL, SDL});
    BindKeys(PanelRename, {Qt::Key_F2}, {SFL, SDL});
    // The menu names the first: Enter, as the keyboards read.
    BindKeys(PanelOpen, {Qt::Key_Enter, Qt::Key_Return}, {DirectoryListBox1, SDL});
    BindKeys(PanelUp, {Qt::Key_Backspace}, {FileListBox1, DirectoryListBox1, SFL, SDL});
    BindKeys(PanelRefresh, {QKeySequence(Qt::CTRL | Qt::Key_R)},
             {FileListBox1, DirectoryListBox1, SFL, SDL});
    // Delete is the context menus' "Удалить": the same handler, the same boxes.
    BindKeys(N4, {Qt::Key_Delete}, {SDL});
    BindKeys(N5, {Qt::Key_Delete}, {SFL});

    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (SideOf(now)) lastPanelView_ = now;
    });
}

std::optional<PanelSide> TForm1::SideOf(const QWidget* w) const {
    if (!w) return std::nullopt;
    if (w == FileListBox1 || w == DirectoryListBox1) return PanelSide::Local;
    if (w == SFL || w == SDL) return PanelSide::Remote;
    return std::nullopt;
}

QWidget* TForm1::ActivePanelView() const {
    QWidget* focus = QApplication::focusWidget();
    QWidget* view = SideOf(focus) ? focus : lastPanelView_.data();
    return view && view->isEnabled() ? view : nullptr;
}

void TForm1::PanelCopyClick() {
    QWidget* view = ActivePanelView();
    if (view && !RefusedWhileBusy()) CopyFrom(*SideOf(view));
}

void TForm1::PanelRenameClick() {
    auto* tree = qobject_cast<QTreeWidget*>(ActivePanelView());
    if (!tree || RefusedWhileBusy()) return;
    if (QTreeWidgetItem* item = tree->currentItem()) {
        tree->scrollToItem(item);
        tree->editItem(item, 0);
    }
}

void TForm1::PanelOpenClick() {
    QWidget* view = ActivePanelView();
    if (!view || RefusedWhileBusy()) return;
    if (view == DirectoryListBox1) {
        if (const QListWidgetItem* item = DirectoryListBox1->currentItem())
            DirectoryListBox1->SetDirectory(DirectoryListBox::ItemPath(item));
    } else if (view == SDL) {
        if (QTreeWidgetItem* node = SDL->currentItem())
            remote::OpenSerNode(RemoteSession(), remote::NodeId(node));
    }
}

void TForm1::PanelUpClick() {
    QWidget* view = ActivePanelView();
    if (!view || RefusedWhileBusy()) return;
    if (SideOf(view) == PanelSide::Local) {
        const QString dir = DirectoryListBox1->Directory();
        const QString up = QFileInfo(dir).absolutePath();
        if (up != dir) DirectoryListBox1->SetDirectory(up);
        return;
    }
    if (!remote::SerDirUp(RemoteSession())) return;
    // The tree marks the directory now shown, none at the root.
    const std::string shown = LSDLPath->text().toStdString();
    QTreeWidgetItem* node = nullptr;
    for (QTreeWidgetItemIterator it(SDL); *it && !node; ++it)
        if (session_.SerRootPath + remote::GetNodePath(session_, remote::NodeId(*it)) == shown)
            node = *it;
    SDL->setCurrentItem(node);
}

void TForm1::PanelRefreshClick() {
    QWidget* view = ActivePanelView();
    if (!view || RefusedWhileBusy()) return;
    if (SideOf(view) == PanelSide::Local)
        BitBtn5Click();
    else
        BitBtn3Click();
}

}  // namespace corvane::client
