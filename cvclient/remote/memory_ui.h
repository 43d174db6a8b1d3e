// A window-free RemoteUi: the panel state lives in memory (drive box, path label, tree, file
// list, command states, settings fields with their defaults), pauses really sleep, dialogs give
// preset answers. cvctl builds on it; tests derive from it to record what they need.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cvclient/remote/remote_ui.h"

namespace corvane::remote {

// Each RemoteUi call either writes a public field or edits the private tree. The progress-window
// calls and ProcessEvents do nothing, so a subclass can override exactly the ones it wants to
// record.
class MemoryUi : public RemoteUi {
  public:
    // Parent and children hold handles, not indices. Children keep insertion order; sorting is
    // only recorded in treeSorted.
    struct TreeNode {
        std::string text;
        NodeId parent = kNoNode;
        std::vector<NodeId> children;
        int picture = 0;
        bool expanded = false;
    };
    struct FileItem {
        std::string name;
        // The size as the display text handed in, not a number.
        std::string size;
    };

    MessageAnswer ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                              MessageButtons buttons) override;
    // Only the latest status text is kept.
    void ShowStatus(const std::string& text) override { status = text; }

    // Progress-window calls are dropped, so a transfer runs with nothing shown.
    void SetMultiFile(bool) override {}
    void SetBatchLabel(const std::string&) override {}
    void SetBatchGauge(int32_t, int32_t) override {}
    void BeginFile(const std::string&, int32_t) override {}
    void ShowProgress(const BlockProgress&) override {}
    void FinishProgress() override {}
    void ShowTransferError(const std::string&) override {}

    // With no queue to drain, Delay in this class amounts to a plain sleep.
    void ProcessEvents() override {}
    void Delay(int ms) override;
    void Sleep(int ms) override;

    void ClearDriveBox() override;
    // Items pile up, duplicates included, until ClearDriveBox.
    void AddDriveItem(const std::string& letter) override { driveItems.push_back(letter); }
    std::string DriveBoxText() const override { return driveText; }
    void SetDriveBoxText(const std::string& text) override { driveText = text; }
    std::string PathLabel() const override { return pathLabel; }
    void SetPathLabel(const std::string& text) override { pathLabel = text; }

    void ClearTree() override;
    NodeId AddTreeNode(NodeId parent, const std::string& text) override;
    std::string NodeText(NodeId node) const override;
    NodeId NodeParent(NodeId node) const override;
    bool NodeHasChildren(NodeId node) const override;
    void DeleteNodeChildren(NodeId node) override;
    void SetNodePicture(NodeId node, int picture) override;
    void ExpandNode(NodeId node) override;
    // Records the flag only; TopNodes and child lists keep insertion order whatever it says.
    void SetTreeSorted(bool sorted) override { treeSorted = sorted; }

    void ClearFileList() override { files.clear(); }
    void AddFileItem(const std::string& name, const std::string& sizeText) override {
        files.push_back({name, sizeText});
    }
    void SetFileListSorted(bool sorted) override { filesSorted = sorted; }
    void SetFileListHint(const std::string& hint) override { fileListHint = hint; }
    void SetRemoteSelectionText(const std::string& text) override { remoteSelection = text; }
    void SetLocalSelectionText(const std::string& text) override { localSelection = text; }
    std::string LocalDirectory() const override { return localDirectory; }
    void RefreshLocalFiles() override {}

    // The map gets an entry on the first call. A command never switched has no entry at all, which
    // is not the same as false; reading it with operator[] would insert false.
    void SetCommandEnabled(Command command, bool enabled) override {
        commandEnabled[command] = enabled;
    }
    void SetCommandVisible(Command command, bool visible) override {
        commandVisible[command] = visible;
    }

    // Gives the same preset text on every call; an empty preset reads as a cancelled prompt.
    std::string ShowNamePrompt() override { return namePromptAnswer; }
    // Always reports the panel as dismissed and leaves name and ticks untouched.
    bool ShowAttrDialog(std::string&, AttrTicks&) override { return false; }
    void ShowConsole() override {}
    std::string SettingsText(SettingsField field) const override;
    bool DisableCacheChecked() const override { return disableCache; }
    void CloseSettingsWindow() override {}

    // Top-level nodes in the order they were added.
    std::vector<NodeId> TopNodes() const;
    // Null for kNoNode, out-of-range or dropped handles. The pointer is invalidated by the next
    // AddTreeNode, since nodes_ may reallocate.
    const TreeNode* Node(NodeId node) const;

    // --- The state, open to the owner ------------------------------------------------------------
    std::string status;
    std::vector<std::string> driveItems;
    std::string driveText;
    std::string pathLabel;
    bool treeSorted = false;
    std::vector<FileItem> files;
    bool filesSorted = false;
    std::string fileListHint;
    std::string remoteSelection;
    std::string localSelection;
    // Downloads go here unless a test points it at its own directory.
    std::string localDirectory = ".";
    std::map<Command, bool> commandEnabled;
    std::map<Command, bool> commandVisible;
    std::string namePromptAnswer;
    std::map<SettingsField, std::string> settings;  // a missing field shows its default
    bool disableCache = false;
    // Returned only for boxes with more than an OK button.
    MessageAnswer messageAnswer = MessageAnswer::Ok;

  private:
    // Precondition: node is a live handle.
    void Drop(NodeId node);

    std::vector<TreeNode> nodes_;  // NodeId n is nodes_[n - 1]
    // Handles of nodes added without a live parent, in the order they came.
    std::vector<NodeId> top_;
    // Same length as nodes_. A false entry marks a dropped node, which keeps its slot so the
    // handles after it stay valid.
    std::vector<bool> alive_;
};

}  // namespace corvane::remote
