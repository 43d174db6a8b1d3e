// Renaming, creating, deleting, copying and moving on the served drives, and the replacement of
// the server's own file. Payload names are UTF-8 here (converted from code page 866).
#pragma once

#include <string_view>

#include "cvserver/answer.h"
#include "cvserver/drive_table.h"

namespace corvane::server {

// "old;new". A directory named like the last step of the current directory is the current
// directory itself (the client makes a directory current before renaming it); new is resolved
// beside old. A name in use is refused (42).
Answer RenameEntry(DriveTable& drives, std::string_view payload, bool directory);

// A name with a dot makes an empty file, any other a directory; an existing name gives 42.
Answer CreateEntry(DriveTable& drives, std::string_view name);

// Only an empty directory; the current directory itself as for rename (the current directory
// then moves to its parent).
Answer DeleteDirectory(DriveTable& drives, std::string_view name);

// A file that is not read-only.
Answer DeleteFile(DriveTable& drives, std::string_view name);

// "source;destination", usually full paths with drive letters. A copy replaces the destination
// through a temporary file; a move renames (or copies and deletes across file systems).
Answer Paste(DriveTable& drives, std::string_view payload, bool cut);

// "target;name" in the current directory: target replaces name and takes over its permissions.
Answer ReplaceServerFile(DriveTable& drives, std::string_view payload);

}  // namespace corvane::server
