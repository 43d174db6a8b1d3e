/*
 * Starts a program with its standard output on a pipe, buffers that output and splits it at line
 * feeds, and reaps the program with bounded waits. Start stops any earlier child first, so one
 * object holds at most one process and one pipe end. WaitExit closes the pipe end once it reaps,
 * and Stop goes through WaitExit after each signal. ReadLine keeps unread bytes in pending_
 * between calls, so one read that brings several lines hands them out one at a time.
 */
#include "testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace corvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0, because a negative time-out would make poll wait without end; a deadline already 3
// ms past gives 0.
int LeftMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

}  // namespace

// Without CORVANE_BIN_DIR the current directory is used: BinPath("linesim") gives "./linesim".
std::string BinPath(const std::string& name) {
    const char* dir = std::getenv("CORVANE_BIN_DIR");
    return std::string(dir ? dir : ".") + "/" + name;
}

ExecArgs::ExecArgs(const std::string& program, const std::vector<std::string>& args) {
    text_.push_back(program);
    text_.insert(text_.end(), args.begin(), args.end());
    // The pointers aim into text_'s strings, which are all in place before the first pointer is
    // taken, so no later growth can move them.
    for (auto& a : text_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env) {
    // An earlier child is stopped and reaped first, so its pid and pipe end are not lost.
    Stop();
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return false;

    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        // Matching the key with its '=' keeps key PATH from dropping an entry such as PATHX.
        for (const auto& [k, v] : env) replaced |= entry.rfind(k + "=", 0) == 0;
        if (!replaced) envText.push_back(entry);
    }
    for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    const ExecArgs argv(program, args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = -1;
    // posix_spawn, not posix_spawnp: the program is taken as a path and PATH is not searched.
    const int rc = posix_spawn(&pid, argv.Program(), &actions, nullptr, argv.Argv(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end whatever the outcome, so after the child exits a read sees
    // end of file instead of blocking.
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        return false;
    }
    pid_ = pid;
    out_ = pipeFds[0];
    pending_.clear();
    return true;
}

std::optional<std::string> ChildProcess::ReadLine(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // A line already buffered is returned without polling, even after the pipe has closed.
        if (const size_t nl = pending_.find('\n'); nl != std::string::npos) {
            std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return line;
        }
        if (out_ < 0) return std::nullopt;
        pollfd pfd{out_, POLLIN, 0};
        // One deadline spans every poll of this call, so several partial reads together stay
        // within timeoutMs; what came stays in pending_.
        if (poll(&pfd, 1, LeftMs(deadline)) <= 0) return std::nullopt;
        char buf[512];
        const ssize_t n = read(out_, buf, sizeof buf);
        // On end of file a last line without a line feed stays in pending_ and is never returned.
        if (n <= 0) return std::nullopt;
        pending_.append(buf, size_t(n));
    }
}

std::optional<int> ChildProcess::WaitExit(int timeoutMs) {
    if (pid_ <= 0) return std::nullopt;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // WNOHANG with a 5 ms sleep between tries lets the wait end at the deadline.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            if (out_ >= 0) close(out_);
            out_ = -1;
            return status;
        }
        if (LeftMs(deadline) == 0) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::optional<int> ChildProcess::Stop(int graceMs) {
    if (pid_ <= 0) return std::nullopt;
    kill(pid_, SIGTERM);
    if (auto status = WaitExit(graceMs)) return status;
    kill(pid_, SIGKILL);
    return WaitExit(60000);
}

}  // namespace corvane::testing
