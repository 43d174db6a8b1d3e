/*
 * Recognizes the lines of the update file: comment lines by a leading ';', title lines by a
 * "title" prefix in any case, and commands by their first two words, with the keyword matched
 * against a fixed table. Case folding covers ASCII A to Z only, so all other bytes must match
 * exactly.
 */
#include "update/script_line.h"

#include <algorithm>
#include <array>
#include <utility>

namespace corvane::update {
namespace {

constexpr std::string_view kSeparators = " \t\r\n";

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// The next word from pos on; pos moves past it.
std::string_view NextWord(std::string_view line, size_t& pos) {
    const size_t start = line.find_first_not_of(kSeparators, pos);
    if (start == std::string_view::npos) {
        pos = line.size();
        return {};
    }
    // find_first_of gives npos for a word running to the end; min clamps that to the line size.
    const size_t end = std::min(line.find_first_of(kSeparators, start), line.size());
    pos = end;
    return line.substr(start, end - start);
}

constexpr std::array<std::pair<std::string_view, ScriptOp>, 6> kKeywords{{
    {"cd", ScriptOp::ChangeDir},
    {"md", ScriptOp::MakeDir},
    {"rd", ScriptOp::RemoveDir},
    {"put", ScriptOp::Put},
    {"del", ScriptOp::Delete},
    {"bye", ScriptOp::Bye},
}};

}  // namespace

std::optional<std::string_view> CommentText(std::string_view line) {
    if (line.empty() || line[0] != ';') return std::nullopt;
    return line.substr(1);
}

std::optional<std::string_view> TitleText(std::string_view line) {
    // "Title: x" gives ": x".
    if (line.size() < 5 || !SameNoCase(line.substr(0, 5), "title")) return std::nullopt;
    return line.substr(5);
}

ScriptCommand ParseCommandLine(std::string_view line) {
    size_t pos = 0;
    const std::string_view keyword = NextWord(line, pos);
    const std::string_view argument = NextWord(line, pos);
    // Words that do not fit their fields never name a command.
    if (keyword.size() >= kKeywordField || argument.size() >= kArgumentField) return {};
    for (const auto& [name, op] : kKeywords)
        if (SameNoCase(keyword, name)) return {op, std::string(argument)};
    return {};
}

}  // namespace corvane::update
