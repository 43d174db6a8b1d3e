/*
 * Runs programs from argument vectors, never through a shell. FindOnPath resolves argv[0], and
 * ArgVector builds the execv array before fork so that the child only makes async-signal-safe
 * calls. CaptureOutput forks one child into its own process group and reads its standard output
 * through a pipe until end of file or the deadline; at a time-out it kills the whole group, then
 * it reaps the child. StartDetached forks a middle process that starts a new session, forks the
 * program and exits at once. A close-on-exec pipe tells the caller whether exec failed.
 */
#include "platform/shell/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace corvane::platform {
namespace {

// How long StartDetached waits for the exec report before it gives up.
constexpr int kExecReportMs = 10000;

// Everything the child needs is prepared before fork: after it only async-signal-safe calls.
struct ArgVector {
    explicit ArgVector(const std::string& path, const std::vector<std::string>& argv)
        : program(path), args(argv) {
        // pointers refer into the strings of args, so args is never changed after construction.
        for (auto& a : args) pointers.push_back(a.data());
        pointers.push_back(nullptr);
    }
    std::string program;
    std::vector<std::string> args;
    std::vector<char*> pointers;
};

// Ignored dispositions and the blocked mask survive exec, so they are reset here to give the
// program the default behaviour.
void ResetSignals() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM}) sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

void NullInput() {
    const int fd = ::open("/dev/null", O_RDONLY);
    // If open returns 0, standard input was closed and /dev/null already sits there.
    if (fd >= 0 && fd != 0) {
        dup2(fd, 0);
        ::close(fd);
    }
}

void WaitChild(pid_t pid, int* status) {
    // Only EINTR is retried; any other waitpid failure ends the wait.
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

// An empty PATH entry means the current directory, so "/usr/bin::/bin" checks /usr/bin/p, then
// ./p, then /bin/p. A PATH that is unset falls back to the three standard directories.
std::string FindOnPath(std::string_view program) {
    if (program.empty()) return {};
    auto executable = [](const std::string& p) { return ::access(p.c_str(), X_OK) == 0; };
    if (program.find('/') != std::string_view::npos) {
        const std::string p(program);
        return executable(p) ? p : std::string();
    }
    const char* env = std::getenv("PATH");
    const std::string_view path = env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t colon = path.find(':', start);
        std::string dir(
            path.substr(start, colon == std::string_view::npos ? path.npos : colon - start));
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + '/' + std::string(program);
        if (executable(candidate)) return candidate;
        if (colon == std::string_view::npos) return {};
        start = colon + 1;
    }
}

std::optional<std::string> CaptureOutput(const std::vector<std::string>& argv, int timeoutMs) {
    if (argv.empty()) return std::nullopt;
    const std::string path = FindOnPath(argv[0]);
    if (path.empty()) return std::nullopt;
    ArgVector av(path, argv);
    int out[2];
    // Close-on-exec leaves the program only the copy that dup2 puts on descriptor 1, so the read
    // end sees end of file once that copy closes.
    if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        setpgid(0, 0);
        ResetSignals();
        NullInput();
        dup2(out[1], 1);
        const int devnull = ::open("/dev/null", O_WRONLY);
        // Standard error goes to /dev/null so that messages do not mix into the captured text.
        if (devnull >= 0) dup2(devnull, 2);
        execv(av.program.c_str(), av.pointers.data());
        // Exit status 127 on a failed exec makes the parent return nothing.
        _exit(127);
    }
    setpgid(pid, pid);  // also here, so the time-out's kill never races the child's own call
    ::close(out[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd pfd{out[0], POLLIN, 0};
        const int r = poll(&pfd, 1, int(left.count()));
        if (r < 0 && errno == EINTR) continue;
        // A poll time-out loops back, and the deadline check then ends the loop.
        if (r <= 0) continue;
        char chunk[4096];
        const ssize_t n = ::read(out[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        // End of file means every writer has closed its copy, including any children that
        // inherited standard output.
        if (n <= 0) break;
        text.append(chunk, size_t(n));
    }
    ::close(out[0]);
    // Its whole process group: a script's own children must not outlive the time-out.
    if (timedOut) kill(-pid, SIGKILL);
    int status = 0;
    WaitChild(pid, &status);
    // Output is returned only for a normal exit with status 0.
    if (timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

bool StartDetached(const std::vector<std::string>& argv, std::string& error) {
    if (argv.empty()) {
        error = "nothing to start";
        return false;
    }
    const std::string path = FindOnPath(argv[0]);
    if (path.empty()) {
        error = argv[0] + ": program not found";
        return false;
    }
    ArgVector av(path, argv);
    // The started program's end of this pipe closes at its exec; a failed exec writes errno.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const pid_t middle = fork();
    if (middle < 0) {
        error = std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (middle == 0) {
        // The new session carries over to the program, which has no controlling terminal.
        setsid();
        const pid_t child = fork();
        if (child != 0) {
            if (child < 0) {
                const int err = errno;
                (void)!::write(report[1], &err, sizeof err);
            }
            // Exiting at once leaves the program orphaned and adopted by another process that
            // reaps it, while the caller reaps only this short-lived middle process.
            _exit(0);
        }
        ResetSignals();
        NullInput();
        execv(av.program.c_str(), av.pointers.data());
        const int err = errno;
        (void)!::write(report[1], &err, sizeof err);
        _exit(127);
    }
    ::close(report[1]);
    int status = 0;
    WaitChild(middle, &status);
    // The middle process has been reaped, so the program is the only writer left. Either it writes
    // an errno or its exec closes the pipe, and a successful exec reads 0 bytes.
    pollfd pfd{report[0], POLLIN, 0};
    int r;
    while ((r = poll(&pfd, 1, kExecReportMs)) < 0 && errno == EINTR) {
    }
    int err = 0;
    ssize_t n = 0;
    if (r > 0) {
        while ((n = ::read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
        }
    }
    ::close(report[0]);
    // No report within kExecReportMs counts as failure, even though the child may still be
    // running.
    if (r <= 0) {
        error = path + ": no report from the started program";
        return false;
    }
    if (n > 0) {
        error = path + ": " + std::strerror(err);
        return false;
    }
    return true;
}

}  // namespace corvane::platform
