/*
 * Maps errno values to catalogue result codes and wraps OpenBeneath so every lookup starts at the
 * drive's root descriptor with the path taken relative to it. StatAt and OpenEntry build on OpenAt
 * and turn its negative return into a result code through ResultFromErrno.
 */
#include "cvserver/confined_fs.h"

#include <fcntl.h>

#include <cerrno>

#include "cvserver/open_beneath.h"
#include "protocol/result_codes.h"

namespace corvane::server {

// Any errno not listed, such as EIO or ENOMEM, falls to the server-error code.
int ResultFromErrno(int err) {
    switch (err) {
        case ENOENT:
        case ENOTDIR:
            return rc::kNoSuchFile;
        case EXDEV:
        case ELOOP:
        case EACCES:
        case EPERM:
        case EROFS:
        case EEXIST:
        case ENOTEMPTY:
        case EISDIR:
        case EBUSY:
        case ETXTBSY:
        case ENAMETOOLONG:
        case EINVAL:
            return rc::kForbidden;
        default:
            return rc::kServerError;
    }
}

int OpenAt(const DriveTable& drives, const Location& where, int flags, mode_t mode) {
    return OpenBeneath(drives.RootFd(where), DriveTable::Relative(where), flags, mode);
}

int StatAt(const DriveTable& drives, const Location& where, struct stat& st) {
    platform::UniqueFd fd(OpenAt(drives, where, O_PATH));
    // On failure the descriptor holds OpenAt's -errno, so negating what Release returns recovers
    // the errno; for example, -ENOENT becomes the no-such-file code.
    if (!fd.Valid()) return ResultFromErrno(-fd.Release());
    return fstat(fd.Get(), &st) == 0 ? rc::kOk : ResultFromErrno(errno);
}

int OpenEntry(const DriveTable& drives, const Location& where, Entry& out) {
    // An empty part list names the drive root, which has no parent to open.
    if (where.parts.empty()) return rc::kForbidden;
    Location parent = where;
    parent.parts.pop_back();
    // Only the parent directory is opened, so the named entry itself need not exist.
    platform::UniqueFd dir(OpenAt(drives, parent, O_PATH | O_DIRECTORY));
    if (!dir.Valid()) return ResultFromErrno(-dir.Release());
    out.dir = std::move(dir);
    out.name = where.parts.back();
    return rc::kOk;
}

int CheckWritable(const DriveTable& drives, const Location& where) {
    return drives.At(where.drive).writeProtected ? rc::kForbidden : rc::kOk;
}

}  // namespace corvane::server
