// Starting programs for the run and trace requests. Running a command line is what these
// requests are for; the server only confines where the program is looked up, and it serves only
// the line it was given.
#pragma once

#include <string>
#include <string_view>

#include "cvserver/drive_table.h"

namespace corvane::server {

struct CommandLine {
    std::string word;  // the program, as named
    std::string rest;  // the arguments, as typed
};

// The first word (in double quotes when it holds spaces) and the rest.
CommandLine SplitCommand(std::string_view text);

// Looks the program up as DOS does: a name with a drive or a backslash is a path on the drives;
// a bare name is an executable file of the current directory first, then one on the search path.
// Returns 0 with the host path, 59 when there is none, 42 when the name is a file that is not
// executable or leads outside the drives.
int FindProgram(const DriveTable& drives, std::string_view word, std::string& hostPath);

// The shell command that runs the program with its arguments.
std::string ShellCommand(const std::string& hostPath, std::string_view rest);

// Starts /bin/sh -c command in the directory dirFd, in a session of its own, with its standard
// streams on /dev/null and no child left behind to reap. Returns 0, or 21 when it cannot start.
int StartDetached(const std::string& command, int dirFd);

// In a child just forked: default signal handling, the directory, TERM; then the shell. Never
// returns.
[[noreturn]] void ExecShell(const std::string& command, int dirFd, const char* term);

}  // namespace corvane::server
