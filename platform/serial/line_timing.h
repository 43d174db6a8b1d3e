// How long bytes take on a serial line, and when the bytes of a run of writes have all left it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/serial/serial_device.h"

namespace corvane::platform {

// Start bit, data bits, parity bit if any, stop bits (one and a half counts as two, as termios
// sends it).
uint32_t BitsPerCharacter(const LineFormat& format);

// The time count characters occupy the line at the format's speed, rounded up to whole
// microseconds; zero for a speed of zero.
std::chrono::microseconds LineTime(size_t count, const LineFormat& format);

// How many whole characters the line carries in time at the format's speed; zero for a speed of
// zero.
size_t CharactersWithin(std::chrono::microseconds time, const LineFormat& format);

// Tracks when the line becomes free: bytes handed over while earlier ones are still on the line
// queue behind them, bytes handed over to an idle line start at once.
class LinePacer {
  public:
    using Clock = std::chrono::steady_clock;

    // The moment the line becomes idle after count more characters handed over at now.
    Clock::time_point Add(Clock::time_point now, size_t count, const LineFormat& format);
    // When the line becomes idle after what was added so far.
    Clock::time_point FreeAt() const { return free_; }
    // Forgets the bytes on the line (purged, or a new port).
    void Reset() { free_ = Clock::time_point{}; }

  private:
    Clock::time_point free_{};
};

}  // namespace corvane::platform
