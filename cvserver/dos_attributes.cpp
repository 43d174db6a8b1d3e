/*
 * Reads and writes DOS attribute words for files reached through the drive table. Both requests
 * open the file through OpenNamed and use fstat for its type and mode. They combine three sources:
 * the write permission for bit 0x01, the file type for 0x10, and the stored extended attribute,
 * masked to kKept, for the rest. SetAttributes orders its steps so that the extended attribute is
 * written while the file still has write permission.
 */
#include "cvserver/dos_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "cvserver/confined_fs.h"
#include "protocol/hex_field.h"
#include "protocol/result_codes.h"

namespace corvane::server {
namespace {

constexpr uint32_t kReadOnly = 0x01, kDirectory = 0x10, kArchive = 0x20;
// Only hidden, system and archive are stored; read-only and directory are always derived from the
// mode, so they are masked out before any compare or write.
constexpr uint32_t kKept = 0x02 | 0x04 | kArchive;

// The kept bits of an open file: the stored ones, or the default for its type.
uint32_t KeptBits(int fd, const struct stat& st) {
    char text[3] = {};
    // Exactly two digits count; a missing attribute or any other length falls back to the type
    // default. For example, stored "21" parses to 0x21, which masks to 0x20.
    if (fgetxattr(fd, kAttributeName, text, 2) == 2) return ParseHexDigits(text, 8) & kKept;
    return S_ISREG(st.st_mode) ? kArchive : 0;
}

// Opens the named file for its attributes. Result code.
int OpenNamed(const DriveTable& drives, std::string_view name, platform::UniqueFd& out,
              Location* where = nullptr) {
    Location loc;
    if (name.empty()) return rc::kBadParameters;
    if (int r = drives.Resolve(name, loc)) return r;
    // O_NONBLOCK keeps opening a FIFO from waiting for a writer.
    const int fd = OpenAt(drives, loc, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return ResultFromErrno(-fd);
    out.Reset(fd);
    if (where) *where = std::move(loc);
    return rc::kOk;
}

}  // namespace

Answer GetAttributes(const DriveTable& drives, std::string_view name) {
    platform::UniqueFd fd;
    if (int r = OpenNamed(drives, name, fd)) return Answer::Code(r);
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0) return Answer::Code(ResultFromErrno(errno));
    uint32_t value = KeptBits(fd.Get(), st);
    if (ReadOnlyMode(st.st_mode)) value |= kReadOnly;
    if (S_ISDIR(st.st_mode)) value |= kDirectory;
    return Answer::Data(Hex8(value));
}

Answer SetAttributes(const DriveTable& drives, std::string_view payload) {
    // Requires eight hex digits plus at least one name byte; only upper-case hex is accepted.
    if (payload.size() < 9) return Answer::Code(rc::kBadParameters);
    const std::string_view digits = payload.substr(0, 8);
    for (char c : digits)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return Answer::Code(rc::kBadParameters);
    const uint32_t value = ParseHex8(digits);
    platform::UniqueFd fd;
    Location where;
    if (int r = OpenNamed(drives, payload.substr(8), fd, &where)) return Answer::Code(r);
    if (int r = CheckWritable(drives, where)) return Answer::Code(r);
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0) return Answer::Code(ResultFromErrno(errno));

    // Extended attributes of a user need write permission: lift read-only first, set it last.
    const bool readOnly = value & kReadOnly;
    auto chmodTo = [&](bool ro) {
        const mode_t mode = ro ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
        return fchmod(fd.Get(), mode & 07777) == 0 ? rc::kOk : ResultFromErrno(errno);
    };
    // For example, value 0x00 on a file with mode 0444 first becomes 0644, so the attribute write
    // that follows is permitted.
    if (!readOnly && ReadOnlyMode(st.st_mode))
        if (int r = chmodTo(false)) return Answer::Code(r);
    const uint32_t kept = value & kKept;
    // The write is skipped when the stored or default bits already match, so a file system without
    // extended attributes can still take a read-only change on its own.
    if (kept != KeptBits(fd.Get(), st)) {
        const std::string text = HexDigits(kept, 8);
        if (fsetxattr(fd.Get(), kAttributeName, text.data(), text.size(), 0) != 0)
            return Answer::Code(errno == ENOTSUP ? rc::kServerError : ResultFromErrno(errno));
    }
    // Every write bit is cleared last (for example, 0644 becomes 0444), after the attribute write
    // above has been done.
    if (readOnly && !ReadOnlyMode(st.st_mode))
        if (int r = chmodTo(true)) return Answer::Code(r);
    return Answer::Code(rc::kOk);
}

}  // namespace corvane::server
