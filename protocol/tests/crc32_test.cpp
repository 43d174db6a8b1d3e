/*
 * Pins Crc32 to known values: the standard check string, and the bytes that one request and two
 * answers cover before their CRC digits.
 */
#include "protocol/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

TEST(Crc32, KnownValues) {
    struct Case {
        std::string text;
        uint32_t crc;
    } const cases[] = {
        {"123456789", 0xCBF43926u},
        {"ATCOM05060000", 0x27862021u},
        {"ATANS0506800003ACD", 0x15642FCEu},
        {"ATANS050600", 0x6F9432C7u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Crc32(c.text.data(), int32_t(c.text.size())), c.crc) << c.text;
}

TEST(Crc32, ZeroOrNegativeCountYieldsZero) {
    // Negative counts are not read as huge unsigned lengths.
    EXPECT_EQ(Crc32("abc", 0), 0u);
    EXPECT_EQ(Crc32("abc", -5), 0u);
}

}  // namespace
}  // namespace corvane
