/*
 * Each pass of Run delivers what both directions have due to the far side's master. It then waits
 * in ppoll for input on each master, and for room on one whose write stalled, no longer than until
 * the next piece falls due. What it reads goes into the direction indexed by the sending side,
 * stamped with the time of arrival. Side 0 is the client, so directions_[0] carries client bytes
 * to side 1.
 */
#include "tools/linesim/relay.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace corvane::linesim {
namespace {

using Clock = LineDirection::Clock;
// Above this no more is read from that side, so the sender's own pseudo-terminal buffer fills and
// its writes wait, as they would on a real line.
constexpr size_t kMaxPending = 64 * 1024;                // bytes on the wire per direction
// At high rates this groups many bytes into one wake-up instead of one wake-up per byte.
constexpr auto kMinWait = std::chrono::milliseconds(2);  // batch bytes at high rates
// With a receive trigger the pieces keep their own pace, a few byte times apart.
constexpr auto kMinTriggerWait = std::chrono::microseconds(100);
// A hung-up side is left out of the poll, so the wait is capped to notice when it is opened again.
constexpr auto kHangUpCheck = std::chrono::milliseconds(20);
constexpr auto kIdleWait = std::chrono::seconds(1);

// The second direction gets a different seed, so the two ways are not damaged alike.
uint64_t OtherSeed(uint64_t seed) {
    return seed ^ 0x9E3779B97F4A7C15ull;
}

}  // namespace

Relay::Relay(const RelaySettings& s)
    : minWait_(s.rxTrigger ? std::chrono::nanoseconds(kMinTriggerWait)
                           : std::chrono::nanoseconds(kMinWait)),
      directions_{LineDirection(s.baud, s.latency, s.noise, s.seed),
                  LineDirection(s.baud, s.latency, s.noise, OtherSeed(s.seed))} {
    // Both receiving ends share one trigger level.
    for (auto& d : directions_) d.SetReceiveTrigger(s.rxTrigger);
}

bool Relay::Open(std::string* error) {
    for (auto& side : sides_)
        if (!platform::OpenPseudoTerminal(side, platform::PtyUse::Line, error)) return false;
    return true;
}

void Relay::Deliver(int from, Clock::time_point now, bool& blocked) {
    LineDirection& dir = directions_[from];
    const int to = sides_[1 - from].master.Get();
    // Nobody holds the far slave open: its due bytes are lost, while bytes not yet due stay
    // queued.
    if (platform::PeerHungUp(to)) {
        dir.DiscardDue(now);
        return;
    }
    uint8_t buf[4096];
    for (;;) {
        const size_t n = dir.Due(now, buf, sizeof buf);
        if (n == 0) return;
        const ssize_t w = write(to, buf, n);
        if (w > 0) {
            // A short write consumes only what was written, and the rest is offered again in the
            // next loop.
            dir.Consume(size_t(w));
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        // The master is full; blocked makes Run poll that side for POLLOUT so it wakes as soon as
        // there is room.
        if (w < 0 && errno == EAGAIN)
            blocked = true;
        else
            dir.DiscardDue(now);  // the far end went away meanwhile
        return;
    }
}

void Relay::Run(const std::atomic<bool>& stop, const sigset_t* waitMask) {
    while (!stop) {
        const auto now = Clock::now();
        bool blocked[2] = {false, false};  // indexed by receiving side
        // Deliver(from) writes into side 1 - from, so its blocked flag belongs to the receiver.
        for (int from = 0; from < 2; ++from) Deliver(from, now, blocked[1 - from]);

        pollfd pfds[2];
        int sideOf[2];
        nfds_t n = 0;
        bool anyHungUp = false;
        for (int side = 0; side < 2; ++side) {
            const int fd = sides_[side].master.Get();
            if (platform::PeerHungUp(fd)) {
                anyHungUp = true;
                continue;
            }
            short events = 0;
            // Pending counts the bytes queued from this side; a full direction stops reading it.
            if (directions_[side].Pending() < kMaxPending) events |= POLLIN;
            if (blocked[side]) events |= POLLOUT;
            sideOf[n] = side;
            pfds[n++] = {fd, events, 0};
        }

        auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(kIdleWait);
        for (const auto& dir : directions_) {
            // Only future pieces shorten the wait; anything due now but blocked is covered by
            // POLLOUT.
            if (auto due = dir.NextDue(); due && *due > now)
                wait = std::min(wait, std::max<std::chrono::nanoseconds>(*due - now, minWait_));
        }
        if (anyHungUp) wait = std::min<std::chrono::nanoseconds>(wait, kHangUpCheck);
        const timespec ts{time_t(wait.count() / 1'000'000'000), long(wait.count() % 1'000'000'000)};
        // A time-out, or an interrupt by the signal that sets stop (-1), leads straight to the
        // next pass and its stop test.
        if (ppoll(pfds, n, &ts, waitMask) <= 0) continue;

        // One arrival stamp for every read of this pass.
        const auto arrived = Clock::now();
        for (nfds_t i = 0; i < n; ++i) {
            if (!(pfds[i].revents & POLLIN)) continue;
            const int side = sideOf[i];
            LineDirection& dir = directions_[side];
            uint8_t buf[4096];
            // Reading at most the room left keeps Pending at or below kMaxPending.
            const size_t room = std::min(sizeof buf, kMaxPending - dir.Pending());
            const ssize_t r = read(pfds[i].fd, buf, room);
            if (r > 0) dir.Accept(buf, size_t(r), arrived);
        }
    }
}

}  // namespace corvane::linesim
