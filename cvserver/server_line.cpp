/*
 * Wraps a SerialDevice opened on either a pseudo-terminal master or a named device. It keeps the
 * pace used to reckon how long written bytes occupy the line. Each write adds the bytes it took to
 * pacer_, so ClearAt, LineTime and BytesWithin count at the configured rate; a pseudo-terminal
 * opened with rate 0 is unpaced. A read or poll failure closes a device but never a
 * pseudo-terminal, whose peer may come back.
 */
#include "cvserver/server_line.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "platform/serial/pseudo_terminal.h"

namespace corvane::server {
// Only pace_ takes the rate, which may be 0; baud_ keeps its default.
bool ServerLine::OpenPty(uint32_t rate, std::string& error) {
    pace_.baud = rate;
    platform::PseudoTerminal pty;
    if (!platform::OpenPseudoTerminal(pty, platform::PtyUse::Line, &error)) return false;
    // The master descriptor's ownership moves into device_; slavePath is what a client opens.
    device_.Adopt(pty.master.Release());
    peerPath_ = pty.slavePath;
    pty_ = true;
    return true;
}

bool ServerLine::OpenDevice(const std::string& path, uint32_t baud, std::string& error) {
    peerPath_ = path;
    baud_ = pace_.baud = baud;
    if (!device_.Open(path, {baud})) {
        error = device_.ErrorText();
        return false;
    }
    return true;
}

bool ServerLine::CheckUp() const {
    // A pseudo-terminal is up while its peer has not hung up; a device is up while it is open.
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

std::string ServerLine::ReadBurst(size_t n, int firstMs, int silenceMs, int boundMs) {
    using std::chrono::milliseconds;
    const auto end = Clock::now() + milliseconds(boundMs);
    // Looked at in steps of half the silence, so a silence is seen within one and a half.
    const auto step = milliseconds(std::max(1, silenceMs / 2));
    // over is the deadline for the next byte: firstMs from the start, then silenceMs after each
    // chunk that arrives.
    auto over = Clock::now() + milliseconds(firstMs);
    std::string raw(n, '\0');
    size_t got = 0;
    while (got < n) {
        const auto now = Clock::now();
        const auto until = std::min({over, end, now + step});
        // The loop ends when the first-byte wait, the silence or the overall bound has run out.
        if (until <= now) break;
        // Rounding up keeps a sub-millisecond remainder from becoming a zero wait.
        const auto wait = std::chrono::ceil<milliseconds>(until - now);
        const size_t more = device_.Read(raw.data() + got, n - got, int(wait.count()));
        if (more == 0) continue;
        got += more;
        over = Clock::now() + milliseconds(silenceMs);
    }
    raw.resize(got);
    return raw;
}

bool ServerLine::Write(std::string_view bytes, int boundMs) {
    const size_t done = device_.Write(bytes.data(), bytes.size(), boundMs);
    // Only the bytes the device actually took are counted toward the pace.
    pacer_.Add(Clock::now(), done, pace_);
    return done == bytes.size();
}

ServerLine::Clock::duration ServerLine::LineTime(size_t n) const {
    return platform::LineTime(n, pace_);
}

size_t ServerLine::BytesWithin(Clock::duration d) const {
    // At least one byte is reported, so a caller sizing reads by it always makes progress.
    if (pace_.baud == 0) return 0;
    const auto time = std::chrono::duration_cast<std::chrono::microseconds>(d);
    return std::max<size_t>(1, platform::CharactersWithin(time, pace_));
}

void ServerLine::DeviceFailed() {
    if (!pty_) device_.Close();
}

}  // namespace corvane::server
