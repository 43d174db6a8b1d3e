#include "cvclient/remote/block_clock.h"

namespace corvane::remote {

BlockClock::BlockClock(link::ErrorReporter::ClockFn clock)
    : clock_(clock ? std::move(clock) : link::ErrorReporter::ClockFn(link::Now)) {}

float BlockClock::Measure(int mode) {
    if (mode == 1) {
        start_ = clock_();
        return 0.0f;
    }
    const link::ClockTime now = clock_();
    float seconds = float((now.hour - start_.hour) * 3600 + (now.minute - start_.minute) * 60 +
                          (now.second - start_.second)) +
                    float(now.millisecond - start_.millisecond) / 1000.0f;
    if (seconds < 0) seconds += 24.0f * 3600.0f;
    return seconds;
}

}  // namespace corvane::remote
