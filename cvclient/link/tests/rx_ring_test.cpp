/*
 * Tests RxRing: when RxPending is set and cleared, what RingPut and RingGet return, loss of all
 * data after an overflow until RingClear, positions wrapping at the ring's end, and a capacity of
 * 4095 bytes.
 */
#include "cvclient/link/rx_ring.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace corvane::link {
namespace {

// Gives n bytes counting up from first, so Bytes(5, 40) is 40 to 44; the count wraps past 255.
std::vector<uint8_t> Bytes(size_t n, uint8_t first = 1) {
    std::vector<uint8_t> v(n);
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(RxRing, EmptyGetClearsPendingAndLeavesBuffer) {
    RxRing ring;
    ring.RxPending = true;
    uint8_t buf[4] = {9, 9, 9, 9};
    // A get on an empty ring returns 4, clears RxPending and writes nothing into buf.
    EXPECT_EQ(ring.RingGet(buf, 4), 4);
    EXPECT_FALSE(ring.RxPending);
    EXPECT_EQ(buf[0], 9);
}

TEST(RxRing, PendingStaysUntilAGetRunsDry) {
    RxRing ring;
    const auto in = Bytes(10);
    EXPECT_EQ(ring.RingPut(in.data(), 10), 0);
    EXPECT_TRUE(ring.RxPending);
    uint8_t out[10];
    EXPECT_EQ(ring.RingGet(out, 10), 0);
    EXPECT_TRUE(ring.RxPending);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 10), in);
    // RxPending drops only on the get that finds the ring already empty.
    EXPECT_EQ(ring.RingGet(out, 1), 4);
    EXPECT_FALSE(ring.RxPending);
}

TEST(RxRing, OverflowLosesEverythingUntilCleared) {
    RxRing ring;
    const auto in = Bytes(4100);
    // 4096 bytes are one more than the ring holds, so the put returns 5.
    EXPECT_EQ(ring.RingPut(in.data(), 4096), 5);
    uint8_t out[8];
    EXPECT_EQ(ring.RingGet(out, 1), 4);  // reads as empty
    // The rest of a chunk after the overflowing byte is not stored.
    RxRing other;
    EXPECT_EQ(other.RingPut(in.data(), 4100), 5);
    EXPECT_EQ(other.WritePos(), 0);
    EXPECT_EQ(ring.RingClear(), 0);
    EXPECT_EQ(ring.RingPut(in.data(), 3), 0);
    EXPECT_EQ(ring.RingGet(out, 3), 0);
    EXPECT_EQ(out[2], 3);
}

TEST(RxRing, PositionsWrap) {
    RxRing ring;
    // Both positions are two bytes before the end: five bytes put leave the write position at 4094
    // + 5 - 4096 = 3.
    ring.SetPositions(4094, 4094);
    const auto in = Bytes(5, 40);
    EXPECT_EQ(ring.RingPut(in.data(), 5), 0);
    EXPECT_EQ(ring.WritePos(), 3);
    uint8_t out[5];
    EXPECT_EQ(ring.RingGet(out, 5), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), in);
    EXPECT_EQ(ring.ReadPos(), 3);
}

TEST(RxRing, HoldsAtMost4095) {
    RxRing ring;
    const auto in = Bytes(4095);
    EXPECT_EQ(ring.RingPut(in.data(), 4095), 0);
    std::vector<uint8_t> out(4095);
    EXPECT_EQ(ring.RingGet(out.data(), 4095), 0);
    EXPECT_EQ(out, in);
}

}  // namespace
}  // namespace corvane::link
