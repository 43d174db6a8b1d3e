// Starting programs from an argument vector, never through a shell, so that no file name can
// turn into a command.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

// The executable that PATH gives for program (a name with '/' is taken as it is); empty when
// there is none.
std::string FindOnPath(std::string_view program);

// Runs argv[0] (looked up on PATH) with no input and returns what it printed when it exits with
// status 0 within timeoutMs; the program and its children are killed at the time-out.
std::optional<std::string> CaptureOutput(const std::vector<std::string>& argv, int timeoutMs);

// Starts argv[0] (looked up on PATH) in its own session, so that it outlives the caller and
// leaves no zombie. False with error set when it could not be started.
bool StartDetached(const std::vector<std::string>& argv, std::string& error);

}  // namespace corvane::platform
