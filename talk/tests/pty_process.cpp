/*
 * Starts a program from $CORVANE_BIN_DIR on a fresh pseudo-terminal and lets a test drive it.
 * Options can put its standard input or output on pipes and can run it in a named network
 * namespace. Start must succeed first, because it fills the pid and descriptors that Type, Output,
 * WaitForOutput, WaitExit and Signal use. Drain collects everything printed into raw_, reading
 * from the output pipe when there is one and from the terminal master otherwise. Readers see that
 * text with each CR+LF collapsed to LF. A pidfd tells the waits when the child has ended, and the
 * destructor kills and reaps a child that was never reaped.
 */
#include "talk/tests/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "testing/child_process.h"

namespace corvane::talk::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Rounds up, so a deadline 0.4 ms away gives 1 rather than 0, which callers treat as expired; a
// deadline already past gives 0.
int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

// Closes only non-negative descriptors and then stores -1, so a second call on the same field does
// nothing; the destructor relies on this after CloseKeyboard.
void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Drops each CR that is directly followed by LF: "a\r\n" becomes "a\n", while a lone or trailing
// "\r" stays. Callers pass the whole of raw_ every time, so a trailing CR whose LF arrives later
// is collapsed on the next call.
std::string WithPlainLineEnds(const std::string& raw) {
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
        out.push_back(raw[i]);
    }
    return out;
}

// A normal exit gives {true, exit code}, a signal gives {false, signal number}, and any other
// status gives {false, -1}.
ExitStatus FromWaitStatus(int status) {
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
    return {false, WIFSIGNALED(status) ? WTERMSIG(status) : -1};
}

}  // namespace

// Only a started child whose status was never collected is killed; the blocking waitpid then reaps
// it, so no process or zombie outlives the object.
PtyProcess::~PtyProcess() {
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    CloseFd(pidfd_);
    CloseFd(master_);
    CloseFd(slave_);
    CloseFd(keyboardPipe_);
    CloseFd(outputPipe_);
}

