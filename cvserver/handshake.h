// The server's side of the handshake: "ATHANDSHAKESERVER" offered as one burst every gap until
// the client's token arrives, then "ATHANDSHAKEDONE" at once and the version one gap later, each
// a burst of its own. No I/O: the caller sends what Due() gives while the line is up.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace corvane::server {

inline constexpr char kServerToken[] = "ATHANDSHAKESERVER\r";
inline constexpr char kClientToken[] = "ATHANDSHAKECLIENT\r";
inline constexpr char kDoneToken[] = "ATHANDSHAKEDONE\r";

class Handshake {
  public:
    using Clock = std::chrono::steady_clock;
    enum class Phase { Offering, Answering, Serving };

    Handshake(std::string version, std::chrono::milliseconds gap);

    // Offers the handshake from now on (at start, and after a stop with --stay).
    void Offer(Clock::time_point now);
    // The client's token arrived, in any phase: it is answered (again).
    void ClientAnswered(Clock::time_point now);
    // A good request arrived: the client is past the handshake, whatever it missed.
    void RequestSeen();

    // The burst to send now, if one is due; the schedule moves on.
    std::optional<std::string> Due(Clock::time_point now);
    std::optional<Clock::time_point> NextAt() const;
    Phase CurrentPhase() const { return phase_; }

  private:
    std::string version_;
    std::chrono::milliseconds gap_;
    Phase phase_ = Phase::Serving;
    bool donePending_ = false;
    Clock::time_point next_{};
};

}  // namespace corvane::server
