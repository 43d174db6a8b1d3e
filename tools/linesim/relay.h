// The two pseudo-terminals of the simulated line and the loop that carries bytes between them.
#pragma once

#include <signal.h>

#include <atomic>
#include <string>

#include "platform/serial/pseudo_terminal.h"
#include "tools/linesim/line_direction.h"

namespace corvane::linesim {

struct RelaySettings {
    uint32_t baud = 115200;
    std::chrono::microseconds latency{0};
    LineNoise noise;
    uint64_t seed = 1;
    size_t rxTrigger = 0;  // receive FIFO trigger level of both ends; 0 hands each byte over
};

class Relay {
  public:
    explicit Relay(const RelaySettings& settings);

    // Makes both pseudo-terminals. False with a reason.
    bool Open(std::string* error);
    const std::string& ClientPath() const { return sides_[0].slavePath; }
    const std::string& ServerPath() const { return sides_[1].slavePath; }

    // Carries bytes until stop is set. A side that nobody has open loses what reaches it. The
    // signals that set stop are blocked by the caller and let through only while waiting, with
    // waitMask, so none is missed between the test and the wait.
    void Run(const std::atomic<bool>& stop, const sigset_t* waitMask);

    const LineDirection& Direction(int from) const { return directions_[from]; }

  private:
    void Deliver(int from, LineDirection::Clock::time_point now, bool& blocked);

    std::chrono::nanoseconds minWait_;
    platform::PseudoTerminal sides_[2];
    LineDirection directions_[2];  // [0] client -> server, [1] server -> client
};

}  // namespace corvane::linesim