bool PtyProcess::Start(const std::string& program, const std::vector<std::string>& args,
                       const Options& options) {
    const char* binDir = std::getenv("CORVANE_BIN_DIR");
    if (binDir == nullptr) {
        error_ = "CORVANE_BIN_DIR is not set";
        return false;
    }
    const std::string path = std::string(binDir) + "/" + program;
    if (access(path.c_str(), X_OK) != 0) {
        error_ = path + ": " + std::strerror(errno);
        return false;
    }
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
        error_ = std::string("openpty: ") + std::strerror(errno);
        return false;
    }
    // Close-on-exec keeps the parent's master and slave descriptors out of the program. The child
    // still gets the slave as descriptors 0 to 2, because dup2 clears the flag on the copies.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    int nsFd = -1;
    if (!options.netns.empty()) {
        // Named namespaces are files under /var/run/netns. The descriptor is opened before fork so
        // that the child only has to call setns.
        nsFd = open(("/var/run/netns/" + options.netns).c_str(), O_RDONLY | O_CLOEXEC);
        if (nsFd < 0) {
            error_ = "netns " + options.netns + ": " + std::strerror(errno);
            return false;
        }
    }
    int keyboard[2] = {-1, -1};
    // Pipes are made only on request; otherwise the arrays stay {-1, -1}, so the CloseFd calls and
    // member assignments after fork leave keyboardPipe_ and outputPipe_ at -1.
    if (options.stdinIsPipe && pipe2(keyboard, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        CloseFd(nsFd);
        return false;
    }
    int output[2] = {-1, -1};
    if (options.stdoutIsPipe && pipe2(output, O_CLOEXEC) != 0) {
        error_ = std::string("pipe: ") + std::strerror(errno);
        CloseFd(nsFd);
        return false;
    }
    // The argument vector is built before fork because the child may not allocate.
    const corvane::testing::ExecArgs argv(path, args);

    pid_ = fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls from here on.
        setsid();
        // setsid left the child without a controlling terminal, so TIOCSCTTY can make the slave
        // its controlling terminal.
        ioctl(slave_, TIOCSCTTY, 0);
        // Exit code 126 marks a failed namespace switch and 127 a failed execv, so WaitExit
        // reports these failures rather than waiting until its time-out.
        if (nsFd >= 0 && setns(nsFd, CLONE_NEWNET) != 0) _exit(126);
        dup2(options.stdinIsPipe ? keyboard[0] : slave_, STDIN_FILENO);
        dup2(options.stdoutIsPipe ? output[1] : slave_, STDOUT_FILENO);
        // Standard error always stays on the terminal, even when standard output goes to a pipe.
        dup2(slave_, STDERR_FILENO);
        execv(argv.Program(), argv.Argv());
        _exit(127);
    }
    // The parent closes the pipe ends the child uses. While output[1] stayed open in the parent,
    // reads on the output pipe could never see end of file.
    CloseFd(nsFd);
    CloseFd(keyboard[0]);
    keyboardPipe_ = keyboard[1];
    CloseFd(output[1]);
    outputPipe_ = output[0];
    // The fork failure is checked only after the descriptors above are closed or handed to
    // members, so nothing leaks on this path.
    if (pid_ < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    // The pidfd becomes readable when the child ends, which lets the poll calls below wake at the
    // exit instead of only at the time-out.
    pidfd_ = int(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd_ < 0) {
        error_ = std::string("pidfd_open: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool PtyProcess::Type(std::string_view bytes) {
    // Keys go to the pipe while it is open and to the terminal master otherwise, which includes
    // after CloseKeyboard.
    const int fd = keyboardPipe_ >= 0 ? keyboardPipe_ : master_;
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        // An interrupted write is retried and a partial write loops on the rest; any other error,
        // or a write of zero bytes, returns false.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(size_t(n));
    }
    return true;
}

void PtyProcess::CloseKeyboard() {
    CloseFd(keyboardPipe_);
}

// Only the first poll waits timeoutMs. Once bytes arrive, wait drops to 0, so the loop keeps
// reading until nothing is ready, a read returns 0 or less, or poll reports something other than
// POLLIN (such as only POLLHUP).
void PtyProcess::Drain(int timeoutMs) {
    int wait = timeoutMs;
    for (;;) {
        pollfd pfd{OutputFd(), POLLIN, 0};
        if (poll(&pfd, 1, wait) <= 0 || !(pfd.revents & POLLIN)) return;
        char buffer[4096];
        const ssize_t n = read(OutputFd(), buffer, sizeof buffer);
        if (n <= 0) return;
        raw_.append(buffer, size_t(n));
        wait = 0;
    }
}

std::string PtyProcess::Output() {
    Drain(0);
    return WithPlainLineEnds(raw_);
}

// Checks the text read so far, then sleeps in poll on both the output and the pidfd until the
// deadline. It gives a final answer as soon as the child has ended and no output is pending.
bool PtyProcess::WaitForOutput(std::string_view text, std::chrono::milliseconds timeout) {
    if (pidfd_ < 0) return false;  // never started
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        Drain(0);
        if (WithPlainLineEnds(raw_).find(text) != std::string::npos) return true;
        const int left = MsLeft(deadline);
        if (left == 0) return false;
        pollfd fds[2] = {{OutputFd(), POLLIN, 0}, {pidfd_, POLLIN, 0}};
        // The child counts as finished only when the pidfd fired and the output had nothing to
        // read; if output is ready, the loop reads it first and checks again.
        if (poll(fds, 2, left) > 0 && !(fds[0].revents & POLLIN) && fds[1].revents) {
            Drain(0);  // the program has ended: what it printed is all there is
            return WithPlainLineEnds(raw_).find(text) != std::string::npos;
        }
    }
}

std::optional<ExitStatus> PtyProcess::WaitExit(std::chrono::milliseconds timeout) {
    // Without a started child there is no status to wait for, so this returns the empty optional.
    if (pidfd_ < 0) return status_;  // never started
    const auto deadline = Clock::now() + timeout;
    while (!status_) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs. Storing status_ here also
        // stops the destructor and Signal from touching the pid.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = FromWaitStatus(status);
            break;
        }
        const int left = MsLeft(deadline);
        if (left == 0) break;
        pollfd fds[2] = {{OutputFd(), POLLIN, 0}, {pidfd_, POLLIN, 0}};
        // poll also wakes on new output, which is drained each round, so a program writing a lot
        // keeps running while WaitExit waits.
        poll(fds, 2, left);
        Drain(0);
    }
    // A last drain picks up what the program printed just before it ended.
    Drain(0);
    return status_;
}

void PtyProcess::Signal(int sig) {
    // Only a running, unreaped child is signalled, so a pid already reaped is never used again.
    if (pid_ > 0 && !status_) kill(pid_, sig);
}

termios PtyProcess::TerminalSettings() const {
    termios t{};
    // Reading through the slave still works after the program has ended, because the parent keeps
    // slave_ open until destruction.
    tcgetattr(slave_, &t);
    return t;
}

long PtyProcess::CpuTicks() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name in parentheses may itself hold spaces or ')', so parsing starts after the
    // last ')'. For "12 (a b) S 1 ...", close + 2 skips ") " and the fields begin at "S", counted
    // as field 3.
    const size_t close = line.rfind(')');
    // A stat file that cannot be read leaves the line empty, and the result is -1.
    if (close == std::string::npos) return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    // After the name: state is field 3 of the line; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14) utime = std::stol(field);
        if (index == 15) stime = std::stol(field);
    }
    return utime + stime;
}

}  // namespace corvane::talk::testing
