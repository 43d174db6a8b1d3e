#include "platform/serial/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvane::platform {

bool OpenPseudoTerminal(PseudoTerminal& out, PtyUse use, std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        return false;
    };
    UniqueFd master(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!master.Valid()) return fail("posix_openpt");
    if (grantpt(master.Get()) != 0) return fail("grantpt");
    if (unlockpt(master.Get()) != 0) return fail("unlockpt");
    char name[128];
    if (ptsname_r(master.Get(), name, sizeof name) != 0) return fail("ptsname");
    if (use == PtyUse::Line) {
        // Settings made through the master apply to the slave side.
        termios t{};
        if (tcgetattr(master.Get(), &t) != 0) return fail("tcgetattr");
        cfmakeraw(&t);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        if (tcsetattr(master.Get(), TCSANOW, &t) != 0) return fail("tcsetattr");
        // A slave that was never opened reports no hang-up; one open and close makes the state
        // before the first peer look like the state after a peer left.
        const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave < 0) return fail(name);
        close(slave);
    }
    out.master = std::move(master);
    out.slavePath = name;
    return true;
}

bool PeerHungUp(int masterFd) {
    pollfd pfd{masterFd, POLLIN, 0};
    if (poll(&pfd, 1, 0) <= 0) return false;
    return (pfd.revents & POLLHUP) && !(pfd.revents & POLLIN);
}

}  // namespace corvane::platform
