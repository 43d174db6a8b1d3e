/*
 * Checks two helpers directly, with no server running. DriveTable resolves DOS-style names against
 * a current directory into a drive index and path parts, and refuses names that climb above a
 * drive's root or use an unknown letter. CompleteUtf8Prefix gives the length of a byte string up
 * to any unfinished UTF-8 sequence at its end.
 */
#include "cvserver/drive_table.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cvserver/trace_session.h"
#include "testing/test_files.h"

namespace corvane::server {
namespace {

namespace fs = std::filesystem;

TEST(DriveTable, ResolvesDosNamesBelowTheDrives) {
    const corvane::testing::TempDir dir;
    const fs::path& root = dir.Path();
    fs::create_directories(root / "c");
    fs::create_directories(root / "d");
    DriveTable drives;
    std::string error;
    ASSERT_TRUE(drives.Add('c', (root / "c").string(), error)) << error;
    ASSERT_TRUE(drives.Add('D', (root / "d").string(), error)) << error;
    // Adding a drive whose directory does not exist fails, so only c and D get indexes, 0 and 1,
    // whatever their letter case.
    EXPECT_FALSE(drives.Add('E', (root / "none").string(), error));
    // The current location is drive 0 (C) in DOS\UTIL, so relative names start from there.
    drives.SetCwd({0, {"DOS", "UTIL"}});

    struct Case {
        const char* name;
        size_t drive;
        std::vector<std::string> parts;
        int code;
    } const cases[] = {
        {"FILE.TXT", 0, {"DOS", "UTIL", "FILE.TXT"}, 0},
        {"..\\FILE.TXT", 0, {"DOS", "FILE.TXT"}, 0},
        {"..\\..\\FILE.TXT", 0, {"FILE.TXT"}, 0},
        {"..\\..\\..\\FILE.TXT", 0, {}, 42},
        {"\\X\\Y", 0, {"X", "Y"}, 0},
        {"d:\\X\\.\\Y\\", 1, {"X", "Y"}, 0},
        {"D:X", 1, {"X"}, 0},
        {"D:..", 1, {}, 42},
        {"Q:\\X", 0, {}, 42},
        {"a//b/c", 0, {"DOS", "UTIL", "a", "b", "c"}, 0},
        {"", 0, {"DOS", "UTIL"}, 0},
    };
    for (const auto& c : cases) {
        // The output is preset to drive 9 and a dummy part, so a successful resolve that leaves a
        // field unset would show up in the comparisons.
        Location out{9, {"unchanged"}};
        EXPECT_EQ(drives.Resolve(c.name, out), c.code) << c.name;
        if (c.code != 0) continue;
        EXPECT_EQ(out.drive, c.drive) << c.name;
        EXPECT_EQ(out.parts, c.parts) << c.name;
    }
    EXPECT_EQ(DriveTable::Relative({0, {}}), ".");
    EXPECT_EQ(DriveTable::Relative({0, {"a", "b"}}), "a/b");
}

TEST(TraceSession, KeepsUnfinishedUtf8ForLater) {
    const std::string p = "Привет";  // two bytes per letter
    EXPECT_EQ(CompleteUtf8Prefix(p), p.size());
    // Three bytes hold the first letter and half of the second, so only 2 count as complete.
    EXPECT_EQ(CompleteUtf8Prefix(p.substr(0, 3)), 2u);
    EXPECT_EQ(CompleteUtf8Prefix("ab"), 2u);
    // A lead byte of a three-byte sequence with one continuation byte is unfinished, so only the
    // 'a' counts.
    EXPECT_EQ(CompleteUtf8Prefix("a\xE2\x82"), 1u);
    EXPECT_EQ(CompleteUtf8Prefix("a\xE2\x82\xAC"), 4u);
    EXPECT_EQ(CompleteUtf8Prefix(""), 0u);
}

}  // namespace
}  // namespace corvane::server
