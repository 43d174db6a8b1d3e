// The scratch folder must go whole, read-only folders included, without touching what its
// links point at: a link into the system (a test's escape attempt) is no licence to chmod.
#include "testing/test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

// The permission bits in octal, as ls and chmod show them.
std::string Mode(const fs::path& path) {
    char text[8];
    std::snprintf(text, sizeof text, "%o", unsigned(fs::status(path).permissions()));
    return text;
}

TEST(TempDir, RemovesReadOnlyFoldersAndLeavesLinkTargetsAlone) {
    const TempDir outside;
    const fs::path target = outside.Path() / "target";
    WriteFile(target, "kept", 0640);
    fs::path removed;
    {
        const TempDir dir;
        removed = dir.Path();
        WriteFile(dir.Path() / "ro" / "deep" / "f", "gone");
        fs::create_symlink(target, dir.Path() / "file-link");
        fs::create_directory_symlink(outside.Path(), dir.Path() / "folder-link");
        fs::permissions(dir.Path() / "ro" / "deep", fs::perms(0500));
        fs::permissions(dir.Path() / "ro", fs::perms(0500));
        fs::permissions(outside.Path(), fs::perms(0555));
    }
    EXPECT_FALSE(fs::exists(removed));
    EXPECT_EQ(Mode(target), "640");
    EXPECT_EQ(Mode(outside.Path()), "555");
    EXPECT_EQ(ReadFile(target), "kept");
}

}  // namespace
}  // namespace corvane::testing
