/*
 * Prepares and starts programs for the run and trace requests. SplitCommand separates the program
 * word from its arguments, and FindProgram maps the word to an executable host path. ShellCommand
 * quotes only that path for sh, leaving the arguments as typed. ExecShell or StartDetached then
 * runs the command.
 */
#include "cvserver/program_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "cvserver/confined_fs.h"
#include "protocol/result_codes.h"

namespace corvane::server {
namespace {

bool IsExecutableFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && (st.st_mode & 0111);
}

// Wraps the text in single quotes and ends and reopens the quote around each apostrophe, so it's
// becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

CommandLine SplitCommand(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    text.remove_prefix(first);
    CommandLine cmd;
    size_t end = 0;
    if (text[0] == '"') {
        const size_t close = text.find('"', 1);
        // An unclosed quote takes the rest as the word: "\"a b" gives word "a b" and no arguments.
        cmd.word = std::string(text.substr(1, close == std::string_view::npos ? close : close - 1));
        end = close == std::string_view::npos ? text.size() : close + 1;
    } else {
        end = std::min(text.find_first_of(" \t"), text.size());
        cmd.word = std::string(text.substr(0, end));
    }
    const size_t args = text.find_first_not_of(" \t", end);
    if (args != std::string_view::npos) cmd.rest = std::string(text.substr(args));
    return cmd;
}

int FindProgram(const DriveTable& drives, std::string_view word, std::string& hostPath) {
    if (word.empty()) return rc::kBadParameters;
    const bool isPath = word.find_first_of("\\/:") != std::string_view::npos;
    Location where;
    // A nonzero result from Resolve is passed on unchanged.
    if (int r = drives.Resolve(word, where)) return r;
    struct stat st {};
    const int local = StatAt(drives, where, st);
    if (local == rc::kOk && IsExecutableFile(st)) {
        hostPath = drives.HostPath(where);
        return rc::kOk;
    }
    // A name with a drive, slash or backslash is never searched on PATH.
    if (isPath) return local == rc::kOk ? rc::kForbidden : local;

    const char* env = std::getenv("PATH");
    const std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // A start equal to size still runs once, so a trailing colon yields one more entry, which is
    // empty and skipped.
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        const std::string dir = path.substr(start, end - start);
        start = end + 1;
        if (dir.empty() || dir[0] != '/') continue;  // only absolute search directories
        const std::string candidate = dir + "/" + std::string(word);
        // Both the mode bits and access(X_OK) must pass, so a file that only others may execute is
        // passed over.
        if (stat(candidate.c_str(), &st) == 0 && IsExecutableFile(st) &&
            access(candidate.c_str(), X_OK) == 0) {
            hostPath = candidate;
            return rc::kOk;
        }
    }
    // A non-executable file in the current directory still gives kForbidden after a fruitless
    // search.
    return local == rc::kOk ? rc::kForbidden : rc::kNoSuchFile;
}

std::string ShellCommand(const std::string& hostPath, std::string_view rest) {
    std::string command = ShellQuote(hostPath);
    if (!rest.empty()) command += " " + std::string(rest);
    return command;
}

void ExecShell(const std::string& command, int dirFd, const char* term) {
    sigset_t none;
    sigemptyset(&none);
    // A blocked signal mask and an ignored SIGPIPE both survive exec, so the program would inherit
    // them without this reset.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    // 127 is the status a shell gives for a command it cannot run.
    if (fchdir(dirFd) != 0) _exit(127);
    if (term) setenv("TERM", term, 1);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

int StartDetached(const std::string& command, int dirFd) {
    const pid_t child = fork();
    if (child < 0) return rc::kServerError;
    if (child == 0) {
        // The middle process ends at once; the program is adopted by init and never a zombie here.
        setsid();
        const pid_t program = fork();
        // The middle process exits with 0 once the program's process exists, or with 1 if that
        // fork failed; the parent turns this into kOk or kServerError.
        if (program != 0) _exit(program < 0 ? 1 : 0);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            if (null > STDERR_FILENO) close(null);
        }
        ExecShell(command, dirFd, nullptr);
    }
    int status = 0;
    // Reaps the middle process, retrying after signal interruptions.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? rc::kOk : rc::kServerError;
}

}  // namespace corvane::server
