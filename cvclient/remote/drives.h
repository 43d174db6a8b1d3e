// The remote drives: the drive letters, the current drive and its free space, the drive change,
// and filling the drive box.
#pragma once

#include <cstdint>
#include <string>

#include "cvclient/remote/session.h"

namespace corvane::remote {

inline constexpr char kCaptionSeparator[] = ":       ";  // a colon and seven spaces

// The drive letters in the server's order; returns their number.
int32_t GetSerDisks(Session& s, std::string& letters);
// The one-letter current drive, or empty.
std::string GetSerCurDisk(Session& s);
// Free bytes of the current drive; 0 without a valid 8-digit answer.
uint32_t GetSerFreeSpace(Session& s);
// Makes the first letter of drive the server's current drive; the transport code of the read.
int SetSerSetDisk(Session& s, const std::string& drive);
bool IsDiskShown(const Session& s, char letter);
void FillSerDiskListBox(Session& s);

// "C:       (Free: 1048576)"; the number is shown signed.
std::string DriveCaption(const std::string& driveText, uint32_t freeBytes);
// The path label and SerRootPath become the first letter of the drive box and ":\".
void ShowRootPath(Session& s);

// Makes the drive the box names (picked or typed) the server's current drive, at its root.
void SwitchToBoxDrive(Session& s);
void ChangeToPickedDrive(Session& s);

}  // namespace corvane::remote
