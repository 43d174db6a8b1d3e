/*
 * Catches the first SIGINT into a flag that Interrupted() reads; SA_RESETHAND restores the default
 * action, so a second Ctrl-C ends the process.
 */
#include "cvctl/interrupt.h"

#include <csignal>

namespace corvane::cvctl {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
    interrupted = 1;
}

}  // namespace

void InstallInterruptHandler() {
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &sa, nullptr);
}

bool Interrupted() {
    return interrupted != 0;
}

}  // namespace corvane::cvctl
