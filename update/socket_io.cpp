/*
 * Nonblocking TCP helpers on POSIX sockets, each bounded by an absolute deadline. Every wait goes
 * through PollUntil: with an idle hook, it polls in slices of at most 50 ms and calls the hook
 * between them; without one, it polls once for the whole remaining time. Connect, accept and send
 * all rely on their sockets being nonblocking, so a slow peer shows up as EAGAIN or EINPROGRESS
 * and not as a blocked call.
 */
#include "update/socket_io.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace corvane::update {
namespace {

// Short enough for a window to stay responsive while a wait runs.
constexpr auto kIdleSlice = std::chrono::milliseconds(50);

// With 120 ms left a sliced wait gets 50, and an unsliced one 120. A passed deadline gives 0, so
// poll returns at once.
int RemainingMs(Clock::time_point deadline, bool sliced) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() < 0) return 0;
    if (sliced) left = std::min<std::chrono::milliseconds>(left, kIdleSlice);
    return static_cast<int>(left.count());
}

// Polls until at least one descriptor is ready or the deadline passes. Returns the number of
// ready descriptors, 0 at the deadline, -1 on a poll error.
int PollUntil(pollfd* fds, size_t count, Clock::time_point deadline, const IdleFn& idle) {
    for (;;) {
        const int waitMs = RemainingMs(deadline, static_cast<bool>(idle));
        const int n = poll(fds, count, waitMs);
        if (n > 0) return n;
        // A signal only interrupts the slice and is retried.
        if (n < 0 && errno != EINTR) return -1;
        // A zero from poll is only the end of a slice; the wait ends once the deadline itself has
        // passed.
        if (Clock::now() >= deadline) return 0;
        if (idle) idle();
    }
}

}  // namespace

int WaitReadable(std::span<ReadWait> waits, Clock::time_point deadline, const IdleFn& idle) {
    std::vector<pollfd> fds;
    for (const ReadWait& w : waits) fds.push_back({w.fd, POLLIN, 0});
    const int ready = PollUntil(fds.data(), fds.size(), deadline, idle);
    // Each wait reports its own readiness, so a caller can tell which of several descriptors woke
    // it.
    for (size_t i = 0; i < waits.size(); ++i) waits[i].readable = (fds[i].revents & POLLIN) != 0;
    return ready;
}

Socket ConnectTcp(platform::Ipv4Address address, uint16_t port, Clock::time_point deadline,
                  const IdleFn& idle) {
    Socket s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.Valid()) return {};
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address.hostOrder);
    // A local connect can succeed at once, even though the socket is nonblocking.
    if (connect(s.Get(), reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return s;
    if (errno != EINPROGRESS) return {};
    pollfd pfd{s.Get(), POLLOUT, 0};
    // POLLOUT marks a finished attempt, whether it worked or failed; SO_ERROR below tells which.
    if (PollUntil(&pfd, 1, deadline, idle) <= 0) return {};
    int error = 0;
    socklen_t len = sizeof error;
    if (getsockopt(s.Get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) return {};
    return s;
}

Socket ListenTcp(uint16_t port, const char*& errorText) {
    Socket s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    // The text names the step that failed, and it is null on success. A failing socket() is also
    // reported as the bind error.
    errorText = "bind() error";
    if (!s.Valid()) return {};
    // The previous upload's connection on this port may still linger in TIME_WAIT.
    const int on = 1;
    setsockopt(s.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = htons(port);
    if (bind(s.Get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) return {};
    errorText = "listen() error";
    // A backlog of one: each upload expects one connection only.
    if (listen(s.Get(), 1) != 0) return {};
    errorText = nullptr;
    return s;
}

bool SendAll(int fd, const char* bytes, size_t count, Clock::time_point deadline,
             const IdleFn& idle) {
    while (count > 0) {
        // MSG_NOSIGNAL turns a peer that has closed into an EPIPE error, where the write would
        // otherwise raise SIGPIPE.
        const ssize_t n = send(fd, bytes, count, MSG_NOSIGNAL);
        if (n > 0) {
            bytes += n;
            count -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        pollfd pfd{fd, POLLOUT, 0};
        // Every wait for room uses the same deadline, so the whole count is sent within one bound.
        if (PollUntil(&pfd, 1, deadline, idle) <= 0) return false;
        if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    }
    return true;
}

void AbortiveClose(Socket& socket) {
    if (!socket.Valid()) return;
    const linger reset{1, 0};
    // A zero linger makes the close send a reset and discard unsent data, where a normal close
    // would end with FIN.
    setsockopt(socket.Get(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    socket.Reset();
}

}  // namespace corvane::update
