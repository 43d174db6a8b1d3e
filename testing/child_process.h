// A program started by a test: its standard output read line by line with a bounded wait, and
// stopped and reaped when the test ends. Tests that fork and exec by themselves share the
// argument vector.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::testing {

// The path of a program built by this project ($CORVANE_BIN_DIR/name).
std::string BinPath(const std::string& name);

// The argument vector of an exec: the program, its arguments and the closing null. Made before
// the fork, as a child of a process with threads may only make async-signal-safe calls.
class ExecArgs {
  public:
    ExecArgs(const std::string& program, const std::vector<std::string>& args);
    ExecArgs(const ExecArgs&) = delete;
    ExecArgs& operator=(const ExecArgs&) = delete;
    const char* Program() const { return text_.front().c_str(); }
    char* const* Argv() const { return argv_.data(); }

  private:
    std::vector<std::string> text_;
    std::vector<char*> argv_;
};

class ChildProcess {
  public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with args; env entries are added to (or replace in) the test's environment.
    // Standard error stays the test's, so a failing child explains itself in the test output.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& env = {});

    // One line of standard output without its line feed; nothing when none came in time.
    std::optional<std::string> ReadLine(int timeoutMs);

    // The exit status once the program has ended within timeoutMs (as waitpid reports it).
    std::optional<int> WaitExit(int timeoutMs);

    // SIGTERM, then SIGKILL after graceMs; reaps the program. Returns its wait status, or
    // nothing when it was not running.
    std::optional<int> Stop(int graceMs = 5000);

    pid_t Pid() const { return pid_; }
    bool Running() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string pending_;
};

}  // namespace corvane::testing
