// The text form of a hive: the ".reg" format of the Windows registry editor, version 5.00, kept
// as UTF-8. Parsing and formatting only, no I/O.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/hive.h"

namespace corvane::platform {

inline constexpr std::string_view kRegHeader = "Windows Registry Editor Version 5.00";

struct HiveParse {
    Hive hive;
    // One entry per line that could not be read ("line 7: text not closed"); such a line, and
    // the values under a key line that could not be read, are left out of the hive.
    std::vector<std::string> errors;
};

HiveParse ParseHive(std::string_view text);

// Text with a line break is stored as hex(1) so that every value stays on its line.
std::string FormatHive(const Hive& hive);

// A name that a file line can carry: no line break, no zero byte.
bool IsStorableName(std::string_view name);

}  // namespace corvane::platform
