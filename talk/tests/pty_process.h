// Runs a program under test on its own pseudo-terminal, optionally inside a network
// namespace: the test types on the terminal, reads what the program printed with bounded
// waits, and collects its exit status. A program still running at the end is killed.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::talk::testing {

struct ExitStatus {
    bool exited = false;  // false: ended by a signal
    int code = -1;        // exit code, or the signal number
};

class PtyProcess {
  public:
    struct Options {
        std::string netns;          // empty: the test's own network namespace
        bool stdinIsPipe = false;   // keys through a pipe instead of the terminal
        bool stdoutIsPipe = false;  // standard output to a pipe; errors stay on the terminal
    };

    PtyProcess() = default;
    ~PtyProcess();
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    // Starts the program in $CORVANE_BIN_DIR with the arguments; false with Error() set.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const Options& options);
    const std::string& Error() const { return error_; }

    // Writes keys to the program's keyboard (terminal or pipe).
    bool Type(std::string_view bytes);
    // Closes the keyboard pipe (Options::stdinIsPipe): the program sees the end of input.
    void CloseKeyboard();

    // Waits until the output holds text (after "\r\n" became "\n"); false at the time-out.
    bool WaitForOutput(std::string_view text, std::chrono::milliseconds timeout);
    // Everything printed so far, with the terminal's "\r\n" turned back into "\n".
    std::string Output();

    std::optional<ExitStatus> WaitExit(std::chrono::milliseconds timeout);
    void Signal(int sig);
    pid_t Pid() const { return pid_; }
    // The terminal's current settings, as the program left them.
    termios TerminalSettings() const;
    // Processor time (user + system) the program used so far, in clock ticks.
    long CpuTicks() const;

  private:
    // Reads what is waiting, waiting at most timeoutMs for the first bytes.
    void Drain(int timeoutMs);
    int OutputFd() const { return outputPipe_ >= 0 ? outputPipe_ : master_; }

    pid_t pid_ = -1;
    int pidfd_ = -1;
    int master_ = -1;
    int slave_ = -1;
    int keyboardPipe_ = -1;
    int outputPipe_ = -1;
    std::string raw_;
    std::optional<ExitStatus> status_;
    std::string error_;
};

inline constexpr std::chrono::milliseconds kGenerousWait{15000};

}  // namespace corvane::talk::testing
