// The clock that times one block's raw bytes for the speed shown in the progress window.
#pragma once

#include "cvclient/link/error_report.h"

namespace corvane::remote {

class BlockClock {
  public:
    explicit BlockClock(link::ErrorReporter::ClockFn clock = {});

    // Mode 1 starts the clock and returns 0; mode 2 returns the seconds since the start. A
    // time of day that went back (midnight passed) counts a day more.
    float Measure(int mode);

  private:
    link::ErrorReporter::ClockFn clock_;
    link::ClockTime start_;
};

}  // namespace corvane::remote
