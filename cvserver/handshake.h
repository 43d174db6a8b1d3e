// The server's side of the handshake: "ATHANDSHAKESERVER" offered as one burst every gap until
// the client's token arrives, then "ATHANDSHAKEDONE" at once and the version a pause later, each
// a burst of its own. While serving, a line quiet for a gap is offered the handshake again: a
// client that starts anew (a second connect, a restart after a crash, the next cvctl) finds it
// there. No I/O: the caller sends what Due() gives while the line is up.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "protocol/handshake_tokens.h"

namespace corvane::server {

class Handshake {
  public:
    using Clock = std::chrono::steady_clock;
    enum class Phase { Offering, Answering, Serving };

    Handshake(std::string version, std::chrono::milliseconds gap);

    // Offers the handshake from now on (at start, when a client opens the line, after a stop).
    void Offer(Clock::time_point now);
    // The client's token arrived, in any phase: it is answered (again).
    void ClientAnswered(Clock::time_point now);
    // A good request arrived: the client is past the handshake, whatever it missed.
    void RequestSeen(Clock::time_point now);
    // Bytes went either way: the line is not quiet.
    void LineActive(Clock::time_point now);

    // The burst to send now, if one is due; the schedule moves on.
    std::optional<std::string> Due(Clock::time_point now);
    std::optional<Clock::time_point> NextAt() const;
    Phase CurrentPhase() const { return phase_; }

    // Longer than the longest read time-out of a client (1000 ms), so the done token ends one
    // read and the version comes in another; 5/6 of the gap keeps it off the multiples of the
    // usual time-outs (1250 ms of the default gap: 50 ms into a read of 100, 200 or 400 ms).
    std::chrono::milliseconds VersionPause() const { return gap_ * 5 / 6; }

  private:
    std::string version_;
    std::chrono::milliseconds gap_;
    Phase phase_ = Phase::Serving;
    bool donePending_ = false;
    Clock::time_point next_{};        // Offering, Answering: the next burst
    Clock::time_point quietSince_{};  // Serving
};

}  // namespace corvane::server
