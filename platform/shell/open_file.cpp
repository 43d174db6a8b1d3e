/*
 * Builds command lines for opening a file by asking xdg-mime through CaptureOutput. The first
 * query gives the file's MIME type and the second the desktop entry id of that type's default
 * application; FindDesktopEntry and ExecArguments turn the id into an argument vector. Any failed
 * query, hidden entry or program missing from PATH yields nothing. FindTextEditor falls back from
 * the text/plain default to a fixed list of editors.
 */
#include "platform/shell/open_file.h"

#include <filesystem>
#include <string_view>

#include "platform/shell/desktop_entry.h"
#include "platform/shell/spawn.h"

namespace corvane::platform {
namespace {

// Applies to each query separately, so FindAssociatedProgram can wait up to twice this long.
constexpr int kQueryTimeoutMs = 10000;
constexpr std::string_view kTerminal = "x-terminal-emulator";

constexpr std::string_view kTextEditors[] = {"gnome-text-editor", "gedit", "kwrite", "kate",
                                             "mousepad",          "pluma", "xed",    "featherpad",
                                             "leafpad",           "geany"};

// Empty output gives an empty string, which FindDesktopEntry rejects.
std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// lexically_normal removes "." and ".." without touching the file system: "docs/../a.txt" run from
// /home/u gives /home/u/a.txt. When absolute fails, the name is returned unchanged.
std::string AbsolutePath(const std::string& file) {
    std::error_code ec;
    const auto abs = std::filesystem::absolute(file, ec);
    return ec ? file : abs.lexically_normal().string();
}

std::optional<std::vector<std::string>> DefaultApplication(const std::string& mimeType,
                                                           const std::string& file) {
    const auto id = CaptureOutput({"xdg-mime", "query", "default", mimeType}, kQueryTimeoutMs);
    if (!id) return std::nullopt;
    const auto entry = FindDesktopEntry(FirstLine(*id));
    if (!entry || entry->hidden) return std::nullopt;
    // A TryExec program missing from PATH means the entry is skipped.
    if (!entry->tryExec.empty() && FindOnPath(entry->tryExec).empty()) return std::nullopt;
    auto args = ExecArguments(*entry, file);
    if (!args || FindOnPath(args->front()).empty()) return std::nullopt;
    if (entry->terminal) {
        // Debian's terminal alternative takes the program and its arguments after -e.
        if (FindOnPath(kTerminal).empty()) return std::nullopt;
        // The result reads x-terminal-emulator -e, followed by the program and its arguments.
        args->insert(args->begin(), {std::string(kTerminal), "-e"});
    }
    return args;
}

}  // namespace

std::optional<std::vector<std::string>> FindAssociatedProgram(const std::string& file) {
    const std::string path = AbsolutePath(file);
    const auto type = CaptureOutput({"xdg-mime", "query", "filetype", path}, kQueryTimeoutMs);
    if (!type) return std::nullopt;
    const std::string mimeType = FirstLine(*type);
    // A first line without '/' is no MIME type, even when xdg-mime exited with status 0.
    if (mimeType.find('/') == std::string::npos) return std::nullopt;
    return DefaultApplication(mimeType, path);
}

std::optional<std::vector<std::string>> FindTextEditor(const std::string& file) {
    const std::string path = AbsolutePath(file);
    if (auto args = DefaultApplication("text/plain", path)) return args;
    // The list order is the preference; the file is the editor's only argument.
    for (const auto editor : kTextEditors) {
        if (!FindOnPath(editor).empty()) return std::vector<std::string>{std::string(editor), path};
    }
    return std::nullopt;
}

}  // namespace corvane::platform
