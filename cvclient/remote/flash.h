// Write protection of the remote flash disks: the flash-drive test, the read-only switch of the
// write commands, the protect and unprotect sequences with the utility on the server and the
// READONLY marker.
#pragma once

#include "cvclient/remote/session.h"

namespace corvane::remote {

inline constexpr char kDefaultFlashUtility[] = "A:\\FDTOOL\\fdtool.exe";
inline constexpr char kDefaultProtectArgs[] = "PROTECT";
inline constexpr char kDefaultUnprotectArgs[] = "UNPROTECT";

// The drive box shows a configured flash disk (first letters, case-sensitive).
bool IsFlashDrive(const Session& s);
// Hides the write commands of the file list and disables the upload while on is set.
void SetReadOnlyMode(Session& s, bool on);
// The file list's context menu opens.
void PopupMenu2Popup(Session& s);

// 0 done, -1 no utility path, -2 no arguments (both reported).
int SerFlashUnprotect(Session& s);
int SerFlashProtect(Session& s);
void SerSetMarker(Session& s);
void SerClearMarker(Session& s);

// The two menu commands with their confirmations.
void RemoveFlashProtection(Session& s);
void SetFlashProtection(Session& s);

}  // namespace corvane::remote
