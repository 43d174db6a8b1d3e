// BSD sockets for the FTP client: an owning descriptor and waits that always end, either at a
// deadline or when the peer is ready, with an idle call between short slices so that a window
// can keep painting while it waits.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/posix/ipv4_address.h"
#include "platform/posix/unique_fd.h"

namespace corvane::update {

using Clock = std::chrono::steady_clock;
using IdleFn = std::function<void()>;

// An owned socket descriptor.
using Socket = platform::UniqueFd;

// A descriptor to wait on; after the wait, whether it has data (or a connection) to take.
struct ReadWait {
    int fd = -1;
    bool readable = false;
};

// Waits until something happens on at least one descriptor (data, the end or an error) or the
// deadline passes. Returns the number of such descriptors, 0 at the deadline, -1 on a poll
// error.
int WaitReadable(std::span<ReadWait> waits, Clock::time_point deadline, const IdleFn& idle);

// A non-blocking TCP socket connected to the port of the address within the deadline; empty
// on failure.
Socket ConnectTcp(platform::Ipv4Address address, uint16_t port, Clock::time_point deadline,
                  const IdleFn& idle);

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
