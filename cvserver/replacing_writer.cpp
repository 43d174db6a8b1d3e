/*
 * Writes an upload to a hidden temporary beside the target and renames it over the target only on
 * Commit, so a cut-off upload never leaves a partial file under the real name. Begin opens the
 * temporary, Write and Truncate fill it, and Commit syncs and renames it. Abandon deletes the
 * temporary, and RemoveStaleTemporaries clears leftovers at start.
 */
#include "cvserver/replacing_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string_view>

#include "protocol/result_codes.h"

namespace corvane::server {
namespace {

constexpr std::string_view kTempSuffix = ".cvpart";

// The rename is on the disk only once the directory is.
void SyncDirectory(int dirFd) {
    const int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

// For example, "REPORT.TXT" becomes ".REPORT.TXT.cvpart".
std::string TemporaryName(const std::string& target) {
    return "." + target + std::string(kTempSuffix);
}

bool IsTemporaryName(const std::string& name) {
    // Needs more than the dot and the suffix, so ".cvpart" and "..cvpart" are not taken as
    // temporaries.
    return name.size() > kTempSuffix.size() + 1 && name[0] == '.' &&
           name.compare(name.size() - kTempSuffix.size(), kTempSuffix.size(), kTempSuffix) == 0;
}

void RemoveStaleTemporaries(const DriveTable& drives) {
    namespace fs = std::filesystem;
    for (const auto& drive : drives.Drives()) {
        std::error_code ec;
        fs::recursive_directory_iterator it(drive.dir,
                                            fs::directory_options::skip_permission_denied, ec);
        // is_regular_file follows links, so the is_symlink check keeps a link that is named like a
        // temporary from being removed.
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec) && !it->is_symlink(ec) &&
                IsTemporaryName(it->path().filename()))
                fs::remove(it->path(), ec);
    }
}

int ReplacingWriter::Begin(const DriveTable& drives, const Location& target, mode_t mode) {
    // Any unfinished upload is dropped first, so a writer holds at most one temporary.
    Abandon();
    if (int r = CheckWritable(drives, target)) return r;
    Entry entry;
    if (int r = OpenEntry(drives, target, entry)) return r;
    struct stat st {};
    bool replaces = false;
    // An existing entry must be a regular file whose mode ReadOnlyMode does not flag; a missing
    // one is created as new.
    if (fstatat(entry.dir.Get(), entry.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(st.st_mode) || ReadOnlyMode(st.st_mode)) return rc::kForbidden;
        replaces = true;
    } else if (errno != ENOENT) {
        return ResultFromErrno(errno);
    }
    const std::string temp = TemporaryName(entry.name);
    // O_TRUNC reuses a temporary left from before, and O_NOFOLLOW refuses one that is a link.
    const int fd = openat(entry.dir.Get(), temp.c_str(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return ResultFromErrno(errno);
    file_.Reset(fd);
    // A replaced file keeps its permissions (a program stays executable).
    if (replaces) fchmod(fd, st.st_mode & 07777);
    entry_ = std::move(entry);
    temp_ = temp;
    size_ = 0;
    return rc::kOk;
}

int ReplacingWriter::Write(const void* bytes, size_t n) {
    const auto* p = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = write(file_.Get(), p + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return ResultFromErrno(errno);
        // A write of zero bytes would repeat without end, so it ends as a server error.
        if (w == 0) return rc::kServerError;
        done += size_t(w);
    }
    size_ += off_t(n);
    return rc::kOk;
}

int ReplacingWriter::Truncate(off_t length) {
    // The offset moves with the length, so the next Write continues at the new end.
    if (ftruncate(file_.Get(), length) != 0 || lseek(file_.Get(), length, SEEK_SET) < 0)
        return ResultFromErrno(errno);
    size_ = length;
    return rc::kOk;
}

int ReplacingWriter::Commit() {
    // Data is synced before the rename, so the target never names contents that are not yet on
    // disk. On failure the temporary stays open for Abandon.
    if (fdatasync(file_.Get()) != 0) return ResultFromErrno(errno);
    if (renameat(entry_.dir.Get(), temp_.c_str(), entry_.dir.Get(), entry_.name.c_str()) != 0)
        return ResultFromErrno(errno);
    SyncDirectory(entry_.dir.Get());
    file_.Reset();
    temp_.clear();
    return rc::kOk;
}

void ReplacingWriter::Abandon() {
    if (!file_.Valid()) return;
    file_.Reset();
    unlinkat(entry_.dir.Get(), temp_.c_str(), 0);
    temp_.clear();
}

}  // namespace corvane::server
