// What the server derives from the line's speed, and the free-space field.
#include "cvserver/speed_defaults.h"

#include <gtest/gtest.h>

#include "cvserver/drive_requests.h"
#include "platform/serial/line_timing.h"

namespace corvane::server {
namespace {

using std::chrono::milliseconds;

TEST(SpeedDefaults, DefaultBlockArrivesWithinTheProposedTimeout) {
    // Both ends' turnaround must still leave the block whole.
    constexpr auto kLatencyAndTurnaround = milliseconds(10);
    struct Case {
        uint32_t baud;
        int timeoutMs;
        uint32_t block;
    } const cases[] = {{9600, 400, 352},
                       {19200, 200, 352},
                       {38400, 100, 320},
                       {57600, 100, 512},
                       {115200, 100, 1024}};
    // Each listed speed must give its proposed timeout and a block that fits in that timeout, with
    // 10 ms left for latency and turnaround, while twice the block would not.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        EXPECT_EQ(ProposedTimeoutMs(c.baud), c.timeoutMs);
        const uint32_t block = DefaultBlockSize(c.baud);
        EXPECT_EQ(block, c.block);
        const auto lineTime = platform::LineTime(block, {c.baud});
        EXPECT_LE(lineTime + kLatencyAndTurnaround, milliseconds(c.timeoutMs));
        // Not needlessly small: twice the block would not fit.
        EXPECT_GT(platform::LineTime(block, {c.baud}) * 2,
                  milliseconds(c.timeoutMs) - kLatencyAndTurnaround);
        // However fast the line, a block is capped at 1024 bytes.
        EXPECT_LE(block, 1024u);
    }
    EXPECT_EQ(DefaultBlockSize(115200), 1024u) << "1024 bytes fit the proposed 100 ms";
}

TEST(SpeedDefaults, SpeedsOffTheListAndTheExtremes) {
    // Speeds off the list are expected to take a listed speed's timeout: 4800 gets 400 ms like
    // 9600, and 28800 gets 200 ms like 19200.
    EXPECT_EQ(ProposedTimeoutMs(4800), 400);
    EXPECT_EQ(ProposedTimeoutMs(28800), 200);
    EXPECT_EQ(DefaultBlockSize(1'000'000), 1024u);
    // Very slow lines still get a 32-byte block.
    EXPECT_EQ(DefaultBlockSize(300), 32u) << "never an empty block";
    EXPECT_GT(DefaultBlockSize(9600), DefaultBlockSize(4800));
}

TEST(SpeedDefaults, RawSilenceIsAFewByteTimesWithAFloor) {
    // At 115200 the floor of 25 ms holds; at 1200 baud the byte times give 67 ms.
    EXPECT_EQ(RawSilence(115200), milliseconds(25));
    EXPECT_EQ(RawSilence(1200), milliseconds(67));
    // Always well inside the client's answer window (15 ms pause plus a 100 ms read).
    for (uint32_t baud : {9600u, 19200u, 38400u, 57600u, 115200u})
        EXPECT_LT(RawSilence(baud) + platform::LineTime(19, {baud}), milliseconds(100)) << baud;
}

TEST(FreeSpace, FieldIsClampedToTheSignedRange) {
    struct Case {
        unsigned long long bytes;
        const char* field;
    } const cases[] = {{0, "00000000"},          {1048576, "00100000"},
                       {0x7FFFFFFF, "7FFFFFFF"}, {0x80000000, "7FFFFFFF"},
                       {0xFFFFFFFF, "7FFFFFFF"}, {1ull << 40, "7FFFFFFF"}};
    // Counts above 0x7FFFFFFF, up to 2^40, all clamp to 7FFFFFFF; the field is always eight
    // uppercase hex digits.
    for (const auto& c : cases) EXPECT_EQ(FreeSpaceField(c.bytes), c.field) << c.bytes;
}

}  // namespace
}  // namespace corvane::server
