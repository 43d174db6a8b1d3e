#include "cvctl/trace_relay.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "cvclient/remote/run_trace.h"
#include "cvctl/interrupt.h"
#include "cvctl/key_bytes.h"
#include "protocol/code_pages.h"

namespace corvane::cvctl {
namespace {

// Keys reach us one by one and unechoed; Ctrl-C still interrupts. Restored on every return.
class KeyMode {
public:
    explicit KeyMode(int fd) : fd_(fd), active_(isatty(fd) && tcgetattr(fd, &saved_) == 0) {
        if (!active_) return;
        termios t = saved_;
        t.c_lflag &= ~tcflag_t(ICANON | ECHO);
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd_, TCSANOW, &t);
    }
    ~KeyMode() {
        if (active_) tcsetattr(fd_, TCSANOW, &saved_);
    }
    KeyMode(const KeyMode&) = delete;
    KeyMode& operator=(const KeyMode&) = delete;

private:
    int fd_;
    bool active_;
    termios saved_{};
};

}  // namespace

bool RelayConsole(remote::Session& s, int inputFd, std::FILE* output) {
    KeyMode mode(inputFd);
    KeyBytes keys;
    bool inputOpen = true;
    while (!Interrupted()) {
        if (inputOpen) {
            pollfd p{inputFd, POLLIN, 0};
            if (poll(&p, 1, remote::kConsolePollMs) > 0) {
                char buf[256];
                const ssize_t n = ::read(inputFd, buf, sizeof buf);
                if (n > 0) remote::SendKeys(s, keys.Feed(std::string_view(buf, size_t(n))));
                else if (n == 0 || errno != EINTR) inputOpen = false;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(remote::kConsolePollMs));
        }
        const std::string chunk = remote::ConsolePoll(s);
        if (remote::IsEndOfProgram(chunk)) return true;
        if (!chunk.empty()) {
            std::fputs(Dos2Win(chunk).c_str(), output);
            std::fflush(output);
        }
    }
    return false;
}

}  // namespace corvane::cvctl
