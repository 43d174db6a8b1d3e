// Directory listings of the server, the change of directory, and the directory tree and file
// list built from them; the selection of remote files for download.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cvclient/remote/session.h"
#include "protocol/listing_record.h"

namespace corvane::remote {

using corvane::kListDirectories;
using corvane::kListEnd;
using corvane::kListFiles;

// Splits listing data ("NAME,0000011A;...") into ListingNames/ListingSizes; the number of
// records whose ";" was seen, at most 255.
int32_t StripCSVString(Session& s, std::string_view data);
// One listing exchange ("02" or "04", then "0F"); names are stored converted to UTF-8.
int GetSerFileDirList(Session& s, uint8_t kind, int32_t& count);
// Changes the server's directory; path relative to the drive root, each component followed by
// a backslash, empty for the root. Returns the transport code only.
int SerChDir(Session& s, const std::string& path);
// The same, also failing with the server's code when it refused the directory (reported).
int SerChDirAccepted(Session& s, const std::string& path);

std::string GetNodePath(const Session& s, NodeId node);
// True when both listings arrived.
bool GetSerTree(Session& s);
int GetSerFileList(Session& s);
// 0, or the code of the failed or refused change of directory or listing (nothing is listed
// under a path the server did not enter).
int ExpandSerNode(Session& s, NodeId node);
// Makes node the server's current directory and shows its path; on a failure or refusal the
// panel's place is forgotten (ForgetPlace). Returns that code.
int EnterNode(Session& s, NodeId node);
// Opens or closes the selected node as a double-click does; the code of a failed opening.
int ToggleSerNode(Session& s);
// Selects node and opens it, reading it again when it is open already: true when it is then
// the server's current directory and the list shows its files.
bool OpenSerNode(Session& s, NodeId node);
// Makes the parent of the server's current directory the current one and lists its files; the
// tree stays as it is. False at the root, on a refusal and while another exchange runs.
bool SerDirUp(Session& s);

// The panel may no longer show where the server is (a directory change failed, the server was
// stopped): the file list and both selections are emptied, so that nothing acts on a name from
// elsewhere, and the next action learns the server's place first.
void ForgetPlace(Session& s);
// True when the panel shows the server's place. Otherwise reads the whole panel again (drive,
// root, tree, list) and returns false: the action that asked does nothing this time.
bool PlaceKnown(Session& s);
// True when the root's tree and list arrived.
bool SerGoRoot(Session& s);
void SerRefreshAll(Session& s);

// Tree and list notifications of the window.
void SDLChange(Session& s, NodeId node);
void OpenSelectedNode(Session& s);
void SFLChange(Session& s, const std::string& caption);
// The list's selected captions in display order become the download selection.
void SelectForDownload(Session& s, const std::vector<std::string>& selected);
// The refresh button of the remote panel.
void RefreshRemotePanel(Session& s);

// "Выбрано слишком много файлов!" for both panels.
void ShowTooManyFiles(Session& s);

}  // namespace corvane::remote
