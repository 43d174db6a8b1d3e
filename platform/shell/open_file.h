// Opening a local file with the program that the desktop associates with its type. Finding the
// program and starting it are separate steps, since the client tells the two failures apart.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {

// The command line that opens file with its type's default application (xdg-mime and the
// application's desktop entry); nothing when the type has none or its program is missing. A
// program that needs a terminal is run in x-terminal-emulator, and not found without one.
// The file is passed as an absolute path, so that no name is taken for an option.
std::optional<std::vector<std::string>> FindAssociatedProgram(const std::string& file);

// The command line that opens file in a graphical text editor: the default application for
// text/plain, else the first known editor on PATH; nothing when there is none. A terminal
// editor ($EDITOR) is no choice for a windowed program.
std::optional<std::vector<std::string>> FindTextEditor(const std::string& file);

}  // namespace corvane::platform
