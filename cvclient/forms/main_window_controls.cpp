// The main window's controls as designed: a 760 x 464 client area with the top button bar, the
// local and remote panels, the bottom button bar, the hidden command line and the status bar.
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

#include "cvclient/forms/anchors.h"
#include "cvclient/forms/bit_button.h"
#include "cvclient/forms/file_system_controls.h"
#include "cvclient/forms/main_window.h"
#include "cvclient/forms/panel_drag.h"

namespace corvane::client {
namespace {

// Design client size; CreateControls gives the client area this size, and every design rectangle
// below is laid out against it.
constexpr int kDesignClientWidth = 760;
constexpr int kDesignClientHeight = 464;
// The status bar sits at y 464 − 19 = 445, and the command line box is stacked directly above it.
constexpr int kStatusBarHeight = 19;
// The two panel widths add up to the full 760, so the splitter's starting sizes fill its design
// width exactly.
constexpr int kLocalPanelWidth = 376;
constexpr int kRemotePanelWidth = 384;
// Two panels and the handle between them fit the window at its smallest (320).
constexpr int kMinPanelWidth = 150;

// Sets the Qt object name and hands back the same pointer, so a widget can be created, named and
// stored in one expression.
template <typename W>
W* Named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Creates a group box under parent and places it with the given anchors; the callers pass an empty
// title for a plain frame.
QGroupBox* NewGroup(QWidget* parent, const char* name, const QString& title, const QRect& place,
                    int anchors) {
    auto* box = Named(new QGroupBox(title, parent), name);
    PlaceAnchored(box, place, anchors);
    return box;
}

// A panel that the splitter places; the controls inside keep their design places.
QGroupBox* NewPanel(QSplitter* splitter, const char* name, const QString& title, int width) {
    // Created without a parent; addWidget below reparents the box to the splitter, which then owns
    // it.
    auto* box = Named(new QGroupBox(title), name);
    box->setMinimumWidth(kMinPanelWidth);
    splitter->addWidget(box);
    // The controls are placed against the design size; the splitter's layout moves them later.
    box->resize(width, splitter->height());
    return box;
}

// Appends a text-only action to the menu; the caller adds any icon, tooltip or handler.
QAction* NewItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

// A tree or list shows its context menu where it was asked for.
void AttachPopup(QTreeWidget* view, QMenu* menu) {
    // With CustomContextMenu the view emits customContextMenuRequested instead of showing a
    // default menu; the point it passes is relative to the viewport, hence the viewport mapping.
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(
        view, &QWidget::customContextMenuRequested, menu,
        [view, menu](const QPoint& at) { menu->popup(view->viewport()->mapToGlobal(at)); });
}

}  // namespace

// Sets only name, tooltip and place; the glyph and caption come later from SetButtonFace.
BitBtn* TForm1::NewButton(QWidget* parent, const char* name, const QRect& place, int anchors,
                          const QString& hint) {
    auto* b = Named(new BitBtn(parent), name);
    b->setToolTip(hint);
    PlaceAnchored(b, place, anchors);
    return b;
}

// Order matters: the menus come first because the menu bar height sizes the window and AttachPopup
// in CreateRemotePanel needs PopupMenu1 and PopupMenu2, and both panels must exist before
// CreateBottomBar watches their geometry.
void TForm1::CreateControls() {
    ClientArea = Named(new QWidget(this), "ClientArea");
    setCentralWidget(ClientArea);
    CreateMenus();
    ClientArea->resize(kDesignClientWidth, kDesignClientHeight);
    // The window adds the menu bar's preferred height, so the client area keeps its 464 design
    // height; a 22-pixel menu bar gives a 760 x 486 window.
    resize(kDesignClientWidth, kDesignClientHeight + menuBar()->sizeHint().height());
    setMinimumSize(320, 240);

    CreateTopBar();
    // No bottom anchor: FormResize sets this box's height so that it ends where the bottom bar
    // begins.
    GroupBox6 =
        NewGroup(ClientArea, "GroupBox6", QString(), {0, 49, 760, 345}, akLeft | akTop | akRight);
    PanelSplitter = Named(new QSplitter(Qt::Horizontal, GroupBox6), "PanelSplitter");
    PanelSplitter->setChildrenCollapsible(false);
    PlaceAnchored(PanelSplitter, {0, 0, 760, 345}, kAnchorsAll);
    CreateLocalPanel();
    CreateRemotePanel();
    // Both panels share what the window gains or loses.
    PanelSplitter->setStretchFactor(0, 1);
    PanelSplitter->setStretchFactor(1, 1);
    PanelSplitter->setSizes({kLocalPanelWidth, kRemotePanelWidth});
    // Anchored only left and right; FormResize recomputes its y so that it sits 3 pixels above
    // BottomEdge.
    GroupBox5 = NewGroup(ClientArea, "GroupBox5", QString(), {0, 394, 760, 48}, akLeft | akRight);
    CreateBottomBar();
    CreateCommandLine();

    StatusBar1 = Named(new QStatusBar(ClientArea), "StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    // The single label takes the whole bar with stretch 1; SetStatusText and StatusText write and
    // read it.
    StatusPanel0 = Named(new QLabel(StatusBar1), "Panel0");
    StatusBar1->addWidget(StatusPanel0, 1);
    PlaceAnchored(StatusBar1,
                  {0, kDesignClientHeight - kStatusBarHeight, kDesignClientWidth, kStatusBarHeight},
                  akLeft | akRight | akBottom);

    // The timer is only created and connected here; StartPump sets its interval from the pump and
    // starts it, and StopPump stops it.
    ComTim = Named(new QTimer(this), "ComTim");
    ComTim->setInterval(10);
    connect(ComTim, &QTimer::timeout, this, &TForm1::ComTimTimer);
}

void TForm1::CreateMenus() {
    // Tooltips are switched on for this drop-down, so the hints set on N3 and N11 show.
    N2 = Named(menuBar()->addMenu(QStringLiteral("Опции")), "N2");
    N2->setToolTipsVisible(true);
    N3 = NewItem(N2, "N3", QStringLiteral("Настройки"));
    N3->setToolTip(QStringLiteral("Настройки программы"));
    connect(N3, &QAction::triggered, this, &TForm1::N3Click);
    N11 = NewItem(N2, "N11", QStringLiteral("Сброс в дефолт"));
    N11->setToolTip(QStringLiteral("Сброс настроек в исходное состояние"));
    connect(N11, &QAction::triggered, this, &TForm1::N11Click);
    // O1 is an action placed straight on the menu bar, so a click fires it without opening a menu.
    O1 = menuBar()->addAction(QStringLiteral("O..."));
    O1->setObjectName(QStringLiteral("O1"));
    connect(O1, &QAction::triggered, this, &TForm1::O1Click);

    // Context menu for the remote directory tree SDL, attached in CreateRemotePanel; each icon is
    // picked by its index in ImageList2.
    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    C1 = NewItem(PopupMenu1, "C1", QStringLiteral("Создать"));
    C1->setIcon(ImageList2.Picture(0));
    N4 = NewItem(PopupMenu1, "N4", QStringLiteral("Удалить"));
    N4->setIcon(ImageList2.Picture(1));

    // Context menu for the remote file list SFL; its two separators split it into three groups.
    PopupMenu2 = Named(new QMenu(this), "PopupMenu2");
    N9 = NewItem(PopupMenu2, "N9", QStringLiteral("Выполнить"));
    N9->setIcon(ImageList2.Picture(4));
    N1 = NewItem(PopupMenu2, "N1", QStringLiteral("Трассировать"));
    N1->setIcon(ImageList2.Picture(4));
    PopupMenu2->addSeparator();
    N5 = NewItem(PopupMenu2, "N5", QStringLiteral("Удалить"));
    N5->setIcon(ImageList2.Picture(1));
    N6 = NewItem(PopupMenu2, "N6", QStringLiteral("Копировать"));
    N6->setIcon(ImageList2.Picture(2));
    N7 = NewItem(PopupMenu2, "N7", QStringLiteral("Вырезать"));
    N7->setIcon(ImageList2.Picture(3));
    N8 = NewItem(PopupMenu2, "N8", QStringLiteral("Вставить"));
    N8->setIcon(ImageList2.Picture(6));
    N8->setEnabled(false);
    N10 = NewItem(PopupMenu2, "N10", QStringLiteral("Атрибуты"));
    N10->setIcon(ImageList2.Picture(9));
    PopupMenu2->addSeparator();
    FlashProt = NewItem(PopupMenu2, "FlashProt", QStringLiteral("Снять защиту с Flash-диска"));
    FlashProt->setIcon(ImageList2.Picture(12));
    FlashUnProt =
        NewItem(PopupMenu2, "FlashUnProt", QStringLiteral("Установить защиту на Flash-диск"));
    FlashUnProt->setIcon(ImageList2.Picture(10));
}

void TForm1::CreateTopBar() {
    GroupBox4 =
        NewGroup(ClientArea, "GroupBox4", QString(), {0, 0, 760, 49}, akLeft | akTop | akRight);
    // The three buttons are 150 wide at x 8, 164 and 320, which leaves 6 pixels between them.
    BitBtn1 =
        NewButton(GroupBox4, "BitBtn1", {8, 3, 150, 42}, kAnchorsTopLeft,
                  QStringLiteral("Открыть выбранный COM-порт для установки связи с сервером"));
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    BitBtn2 = NewButton(
        GroupBox4, "BitBtn2", {164, 3, 150, 42}, kAnchorsTopLeft,
        QStringLiteral(
            "Установить связь с сервером. Нажать тут, а затем начать загрузку удаленного PC"));
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    // The letters of "РС" in this hint are Cyrillic.
    BitBtn4 = NewButton(
        GroupBox4, "BitBtn4", {320, 3, 150, 42}, kAnchorsTopLeft,
        QStringLiteral(
            "Остановить выполнение серверной программы на удаленном РС и разорвать связь"));
    connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
}

void TForm1::CreateLocalPanel() {
    // Created disabled; EnableWorkPanels enables it together with GroupBox2 and GroupBox5.
    GroupBox1 =
        NewPanel(PanelSplitter, "GroupBox1", QStringLiteral("Локальный PC"), kLocalPanelWidth);
    GroupBox1->setEnabled(false);
    DriveComboBox1 = Named(new DriveComboBox(GroupBox1), "DriveComboBox1");
    PlaceAnchored(DriveComboBox1, {8, 18, 150, 22});
    FilterComboBox1 = Named(new QComboBox(GroupBox1), "FilterComboBox1");
    // The item data holds the mask passed to SetMask; the text is only what the user sees.
    FilterComboBox1->addItem(QStringLiteral("All files (*.*)"), QStringLiteral("*"));
    FilterComboBox1->addItem(QStringLiteral("Executable(*.exe)"), QStringLiteral("*.exe"));
    PlaceAnchored(FilterComboBox1, {164, 18, 204, 22}, akLeft | akTop | akRight);
    Edit1 = Named(new QLineEdit(GroupBox1), "Edit1");
    PlaceAnchored(Edit1, {164, 44, 204, 22}, akLeft | akTop | akRight);
    DirectoryListBox1 = Named(new PanelDragView<DirectoryListBox>(GroupBox1), "DirectoryListBox1");
    // Subdirectories chosen here travel with the files, whole.
    DirectoryListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PlaceAnchored(DirectoryListBox1, {8, 44, 150, 271}, akLeft | akTop | akBottom);
    Label1 = Named(new QLabel(GroupBox1), "Label1");
    PlaceAnchored(Label1, {8, 320, 150, 17}, akLeft | akBottom);
    FileListBox1 = Named(new PanelDragView<FileListBox>(GroupBox1), "FileListBox1");
    FileListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PlaceAnchored(FileListBox1, {164, 70, 204, 267}, kAnchorsAll);

    // Chains drive box, directory list, file list and path label, so a change of drive or
    // directory flows down to the file list.
    DriveComboBox1->Link(DirectoryListBox1);
    DirectoryListBox1->Link(FileListBox1, Label1);
    // activated fires only on a user's choice; with the file list as context, the connection goes
    // away when the list is destroyed.
    connect(FilterComboBox1, &QComboBox::activated, FileListBox1,
            [this] { FileListBox1->SetMask(FilterComboBox1->currentData().toString()); });
}

void TForm1::CreateRemotePanel() {
    GroupBox2 =
        NewPanel(PanelSplitter, "GroupBox2", QStringLiteral("Удаленный PC"), kRemotePanelWidth);
    GroupBox2->setEnabled(false);
    // Editable, so a drive can be typed as well as picked.
    SDriveBox = Named(new QComboBox(GroupBox2), "SDriveBox");
    SDriveBox->setEditable(true);
    SDriveBox->setToolTip(QStringLiteral("Текущий диск"));
    PlaceAnchored(SDriveBox, {8, 18, 150, 22});
    Edit2 = Named(new QLineEdit(GroupBox2), "Edit2");
    Edit2->setToolTip(QStringLiteral("Отмеченные файлы"));
    PlaceAnchored(Edit2, {164, 44, 212, 22}, akLeft | akTop | akRight);
    SDL = Named(new PanelDragView<QTreeWidget>(GroupBox2), "SDL");
    SDL->setHeaderHidden(true);
    SDL->setToolTip(QStringLiteral("Дерево директорий"));
    // With SelectedClicked, a click on an item that is already selected starts editing its text.
    SDL->setEditTriggers(QAbstractItemView::SelectedClicked);
    SDL->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PlaceAnchored(SDL, {8, 44, 150, 271}, akLeft | akTop | akBottom);
    LSDLPath = Named(new QLabel(GroupBox2), "LSDLPath");
    PlaceAnchored(LSDLPath, {8, 320, 150, 17}, akLeft | akBottom);
    SFL = Named(new PanelDragView<QTreeWidget>(GroupBox2), "SFL");
    // The column widths of 105 and 87 add up to 192, which fits inside the list's design width of
    // 212.
    SFL->setHeaderLabels({QStringLiteral("Имя"), QStringLiteral("Размер")});
    SFL->setColumnWidth(0, 105);
    SFL->setColumnWidth(1, 87);
    SFL->setRootIsDecorated(false);
    SFL->setSelectionMode(QAbstractItemView::ExtendedSelection);
    SFL->setEditTriggers(QAbstractItemView::SelectedClicked);
    PlaceAnchored(SFL, {164, 70, 212, 267}, kAnchorsAll);
    // The tree gets PopupMenu1 and the file list PopupMenu2; both menus exist already because
    // CreateMenus runs earlier in CreateControls.
    AttachPopup(SDL, PopupMenu1);
    AttachPopup(SFL, PopupMenu2);
}

void TForm1::CreateBottomBar() {
    // The design places 8, 226, 384 and 602 hold only until PlaceBottomButtons recomputes them
    // from the panels' edges.
    BitBtn5 = NewButton(GroupBox5, "BitBtn5", {8, 3, 150, 42}, kAnchorsTopLeft,
                        QStringLiteral("Обновить список файлов на локальном PC"));
    bbCopy = NewButton(GroupBox5, "bbCopy", {226, 3, 150, 42}, kAnchorsTopLeft,
                       QStringLiteral("Копировать файл(ы) с локального PC на удаленный"));
    bbCopyFrom = NewButton(GroupBox5, "bbCopyFrom", {384, 3, 150, 42}, kAnchorsTopLeft,
                           QStringLiteral("Копировать файл(ы) с удаленного PC на локальный"));
    BitBtn3 = NewButton(GroupBox5, "BitBtn3", {602, 3, 150, 42}, kAnchorsTopLeft,
                        QStringLiteral("Обновить список файлов на удаленном PC"));
    // The buttons follow their panels, whichever way those move.
    for (QWidget* panel : {static_cast<QWidget*>(GroupBox1), static_cast<QWidget*>(GroupBox2)})
        WatchGeometry(panel, [this] { PlaceBottomButtons(); });
}

void TForm1::CreateCommandLine() {
    GroupBox3 =
        NewGroup(ClientArea, "GroupBox3", QStringLiteral("Командная строка"),
                 {0, kDesignClientHeight - kStatusBarHeight - 45, 760, 45}, akLeft | akRight);
    Edit3 = Named(new QLineEdit(GroupBox3), "Edit3");
    // The width 744 is 760 less an 8-pixel margin on each side.
    PlaceAnchored(Edit3, {8, 17, 744, 21}, akLeft | akTop | akRight);
    // Starts hidden and disabled; EnableWorkPanels shows it only when CommandPromptEnabled is set.
    GroupBox3->setVisible(false);
    GroupBox3->setEnabled(false);
}

}  // namespace corvane::client
