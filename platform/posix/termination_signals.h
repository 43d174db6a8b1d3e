// SIGINT and SIGTERM for a program that waits in ppoll(): blocked everywhere except inside the
// wait, so a stop request is never lost between the flag test and the wait. SIGPIPE is ignored.
#pragma once

#include <signal.h>

namespace corvane::platform {

// Installs handler for SIGINT and SIGTERM and returns the mask to hand to ppoll().
sigset_t InstallTerminationHandler(void (*handler)(int));

}  // namespace corvane::platform
