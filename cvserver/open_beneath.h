// Opening a path below a directory so that no step of the walk, symbolic links included, leaves
// it: the one primitive every file access of the server goes through.
#pragma once

#include <sys/types.h>

#include <string>

namespace corvane::server {

// Opens rel ("a/b", or "." for dirFd itself) below dirFd. Returns a descriptor or -errno; a walk
// that would leave dirFd gives -EXDEV. O_CLOEXEC is always added.
int OpenBeneath(int dirFd, const std::string& rel, int flags, mode_t mode = 0);

// False where the system cannot confine a walk; the server then refuses to start.
bool OpenBeneathAvailable();

}  // namespace corvane::server
