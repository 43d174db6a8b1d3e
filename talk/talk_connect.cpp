/*
 * Runs a TCP connect in non-blocking mode so it can be bounded in time and interrupted.
 * AwaitConnection starts the connect and then polls the socket for writability together with the
 * keyboard, until the connect ends, Esc is seen or the deadline passes. ConnectWatchingKeys sets
 * non-blocking mode around that wait and restores the original flags afterwards.
 */
#include "talk/talk_connect.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include "platform/console/key_decoder.h"
#include "talk/talk_socket.h"

namespace corvane::talk {
namespace {

using Clock = std::chrono::steady_clock;

// True when an Esc was among the keys waiting; the others are dropped.
bool EscAmongWaitingKeys(platform::ConsoleKeys& keys) {
    // Drains every waiting key, so keys other than Esc are discarded.
    while (keys.KeyWaiting())
        if (keys.ReadKey(0) == platform::kEscKey) return true;
    return false;
}

ConnectResult AwaitConnection(int fd, Ipv4Address address, uint16_t port,
                              platform::ConsoleKeys& keys, int boundMs) {
    // A connect can finish at once, for example to a local address.
    if (ConnectTo(fd, address, port) == 0) return {ConnectEnd::Connected, 0};
    // EINPROGRESS is the normal start of a non-blocking connect. Any other error ends the attempt.
    if (errno != EINPROGRESS) return {ConnectEnd::Failed, errno};
    const auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        if (EscAmongWaitingKeys(keys)) return {ConnectEnd::EscPressed, 0};
        // Rounds up, so 0.4 ms left gives a 1 ms poll instead of 0, which would end the wait
        // before the deadline.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return {ConnectEnd::Failed, ETIMEDOUT};
        pollfd fds[2] = {
            {fd, POLLOUT, 0},
            {keys.AtEnd() ? -1 : keys.Fd(), POLLIN, 0},
        };
        // An interrupted poll just repeats the round with the time recomputed.
        if (poll(fds, 2, int(left)) < 0 && errno != EINTR) return {ConnectEnd::Failed, errno};
        // A key or a timeout woke the poll. The next round checks for Esc and the deadline.
        if (fds[0].revents == 0) continue;
        int error = 0;
        socklen_t length = sizeof error;
        // SO_ERROR holds the outcome of the pending connect. A failure to read it counts as the
        // error.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        if (error != 0) return {ConnectEnd::Failed, error};
        return {ConnectEnd::Connected, 0};
    }
}

}  // namespace

ConnectResult ConnectWatchingKeys(int fd, Ipv4Address address, uint16_t port,
                                  platform::ConsoleKeys& keys, int boundMs) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return {ConnectEnd::Failed, errno};
    const ConnectResult result = AwaitConnection(fd, address, port, keys, boundMs);
    // Restores the caller's flags whatever the outcome, so the socket keeps its blocking mode.
    fcntl(fd, F_SETFL, flags);
    return result;
}

}  // namespace corvane::talk
