// The main window: the hub of the client. It owns the port and its state, the receive ring and
// pump, the error reports, and the operations that the other windows call through it. Its
// implementation is split by concern into main_window_*.cpp.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

#include "cvclient/forms/image_list.h"
#include "cvclient/forms/panel_drag.h"
#include "cvclient/link/error_report.h"
#include "cvclient/link/port_operations.h"
#include "cvclient/link/receive_pump.h"
#include "cvclient/link/rx_ring.h"
#include "cvclient/remote/remote_ui.h"
#include "cvclient/remote/session.h"

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidgetItem;
class QMouseEvent;
class QMenu;
class QSplitter;
class QStatusBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace corvane::client {

class BackdropPicture;
class BitBtn;
class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class HintSwitch;
class TFAbout;
class TFe;
class TFpr;
class TFsf;
class THS;
class TIFN;
class TPs;

class TForm1 : public QMainWindow, public link::ReportSink, public remote::RemoteUi {
    Q_OBJECT
    // The link and the remote session come first: members below refer to them.
    link::ErrorReporter reporter_{this};
    link::PortOperations port_{reporter_};
    remote::Session session_{port_, *this};

  public:
    TForm1();
    ~TForm1() override;

    // The other windows, set as each is created at start-up.
    TFsf* Fsf = nullptr;
    THS* HS = nullptr;
    TPs* Ps = nullptr;
    TIFN* IFN = nullptr;
    TFAbout* FAbout = nullptr;
    TFe* Fe = nullptr;
    TFpr* Fpr = nullptr;

    // Connection and program state. Connected is the remote session's flag.
    bool& Connected = session_.Connected;
    int32_t ConfiguredBaud = 115200;
    bool IsWindowsNT = true;
    bool ShowLogo = true;
    bool SettingsReset = false;
    // Why the settings file could not be read at the start: looked at before anything is
    // written, since the first write replaces a damaged file (keeping it as ".bad").
    std::string SettingsDamage;
    QString ClientVersionText;
    QString ServerVersion;
    bool CommandPromptEnabled = false;
    QString ExcludedDrives;
    QString ReadOnlyMarker;
    QString ReadOnlyHint;
    QString WritableHint;
    int32_t BackdropCount = 0;
    QString FlashDisk1;
    QString FlashDisk2;
    int32_t StartCount = 0;
    // Set when the program is to end before its message loop starts (no COM port).
    bool Terminated = false;

    // The port and its operations.
    link::PortOperations& Port() { return port_; }
    bool PortOpen() const { return port_.PortOpen; }
    int WritePort(const void* bytes, uint32_t count) { return port_.WritePort(bytes, count); }
    int ReadPort(void* buffer, uint32_t& count) { return port_.ReadPort(buffer, count); }
    void PurgeRx() { port_.PurgeRx(); }
    void PurgeTx() { port_.PurgeTx(); }
    bool ReopenPort() { return port_.ReopenPort(); }
    bool RunEchoTest() { return port_.RunEchoTest(); }
    // The time-stamped message of code, shown in the status bar and logged.
    QString ReportError(int code);

    // Receive pump of the timer-driven handshake.
    link::RxRing RxRing;
    void StartPump(uint32_t chunk);
    void StopPump();
    void ComTimTimer();

    // Start-up and connection lifecycle.
    void InitMainWindow();
    void ScaleToScreen();
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn4Click();
    void StopServer();
    void EnableWorkPanels();
    void FormClose();
    // Process pending events, sleep, process pending events again.
    void Delay(int ms) override;
    // Menu "Опции" / "Настройки", and "O...".
    void N3Click();
    void O1Click();

    // The full refresh of the remote panel: drive list, root, tree and file list.
    void SerRefreshAll();
    // Replaces the server program (settings window, "Обновить"); the remote layer's result.
    int UpdateSerFile(const QString& source, const QString& destination);

    // --- Remote and local panels, file operations, transfers --------------------------------
    // The session of the remote operations, with the settings that it copies from the window.
    remote::Session& RemoteSession();
    // An exchange, a transfer or a handshake is running: commands that would start another
    // one do nothing.
    bool Busy() const;
    void SDriveBoxChange();
    void SDriveBoxDblClick();
    void SDLChange(QTreeWidgetItem* node);
    void SDLDblClick();
    // In-place renames; false when the label keeps its old text.
    bool SDLEdited(QTreeWidgetItem* node, const QString& text);
    bool SFLEdited(QTreeWidgetItem* item, const QString& text);
    void SFLChange(QTreeWidgetItem* item);
    void SFLClick();
    void BitBtn3Click();
    void C1Click();
    void N4Click();
    void N5Click();
    void N6Click();
    void N7Click();
    void N8Click();
    void FileListBox1Click();
    void FileListBox1DblClick();
    void BitBtn5Click();
    void bbCopyClick();
    void bbCopyFromClick();
    // The status bar names how the batch that returned result went.
    void ShowTransferOutcome(int result);

