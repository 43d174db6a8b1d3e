/*
 * Implements the window interface in memory. Dialogs return preset answers, and pauses sleep the
 * calling thread. The tree is kept as a vector of nodes, and a node's handle is its index plus
 * one. DeleteNodeChildren does not remove entries; it marks the dropped subtree dead in alive_, so
 * the handles of later nodes do not shift. Every accessor and editor goes through Node(), which
 * rejects kNoNode, out-of-range and dead handles before nodes_ is touched.
 */
#include "cvclient/remote/memory_ui.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "cvclient/remote/flash.h"

namespace corvane::remote {

MessageAnswer MemoryUi::ShowMessage(const std::string&, const std::string&, MessageIcon,
                                    MessageButtons buttons) {
    // With a lone OK button the answer is Ok. For OK/Cancel the preset messageAnswer is returned,
    // so a test can make the user cancel. Text, caption and icon are ignored.
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : messageAnswer;
}

void MemoryUi::Delay(int ms) {
    // Events are pumped before and after the sleep, as the interface's Delay requires; Sleep below
    // does neither.
    ProcessEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    ProcessEvents();
}

void MemoryUi::Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void MemoryUi::ClearDriveBox() {
    driveItems.clear();
    driveText.clear();
}

void MemoryUi::ClearTree() {
    nodes_.clear();
    alive_.clear();
    top_.clear();
}

NodeId MemoryUi::AddTreeNode(NodeId parent, const std::string& text) {
    TreeNode n;
    n.text = text;
    // An unknown or dead parent does not fail the call; the node becomes top-level instead.
    n.parent = Node(parent) ? parent : kNoNode;
    nodes_.push_back(n);
    alive_.push_back(true);
    // The handle is the new size, so the first node gets 1 and kNoNode (0) never names a node.
    const NodeId id = nodes_.size();
    if (n.parent == kNoNode)
        top_.push_back(id);
    else
        nodes_[n.parent - 1].children.push_back(id);
    return id;
}

const MemoryUi::TreeNode* MemoryUi::Node(NodeId node) const {
    // The range test comes before alive_ is read, so a handle past the end never indexes it.
    if (node == kNoNode || node > nodes_.size() || !alive_[node - 1]) return nullptr;
    return &nodes_[node - 1];
}

std::string MemoryUi::NodeText(NodeId node) const {
    const TreeNode* n = Node(node);
    return n ? n->text : std::string();
}

NodeId MemoryUi::NodeParent(NodeId node) const {
    const TreeNode* n = Node(node);
    return n ? n->parent : kNoNode;
}

bool MemoryUi::NodeHasChildren(NodeId node) const {
    const TreeNode* n = Node(node);
    return n && !n->children.empty();
}

void MemoryUi::Drop(NodeId node) {
    // Depth-first over the whole subtree: each descendant's child list is emptied and it is marked
    // dead. The caller must pass a live handle, because this does no check.
    for (NodeId c : nodes_[node - 1].children) Drop(c);
    nodes_[node - 1].children.clear();
    alive_[node - 1] = false;
}

void MemoryUi::DeleteNodeChildren(NodeId node) {
    if (!Node(node)) return;
    // The node itself stays alive. Example: node 1 has child 2, which has child 3. Afterwards
    // Node(2) and Node(3) give null, and NodeHasChildren(1) is false.
    for (NodeId c : nodes_[node - 1].children) Drop(c);
    nodes_[node - 1].children.clear();
}

void MemoryUi::SetNodePicture(NodeId node, int picture) {
    if (Node(node)) nodes_[node - 1].picture = picture;
}

void MemoryUi::ExpandNode(NodeId node) {
    if (Node(node)) nodes_[node - 1].expanded = true;
}

std::vector<NodeId> MemoryUi::TopNodes() const {
    return top_;
}

std::string MemoryUi::SettingsText(SettingsField field) const {
    const auto it = settings.find(field);
    // A stored entry wins even when it is empty; only an absent key falls back to the defaults.
    if (it != settings.end()) return it->second;
    switch (field) {
        case SettingsField::FlashUtilityPath:
            return kDefaultFlashUtility;
        case SettingsField::FlashProtectArgs:
            return kDefaultProtectArgs;
        case SettingsField::FlashUnprotectArgs:
            return kDefaultUnprotectArgs;
    }
    // Reached only for a value outside the three listed fields.
    return {};
}

}  // namespace corvane::remote
