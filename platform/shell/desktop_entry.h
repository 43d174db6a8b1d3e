// Desktop entries (".desktop" files): where an application id is installed and the command line
// its Exec key gives for one file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

struct DesktopEntry {
    std::string file;       // where it was found
    std::string name;       // Name
    std::string icon;       // Icon
    std::string exec;       // Exec, with the key-file escapes resolved
    std::string tryExec;    // TryExec
    bool hidden = false;    // Hidden=true: the entry counts as deleted
    bool terminal = false;  // Terminal=true: the program needs a terminal window
};

// Reads the [Desktop Entry] group of a desktop file's text.
DesktopEntry ParseDesktopEntry(std::string_view text, std::string file);

// Finds "<id>" under applications/ in $XDG_DATA_HOME, then each of $XDG_DATA_DIRS.
std::optional<DesktopEntry> FindDesktopEntry(std::string_view id);

// The argument vector of Exec for opening file: quoting resolved, %f %F %u %U replaced by the
// file (appended when Exec names none), %i %c %k by icon, name and entry file, %% by %, the
// deprecated codes dropped. Nothing when Exec cannot be split.
std::optional<std::vector<std::string>> ExecArguments(const DesktopEntry& entry,
                                                      const std::string& file);

}  // namespace corvane::platform
