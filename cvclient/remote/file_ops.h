// Operations on the remote file system without copying across the line: rename, create,
// delete, and copy or move one file through a clipboard (copy or cut, then paste).
#pragma once

#include <cstdint>
#include <string>

#include "cvclient/remote/session.h"

namespace corvane::remote {

// ClipMode values.
inline constexpr int32_t kClipCopy = 1;
inline constexpr int32_t kClipCut = 2;
inline constexpr int32_t kClipPasted = 4;

// The path label's text after its last backslash.
std::string GetLastPathPart(const Session& s);
// The size of name in the last listing, -1 when it is not there.
int32_t FindSerFileSize(const Session& s, const std::string& name);

// Single requests with their pauses and reports; names in UTF-8, sent in code page 866.
void SerDirRename(Session& s, const std::string& oldName, const std::string& newName);
void SerFileRename(Session& s, const std::string& oldName, const std::string& newName);
void SerCreate(Session& s, const std::string& name);      // waits 500 ms before the answer
void SerDeleteDir(Session& s, const std::string& name);   // 50 ms
void SerDeleteFile(Session& s, const std::string& name);  // 200 ms
// Copies or cuts ClipSource to ClipDest (ClipMode 1 or 2) after the free-space check, then
// refreshes the file list.
void SerPaste(Session& s);

// Renames the selected directory, or the file of the list that had caption, to newText.
void RenameSelectedDir(Session& s, const std::string& newText);
void RenameListedFile(Session& s, const std::string& caption, const std::string& newText);
void CreateNewEntry(Session& s);           // "Создать"
void DeleteSelectedDirectory(Session& s);  // tree "Удалить"
void DeleteSelectedFiles(Session& s);      // list "Удалить"
void CopySelection(Session& s);            // "Копировать"
void CutSelection(Session& s);             // "Вырезать"
void PasteSelection(Session& s);           // "Вставить"

// The paste's wait: ClipSize / 10 ms, at least 100.
int PasteWaitMs(int32_t clipSize);

}  // namespace corvane::remote
