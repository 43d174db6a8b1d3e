// DOS file attributes on a Linux file system: read-only (0x01) follows the write permission,
// directory (0x10) the file type; hidden (0x02), system (0x04) and archive (0x20) are kept in
// the extended attribute "user.corvane.dosattr" as two hex digits. A file without it shows the
// archive bit, as DOS leaves it on every file written.
#pragma once

#include <string_view>

#include "cvserver/answer.h"
#include "cvserver/drive_table.h"

namespace corvane::server {

inline constexpr char kAttributeName[] = "user.corvane.dosattr";

// Payload: the name (UTF-8 here). Answer: the value as 8 hex digits.
Answer GetAttributes(const DriveTable& drives, std::string_view name);
// Payload: the value as 8 hex digits, then the name. Where the file system keeps no extended
// attributes only the read-only bit can change; a change of the others then gives 21.
Answer SetAttributes(const DriveTable& drives, std::string_view payload);

}  // namespace corvane::server
