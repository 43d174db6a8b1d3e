/*
 * Starts the Python FTP server as a child process with flags built from FtpServerOptions, and
 * waits until it prints READY on a pipe. Stop sends SIGTERM, then SIGKILL if the child has not
 * exited in time. The child's stderr goes to server.err in the work folder, whose text becomes the
 * reason when the start fails. Commands and Transfers read the server's log files line by line,
 * and TreeOf lists a folder.
 */
#include "update/tests/ftp_test_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "testing/child_process.h"

namespace corvane::update::testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A loaded machine under the sanitizers may take a while to start Python.
constexpr auto kStartBound = 30s;
constexpr auto kStopBound = 10s;

// Polls every 10 ms with WNOHANG, which also reaps the child once it has exited; returns false at
// the bound while the child still runs.
bool WaitExit(pid_t pid, std::chrono::steady_clock::duration bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Reads from fd until "READY\n" arrives, the pipe ends or the bound passes.
bool AwaitReady(int fd) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + kStartBound;
    while (got.find("READY\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd pfd{fd, POLLIN, 0};
        // A timeout or an interrupted poll loops back to the deadline check instead of reading.
        if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        // 0 means the child closed its end of the pipe, as it does on exit, so READY can no longer
        // come.
        if (n <= 0) return false;
        // Text is gathered across reads, since "READY\n" may arrive split.
        got.append(buf, static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

bool FtpTestServer::Start(const fs::path& root, const fs::path& work,
                          const FtpServerOptions& options, std::string& why) {
    log_ = work / "commands.log";
    transfers_ = work / "transfers.log";
    const fs::path errors = work / "server.err";
    std::vector<std::string> args = {UPDATE_TEST_SERVER,
                                     "--root",
                                     root.string(),
                                     "--user",
                                     options.user,
                                     "--password",
                                     options.password,
                                     "--log",
                                     log_.string(),
                                     "--greeting-lines",
                                     std::to_string(options.greetingLines),
                                     "--transfers",
                                     transfers_.string()};
    if (!options.hangupAt.empty()) args.insert(args.end(), {"--hangup-at", options.hangupAt});
    if (options.noData) args.emplace_back("--no-data");
    if (options.stallDataSeconds > 0)
        args.insert(args.end(), {"--stall-data", std::to_string(options.stallDataSeconds)});
    if (options.storeFails) args.emplace_back("--store-fails");

    // Built before fork, so the child only calls dup2, open, execv and _exit.
    const corvane::testing::ExecArgs argv(UPDATE_TEST_PYTHON, args);
    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the server. dup2 gives the child a stdout copy without
    // that flag, so only stdout survives execv.
    if (pipe2(out, O_CLOEXEC) != 0) {
        why = "pipe failed";
        return false;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, STDERR_FILENO);
        execv(argv.Program(), argv.Argv());
        // Reached only when execv failed; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // The parent must close the write end, or read would never see the pipe end when the child
    // dies.
    close(out[1]);
    // A failed fork leaves pid_ at -1, so ready is false and Stop returns at once.
    const bool ready = pid_ > 0 && AwaitReady(out[0]);
    close(out[0]);
    if (!ready) {
        Stop();
        why = "the FTP test server did not start: " + ReadFile(errors);
    }
    return ready;
}

void FtpTestServer::Stop() {
    // Returns at once when no child runs, so calling Stop again, as the destructor does, is
    // harmless.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!WaitExit(pid_, kStopBound)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

namespace {

std::vector<std::string> LinesOf(const fs::path& path) {
    std::vector<std::string> lines;
    // A missing log file yields no lines.
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

std::vector<std::string> FtpTestServer::Commands() const {
    return LinesOf(log_);
}

std::vector<std::string> FtpTestServer::Transfers() const {
    return LinesOf(transfers_);
}

std::vector<std::string> TreeOf(const fs::path& root) {
    std::vector<std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).string();
        if (e.is_directory()) rel += '/';
        entries.push_back(rel);
    }
    // Directory iteration order is unspecified, so the entries are sorted.
    std::sort(entries.begin(), entries.end());
    return entries;
}

}  // namespace corvane::update::testing
