// Whole-file replacement in one step: readers and a crash see the old text or the new one,
// never a truncated file.
#pragma once

#include <string>
#include <string_view>

namespace corvane::platform {

// Writes content to a temporary file in path's directory, flushes it to the disk and renames it
// over path (creating the directory when missing). The file keeps the old file's permissions.
// On failure the old file is untouched, no temporary file is left, and error says why.
bool ReplaceFileAtomically(const std::string& path, std::string_view content, std::string& error);

enum class ReadResult { Ok, Missing, Failed };

ReadResult ReadWholeFile(const std::string& path, std::string& content, std::string& error);

}  // namespace corvane::platform
