/*
 * Closes any descriptor already held before taking ownership of fd.
 */
#include "platform/posix/unique_fd.h"

#include <unistd.h>

namespace corvane::platform {

void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

}  // namespace corvane::platform
