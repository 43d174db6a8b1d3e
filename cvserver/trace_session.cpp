#include "cvserver/trace_session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "cvserver/program_runner.h"
#include "protocol/code_pages.h"
#include "protocol/result_codes.h"

namespace corvane::server {

size_t CompleteUtf8Prefix(std::string_view text) {
    // Look back over at most three continuation bytes for the start of the last character.
    size_t i = text.size();
    for (size_t back = 0; back < 4 && i > 0; ++back) {
        const auto b = static_cast<unsigned char>(text[i - 1]);
        if ((b & 0xC0) != 0x80) {
            const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            return back + 1 >= need ? text.size() : i - 1;
        }
        --i;
    }
    return text.size();
}

int TraceSession::Start(const std::string& command, int dirFd) {
    Stop();
    if (!platform::OpenPseudoTerminal(console_, platform::PtyUse::Console)) return rc::kServerError;
    termios t{};
    if (tcgetattr(console_.master.Get(), &t) == 0) {
        t.c_cc[VERASE] = 0x08;
        t.c_iflag |= IUTF8;
        tcsetattr(console_.master.Get(), TCSANOW, &t);
    }
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(console_.master.Get(), TIOCSWINSZ, &size);

    const std::string slave = console_.slavePath;
    const pid_t pid = fork();
    if (pid < 0) {
        console_.master.Reset();
        return rc::kServerError;
    }
    if (pid == 0) {
        setsid();  // a session, and so a process group, of its own
        const int fd = open(slave.c_str(), O_RDWR);
        if (fd < 0) _exit(127);
        ioctl(fd, TIOCSCTTY, 0);
        dup2(fd, STDIN_FILENO);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        if (fd > STDERR_FILENO) close(fd);
        // The console shows text as it comes; no escape sequences are understood.
        ExecShell(command, dirFd, "dumb");
    }
    pid_ = pid;
    partial_.clear();
    return rc::kOk;
}

std::string TraceSession::TakeOutput(size_t max) {
    std::string utf8 = std::move(partial_);
    partial_.clear();
    char buf[4096];
    while (utf8.size() < max && console_.master.Valid()) {
        const ssize_t n = read(console_.master.Get(), buf, std::min(sizeof buf, max - utf8.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // nothing more now, or nobody left on the console (EIO)
        utf8.append(buf, size_t(n));
    }
    const size_t whole = CompleteUtf8Prefix(utf8);
    partial_ = utf8.substr(whole);
    utf8.resize(whole);
    return Win2Dos(utf8);
}

void TraceSession::Input(std::string_view bytes) {
    if (!console_.master.Valid() || bytes.empty()) return;
    const std::string utf8 = FromWin1251(bytes);
    // A program that does not read loses what does not fit its console.
    size_t done = 0;
    while (done < utf8.size()) {
        const ssize_t w = write(console_.master.Get(), utf8.data() + done, utf8.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += size_t(w);
    }
}

bool TraceSession::Ended() {
    if (pid_ <= 0) return true;
    // Looked at without reaping: until it is reaped, the group's number cannot be taken by
    // another process, so the group is ended first.
    siginfo_t info{};
    if (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
        return false;
    EndProgram();
    return true;
}

void TraceSession::Stop() {
    console_.master.Reset();
    EndProgram();
}

void TraceSession::EndProgram() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}

}  // namespace corvane::server
