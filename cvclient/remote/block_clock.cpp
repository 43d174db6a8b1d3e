/*
 * Times one block from clock readings in hours, minutes, seconds and milliseconds, adding a day
 * when the end reads earlier than the start.
 */
#include "cvclient/remote/block_clock.h"

#include <cstdint>

namespace corvane::remote {
namespace {

constexpr int32_t kDayMs = 24 * 3600 * 1000;

}  // namespace

BlockClock::BlockClock(link::ErrorReporter::ClockFn clock)
    : clock_(clock ? std::move(clock) : link::ErrorReporter::ClockFn(link::Now)) {}

float BlockClock::Measure(int mode) {
    if (mode == 1) {
        start_ = clock_();
        return 0.0f;
    }
    const link::ClockTime now = clock_();
    int32_t ms = ((now.hour - start_.hour) * 3600 + (now.minute - start_.minute) * 60 +
                  (now.second - start_.second)) *
                     1000 +
                 (now.millisecond - start_.millisecond);
    // Start 23:59:59.900 and end 00:00:00.100 give -86399800 ms, plus 86400000 makes 200 ms,
    // returned as 0.2.
    if (ms < 0) ms += kDayMs;
    return float(ms) / 1000.0f;
}

}  // namespace corvane::remote
