/*
 * Answers the drive requests from the DriveTable. Free space comes from fstatvfs on the current
 * drive's open directory descriptor. Selecting a drive and changing directory both replace the
 * table's whole current location. A change of directory resolves from the current drive's root and
 * keeps the result only when stat shows a directory.
 */
#include "cvserver/drive_requests.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>

#include "cvserver/confined_fs.h"
#include "protocol/hex_field.h"
#include "protocol/result_codes.h"

namespace corvane::server {
namespace {

constexpr unsigned long long kMaxFreeSpace = 0x7FFFFFFF;

}  // namespace

Answer DriveLetters(const DriveTable& drives) {
    std::string letters;
    // Letters come in the order the drives were added, so drives C and D give "CD".
    for (const Drive& d : drives.Drives()) letters += d.letter;
    return Answer::Data(letters);
}

Answer CurrentDriveLetter(const DriveTable& drives) {
    return Answer::Data(std::string(1, drives.At(drives.CurrentDrive()).letter));
}

Answer FreeSpace(const DriveTable& drives) {
    struct statvfs vfs {};
    if (fstatvfs(drives.At(drives.CurrentDrive()).fd.Get(), &vfs) != 0)
        return Answer::Code(rc::kServerError);
    // Blocks available to unprivileged users times the fragment size, both widened first so the
    // product cannot wrap in 32 bits before it is clamped.
    const unsigned long long bytes =
        (unsigned long long)vfs.f_bavail * (unsigned long long)vfs.f_frsize;
    return Answer::Data(FreeSpaceField(bytes));
}

std::string FreeSpaceField(unsigned long long bytes) {
    // The clamp comes before the cast, so the cast never wraps: 5 GiB (0x140000000) gives
    // 0x7FFFFFFF instead of truncating to 0x40000000.
    return Hex8(uint32_t(std::min(bytes, kMaxFreeSpace)));
}

Answer SelectDrive(DriveTable& drives, std::string_view payload) {
    size_t index = 0;
    // An empty payload or one of two or more characters is a parameter error; a letter with no
    // drive is forbidden.
    if (payload.size() != 1) return Answer::Code(rc::kBadParameters);
    if (!drives.Find(payload[0], &index)) return Answer::Code(rc::kForbidden);
    drives.SetCwd(drives.Root(index));
    return Answer::Code(rc::kOk);
}

Answer ChangeDirectory(DriveTable& drives, std::string_view path) {
    Location where;
    if (int r = drives.Resolve(path, drives.Root(drives.CurrentDrive()), where))
        return Answer::Code(r);
    struct stat st {};
    if (int r = StatAt(drives, where, st)) return Answer::Code(r);
    // An existing file is refused like a missing name, so the current directory only ever holds a
    // directory.
    if (!S_ISDIR(st.st_mode)) return Answer::Code(rc::kNoSuchFile);
    drives.SetCwd(std::move(where));
    return Answer::Code(rc::kOk);
}

}  // namespace corvane::server
