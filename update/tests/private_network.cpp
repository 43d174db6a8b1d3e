/*
 * Enters a new network namespace once per process. It does so directly when the process may,
 * otherwise inside a new user namespace where the current user maps to root. It then sets the
 * loopback device up. The result and any failure text are kept in statics and returned on every
 * later call.
 */
#include "update/tests/private_network.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corvane::update::testing {
namespace {

bool WriteText(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

// Without root, a user namespace grants the right to make the network namespace.
bool EnterAsUser(std::string& why) {
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        why = std::string("unshare: ") + std::strerror(errno);
        return false;
    }
    // Writing "deny" here is what lets an unprivileged process write gid_map; the result is not
    // checked.
    WriteText("/proc/self/setgroups", "deny");
    // Maps id 0 inside the namespace to the caller's own uid and gid, one id each.
    return WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

bool BringLoopbackUp(std::string& why) {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) {
        why = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    ifreq ifr{};
    std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "lo");
    // Reads the current flags first, so that setting IFF_UP keeps the others.
    bool ok = ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    if (ok) {
        ifr.ifr_flags |= IFF_UP;
        ok = ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    }
    if (!ok) why = std::string("loopback up: ") + std::strerror(errno);
    close(s);
    return ok;
}

}  // namespace

bool EnterPrivateNetwork(std::string& why) {
    static std::string failure;
    // The function-local static runs the lambda once, even with concurrent callers; on success,
    // failure stays empty.
    static const bool entered = [] {
        if (unshare(CLONE_NEWNET) != 0 && !EnterAsUser(failure)) return false;
        return BringLoopbackUp(failure);
    }();
    why = failure;
    return entered;
}

}  // namespace corvane::update::testing
