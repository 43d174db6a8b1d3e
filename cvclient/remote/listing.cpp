/*
 * Talks to the server's drives command for listings and directory changes and builds the panel
 * from the answers. A listing exchange sends a kind (directories or files) as eight hex digits and
 * parses the "NAME,SIZE;" records into the session's ListingNames and ListingSizes. It then closes
 * with an end-of-listing exchange. The tree and file list are filled from those shared tables, so
 * each fill must follow its own listing before the next one overwrites them. A failed directory
 * change sets PlaceLost through ForgetPlace, and PlaceKnown then makes the next action reread
 * everything with SerRefreshAll instead of acting.
 */
#include "cvclient/remote/listing.h"

#include "cvclient/remote/drives.h"
#include "cvclient/remote/exchange_steps.h"
#include "cvclient/remote/flash.h"
#include "protocol/code_pages.h"
#include "protocol/command_catalogue.h"
#include "protocol/frame_codec.h"
#include "protocol/hex_field.h"
#include "protocol/result_codes.h"

namespace corvane::remote {
namespace {

// This bounds GetNodePath's walk up the parents so that it ends after 320 levels even if it never
// reaches kNoNode; nodes above that level are left out of the path.
constexpr int kMaxTreeDepth = 320;

// Fills the file list from the first n records and decides DirReadOnly.
int FillFileList(Session& s, int32_t n) {
    s.ui.SetFileListSorted(false);
    s.ui.ClearFileList();
    // DirReadOnly is set only on a flash drive whose records include the marker name; other drives
    // always come out writable.
    s.DirReadOnly = false;
    const bool flash = IsFlashDrive(s);
    for (int32_t i = 0; i < n; ++i) {
        const std::string& name = s.ListingNames[size_t(i)];
        if (name.empty()) continue;
        s.ui.AddFileItem(name, std::to_string(int32_t(s.ListingSizes[size_t(i)])));
        if (flash && name == s.ReadOnlyMarker) s.DirReadOnly = true;
    }
    s.ui.SetFileListSorted(true);
    s.ui.SetFileListHint(s.DirReadOnly ? s.ReadOnlyHint : s.WritableHint);
    return 0;
}

// The change-directory exchange: the transport code, and in refused the server's code (its low
// six bits, or 21 when only the data flag was set), both reported.
int ChangeDirectory(Session& s, const std::string& path, int& refused) {
    Session::Guard guard(s);
    if (!guard) return kRefusedBusy;
    Reply r;
    // No pause is made here: the answer is read straight away.
    if (int e = SendStep(s, cmd::kDrives, cmd::kChangeDir, Win2Dos(path))) return e;
    if (int e = ReadStep(s, cmd::kDrives, cmd::kChangeDir, r)) return e;
    ReportResult(s, r.status, 0x7F);
    // Example: status 0x05 gives refused 5, while status 0x40 has code 0 under the 0x3F mask but
    // is non-zero under 0x7F, so it becomes kServerError.
    if ((r.status & 0x7F) != 0) refused = r.Code() != 0 ? r.Code() : rc::kServerError;
    return 0;
}

void AddTreeNodes(Session& s, NodeId parent, int32_t n) {
    // This uses the first n names of the shared table, so it must run right after the listing that
    // filled it.
    for (int32_t i = 0; i < n; ++i) s.ui.AddTreeNode(parent, s.ListingNames[size_t(i)]);
}

}  // namespace

int32_t StripCSVString(Session& s, std::string_view data) {
    return ParseListing(data, s.ListingNames.data(), s.ListingSizes.data(), kTableSize);
}

int GetSerFileDirList(Session& s, uint8_t kind, int32_t& count) {
    count = 0;
    Session::Guard guard(s);
    if (!guard) return kRefusedBusy;
    Reply r;
    // The kind goes as eight hex digits, for example kind 2 as "00000002".
    if (int e = SendStep(s, cmd::kDrives, cmd::kListing, HexDigits(kind, 8))) return e;
    s.Sleep(50);
    if (int e = ReadStep(s, cmd::kDrives, cmd::kListing, r)) return e;
    ReportResult(s, r.status, 0x7F);
    if (r.status & kDataFollows) {
        // A listing that did not fit ends here, without the end-of-listing exchange.
        if (r.Code() == rc::kNoMemory) return rc::kNoMemory;
        // Names arrive in code page 866 and are converted in place; sizes stay as parsed.
        count = StripCSVString(s, r.data);
        for (int32_t i = 0; i < count; ++i)
            s.ListingNames[size_t(i)] = Dos2Win(s.ListingNames[size_t(i)]);
    }
    Reply end;
    // The end exchange also follows an answer without data, such as an empty directory, so count
    // stays 0 and the result is still 0.
    if (int e = SendStep(s, cmd::kDrives, cmd::kListing, HexDigits(kListEnd, 8))) return e;
    if (int e = ReadStep(s, cmd::kDrives, cmd::kListing, end)) return e;
    // Here the default mask is used, so only the low six bits count for the closing answer.
    ReportResult(s, end.status);
    return 0;
}

int SerChDir(Session& s, const std::string& path) {
    int refused = 0;
    return ChangeDirectory(s, path, refused);
}

int SerChDirAccepted(Session& s, const std::string& path) {
    int refused = 0;
    const int r = ChangeDirectory(s, path, refused);
    // The transport code takes precedence, so a refusal is returned only when the exchange itself
    // succeeded.
    return r ? r : refused;
}

std::string GetNodePath(const Session& s, NodeId node) {
    std::string path;
    for (int step = 0; node != kNoNode && step < kMaxTreeDepth; ++step) {
        const std::string text = s.ui.NodeText(node);
        // The path is built from the node upward, for example DOS under SYS gives "SYS\DOS". The
        // drive root is not included, and callers prepend SerRootPath.
        path = path.empty() ? text : text + "\\" + path;
        node = s.ui.NodeParent(node);
    }
    return path;
}

bool GetSerTree(Session& s) {
    Session::Guard guard(s);
    if (!guard) return false;
    s.ui.SetTreeSorted(false);
    // Only the label is set here; the listings describe whatever directory the server is in, so
    // callers change to the root first.
    ShowRootPath(s);
    int32_t n = 0;
    if (GetSerFileDirList(s, kListDirectories, n)) return false;
    // The old tree is cleared only after the directory listing arrived, so a failed listing leaves
    // the previous tree in place.
    s.ui.ClearTree();
    s.SelectedSerNode = kNoNode;
    AddTreeNodes(s, kNoNode, n);
    s.ui.SetTreeSorted(true);
    // The file listing overwrites the shared tables, so the tree must already have been filled.
    if (GetSerFileDirList(s, kListFiles, n)) return false;
    FillFileList(s, n);
    return true;
}

int GetSerFileList(Session& s) {
    Session::Guard guard(s);
    if (!guard) return kRefusedBusy;
    int32_t n = 0;
    const int r = GetSerFileDirList(s, kListFiles, n);
    // An empty result is handled before the error test: the list is cleared and 0 is returned even
    // after a failure, but DirReadOnly is reset only when the listing succeeded.
    if (n == 0) {
        s.ui.ClearFileList();
        // An empty directory holds no marker either: it is writable.
        if (r == 0) {
            s.DirReadOnly = false;
            s.ui.SetFileListHint(s.WritableHint);
        }
        return 0;
    }
    if (r) return r;
    return FillFileList(s, n);
}

int ExpandSerNode(Session& s, NodeId node) {
    Session::Guard guard(s);
    if (!guard) return kRefusedBusy;
    if (int r = EnterNode(s, node)) return r;
    int32_t n = 0;
    // The list still shows the directory left: it must not stand under the new path.
    if (int r = GetSerFileDirList(s, kListDirectories, n)) {
        ForgetPlace(s);
        return r;
    }
    s.ui.SetTreeSorted(false);
    // Children are added under SelectedSerNode; ToggleSerNode, the caller shown here, passes that
    // same node.
    AddTreeNodes(s, s.SelectedSerNode, n);
    s.ui.SetTreeSorted(true);
    GetSerFileList(s);
    return 0;
}

int EnterNode(Session& s, NodeId node) {
    const std::string p = GetNodePath(s, node);
    // The label shows the new place before the server confirms it; after a refusal, ForgetPlace
    // marks the panel as lost.
    s.ui.SetPathLabel(s.SerRootPath + p);
    // Example: node path "SYS\DOS" is sent as "SYS\DOS\", as SerChDir expects.
    const int r = SerChDirAccepted(s, p + "\\");
    if (r) ForgetPlace(s);
    return r;
}

void ForgetPlace(Session& s) {
    s.PlaceLost = true;
    s.ui.ClearFileList();
    s.SelectedSerItem.clear();
    s.SerSelNames.fill({});
    s.SerSelCount = 0;
    s.ui.SetRemoteSelectionText("");
}

bool PlaceKnown(Session& s) {
    if (!s.PlaceLost) return true;
    // What was selected was chosen from what the panel showed, not from where the server is.
    ForgetPlace(s);
    // The refresh clears PlaceLost only when the tree, the list and the drive all arrived;
    // otherwise the next action tries again.
    SerRefreshAll(s);
    return false;
}

bool SerGoRoot(Session& s) {
    Session::Guard guard(s);
    if (!guard) return false;
    // The change's own result is not checked; the listings inside GetSerTree decide the return
    // value.
    SerChDir(s, "");
    return GetSerTree(s);
}

void SerRefreshAll(Session& s) {
    Session::Guard guard(s);
    if (!guard) return;
    FillSerDiskListBox(s);
    SerChDir(s, "");
    // Drive, directory, tree and list now agree with the server again (a drive box without a
    // current drive means its answer was lost: the next action asks again).
    const bool driveKnown = !s.ui.DriveBoxText().empty();
    if (GetSerTree(s) && driveKnown) s.PlaceLost = false;
    // This runs even when the tree failed, so the write commands follow the last DirReadOnly.
    SetReadOnlyMode(s, s.DirReadOnly);
}

void SDLChange(Session& s, NodeId node) {
    s.SelectedSerNode = node;
}

void OpenSelectedNode(Session& s) {
    Session::Guard guard(s);
    if (guard && PlaceKnown(s)) ToggleSerNode(s);
}

int ToggleSerNode(Session& s) {
    const NodeId node = s.SelectedSerNode;
    // With no selection there is nothing to toggle, and it counts as success.
    if (node == kNoNode) return 0;
    if (s.ui.NodeHasChildren(node)) {
        // Closing removes the children and sends nothing, so the server stays in whatever
        // directory it was in.
        s.ui.DeleteNodeChildren(node);
        s.ui.SetNodePicture(node, 0);
        return 0;
    }
    // A refused directory leaves the node closed; the panel has been read again.
    if (int r = ExpandSerNode(s, node)) return r;
    s.ui.ExpandNode(node);
    s.ui.SetNodePicture(node, 1);
    return 0;
}

bool OpenSerNode(Session& s, NodeId node) {
    Session::Guard guard(s);
    if (!guard || !PlaceKnown(s) || node == kNoNode) return false;
    s.SelectedSerNode = node;
    // Closing first makes the toggle open it: its subdirectories are read afresh.
    if (s.ui.NodeHasChildren(node)) {
        s.ui.DeleteNodeChildren(node);
        s.ui.SetNodePicture(node, 0);
    }
    return ToggleSerNode(s) == 0;
}

bool SerDirUp(Session& s) {
    Session::Guard guard(s);
    if (!guard || !PlaceKnown(s)) return false;
    const std::string label = s.ui.PathLabel();
    // This refuses at the root, for example label "C:\" with root "C:\", and when the label does
    // not start with the root path.
    if (label.size() <= s.SerRootPath.size() ||
        label.compare(0, s.SerRootPath.size(), s.SerRootPath))
        return false;
    const std::string path = label.substr(s.SerRootPath.size());
    const size_t slash = path.rfind('\\');
    // Example: root "C:\" and label "C:\SYS\DOS" give path "SYS\DOS" and parent "SYS", which is
    // sent as "SYS\". From "C:\SYS" the parent is empty, and "" is sent for the root.
    const std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (SerChDirAccepted(s, parent.empty() ? parent : parent + "\\")) {
        ForgetPlace(s);
        return false;
    }
    // The tree is not touched here; only the label and the file list follow the change.
    s.ui.SetPathLabel(s.SerRootPath + parent);
    GetSerFileList(s);
    return true;
}

void SFLChange(Session& s, const std::string& caption) {
    s.SelectedSerItem = caption;
}

void ShowTooManyFiles(Session& s) {
    s.ShowMessage("Выбрано слишком много файлов!");
}

void SelectForDownload(Session& s, const std::vector<std::string>& selected) {
    s.SerSelNames.fill({});
    // More names than the tables hold clears the whole selection and warns; no names are kept.
    if (selected.size() > size_t(kTableSize)) {
        s.SerSelCount = 0;
        ShowTooManyFiles(s);
        return;
    }
    s.SerSelCount = int32_t(selected.size());
    std::string edit;
    for (size_t i = 0; i < selected.size(); ++i) {
        s.SerSelNames[i] = selected[i];
        // Example: A.TXT and B.TXT show as "A.TXT; B.TXT; ".
        edit += selected[i] + "; ";
    }
    s.ui.SetRemoteSelectionText(edit);
}

void RefreshRemotePanel(Session& s) {
    // Without a connection the button does nothing.
    if (s.Connected) SerRefreshAll(s);
}

}  // namespace corvane::remote
