#include "platform/serial/line_timing.h"

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

TEST(LineTiming, CharacterFramesAndTimes) {
    struct Case {
        LineFormat format;
        size_t count;
        uint32_t bits;
        microseconds time;
    };
    const Case cases[] = {
        {{9600, 8, 0, 0}, 1024, 10, microseconds(1'066'667)},  // rounded up
        {{115200, 8, 0, 0}, 1024, 10, microseconds(88'889)},
        {{19200, 8, 0, 0}, 0, 10, microseconds(0)},
        {{38400, 7, 2, 0}, 384, 10, microseconds(100'000)},  // 7E1
        {{57600, 8, 1, 2}, 576, 12, microseconds(120'000)},  // 8O2
        {{9600, 8, 0, 1}, 96, 11, microseconds(110'000)},    // one and a half sent as two
        {{0, 8, 0, 0}, 100, 10, microseconds(0)},            // no speed known
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format.baud) + " baud, " + std::to_string(c.count) +
                     " bytes");
        EXPECT_EQ(BitsPerCharacter(c.format), c.bits);
        EXPECT_EQ(LineTime(c.count, c.format), c.time);
    }
}

// The inverse of the line time: whole characters only.
TEST(LineTiming, CharactersWithinATime) {
    struct Case {
        LineFormat format;
        microseconds time;
        size_t count;
    };
    const Case cases[] = {
        {{9600, 8, 0, 0}, microseconds(390'000), 374},     // 374.4
        {{115200, 8, 0, 0}, microseconds(200'000), 2304},  // exact
        {{57600, 8, 1, 2}, microseconds(120'000), 576},    // 8O2: twelve bits
        {{9600, 8, 0, 0}, microseconds(1'041), 0},         // just short of one
        {{9600, 8, 0, 0}, microseconds(1'042), 1},
        {{0, 8, 0, 0}, microseconds(1'000'000), 0},  // no speed known
        {{9600, 8, 0, 0}, microseconds(-5), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CharactersWithin(c.time, c.format), c.count)
            << c.format.baud << " baud, " << c.time.count() << " us";
}

TEST(LineTiming, PacerQueuesBehindBytesStillOnTheLine) {
    const LineFormat line{9600, 8, 0, 0};  // 960 characters a second
    const LinePacer::Clock::time_point t0{milliseconds(5000)};
    LinePacer pacer;
    // 96 characters to an idle line: gone 100 ms later.
    EXPECT_EQ(pacer.Add(t0, 96, line), t0 + milliseconds(100));
    // Handed over 40 ms later, they wait for the first ones: back-to-back writes add up.
    EXPECT_EQ(pacer.Add(t0 + milliseconds(40), 48, line), t0 + milliseconds(150));
    // After the line went idle, the next bytes start when they are handed over.
    EXPECT_EQ(pacer.Add(t0 + milliseconds(400), 960, line), t0 + milliseconds(1400));
    // A purge forgets what was queued.
    EXPECT_EQ(pacer.FreeAt(), t0 + milliseconds(1400));
    pacer.Reset();
    EXPECT_EQ(pacer.Add(t0 + milliseconds(500), 96, line), t0 + milliseconds(600));
}

}  // namespace
}  // namespace corvane::platform