    // --- Dragging between the panels and the panels' keys (main_window_panels.cpp) -----------
    // The local panel's selection dropped on the remote panel: uploaded into node's directory
    // (opened first), or into the current one for no node.
    void DropOnRemote(const PanelItems& items, QTreeWidgetItem* node);
    // The remote panel's selection dropped on the local panel: downloaded into dir's directory
    // (opened first), or into the current one for no dir.
    void DropOnLocal(const PanelItems& items, QListWidgetItem* dir);
    // Menu "Панели". Its items and their keys act on the panel that has the focus (the one that
    // had it last, for a menu click); the keys only while a view of a panel has the focus.
    void PanelCopyClick();     // F5: the selection to the other panel
    void PanelRenameClick();   // F2: the remote panel's in-place rename
    void PanelOpenClick();     // Enter: opens the directory
    void PanelUpClick();       // Backspace: one directory up
    void PanelRefreshClick();  // Ctrl+R: reads the panel again

    // RemoteUi over the widgets (main_window_remote.cpp, main_window_transfers.cpp).
    remote::MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                      remote::MessageIcon icon,
                                      remote::MessageButtons buttons) override;
    void SetMultiFile(bool several) override;
    void SetBatchLabel(const std::string& text) override;
    void SetBatchGauge(int32_t progress, int32_t maximum) override;
    void BeginFile(const std::string& fileName, int32_t blocksTotal) override;
    void ShowProgress(const remote::BlockProgress& progress) override;
    void FinishProgress() override;
    void ShowTransferError(const std::string& reportText) override;
    void ProcessEvents() override;
    void Sleep(int ms) override;
    void ClearDriveBox() override;
    void AddDriveItem(const std::string& letter) override;
    std::string DriveBoxText() const override;
    void SetDriveBoxText(const std::string& text) override;
    std::string PathLabel() const override;
    void SetPathLabel(const std::string& text) override;
    void ClearTree() override;
    remote::NodeId AddTreeNode(remote::NodeId parent, const std::string& text) override;
    std::string NodeText(remote::NodeId node) const override;
    remote::NodeId NodeParent(remote::NodeId node) const override;
    bool NodeHasChildren(remote::NodeId node) const override;
    void DeleteNodeChildren(remote::NodeId node) override;
    void SetNodePicture(remote::NodeId node, int picture) override;
    void ExpandNode(remote::NodeId node) override;
    void SetTreeSorted(bool sorted) override;
    void ClearFileList() override;
    void AddFileItem(const std::string& name, const std::string& sizeText) override;
    void SetFileListSorted(bool sorted) override;
    void SetFileListHint(const std::string& hint) override;
    void SetRemoteSelectionText(const std::string& text) override;
    void SetLocalSelectionText(const std::string& text) override;
    std::string LocalDirectory() const override;
    void RefreshLocalFiles() override;
    std::string ShowNamePrompt() override;
    bool DisableCacheChecked() const override;
    void CloseSettingsWindow() override;

    // Remote tools (main_window_tools.cpp): run, trace, command line, attributes, flash disks.
    void N9Click();
    void N1Click();
    void Edit3KeyPress(char key);
    void N10Click();
    void CreateAttrButtonClickSet();
    void CreateAttrButtonClickCancel();
    bool AttrSetPressed = false;
    bool AttrCancelPressed = false;
    void PopupMenu2Popup();
    void FlashProtClick();
    void FlashUnProtClick();
    void SetReadOnlyMode(bool on);
    // RemoteUi, the tools' share.
    bool ShowAttrDialog(std::string& name, remote::AttrTicks& ticks) override;
    void ShowConsole() override;
    std::string SettingsText(remote::SettingsField field) const override;
    void SetCommandEnabled(remote::Command command, bool enabled) override;
    void SetCommandVisible(remote::Command command, bool visible) override;

    // Settings of the main window itself.
    bool IsLogoDisabled();
    void PersistWorkDir(bool save);
    void PersistWindowPos(bool save);
    void SaveStateOnExit();
    void N11Click();
    // Shows text of a failed settings read in an error box.
    void ShowSettingsError(const std::string& text);
    // Tells the user (status bar and error log) that the settings file was damaged at the
    // start, once; called when the error log exists.
    void ReportSettingsDamage();

    // Window layout shared by all windows.
    void SetButtonFace(BitBtn* button, const ImageList& list, const QString& caption, int index);
    BackdropPicture* PrepareChildForm(QWidget* w);
    // Mouse-down on a backdrop: the left button starts moving the window it lies on.
    void ChieldFormImageMouseDown(BackdropPicture* sender, QMouseEvent* event);
    void FormResize();
    void ResizeInContainer(QWidget* container);
    // The local panel's width; setting it moves the splitter between the panels.
    int LocalPanelWidth() const;
    void SetLocalPanelWidth(int width);
    // Whether a tool tip may be shown now: the settings window's "Подсказки" decides.
    bool Hint1ShowHint() const;

