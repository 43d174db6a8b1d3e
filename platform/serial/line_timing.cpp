/*
 * Converts character counts to time on a serial line and back for a LineFormat. LinePacer adds up
 * the times of successive writes to find when the line goes idle.
 */
#include "platform/serial/line_timing.h"

namespace corvane::platform {

uint32_t BitsPerCharacter(const LineFormat& format) {
    // Any data size other than 7 counts as 8, so 8N1 gives 10 bits and 7E2 gives 11.
    const uint32_t data = format.dataBits == 7 ? 7 : 8;
    const uint32_t parity = format.parity != 0 ? 1 : 0;
    const uint32_t stop = format.stopBits != 0 ? 2 : 1;
    return 1 + data + parity + stop;
}

std::chrono::microseconds LineTime(size_t count, const LineFormat& format) {
    if (format.baud == 0) return std::chrono::microseconds(0);
    const uint64_t bits = uint64_t(count) * BitsPerCharacter(format);
    // Rounds up: 100 characters of 10 bits at 9600 baud take 104167 microseconds.
    return std::chrono::microseconds((bits * 1'000'000 + format.baud - 1) / format.baud);
}

size_t CharactersWithin(std::chrono::microseconds time, const LineFormat& format) {
    if (time.count() <= 0) return 0;
    // Rounds down: one second at 9600 baud with 10 bits each carries 960.
    const uint64_t bits = uint64_t(time.count()) * format.baud / 1'000'000;
    return size_t(bits / BitsPerCharacter(format));
}

LinePacer::Clock::time_point LinePacer::Add(Clock::time_point now, size_t count,
                                            const LineFormat& format) {
    // New bytes wait behind those still being sent.
    const Clock::time_point start = free_ > now ? free_ : now;
    free_ = start + LineTime(count, format);
    return free_;
}

}  // namespace corvane::platform
