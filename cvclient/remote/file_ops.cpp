/*
 * Carries out rename, create, delete and the copy-or-cut-then-paste of one file on the server.
 * Each operation is a single request under Session::Guard, built with Exchange or with the
 * separate send and read steps. The panel-level actions first call PlaceKnown, which rereads the
 * panel and cancels the action when the server's place was lost; they then send the request and
 * refresh the tree or list. The clipboard lives in the session: copy or cut records ClipName,
 * ClipSize (from the last listing), ClipSource and ClipMode, and paste adds ClipDest and sends
 * both paths joined by ";". After a paste ClipMode becomes kClipPasted, so a second paste sends
 * nothing and only re-enables the file commands.
 */
#include "cvclient/remote/file_ops.h"

#include "cvclient/remote/drives.h"
#include "cvclient/remote/exchange_steps.h"
#include "cvclient/remote/listing.h"
#include "protocol/code_pages.h"
#include "protocol/command_catalogue.h"
#include "protocol/frame_codec.h"
#include "protocol/result_codes.h"

namespace corvane::remote {
namespace {

// One request of the common pattern: reported send error, pause, read, reported result code.
void Simple(Session& s, uint8_t function, uint8_t subfunction, const std::string& payload,
            int waitMs) {
    const Reply r = Exchange(s, function, subfunction, payload, waitMs);
    // The default six-bit mask is used, so a status carrying only the data flag does not count as
    // a failure here.
    ReportResult(s, r.status);
}

// Two names joined by ";" in code page 866. A payload over the frame limit is refused with 20
// before anything is sent.
bool TwoPathPayload(Session& s, const std::string& first, const std::string& second,
                    std::string& payload) {
    // The size is tested after the code-page conversion, because the converted text is what is
    // sent.
    payload = Win2Dos(first + ";" + second);
    if (payload.size() <= kMaxPayload) return true;
    s.ReportError(rc::kBadParameters);
    return false;
}

std::string WithBackslash(const std::string& path) {
    // Example: "C:\DIR" becomes "C:\DIR\", "C:\" stays as it is, and an empty path becomes "\".
    return !path.empty() && path.back() == '\\' ? path : path + "\\";
}

void SetFileCommands(Session& s, bool fileCommands, bool paste) {
    // Delete, Copy and Cut share one switch and Paste has its own, so the clipboard steps can
    // leave only Paste enabled.
    s.ui.SetCommandEnabled(Command::DeleteFile, fileCommands);
    s.ui.SetCommandEnabled(Command::CopyFile, fileCommands);
    s.ui.SetCommandEnabled(Command::CutFile, fileCommands);
    s.ui.SetCommandEnabled(Command::PasteFile, paste);
}

void TakeToClipboard(Session& s, int32_t mode) {
    // All four file commands are disabled first and only Paste is enabled at the end. ClipSize is
    // -1 when the selected item is not in the last listing, and SerPaste later refuses that size.
    SetFileCommands(s, false, false);
    s.ClipName = s.SelectedSerItem;
    s.ClipSize = FindSerFileSize(s, s.ClipName);
    s.ClipSource = WithBackslash(s.ui.PathLabel()) + s.ClipName;
    s.ClipMode = mode;
    s.ui.SetCommandEnabled(Command::PasteFile, true);
}

// Toggles node as a double-click does, and makes it the server's current directory also when
// the toggle closed it (closing changes no directory), so that a rename or delete names the node
// and not whatever directory the server was in. The code of a failed or refused change.
int ToggleIntoNode(Session& s, NodeId node) {
    // This must be read before the toggle, because the toggle removes or adds the children: a node
    // with children is about to be closed.
    const bool closes = s.ui.NodeHasChildren(node);
    if (int r = ToggleSerNode(s)) return r;
    return closes ? EnterNode(s, node) : 0;
}

}  // namespace

std::string GetLastPathPart(const Session& s) {
    const std::string path = s.ui.PathLabel();
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int32_t FindSerFileSize(const Session& s, const std::string& name) {
    for (size_t i = 0; i < s.ListingNames.size(); ++i) {
        // An empty name marks the end of the valid records, so the search stops there and returns
        // -1.
        if (s.ListingNames[i].empty()) return -1;
        if (s.ListingNames[i] == name) return int32_t(s.ListingSizes[i]);
    }
    return -1;
}

void SerDirRename(Session& s, const std::string& oldName, const std::string& newName) {
    Session::Guard guard(s);
    // While another exchange holds the session nothing is sent, and an oversized payload is
    // refused before sending.
    if (!guard) return;
    std::string payload;
    if (TwoPathPayload(s, oldName, newName, payload))
        Simple(s, cmd::kRename, cmd::kRenameDir, payload, 50);
}

void SerFileRename(Session& s, const std::string& oldName, const std::string& newName) {
    Session::Guard guard(s);
    if (!guard) return;
    std::string payload;
    if (TwoPathPayload(s, oldName, newName, payload))
        Simple(s, cmd::kRename, cmd::kRenameFile, payload, 0);
}

void SerCreate(Session& s, const std::string& name) {
    Session::Guard guard(s);
    if (guard) Simple(s, cmd::kCreate, cmd::kCreateEntry, Win2Dos(name), 500);
}

void SerDeleteDir(Session& s, const std::string& name) {
    Session::Guard guard(s);
    if (guard) Simple(s, cmd::kDelete, cmd::kDeleteDir, Win2Dos(name), 50);
}

void SerDeleteFile(Session& s, const std::string& name) {
    Session::Guard guard(s);
    if (guard) Simple(s, cmd::kDelete, cmd::kDeleteFile, Win2Dos(name), 200);
}

int PasteWaitMs(int32_t clipSize) {
    // Example: ClipSize 5000 gives 500 ms, 500 gives 50, which is raised to 100, and sizes up to
    // 10 give 100 directly.
    const int32_t wait = clipSize > 10 ? clipSize / 10 : 100;
    return wait < 100 ? 100 : int(wait);
}

void SerPaste(Session& s) {
    Session::Guard guard(s);
    if (!guard) return;
    uint8_t subfunction = 0;
    if (s.ClipMode == kClipCopy)
        subfunction = cmd::kPasteCopy;
    else if (s.ClipMode == kClipCut)
        subfunction = cmd::kPasteCut;
    else {
        SetFileCommands(s, true, false);
        return;
    }
    // Without both paths no request is made, and the commands keep the state they had.
    if (s.ClipSource.empty() || s.ClipDest.empty()) return;
    std::string payload;
    if (!TwoPathPayload(s, s.ClipSource, s.ClipDest, payload)) return;
    const uint32_t freeBytes = GetSerFreeSpace(s);
    if (s.ClipSize == -1) s.ShowMessage("Хм. Размер файла не определен.");
    // An unknown size is refused even when the server reports the largest free space.
    if (s.ClipSize == -1 || uint32_t(s.ClipSize) > freeBytes) {
        // Only Delete is re-enabled on this refusal; Copy and Cut stay disabled and Paste stays
        // enabled for another try.
        s.ui.SetCommandEnabled(Command::DeleteFile, true);
        s.ShowMessage(s.ReportError(rc::kNoRoomForPaste));
        return;
    }
    const int wait = PasteWaitMs(s.ClipSize);
    // The steps are called one by one so that the status line appears between the send and the
    // long pause. A send error is reported, and the answer is still read.
    SendStep(s, cmd::kPaste, subfunction, payload);
    s.ui.ShowStatus("Дождитесь окончания операции!");
    s.Sleep(wait);
    Reply r;
    ReadStep(s, cmd::kPaste, subfunction, r);
    ReportResult(s, r.status);
    // The clipboard is marked as used whatever the server answered.
    s.ClipMode = kClipPasted;
    GetSerFileList(s);
    SetFileCommands(s, true, false);
}

void RenameSelectedDir(Session& s, const std::string& newText) {
    Session::Guard guard(s);
    if (!guard || !PlaceKnown(s) || s.SelectedSerNode == kNoNode) return;
    if (ToggleIntoNode(s, s.SelectedSerNode)) return;
    // After ToggleIntoNode the path label ends with the node's own name, which becomes the old
    // name. A failed entry returns before any rename.
    SerDirRename(s, GetLastPathPart(s), newText);
}

void RenameListedFile(Session& s, const std::string& caption, const std::string& newText) {
    Session::Guard guard(s);
    if (guard && PlaceKnown(s)) SerFileRename(s, caption, newText);
}

void CreateNewEntry(Session& s) {
    Session::Guard guard(s);
    if (!guard || !PlaceKnown(s)) return;
    const std::string name = s.ShowNamePrompt();
    if (name.empty()) return;
    SerCreate(s, name);
    s.Sleep(10);
    // The toggle rereads the selected node so that the new entry appears; if that node was open,
    // the toggle closes it instead.
    ToggleSerNode(s);
}

void DeleteSelectedDirectory(Session& s) {
    Session::Guard guard(s);
    if (!guard || !PlaceKnown(s) || s.SelectedSerNode == kNoNode) return;
    const NodeId node = s.SelectedSerNode;
    if (ToggleIntoNode(s, node)) return;
    const std::string name = s.ui.NodeText(node);
    // Only the node's text is sent as the name, and an empty text sends nothing.
    if (name.empty()) return;
    SerDeleteDir(s, name);
    s.Sleep(10);
    // A full refresh is needed because the deleted directory must leave the tree and the server's
    // directory has changed.
    SerRefreshAll(s);
}

void DeleteSelectedFiles(Session& s) {
    Session::Guard guard(s);
    if (!guard || !PlaceKnown(s)) return;
    // Only the item last clicked (SelectedSerItem) is deleted, not the download selection.
    if (s.SelectedSerItem.empty()) return;
    SerDeleteFile(s, s.SelectedSerItem);
    GetSerFileList(s);
}

void CopySelection(Session& s) {
    // There is no guard here because taking to the clipboard sends nothing, but PlaceKnown can
    // still reread the panel and cancel.
    if (PlaceKnown(s)) TakeToClipboard(s, kClipCopy);
}
void CutSelection(Session& s) {
    if (PlaceKnown(s)) TakeToClipboard(s, kClipCut);
}

void PasteSelection(Session& s) {
    Session::Guard guard(s);
    if (!guard || !PlaceKnown(s)) return;
    // The destination keeps the source's file name under the current path, for example "C:\DIR"
    // with ClipName "A.TXT" gives "C:\DIR\A.TXT".
    s.ClipDest = WithBackslash(s.ui.PathLabel()) + s.ClipName;
    SerPaste(s);
}

}  // namespace corvane::remote
