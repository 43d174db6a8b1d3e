/*
 * The tests drive LineDirection directly with chosen time points and check its timing arithmetic:
 * per-byte pacing plus latency, an exact rate over long runs, and FIFO pieces around the trigger
 * and the quiet time. They also check that the noise repeats for a seed whatever the chunking, and
 * that damage always changes a byte.
 */
#include "tools/linesim/line_direction.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane::linesim {
namespace {

using Clock = LineDirection::Clock;
using std::chrono::milliseconds;

// Due followed by Consume, as Relay::Deliver pairs them.
std::vector<uint8_t> TakeDue(LineDirection& d, Clock::time_point at) {
    std::vector<uint8_t> out(1 << 16);
    out.resize(d.Due(at, out.data(), out.size()));
    d.Consume(out.size());
    return out;
}

TEST(LineDirection, BytesLeaveOneByteTimeAfterAnotherPlusLatency) {
    // 1000 bit/s: one byte every 10 ms.
    LineDirection d(1000, milliseconds(5), {}, 1);
    // Starts well past the clock's zero, so the default epoch_ counts as long idle.
    const auto t0 = Clock::time_point{} + std::chrono::hours(1);
    const uint8_t bytes[] = {1, 2, 3};
    d.Accept(bytes, 3, t0);
    // The first byte ends at 10 ms, and with 5 ms of latency it is due at 15 ms.
    EXPECT_TRUE(TakeDue(d, t0 + milliseconds(14)).empty());
    EXPECT_EQ(TakeDue(d, t0 + milliseconds(15)), std::vector<uint8_t>({1}));
    EXPECT_EQ(*d.NextDue(), t0 + milliseconds(25));
    // Bytes 2 and 3 end at 20 and 30 ms, so they are due at 25 and 35 ms.
    EXPECT_EQ(TakeDue(d, t0 + milliseconds(35)), std::vector<uint8_t>({2, 3}));
    EXPECT_FALSE(d.NextDue());

    // Bytes given while the line is still busy queue behind it; after it idles they start at once.
    const uint8_t more[] = {4};
    // At 20 ms the line is busy until 30 ms, so byte 4 ends at 40 ms and is due at 45 ms.
    d.Accept(more, 1, t0 + milliseconds(20));
    EXPECT_EQ(*d.NextDue(), t0 + milliseconds(45));
    TakeDue(d, t0 + milliseconds(45));
    // The line has been idle since 40 ms, so this byte starts at 100 ms and is due at 115 ms.
    d.Accept(more, 1, t0 + milliseconds(100));
    EXPECT_EQ(*d.NextDue(), t0 + milliseconds(115));
}

TEST(LineDirection, RateStaysExactOverLongRuns) {
    // 115200 bit/s has no whole number of nanoseconds per byte; ten seconds of bytes end at
    // exactly ten seconds.
    LineDirection d(115200, {}, {}, 1);
    const auto t0 = Clock::time_point{} + std::chrono::hours(1);
    // 11520 bytes take one second at this rate; 34560 bytes end at 34560 × 1e10 / 115200 = exactly
    // 3e9 ns.
    std::vector<uint8_t> block(11520 * 3, 0x55);
    d.Accept(block.data(), block.size(), t0);
    EXPECT_EQ(TakeDue(d, t0 + std::chrono::seconds(3) - std::chrono::nanoseconds(1)).size(),
              block.size() - 1);
    EXPECT_EQ(TakeDue(d, t0 + std::chrono::seconds(3)).size(), 1u);
}

TEST(LineDirection, ReceiveTriggerHandsBytesOverInPieces) {
    // 1000 bit/s: one byte every 10 ms; a piece below the trigger waits four byte times more.
    const auto t0 = Clock::time_point{} + std::chrono::hours(1);
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        size_t trigger;
        int laterAtMs;                               // one more byte given then (0: none)
        std::vector<std::pair<int, size_t>> pieces;  // when, how many
    } const cases[] = {
        {"full pieces, then the rest after the quiet", 4, 0, {{40, 4}, {100, 2}}},
        {"a byte within the quiet joins the piece", 4, 65, {{40, 4}, {115, 3}}},
        {"a byte after the quiet starts a new piece", 4, 110, {{40, 4}, {100, 2}, {160, 1}}},
        {"a trigger of one is every byte", 1, 0, {{10, 1}, {20, 1}, {30, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineDirection d(1000, {}, {}, 1);
        d.SetReceiveTrigger(c.trigger);
        d.Accept(bytes, sizeof bytes, t0);
        if (c.laterAtMs) d.Accept(bytes, 1, t0 + milliseconds(c.laterAtMs));
        for (const auto& [atMs, n] : c.pieces) {
            const auto at = t0 + milliseconds(atMs);
            EXPECT_EQ(*d.NextDue(), at);
            EXPECT_TRUE(TakeDue(d, at - std::chrono::microseconds(1)).empty()) << atMs;
            EXPECT_EQ(TakeDue(d, at).size(), n) << atMs;
        }
    }
}

std::vector<uint8_t> Through(uint64_t seed, LineNoise noise, size_t n, size_t chunk) {
    // At 1e9 baud bytes are 10 ns apart, so all are due well within the hour.
    LineDirection d(1'000'000'000, {}, noise, seed);
    const auto t0 = Clock::time_point{} + std::chrono::hours(1);
    std::vector<uint8_t> in(n);
    for (size_t i = 0; i < n; ++i) in[i] = uint8_t(i * 7);
    // Every chunk is given at the same t0, so only the call boundaries differ.
    for (size_t i = 0; i < n; i += chunk) d.Accept(in.data() + i, std::min(chunk, n - i), t0);
    return TakeDue(d, t0 + std::chrono::hours(1));
}

TEST(LineDirection, NoiseRepeatsForASeedWhateverTheChunking) {
    const LineNoise noise{0.01, 0.01};
    const auto a = Through(7, noise, 50000, 50000);
    EXPECT_EQ(a, Through(7, noise, 50000, 13));
    EXPECT_NE(a, Through(8, noise, 50000, 50000));
    // Roughly one byte in a hundred lost; the fixed seed makes this exact for every run.
    EXPECT_GT(a.size(), 49300u);
    EXPECT_LT(a.size(), 49700u);
}

TEST(LineDirection, DamageAlwaysChangesTheByteAndCounts) {
    // Corruption 1.0 damages every byte, since the uniform draw stays below 1.0; a drop of 0 never
    // loses one.
    LineDirection d(1'000'000'000, {}, {1.0, 0.0}, 3);
    const auto t0 = Clock::time_point{} + std::chrono::hours(1);
    std::vector<uint8_t> in(1000, 0xA5);
    d.Accept(in.data(), in.size(), t0);
    const auto out = TakeDue(d, t0 + std::chrono::hours(1));
    ASSERT_EQ(out.size(), in.size());
    for (uint8_t b : out) EXPECT_NE(b, 0xA5);
    EXPECT_EQ(d.Corrupted(), 1000u);

    LineDirection clean(1'000'000'000, {}, {}, 3);
    clean.Accept(in.data(), in.size(), t0);
    EXPECT_EQ(TakeDue(clean, t0 + std::chrono::hours(1)), in);
    EXPECT_EQ(clean.Dropped() + clean.Corrupted(), 0u);
}

}  // namespace
}  // namespace corvane::linesim