    // Outer geometry and client size, in the terms the settings and the layout use.
    int Top() const;
    int Left() const;
    int Width() const;
    int Height() const;
    int ClientWidth() const;
    int ClientHeight() const;
    void SetOuterGeometry(int left, int top, int width, int height);

    // Image lists: tree pictures, menu and small-button pictures, 32 x 32 button glyphs.
    ImageList ImageList1{QStringLiteral("tree")};
    ImageList ImageList2{QStringLiteral("pictures")};
    ImageList ImageList3{QStringLiteral("glyphs")};

    // Controls, by their form names.
    QWidget* ClientArea = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QGroupBox* GroupBox5 = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    // Between the local and the remote panel, inside GroupBox6.
    QSplitter* PanelSplitter = nullptr;
    BitBtn* BitBtn1 = nullptr;
    BitBtn* BitBtn2 = nullptr;
    BitBtn* BitBtn3 = nullptr;
    BitBtn* BitBtn4 = nullptr;
    BitBtn* BitBtn5 = nullptr;
    BitBtn* bbCopy = nullptr;
    BitBtn* bbCopyFrom = nullptr;
    QComboBox* SDriveBox = nullptr;
    QTreeWidget* SDL = nullptr;
    QTreeWidget* SFL = nullptr;
    QLabel* LSDLPath = nullptr;
    QLineEdit* Edit2 = nullptr;
    DriveComboBox* DriveComboBox1 = nullptr;
    DirectoryListBox* DirectoryListBox1 = nullptr;
    FileListBox* FileListBox1 = nullptr;
    QComboBox* FilterComboBox1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QMenu* N2 = nullptr;
    QAction* N3 = nullptr;
    QAction* N11 = nullptr;
    QAction* O1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* C1 = nullptr;
    QAction* N4 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* N9 = nullptr;
    QAction* N1 = nullptr;
    QAction* N5 = nullptr;
    QAction* N6 = nullptr;
    QAction* N7 = nullptr;
    QAction* N8 = nullptr;
    QAction* N10 = nullptr;
    QAction* FlashProt = nullptr;
    QAction* FlashUnProt = nullptr;
    QMenu* PanelMenu = nullptr;
    QAction* PanelCopy = nullptr;
    QAction* PanelRename = nullptr;
    QAction* PanelOpen = nullptr;
    QAction* PanelUp = nullptr;
    QAction* PanelRefresh = nullptr;
    QTimer* ComTim = nullptr;
    HintSwitch* Hint1 = nullptr;

    // The status bar's one panel.
    QString StatusText() const;
    void SetStatusText(const QString& text);

    // ReportSink: the log exists once the About window does.
    void AppendLog(const std::string& text) override;
    void ShowStatus(const std::string& text) override;  // also RemoteUi's

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void CreateControls();
    void CreateMenus();
    void CreateTopBar();
    void CreateLocalPanel();
    void CreateRemotePanel();
    void CreateBottomBar();
    void CreateCommandLine();
    BitBtn* NewButton(QWidget* parent, const char* name, const QRect& place, int anchors,
                      const QString& hint);
    int BottomEdge() const;
    // The bottom bar's buttons under their panels: refresh at the outer side, copy by the
    // splitter.
    void PlaceBottomButtons();
    void ConnectRemotePanel();
    void ConnectLocalPanel();
    // The tree node behind a handle, or nullptr for a handle of a node that is gone.
    QTreeWidgetItem* SerNode(remote::NodeId node) const;
    void ForgetSerNodes(QTreeWidgetItem* item);
    void ConnectRemoteTools();
    // True (with a beep) while an exchange runs: a command then starts nothing.
    bool RefusedWhileBusy();
    QAction* CommandItem(remote::Command command) const;
    void ConnectPanelDrags();
    // What a drag from a panel carries: its selection, where it was made.
    PanelItems PanelSelection(PanelSide side) const;
    // Whether items dragged from a side may be dropped on the other now: they are still that
    // side's selection, and its copy button could be pressed.
    bool CanDrop(const PanelItems& items, PanelSide from) const;
    void CreatePanelKeys();
    // The side of a view of the panels, nothing for any other widget.
    std::optional<PanelSide> SideOf(const QWidget* w) const;
    // The view of the panels that has the focus, else the one that had it last, if it can act.
    QWidget* ActivePanelView() const;
    // Whether the copy button of a side (bbCopy for the local one) could be pressed now.
    bool CanCopyFrom(PanelSide side) const;
    // Presses it in effect: bbCopyClick or bbCopyFromClick, when it could be pressed.
    void CopyFrom(PanelSide side);

    link::ReceivePump pump_{port_, RxRing};
    // Tree nodes handed out as handles and still in the tree.
    QSet<QTreeWidgetItem*> serNodes_;
    // The drive box text the remote panel last showed, put back when a pick is refused.
    QString shownDriveText_;
    QPointer<QWidget> lastPanelView_;
    // Dropped first in the destructor: closing the window moves the focus while it is no
    // longer a TForm1.
    QMetaObject::Connection focusWatch_;
};

}  // namespace corvane::client
