// openat2 with RESOLVE_BENEATH: the kernel refuses every walk that leaves the directory.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "cvserver/open_beneath.h"

namespace corvane::server {

int OpenBeneath(int dirFd, const std::string& rel, int flags, mode_t mode) {
    open_how how{};
    how.flags = uint64_t(flags | O_CLOEXEC);
    how.mode = (flags & (O_CREAT | O_TMPFILE)) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    // EAGAIN: a rename elsewhere raced the walk; the kernel asks for another try.
    for (int attempt = 0;; ++attempt) {
        const long fd = syscall(SYS_openat2, dirFd, rel.c_str(), &how, sizeof how);
        if (fd >= 0) return int(fd);
        if ((errno != EINTR && errno != EAGAIN) || attempt == 100) return -errno;
    }
}

bool OpenBeneathAvailable() {
    const int fd = OpenBeneath(AT_FDCWD, ".", O_PATH | O_DIRECTORY);
    if (fd < 0) return fd != -ENOSYS;
    close(fd);
    return true;
}

}  // namespace corvane::server
