// Drive letters, the current drive, free space, and the change of drive and directory.
#pragma once

#include <string>
#include <string_view>

#include "cvserver/answer.h"
#include "cvserver/drive_table.h"

namespace corvane::server {

Answer DriveLetters(const DriveTable& drives);
Answer CurrentDriveLetter(const DriveTable& drives);
// Bytes free for the server on the current drive, as FreeSpaceField gives them.
Answer FreeSpace(const DriveTable& drives);
// The free-space field: 8 hex digits, clamped to 0x7FFFFFFF as the client shows the number
// signed.
std::string FreeSpaceField(unsigned long long bytes);
// One letter; the directory becomes the new drive's root.
Answer SelectDrive(DriveTable& drives, std::string_view payload);
// A path from the root of the current drive ("DOS\UTIL\", empty for the root); with a drive
// letter the current drive changes too.
Answer ChangeDirectory(DriveTable& drives, std::string_view path);

}  // namespace corvane::server
