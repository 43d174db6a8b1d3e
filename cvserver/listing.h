// Directory listings: records "name,SIZE8HEX;" in code page 866, sorted by name, without "."
// and "..". Names that code page 866 cannot carry unchanged, or that hold "," or ";", are left
// out, as are links that lead outside the drive and anything but files and directories.
#pragma once

#include "cvserver/answer.h"
#include "cvserver/drive_table.h"
#include "protocol/listing_record.h"

namespace corvane::server {

inline constexpr char kReadOnlyMarker[] = "READONLY";

// The directories of the current directory, or its files (with the "READONLY" marker while the
// drive shows it). A listing that would not fit one answer gives 0x80 | 37.
Answer ListCurrentDirectory(const DriveTable& drives, ListingKind kind);

}  // namespace corvane::server
