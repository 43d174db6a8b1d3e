/*
 * Implements SerialDevice on POSIX termios. Open checks that the path is a terminal, asks for
 * exclusive use, saves the current settings and applies raw ones through ApplyLineFormat; Close
 * puts the saved settings back. Open and Adopt set the descriptor non-blocking, so Write and Read
 * loop on the system call and wait in poll. Each of those calls fixes one deadline from
 * steady_clock, and RemainingMs gives each wait only what is left of it. Adopt keeps no saved
 * settings, so Close restores nothing for an adopted descriptor.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/serial/serial_device.h"

namespace corvane::platform {

// Present only when tcgetattr succeeded in Open; without it Close leaves the line as it is.
struct SerialDevice::SavedSettings {
    termios settings{};
};

namespace {

// Any rate not listed maps to B0, which IsSupportedBaud and ApplyLineFormat treat as unknown; for
// example, 250000 gives B0.
speed_t SpeedConstant(uint32_t baud) {
    switch (baud) {
        case 300:
            return B300;
        case 600:
            return B600;
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        case 9600:
            return B9600;
        case 19200:
            return B19200;
        case 38400:
            return B38400;
        case 57600:
            return B57600;
        case 115200:
            return B115200;
        case 230400:
            return B230400;
        case 460800:
            return B460800;
        case 921600:
            return B921600;
        case 1000000:
            return B1000000;
        default:
            return B0;
    }
}

using Clock = std::chrono::steady_clock;

// Rounded up: a wait rounded down would end the read before its time-out.
int RemainingMs(Clock::time_point deadline) {
    // With 0.4 ms left this gives 1, not 0; a past deadline gives 0, which every caller takes as
    // the end of its wait.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

}  // namespace

// Starts from the terminal's current settings so that fields not named here keep their values.
// Flow control and input parity checking are then cleared explicitly.
bool ApplyLineFormat(int fd, const LineFormat& format) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR | ISTRIP);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
    // CLOCAL ignores the modem status lines and CREAD enables the receiver. Any dataBits other
    // than 7 selects 8 bits.
    t.c_cflag |= tcflag_t(CLOCAL | CREAD | (format.dataBits == 7 ? CS7 : CS8));
    // Parity 0, and any value outside 1 to 4, leaves parity off. CMSPAR turns the parity bit into
    // a fixed one: with PARODD it is mark, without it space.
    switch (format.parity) {
        case 1:
            t.c_cflag |= PARENB | PARODD;
            break;
        case 2:
            t.c_cflag |= PARENB;
            break;
        case 3:
            t.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case 4:
            t.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
    }
    // termios has no one-and-a-half; the nearest longer setting is two.
    if (format.stopBits != 0) t.c_cflag |= CSTOPB;
    // With VMIN and VTIME both 0, read returns at once with what is waiting, or 0 when nothing is;
    // Read pairs this with poll.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    const speed_t speed = SpeedConstant(format.baud);
    // An unsupported rate keeps the terminal's current speed, and the other settings are still
    // applied.
    if (speed != B0) {
        cfsetispeed(&t, speed);
        cfsetospeed(&t, speed);
    }
    // TCSANOW takes effect immediately, without waiting for queued output to drain.
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

bool SerialDevice::IsSupportedBaud(uint32_t baud) {
    return SpeedConstant(baud) != B0;
}

SerialDevice::SerialDevice() = default;

SerialDevice::~SerialDevice() {
    Close();
}

bool SerialDevice::Open(const std::string& path, const LineFormat& format) {
    // Reopening releases the previous descriptor and restores its settings first.
    Close();
    errorText_.clear();
    errorNumber_ = 0;
    // O_NOCTTY keeps the device from becoming the controlling terminal, and O_NONBLOCK keeps the
    // open itself from waiting for the modem lines.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        errorNumber_ = errno;
        errorText_ = path + ": " + std::strerror(errno);
        return false;
    }
    // No errno applies here, so errorNumber_ stays 0.
    if (!isatty(fd)) {
        errorText_ = path + ": not a terminal device";
        ::close(fd);
        return false;
    }
    // Asks that later opens of the device fail. ENOTTY and EINVAL are tolerated for devices
    // without an exclusive mode.
    if (ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) {
        errorNumber_ = errno;
        errorText_ = path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    auto saved = std::make_unique<SavedSettings>();
    // The settings are saved before any are changed, so Close can restore the state found at open.
    if (tcgetattr(fd, &saved->settings) == 0) saved_ = std::move(saved);
    fd_ = fd;
    ApplyLineFormat(fd, format);
    // Pseudo-terminals have no modem lines; the failure is expected there.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIC, &lines);
    // Discards bytes that were queued before the open and the new settings took effect.
    tcflush(fd, TCIOFLUSH);
    return true;
}

// Takes ownership of fd. Close has already dropped saved_, so nothing is restored when this
// descriptor is closed.
void SerialDevice::Adopt(int fd) {
    Close();
    fd_ = fd;
    const int flags = fcntl(fd, F_GETFL);
    // If F_GETFL fails, the descriptor keeps its current blocking mode.
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void SerialDevice::Close() {
    if (fd_ < 0) return;
    // Restores the settings before the close, while the descriptor is still valid. Errors here and
    // from TIOCNXCL are ignored, for example on a pseudo-terminal.
    if (saved_) tcsetattr(fd_, TCSANOW, &saved_->settings);
    ioctl(fd_, TIOCNXCL);
    ::close(fd_);
    fd_ = -1;
    saved_.reset();
}

// A write that returns 0 or EAGAIN falls through to poll for POLLOUT. The bound counts from the
// call, so the whole transfer gets boundMs, not each chunk. On a time-out or a hard error the
// bytes written so far are returned.
size_t SerialDevice::Write(const void* bytes, size_t count, int boundMs) {
    if (fd_ < 0) return 0;
    const auto* p = static_cast<const uint8_t*>(bytes);
    const auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, p + done, count - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) break;
        const int left = RemainingMs(deadline);
        if (left == 0) break;
        pollfd pfd{fd_, POLLOUT, 0};
        // A poll that times out loops back; the next write fails with EAGAIN, RemainingMs gives 0
        // and the loop ends.
        if (poll(&pfd, 1, left) < 0 && errno != EINTR) break;
        if (pfd.revents & (POLLERR | POLLNVAL)) break;
    }
    return done;
}

// Samples TIOCOUTQ every 2 ms until the queue is empty. With boundMs 5 and bytes still queued, it
// sleeps 2, 2 and 1 ms and then returns false.
bool SerialDevice::DrainOutput(int boundMs) {
    if (fd_ < 0) return true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        int queued = 0;
        // A device that cannot tell (a pseudo-terminal has no transmit queue) holds nothing.
        if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued <= 0) return true;
        const int left = RemainingMs(deadline);
        if (left == 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(left < 2 ? left : 2));
    }
}

size_t SerialDevice::Read(void* buffer, size_t count, int timeoutMs, const DoneTest& done) {
    // A count of 0 returns at once, without waiting for the time-out.
    if (fd_ < 0 || count == 0) return 0;
    auto* p = static_cast<uint8_t*>(buffer);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t got = 0;
    bool readable = false;  // the last poll said input was waiting
    while (got < count) {
        const ssize_t n = ::read(fd_, p + got, count - got);
        if (n > 0) {
            got += size_t(n);
            // The callback sees the buffer from its start, not just the new chunk, so it can match
            // a reply split across reads.
            if (done && done(p, got)) break;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        const int left = RemainingMs(deadline);
        if (left == 0) break;
        // A terminal in raw mode (VMIN 0) reads 0 when nothing is waiting: poll for it. A read
        // of 0 right after poll reported input, or an error (EIO on a pseudo-terminal whose other
        // end is gone), means nothing more can arrive; the caller's time-out still holds, so wait
        // without spinning.
        if ((n == 0 && readable) || (n < 0 && errno != EAGAIN)) {
            readable = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(left < 5 ? left : 5));
            continue;
        }
        pollfd pfd{fd_, POLLIN, 0};
        const int r = poll(&pfd, 1, left);
        if (r < 0 && errno != EINTR) break;
        // readable stays false unless POLLIN was set, so a read of 0 after a time-out or hang-up
        // is not taken as end of input.
        readable = r > 0 && (pfd.revents & POLLIN);
        // A pseudo-terminal whose slave has no opener makes poll return a hang-up at once; the
        // short sleep keeps this loop from spinning until the deadline.
        if (r > 0 && (pfd.revents & POLLHUP) && !(pfd.revents & POLLIN))
            std::this_thread::sleep_for(std::chrono::milliseconds(left < 5 ? left : 5));
    }
    return got;
}

void SerialDevice::PurgeRx() {
    if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

void SerialDevice::PurgeTx() {
    if (fd_ >= 0) tcflush(fd_, TCOFLUSH);
}

size_t SerialDevice::RxQueued() const {
    int n = 0;
    // A failed FIONREAD or a negative count both report 0.
    if (fd_ < 0 || ioctl(fd_, FIONREAD, &n) != 0 || n < 0) return 0;
    return size_t(n);
}

}  // namespace corvane::platform
