// File access below the drives: every place is opened through OpenBeneath from its drive's
// directory, so ".." steps, links and renames can never lead outside.
#pragma once

#include <sys/stat.h>

#include <string>

#include "cvserver/drive_table.h"
#include "platform/posix/unique_fd.h"

namespace corvane::server {

// The catalogue code for a failed file operation: 59 when something does not exist, 42 when the
// operation is not allowed (a walk leaving the drive, permissions, a name in use, a directory
// that is not empty), 21 for anything else.
int ResultFromErrno(int err);

// Opens a place (see OpenBeneath). Descriptor or -errno.
int OpenAt(const DriveTable& drives, const Location& where, int flags, mode_t mode = 0);

// Follows links that stay below the drive. Returns a result code.
int StatAt(const DriveTable& drives, const Location& where, struct stat& st);

// The directory that holds a place and the place's name in it. A drive root has no name: 42.
struct Entry {
    platform::UniqueFd dir;
    std::string name;
};
int OpenEntry(const DriveTable& drives, const Location& where, Entry& out);

// 42 while the place's drive is write-protected, else 0.
int CheckWritable(const DriveTable& drives, const Location& where);

// True when the file has no write permission at all (the DOS read-only bit).
inline bool ReadOnlyMode(mode_t mode) {
    return (mode & 0222) == 0;
}

}  // namespace corvane::server
