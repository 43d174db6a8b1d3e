// BSD sockets for the FTP client: an owning descriptor and waits that always end, either at a
// deadline or when the peer is ready, with an idle call between short slices so that a window
// can keep painting while it waits.
#pragma once

#include <netinet/in.h>
#include <poll.h>

#include <chrono>
#include <cstddef>
#include <functional>

#include "platform/posix/unique_fd.h"

namespace corvane::update {

using Clock = std::chrono::steady_clock;
using IdleFn = std::function<void()>;

// An owned socket descriptor.
using Socket = platform::UniqueFd;

// Polls until at least one descriptor is ready or the deadline passes. Returns the number of
// ready descriptors, 0 at the deadline, -1 on a poll error.
int PollUntil(pollfd* fds, size_t count, Clock::time_point deadline, const IdleFn& idle);

// A non-blocking TCP socket connected to the address within the deadline; empty on failure.
Socket ConnectTcp(const sockaddr_in& address, Clock::time_point deadline, const IdleFn& idle);

// A non-blocking socket listening on any local address at the port; errorText names the step
// that failed ("bind() error", "listen() error").
Socket ListenTcp(uint16_t port, const char*& errorText);

// Sends every byte unless the peer stops taking them until the deadline or the connection
// fails. Never raises SIGPIPE.
bool SendAll(int fd, const char* bytes, size_t count, Clock::time_point deadline,
             const IdleFn& idle);

// Closes with a reset, so the peer cannot take a cut-off stream for a complete one.
void AbortiveClose(Socket& socket);

}  // namespace corvane::update
