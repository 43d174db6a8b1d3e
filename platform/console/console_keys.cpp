#include "platform/console/console_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <span>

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
    // The input stopped inside an escape sequence: give the rest a short while to arrive.
    const auto escDeadline = DeadlineAfter(escWaitMs_);
    while (decoder_.Holding() && !ended_)
        if (!ReadInput(PollWait(escDeadline))) break;
    if (decoder_.Holding()) FinishSequence();
    return !codes_.empty();
}

bool ConsoleKeys::ReadInput(int waitMs) {
    pollfd pfd{fd_, POLLIN, 0};
    const int r = poll(&pfd, 1, waitMs);
    if (r <= 0) return false;  // time-out, or a signal to be handled by the caller's loop
    uint8_t buffer[64];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
        std::vector<uint8_t> codes;
        decoder_.Feed(std::span<const uint8_t>(buffer, size_t(n)), codes);
        Queue(codes);
        return true;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    ended_ = true;  // end of file, or the terminal is gone (EIO after a hang-up)
    return false;
}

void ConsoleKeys::FinishSequence() {
    std::vector<uint8_t> codes;
    decoder_.Finish(codes);
    Queue(codes);
}

void ConsoleKeys::Queue(const std::vector<uint8_t>& codes) {
    codes_.insert(codes_.end(), codes.begin(), codes.end());
}

}  // namespace corvane::platform
