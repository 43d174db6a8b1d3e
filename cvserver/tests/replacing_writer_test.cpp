// What a replacing write puts on the disk: the directory that holds the renamed file is flushed
// after the rename, so the new name survives a power cut. fsync is interposed: the test binary's
// definition takes the writer's calls before the C library does.
#include "cvserver/replacing_writer.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "testing/test_files.h"

namespace {

std::vector<struct stat> gSynced;  // what fsync was given, in order

}  // namespace

extern "C" int fsync(int fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0) gSynced.push_back(st);
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

namespace corvane::server {
namespace {

namespace fs = std::filesystem;

TEST(ReplacingWriter, CommitFlushesTheDirectoryAfterTheRename) {
    const corvane::testing::TempDir scratch;
    const fs::path& root = scratch.Path();
    corvane::testing::WriteFile(root / "DOS" / "F.TXT", "old");
    DriveTable drives;
    std::string error;
    ASSERT_TRUE(drives.Add('C', root.string(), error)) << error;

    ReplacingWriter w;
    ASSERT_EQ(w.Begin(drives, Location{0, {"DOS", "F.TXT"}}), 0);
    ASSERT_EQ(w.Write("new", 3), 0);
    gSynced.clear();
    ASSERT_EQ(w.Commit(), 0);

    struct stat dir {};
    ASSERT_EQ(stat((root / "DOS").c_str(), &dir), 0);
    bool dirSynced = false;
    for (const auto& st : gSynced)
        dirSynced = dirSynced || (S_ISDIR(st.st_mode) && st.st_ino == dir.st_ino);
    EXPECT_TRUE(dirSynced);
    EXPECT_EQ(corvane::testing::ReadFile(root / "DOS" / "F.TXT"), "new");
}

}  // namespace
}  // namespace corvane::server
