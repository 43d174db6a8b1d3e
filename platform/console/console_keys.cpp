#include "platform/console/console_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/console/key_decoder.h"

namespace corvane::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until deadline for poll(); -1 (no limit) when there is no deadline.
int PollWait(std::optional<Clock::time_point> deadline) {
    if (!deadline) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

std::optional<Clock::time_point> DeadlineAfter(int ms) {
    if (ms < 0) return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(ms);
}

}  // namespace

ConsoleKeys::ConsoleKeys(int fd, int escWaitMs) : fd_(fd), escWaitMs_(escWaitMs) {}

bool ConsoleKeys::KeyWaiting() {
    return Fill(0);
}

std::optional<uint8_t> ConsoleKeys::ReadKey(int timeoutMs) {
    const auto deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        if (Fill(PollWait(deadline))) {
            const uint8_t code = codes_.front();
            codes_.pop_front();
            return code;
        }
        if (ended_ || PollWait(deadline) == 0) return std::nullopt;
    }
}

bool ConsoleKeys::Fill(int waitMs) {
    if (!codes_.empty()) return true;
    if (ended_) return false;
    if (!ReadInput(waitMs)) return false;
    Decode(false);
    // The input stopped inside an escape sequence: give the rest a short while to arrive.
    const auto escDeadline = DeadlineAfter(escWaitMs_);
    while (!raw_.empty() && !ended_ && ReadInput(PollWait(escDeadline))) Decode(false);
    if (!raw_.empty()) Decode(true);
    return !codes_.empty();
}

bool ConsoleKeys::ReadInput(int waitMs) {
    pollfd pfd{fd_, POLLIN, 0};
    const int r = poll(&pfd, 1, waitMs);
    if (r <= 0) return false;  // time-out, or a signal to be handled by the caller's loop
    uint8_t buffer[64];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        raw_.insert(raw_.end(), buffer, buffer + n);
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    ended_ = true;  // end of file, or the terminal is gone (EIO after a hang-up)
    return false;
}

void ConsoleKeys::Decode(bool final) {
    std::vector<uint8_t> codes;
    const size_t used = DecodeKeys(raw_, final, codes);
    raw_.erase(raw_.begin(), raw_.begin() + std::ptrdiff_t(used));
    codes_.insert(codes_.end(), codes.begin(), codes.end());
}

}  // namespace corvane::platform
