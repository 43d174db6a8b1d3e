/*
 * Blocks SIGINT and SIGTERM, installs one handler for both, ignores SIGPIPE, and returns the mask
 * from before the block so that ppoll can unblock them only while it waits.
 */
#include "platform/posix/termination_signals.h"

namespace corvane::platform {

sigset_t InstallTerminationHandler(void (*handler)(int)) {
    sigset_t blocked, waitMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return waitMask;
}

}  // namespace corvane::platform
