// The handshake: "ATHANDSHAKESERVER" answered with "ATHANDSHAKECLIENT", then "ATHANDSHAKEDONE",
// then the server's version. One state machine for both ways of running it: a blocking loop that
// reads the port directly, and a timer that takes from the receive ring. Each read or take is
// compared with a whole token. GUI-free: a window or a command-line tool supplies the label, the
// animation step, the pauses and the cancel test.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "cvclient/link/port_operations.h"
#include "cvclient/link/rx_ring.h"
#include "protocol/handshake_tokens.h"

namespace corvane::link {

// A client token that got nothing back within this time is sent again by the tools that do not
// wait for a user (cvctl, the test fixture).
inline constexpr int kHandshakeReanswerMs = 3000;

// The server's version line, from the first piece that brought bytes (a read, or a take from
// the receive ring) and, when its carriage return had not come yet, one piece more: a line that
// reaches the end of a read window comes in two, and the rest must not be left to spoil the
// first answer.
class VersionLine {
  public:
    // True when the line is complete: its carriage return came, or this was the second piece.
    bool Add(std::string_view piece);
    // Up to the carriage return; without one, the text less its last byte.
    std::string Text() const;

  private:
    std::string text_;
    int pieces_ = 0;
};

// What the handshake does to the line.
class HandshakePort {
  public:
    virtual ~HandshakePort() = default;
    // Blocking mode: one read of up to count bytes within the port's time-out; 0 when bytes
    // came, count then being how many.
    virtual int Read(void* buffer, uint32_t& count) = 0;
    // Timer mode: one take of up to count bytes from the receive ring; false (nothing copied)
    // when no bytes were pending.
    virtual bool Take(uint8_t* buffer, uint32_t count) = 0;
    virtual void ClearRing() = 0;
    virtual int Write(const void* bytes, uint32_t count) = 0;
    virtual void PurgeRx() = 0;
    virtual void PurgeTx() = 0;
};

// The client's port and, for the timer mode, its receive ring.
class LinkHandshakePort : public HandshakePort {
  public:
    explicit LinkHandshakePort(PortOperations& port, RxRing* ring = nullptr)
        : port_(port), ring_(ring) {}
    int Read(void* buffer, uint32_t& count) override { return port_.ReadPort(buffer, count); }
    bool Take(uint8_t* buffer, uint32_t count) override;
    void ClearRing() override;
    int Write(const void* bytes, uint32_t count) override { return port_.WritePort(bytes, count); }
    void PurgeRx() override { port_.PurgeRx(); }
    void PurgeTx() override { port_.PurgeTx(); }

  private:
    PortOperations& port_;
    RxRing* ring_;
};

struct HandshakeHooks {
    std::function<void(const std::string&)> label;  // the progress text
    std::function<void()> step;                     // once per pass: animation, pending events
    std::function<void()> processEvents;
    std::function<void(int)> delay;   // the pause before the client token
    std::function<bool()> cancelled;  // checked once per pass
};

class Handshake {
  public:
    enum State : uint8_t {
        Idle = 0,
        AwaitingToken = 1,
        ClientTokenDue = 2,
        AwaitingVersion = 3,
        VersionReceived = 4,
        Finishing = 5
    };
    enum class Pass { Waiting, Version, Cancelled };
    enum class Tick { Waiting, Finishing, Complete };
    using Clock = std::chrono::steady_clock;

    static constexpr uint32_t kRingTake = 18;
    static constexpr int kClientTokenPauseMs = 100;

    explicit Handshake(HandshakePort& port, std::function<Clock::time_point()> clock = Clock::now)
        : port_(port), clock_(std::move(clock)) {}

    // Awaits the first token.
    void Start();
    // Ends either mode; a blocking run returns Cancelled at its next pass.
    void Stop() { state_ = Idle; }
    State state() const { return state_; }
    // The version, once it has come.
    const std::string& Version() const { return version_; }

    // Blocking mode: Start, then passes until the version came or the run was cancelled.
    bool Run(const HandshakeHooks& hooks, int reanswerMs = 0);
    // One pass: the step, the cancel test, a repeated client token when reanswerMs (above 0)
    // passed without the done token or the version, then one read (19 bytes awaiting a token,
    // 17 after the client token, 255 for the version, which may take one read more).
    Pass RunPass(const HandshakeHooks& hooks, int reanswerMs);

    // Timer mode, one tick: the client token when due, else up to two takes of kRingTake bytes
    // (a token, then the version). Finishing asks the caller to slow its timer and stop the
    // pump; Complete comes one tick later.
    Tick RunTick(const HandshakeHooks& hooks);

  private:
    void Answer();
    void Label(const HandshakeHooks& hooks, const char* text) const;

    HandshakePort& port_;
    std::function<Clock::time_point()> clock_;
    State state_ = Idle;
    Clock::time_point answered_{};
    VersionLine versionLine_;
    std::string version_;
};

// The blocking handshake on the client's port: the version in serverVersion and true, or false
// when cancelled(). With reanswerMs above 0, a client token that got no done token (or no
// version) within that time is sent again: a server answers it in any phase, so a token lost on
// a noisy line does not stall the handshake.
bool HandshakeLoop(PortOperations& port, const HandshakeHooks& hooks, std::string& serverVersion,
                   int reanswerMs = 0);

}  // namespace corvane::link
