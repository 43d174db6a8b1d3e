// The lines of the update information file: comments, title lines and commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::update {

enum class ScriptOp { None, ChangeDir, MakeDir, RemoveDir, Put, Delete, Bye };

struct ScriptCommand {
    ScriptOp op = ScriptOp::None;
    std::string argument;
};

inline constexpr size_t kKeywordField = 64;
inline constexpr size_t kArgumentField = 256;

// A comment line starts with ';'; its text is the rest of the line.
std::optional<std::string_view> CommentText(std::string_view line);

// A title line starts with "title" in any letter case; its text is everything after those five
// characters, unchanged.
std::optional<std::string_view> TitleText(std::string_view line);

// Splits at blanks, tabs and line ends into the keyword and its argument (further words are
// ignored). An unknown keyword, one too long for its field, or an empty line gives None.
ScriptCommand ParseCommandLine(std::string_view line);

}  // namespace corvane::update
