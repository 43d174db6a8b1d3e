/*
 * Writes a download into a hidden temporary file beside the target and moves it into place. Open
 * creates that file, Write appends to it, and Commit syncs, closes and renames it over the target,
 * then syncs the directory. Keep, which the destructor also runs, closes an unfinished file and
 * gives it the target's name only while no file has that name, else the PartialPath name, and
 * deletes it when neither rename works.
 */
#include "cvclient/remote/download_target.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "protocol/result_codes.h"

namespace corvane::remote {
namespace {

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/x" gives "/", and a bare name gives "." so the temporary file goes in the working
    // directory.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The rename reaches the disk with the directory entry.
void SyncDirectory(const std::string& path) {
    const int dir = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

DownloadTarget::DownloadTarget(std::string path) : path_(std::move(path)) {}

DownloadTarget::~DownloadTarget() {
    Keep();
}

std::string DownloadTarget::PartialPath(const std::string& path) {
    return path + ".part";
}

int DownloadTarget::Open() {
    // "/tmp/a.txt" gives "/tmp/.a.txt.XXXXXX": a file in the same directory can be renamed onto
    // the target, which a rename across file systems cannot do.
    std::string pattern = DirectoryOf(path_) + "/." + NameOf(path_) + ".XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    fd_ = ::mkostemp(buf.data(), O_CLOEXEC);
    if (fd_ < 0) return rc::kCannotWrite;
    temp_ = buf.data();
    // The new file gets ordinary permissions, not mkstemp's private ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    return rc::kOk;
}

bool DownloadTarget::Write(const void* bytes, size_t n) {
    const auto* p = static_cast<const char*>(bytes);
    while (n > 0 && fd_ >= 0) {
        const ssize_t w = ::write(fd_, p, n);
        // An interrupted write is retried; a write of zero bytes counts as failure, so the loop
        // cannot spin.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return n == 0;
}

int DownloadTarget::Commit() {
    if (fd_ < 0) return rc::kCannotWrite;
    // Both the sync and the close are done before the rename, so the target's name goes only to
    // bytes that reached the disk.
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    // fd_ is cleared even when the sync, close or rename fails; temp_ stays set, so the
    // destructor's Keep still keeps the temporary file.
    fd_ = -1;
    if (!synced || !closed || ::rename(temp_.c_str(), path_.c_str()) != 0) return rc::kCannotWrite;
    temp_.clear();
    SyncDirectory(path_);
    return rc::kOk;
}

std::string DownloadTarget::Keep() {
    if (temp_.empty()) return {};
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    const std::string temp = std::exchange(temp_, {});
    // The final name only while nothing has it; a file that appears meanwhile is not replaced.
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0)
        return path_;
    // EINVAL means the file system refused the RENAME_NOREPLACE flag; the name is then taken with
    // a plain rename, but only if nothing exists there.
    if (errno == EINVAL && !Exists(path_) && ::rename(temp.c_str(), path_.c_str()) == 0)
        return path_;
    const std::string partial = PartialPath(path_);
    if (::rename(temp.c_str(), partial.c_str()) == 0) return partial;
    ::unlink(temp.c_str());
    return {};
}

}  // namespace corvane::remote
