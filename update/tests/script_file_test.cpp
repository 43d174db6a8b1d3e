/*
 * Writes bytes to a file, opens it with ScriptFile and reads lines until ReadLine returns none,
 * comparing them with the expected lines; it also checks that a missing path or a directory fails
 * to open. The cases fix the text rules: CR LF becomes LF and any other CR is kept. A line holds
 * at most 255 characters including its LF. Text after a zero byte, up to the line end, is dropped.
 */
#include "update/script_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "update/tests/ftp_test_server.h"

namespace corvane::update {
namespace {

struct ReadCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

// Stops at the first empty optional from ReadLine.
std::vector<std::string> ReadAll(ScriptFile& file) {
    std::vector<std::string> lines;
    while (auto line = file.ReadLine()) lines.push_back(*line);
    return lines;
}

TEST(ScriptFile, TextModeLinesOfAtMost255Characters) {
    const std::string x254(254, 'x'), x255(255, 'x'), x300(300, 'x');
    const ReadCase cases[] = {
        {"crlf", "a\r\nb\n", {"a\n", "b\n"}},
        {"lone cr", "a\rb\n", {"a\rb\n"}},
        {"cr cr lf", "a\r\r\n", {"a\r\n"}},
        {"cr at end", "a\r", {"a\r"}},
        {"no line end", "no end", {"no end"}},
        {"empty lines", "\n\r\n", {"\n", "\n"}},
        {"long line", x300 + "\n", {x255, std::string(45, 'x') + "\n"}},
        {"crlf counts once", x254 + "\r\n", {x254 + "\n"}},
        {"255 then lf", x255 + "\n", {x255, "\n"}},
        {"zero byte", std::string("ab\0cd\nef\n", 9), {"ab", "ef\n"}},
        {"empty file", "", {}},
    };
    corvane::update::testing::TempDir dir;
    for (const auto& c : cases) {
        // Each case overwrites the same file.
        const auto path = dir.Path() / "update.dat";
        corvane::update::testing::WriteFile(path, c.bytes);
        ScriptFile file;
        ASSERT_TRUE(file.Open(path.string())) << c.name;
        EXPECT_EQ(ReadAll(file), c.lines) << c.name;
    }
}

TEST(ScriptFile, MissingFileOrDirectoryDoesNotOpen) {
    for (const bool directory : {false, true}) {
        corvane::update::testing::TempDir dir;
        const auto path = dir.Path() / "update.dat";
        if (directory) std::filesystem::create_directory(path);
        ScriptFile file;
        EXPECT_FALSE(file.Open(path.string())) << directory;
        // ReadLine after a failed Open returns nothing.
        EXPECT_FALSE(file.ReadLine()) << directory;
    }
}

}  // namespace
}  // namespace corvane::update
