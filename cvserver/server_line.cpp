#include "cvserver/server_line.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/serial/pseudo_terminal.h"

namespace corvane::server {
bool ServerLine::OpenPty(uint32_t rate, std::string& error) {
    rate_ = rate;
    platform::PseudoTerminal pty;
    if (!platform::OpenPseudoTerminal(pty, platform::PtyUse::Line, &error)) return false;
    device_.Adopt(pty.master.Release());
    peerPath_ = pty.slavePath;
    pty_ = true;
    return true;
}

bool ServerLine::OpenDevice(const std::string& path, uint32_t baud, std::string& error) {
    peerPath_ = path;
    baud_ = rate_ = baud;
    if (!device_.Open(path, {baud})) {
        error = device_.ErrorText();
        return false;
    }
    return true;
}

bool ServerLine::CheckUp() const {
    return pty_ ? !platform::PeerHungUp(device_.Fd()) : device_.IsOpen();
}

size_t ServerLine::ReadAvailable(uint8_t* buffer, size_t max) {
    if (!device_.IsOpen()) return 0;
    const ssize_t n = read(device_.Fd(), buffer, max);
    if (n > 0) return size_t(n);
    // A pseudo-terminal without its peer reads EIO until the next opener: that is the down
    // state, which CheckUp sees. A device that fails this way is gone.
    if (!pty_ && (n == 0 || (errno != EAGAIN && errno != EINTR))) DeviceFailed();
    return 0;
}

std::string ServerLine::ReadRaw(size_t n, int timeoutMs) {
    std::string raw(n, '\0');
    raw.resize(device_.Read(raw.data(), n, timeoutMs));
    return raw;
}

bool ServerLine::Write(std::string_view bytes, int boundMs) {
    const size_t done = device_.Write(bytes.data(), bytes.size(), boundMs);
    clearAt_ = std::max(clearAt_, Clock::now()) + LineTime(done);
    return done == bytes.size();
}

ServerLine::Clock::duration ServerLine::LineTime(size_t n) const {
    if (rate_ == 0) return {};
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::microseconds(uint64_t(n) * 10 * 1'000'000 / rate_));
}

size_t ServerLine::BytesWithin(Clock::duration d) const {
    if (rate_ == 0) return 0;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    return std::max<size_t>(1, size_t(uint64_t(us) * rate_ / 10 / 1'000'000));
}

void ServerLine::DeviceFailed() {
    if (!pty_) device_.Close();
}

}  // namespace corvane::server
