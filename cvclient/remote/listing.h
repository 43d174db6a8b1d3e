// Directory listings of the server, the change of directory, and the directory tree and file
// list built from them; the selection of remote files for download.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cvclient/remote/session.h"

namespace corvane::remote {

// Kinds of the listing request.
inline constexpr uint8_t kListDirectories = 0x02;
inline constexpr uint8_t kListFiles = 0x04;
inline constexpr uint8_t kListEnd = 0x0F;

// Splits listing data ("NAME,0000011A;...") into ListingNames/ListingSizes; the number of
// records whose ";" was seen, at most 255.
int32_t StripCSVString(Session& s, std::string_view data);
// One listing exchange ("02" or "04", then "0F"); names are stored converted to UTF-8.
int GetSerFileDirList(Session& s, uint8_t kind, int32_t& count);
// Changes the server's directory; path relative to the drive root, each component followed by
// a backslash, empty for the root. Returns the transport code only.
int SerChDir(Session& s, const std::string& path);

std::string GetNodePath(const Session& s, NodeId node);
void GetSerTree(Session& s);
int GetSerFileList(Session& s);
void ExpandSerNode(Session& s, NodeId node);
void SerGoRoot(Session& s);
void SerRefreshAll(Session& s);

// Tree and list notifications of the window.
void SDLChange(Session& s, NodeId node);
void SDLDblClick(Session& s);
void SFLChange(Session& s, const std::string& caption);
// The list's selected captions in display order become the download selection.
void SFLClick(Session& s, const std::vector<std::string>& selected);
// The refresh button of the remote panel.
void BitBtn3Click(Session& s);

// "Выбрано слишком много файлов!" for both panels.
void ShowTooManyFiles(Session& s);

}  // namespace corvane::remote
