// Reading a local file for sending, with the catalogue's codes.
#pragma once

#include <cstdint>
#include <cstdio>

namespace corvane::link {

// Length of an open file; its position is unchanged. -1 when it cannot be told.
int64_t FileLength(std::FILE* file);

// count in: bytes wanted (cut to the rest of the file); out: bytes delivered.
// 0 when read in full, 23 when not (also at the end of the file), 24 without a file.
int ReadFileChunk(std::FILE* file, void* buffer, uint32_t& count);

}  // namespace corvane::link
