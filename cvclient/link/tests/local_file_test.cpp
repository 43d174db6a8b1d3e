/*
 * Tests ReadFileChunk and FileLength on temporary files: chunked reads of a ten-byte file, an
 * empty file and a null file, and a length query that must leave the read position where it was.
 */
#include "cvclient/link/local_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane::link {
namespace {

// The file is rewound so that reads start at its first byte; the caller closes it.
std::FILE* FileWith(const std::string& bytes) {
    std::FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

TEST(ReadFileChunk, DeliversInChunksThenFails) {
    std::FILE* f = FileWith("0123456789");
    EXPECT_EQ(FileLength(f), 10);
    char buf[8];
    std::vector<std::pair<int, uint32_t>> seen;
    for (int i = 0; i < 4; ++i) {
        uint32_t count = 4;
        const int r = ReadFileChunk(f, buf, count);
        seen.emplace_back(r, count);
    }
    // Ten bytes read four at a time give 4, 4, then the last 2 with result 0; the read after the
    // end gives 23 with a count of 0.
    const std::vector<std::pair<int, uint32_t>> want = {{0, 4}, {0, 4}, {0, 2}, {23, 0}};
    EXPECT_EQ(seen, want);
    std::fclose(f);
}

TEST(ReadFileChunk, EmptyFileAndNoFile) {
    std::FILE* f = FileWith("");
    char buf[4];
    uint32_t count = 4;
    EXPECT_EQ(ReadFileChunk(f, buf, count), 23);
    EXPECT_EQ(count, 0u);
    std::fclose(f);
    count = 4;
    // With no file the result is 24 and the count is left as it was.
    EXPECT_EQ(ReadFileChunk(nullptr, buf, count), 24);
    EXPECT_EQ(count, 4u);
}

TEST(FileLength, KeepsThePosition) {
    std::FILE* f = FileWith("abcdef");
    std::fseek(f, 2, SEEK_SET);
    EXPECT_EQ(FileLength(f), 6);
    EXPECT_EQ(std::ftell(f), 2);
    std::fclose(f);
}

}  // namespace
}  // namespace corvane::link
