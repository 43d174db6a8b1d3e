/*
 * Implements whole-file replacement and reading with POSIX calls, so each failure carries its
 * errno text. Replacement writes a uniquely named hidden temporary beside the target, syncs it,
 * renames it over the target, then syncs the directory. Reading collects the file in 8 KiB chunks
 * and tells a missing file apart from other errors.
 */
#include "platform/registry/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace corvane::platform {
namespace {

std::string Failure(const std::string& what, int err) {
    return what + ": " + std::strerror(err);
}

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 would loop forever, so it becomes a failure reported as EIO;
        // EINTR retries.
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        content.remove_prefix(size_t(n));
    }
    return true;
}

}  // namespace

bool ReplaceFileAtomically(const std::string& path, std::string_view content, std::string& error) {
    const std::filesystem::path target(path);
    // A bare file name has an empty parent, so the current directory is used.
    const auto dir =
        target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        error = dir.string() + ": " + ec.message();
        return false;
    }
    // The temporary is in the target's directory so the rename stays on one filesystem; mkostemp
    // fills in the XXXXXX in place, hence the writable copy.
    std::string temp = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = Failure(dir.string(), errno);
        return false;
    }
    temp = name.data();
    struct stat old {};
    // An existing file's permission bits are kept; a new file gets 0644.
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    bool ok = WriteAll(fd, content) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    // errno is captured before close can change it, and a close error counts only if nothing
    // failed before it.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        error = Failure(path, err);
        return false;
    }
    // Makes the rename itself durable; a failure here leaves the new file in place anyway.
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

ReadResult ReadWholeFile(const std::string& path, std::string& content, std::string& error) {
    // Cleared first so that a failure never leaves earlier text behind.
    content.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is not an error to callers, and error stays untouched.
        if (errno == ENOENT) return ReadResult::Missing;
        error = Failure(path, errno);
        return ReadResult::Failed;
    }
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = Failure(path, errno);
            ::close(fd);
            return ReadResult::Failed;
        }
        if (n == 0) break;
        content.append(chunk, size_t(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

}  // namespace corvane::platform
