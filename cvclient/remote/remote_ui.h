// What the remote operations do to the windows, as one narrow interface: the main window
// implements it over its widgets, cvctl over the terminal, the tests with recording fakes.
// Nothing here knows a widget toolkit; texts are UTF-8.
//
// Tree nodes are opaque handles (NodeId) that the implementation hands out: the main window can
// use its item pointers, MemoryUi keeps a small in-memory tree. The remote layer walks and edits
// the tree only through the calls below, so the window owns the nodes and their order (it sorts
// them itself while sorting is switched on).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace corvane::remote {

using NodeId = std::uintptr_t;
inline constexpr NodeId kNoNode = 0;

enum class MessageIcon { None, Information, Warning, Question, Error };
enum class MessageButtons { Ok, OkCancel };
enum class MessageAnswer { Ok, Cancel };

// Commands whose visibility or enabled state the operations switch.
enum class Command {
    DeleteFile,      // N5 "Удалить"
    CopyFile,        // N6 "Копировать"
    CutFile,         // N7 "Вырезать"
    PasteFile,       // N8 "Вставить"
    Attributes,      // N10 "Атрибуты"
    Upload,          // bbCopy
    FlashUnprotect,  // FlashProt "Снять защиту с Flash-диска"
    FlashProtect,    // FlashUnProt "Установить защиту на Flash-диск"
};

// Fields of the settings window that the operations read at the moment of use.
enum class SettingsField {
    FlashUtilityPath,    // "Путь к утилите защиты на сервере"
    FlashProtectArgs,    // "Ключи установки защиты"
    FlashUnprotectArgs,  // "Ключи снятия защиты"
};

// Boxes of the attribute panel, in their order: read-only, hidden, system, archive.
using AttrTicks = std::array<bool, 4>;

// What the progress window shows after a block.
struct BlockProgress {
    int32_t blocksDone = 0;
    int32_t blocksTotal = 0;
    int32_t crcErrors = 0;
    int32_t bytesPerSecond = 0;
    int64_t bytesDone = 0;  // of the current file, for displays that want it
};

class RemoteUi {
  public:
    virtual ~RemoteUi() = default;

    // --- Feedback -------------------------------------------------------------------------
    // Modal message box; returns the button pressed.
    virtual MessageAnswer ShowMessage(const std::string& text, const std::string& caption,
                                      MessageIcon icon, MessageButtons buttons) = 0;
    // Panel 0 of the status bar.
    virtual void ShowStatus(const std::string& text) = 0;

    // --- Progress window (TFsf) ---------------------------------------------------------------
    virtual void SetMultiFile(bool several) = 0;
    virtual void SetBatchLabel(const std::string& text) = 0;  // Label2: "Скопировано: i из n"
    virtual void SetBatchGauge(int32_t progress, int32_t maximum) = 0;  // CGauge2
    virtual void BeginFile(const std::string& fileName, int32_t blocksTotal) = 0;
    // Refreshes after a block and processes pending events (the cancel button acts here).
    virtual void ShowProgress(const BlockProgress& progress) = 0;
    virtual void FinishProgress() = 0;
    // Label1 shows the text that the error report returned.
    virtual void ShowTransferError(const std::string& reportText) = 0;

    // --- Events and pauses ----------------------------------------------------------------------
    virtual void ProcessEvents() = 0;
    // Process events, sleep, process events.
    virtual void Delay(int ms) = 0;
    // Sleep without processing events: the window stays blocked.
    virtual void Sleep(int ms) = 0;

    // --- Remote panel -------------------------------------------------------------------------
    virtual void ClearDriveBox() = 0;  // list and text
    virtual void AddDriveItem(const std::string& letter) = 0;
    virtual std::string DriveBoxText() const = 0;
    virtual void SetDriveBoxText(const std::string& text) = 0;
    virtual std::string PathLabel() const = 0;  // LSDLPath
    virtual void SetPathLabel(const std::string& text) = 0;

    virtual void ClearTree() = 0;
    // parent kNoNode adds a top-level node.
    virtual NodeId AddTreeNode(NodeId parent, const std::string& text) = 0;
    virtual std::string NodeText(NodeId node) const = 0;
    virtual NodeId NodeParent(NodeId node) const = 0;  // kNoNode for a top-level node
    virtual bool NodeHasChildren(NodeId node) const = 0;
    virtual void DeleteNodeChildren(NodeId node) = 0;
    virtual void SetNodePicture(NodeId node, int picture) = 0;  // 0 collapsed, 1 expanded
    virtual void ExpandNode(NodeId node) = 0;                   // one level
    virtual void SetTreeSorted(bool sorted) = 0;

    virtual void ClearFileList() = 0;
    virtual void AddFileItem(const std::string& name, const std::string& sizeText) = 0;
    virtual void SetFileListSorted(bool sorted) = 0;
    virtual void SetFileListHint(const std::string& hint) = 0;
    virtual void SetRemoteSelectionText(const std::string& text) = 0;  // Edit2
    virtual void SetLocalSelectionText(const std::string& text) = 0;   // Edit1
    // The local panel's current directory in full, and reading it again (after a download).
    virtual std::string LocalDirectory() const = 0;
    virtual void RefreshLocalFiles() = 0;

    virtual void SetCommandEnabled(Command command, bool enabled) = 0;
    virtual void SetCommandVisible(Command command, bool visible) = 0;

    // --- Other windows ------------------------------------------------------------------------
    // The name prompt (TIFN); an empty text when it was cancelled.
    virtual std::string ShowNamePrompt() = 0;
    // The attribute panel: shows name and ticks, waits for one of its buttons without starving
    // the machine; returns true for "Установить" with the ticks and name as the user left them.
    virtual bool ShowAttrDialog(std::string& name, AttrTicks& ticks) = 0;
    // Shows the console window for a traced program.
    virtual void ShowConsole() = 0;
    virtual std::string SettingsText(SettingsField field) const = 0;
    virtual bool DisableCacheChecked() const = 0;  // "Отключить кеширование"
    virtual void CloseSettingsWindow() = 0;
};

}  // namespace corvane::remote
