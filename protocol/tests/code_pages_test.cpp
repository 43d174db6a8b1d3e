/*
 * Checks the code-page conversions with fixed byte strings: names round-trip through code page
 * 866, characters missing from a target page become '_', and Windows-1251 carries a character that
 * code page 866 lacks.
 */
#include "protocol/code_pages.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(CodePages, Cp866RoundTripOfNames) {
    struct Case {
        const char* utf8;
        std::string cp866;
    } const cases[] = {
        {"Папка", "\x8F\xA0\xAF\xAA\xA0"},
        {"А", "\x80"},
        {"№", "\xFC"},
        {"README.TXT", "README.TXT"},
        {"Отчет.TXT", "\x8E\xE2\xE7\xA5\xE2.TXT"},
        {"ёЁ", "\xF1\xF0"},
    };
    // Each case is checked in both directions, so a name must survive Win2Dos and Dos2Win
    // unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(Win2Dos(c.utf8), c.cp866) << c.utf8;
        EXPECT_EQ(Dos2Win(c.cp866), c.utf8) << c.utf8;
    }
}

TEST(CodePages, BoxDrawingSurvivesAndMissingBecomesUnderscore) {
    EXPECT_EQ(Dos2Win("\xC9\xCD\xBB"), "╔═╗");
    EXPECT_EQ(Win2Dos("€"), "_");          // not in code page 866
    EXPECT_EQ(ToWin1251("╔"), "_");        // not in Windows-1251
    EXPECT_EQ(FromWin1251("\x98"), "_");   // unassigned byte
    // Each malformed byte gives its own '_'.
    EXPECT_EQ(Win2Dos("\xFF\xFE"), "__");  // malformed UTF-8
}

TEST(CodePages, Win1251) {
    EXPECT_EQ(ToWin1251("ТЕСТ.EXE"), "\xD2\xC5\xD1\xD2.EXE");
    EXPECT_EQ(FromWin1251("\xC0\xB9"), "А№");
    EXPECT_EQ(ToWin1251("€"), "\x88");
}

}  // namespace
}  // namespace corvane
