#include "protocol/hex_field.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

struct HexCase {
    uint32_t value;
    int bits;
    const char* text;
};

TEST(HexDigits, WidthsAndOddCounts) {
    const HexCase cases[] = {
        {0xA, 4, "A"},         {0x5, 8, "05"}, {0xABC, 12, "ABC"}, {0x3, 16, "0003"},
        {0x12345, 16, "2345"}, {0xFF, 0, ""},  {0xFF, 6, ""},      {0xFF, 32, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexDigits(c.value, c.bits), c.text) << c.value << "/" << c.bits;
}

TEST(Hex8, HighHalfFirst) {
    EXPECT_EQ(Hex8(0x27862021), "27862021");
    EXPECT_EQ(Hex8(0), "00000000");
    EXPECT_EQ(Hex8(0xFFFFFFFF), "FFFFFFFF");
    EXPECT_EQ(Hex8(0x11A), "0000011A");
}

TEST(ParseHex, DecodesUpperCaseAndMisreadsJunk) {
    EXPECT_EQ(ParseHexDigits("80", 8), 0x80u);
    EXPECT_EQ(ParseHexDigits("0003ACD", 16), 3u);
    EXPECT_EQ(ParseHexDigits("ABCD", 12), 0xABCu);
    EXPECT_EQ(ParseHexDigits("12", 5), 0u);
    EXPECT_EQ(ParseHex8("15642FCE"), 0x15642FCEu);
    // Lower case is not rejected, only misread: 'a' counts as 42.
    EXPECT_EQ(ParseHexDigits("0a", 8), 42u);
    EXPECT_NE(ParseHex8("15642fce"), 0x15642FCEu);
    // Missing characters count as zero bytes and never read past the text.
    EXPECT_NE(ParseHex8("15"), 0x15000000u);
}

}  // namespace
}  // namespace corvane
