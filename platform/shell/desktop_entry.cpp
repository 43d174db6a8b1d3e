/*
 * Reads desktop entry files and turns their Exec key into an argument vector. FindDesktopEntry
 * walks DataDirs in order and hands the first applications/<id> file it can open to
 * ParseDesktopEntry. That parser keeps six keys of the [Desktop Entry] group, with the key-file
 * escapes undone by Unescape. ExecArguments splits the stored Exec with SplitExec and then expands
 * the field codes inside each argument. Because the file name is substituted after splitting,
 * spaces in it never split an argument.
 */
#include "platform/shell/desktop_entry.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace corvane::platform {
namespace {

// Only a trailing '\r' is removed, so files with CRLF line ends parse like LF ones.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The key-file escapes; others are kept for the Exec quoting that comes after.
std::string Unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // For example, "a\sb" becomes "a b", while "\$" stays "\$" for SplitExec. A lone backslash
        // at the end is kept.
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char n = s[i + 1];
            const char* to = n == 's'    ? " "
                             : n == 'n'  ? "\n"
                             : n == 't'  ? "\t"
                             : n == 'r'  ? "\r"
                             : n == '\\' ? "\\"
                                         : nullptr;
            if (to) {
                out += to;
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Splits on unquoted spaces and tabs. Double quotes group text and may join unquoted text in the
// same argument, so "my file".txt gives my file.txt. Inside quotes a backslash escapes only " ` $
// and \, and any other backslash is kept; outside quotes a backslash is literal. A quote left open
// gives nothing, and "" gives one empty argument because inArg is set.
std::optional<std::vector<std::string>> SplitExec(std::string_view exec) {
    std::vector<std::string> args;
    std::string cur;
    bool inArg = false;
    bool quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size() &&
                std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                cur += exec[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == ' ' || c == '\t') {
            // Runs of blanks produce no empty arguments, since inArg is false after the first one.
            if (inArg) args.push_back(std::move(cur));
            cur.clear();
            inArg = false;
        } else {
            if (c == '"')
                quoted = true;
            else
                cur += c;
            inArg = true;
        }
    }
    if (quoted) return std::nullopt;
    if (inArg) args.push_back(std::move(cur));
    return args;
}

// XDG_DATA_HOME counts only when it is an absolute path; otherwise $HOME/.local/share is used, and
// nothing at all when HOME is unset. XDG_DATA_DIRS falls back to the two standard directories when
// unset or empty.
std::vector<std::string> DataDirs() {
    std::vector<std::string> dirs;
    const char* home = std::getenv("XDG_DATA_HOME");
    if (home && *home == '/') {
        dirs.emplace_back(home);
    } else if (const char* h = std::getenv("HOME")) {
        dirs.push_back(std::string(h) + "/.local/share");
    }
    const char* env = std::getenv("XDG_DATA_DIRS");
    std::string_view list = (env && *env) ? env : "/usr/local/share:/usr/share";
    while (!list.empty()) {
        const size_t colon = list.find(':');
        const auto dir = list.substr(0, colon);
        // Relative entries, and the empty ones between two colons, are skipped.
        if (dir.starts_with('/')) dirs.emplace_back(dir);
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
    return dirs;
}

}  // namespace

// Lines before any group header or inside other groups are skipped. A repeated key overwrites the
// earlier value, and localized keys such as Name[fr] match none of the names below. Hidden and
// Terminal are true only for the exact text "true".
DesktopEntry ParseDesktopEntry(std::string_view text, std::string file) {
    DesktopEntry entry;
    entry.file = std::move(file);
    bool inGroup = false;
    std::istringstream lines{std::string(text)};
    for (std::string raw; std::getline(lines, raw);) {
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // A later [Desktop Entry] header makes its group count again.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const size_t eq = line.find('=');
        if (!inGroup || eq == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string value = Unescape(Trim(line.substr(eq + 1)));
        if (key == "Exec")
            entry.exec = value;
        else if (key == "TryExec")
            entry.tryExec = value;
        else if (key == "Name")
            entry.name = value;
        else if (key == "Icon")
            entry.icon = value;
        else if (key == "Hidden")
            entry.hidden = value == "true";
        else if (key == "Terminal")
            entry.terminal = value == "true";
    }
    return entry;
}

std::optional<DesktopEntry> FindDesktopEntry(std::string_view id) {
    // Without a '/', the id names a file directly inside each applications directory.
    if (id.empty() || id.find('/') != std::string_view::npos || !id.ends_with(".desktop"))
        return std::nullopt;
    for (const auto& dir : DataDirs()) {
        const std::string path = dir + "/applications/" + std::string(id);
        std::ifstream in(path, std::ios::binary);
        // The first file that opens wins; later directories are not searched, even when that entry
        // is hidden.
        if (!in) continue;
        std::ostringstream text;
        text << in.rdbuf();
        return ParseDesktopEntry(text.str(), path);
    }
    return std::nullopt;
}

// With Exec=editor --new %U and file /tmp/a this gives editor --new /tmp/a; with Exec=viewer it
// gives viewer /tmp/a. A '%' at the end of an argument is kept as it is.
std::optional<std::vector<std::string>> ExecArguments(const DesktopEntry& entry,
                                                      const std::string& file) {
    const auto split = SplitExec(entry.exec);
    if (!split || split->empty()) return std::nullopt;
    std::vector<std::string> args;
    bool fileGiven = false;
    for (const auto& arg : *split) {
        // Only a standalone %i expands to two arguments, --icon and the icon, or to none when
        // there is no icon.
        if (arg == "%i") {
            if (!entry.icon.empty()) {
                args.emplace_back("--icon");
                args.push_back(entry.icon);
            }
            continue;
        }
        std::string out;
        for (size_t i = 0; i < arg.size(); ++i) {
            if (arg[i] != '%' || i + 1 == arg.size()) {
                out += arg[i];
                continue;
            }
            switch (arg[++i]) {
                case 'f':
                case 'F':
                case 'u':
                case 'U':
                    out += file;
                    fileGiven = true;
                    break;
                case 'c':
                    out += entry.name;
                    break;
                case 'k':
                    out += entry.file;
                    break;
                case 'i':
                    out += entry.icon;
                    break;
                case '%':
                    out += '%';
                    break;
                default:
                    break;  // deprecated codes expand to nothing
            }
        }
        // An argument that expands to nothing, such as a lone %c with an empty name, is dropped.
        if (!out.empty()) args.push_back(std::move(out));
    }
    // This yields nothing when every argument was dropped, so callers can rely on front()
    // existing.
    if (args.empty()) return std::nullopt;
    if (!fileGiven) args.push_back(file);
    return args;
}

}  // namespace corvane::platform
