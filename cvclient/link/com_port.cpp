/*
 * Implements the serial port driver over a platform serial device. ComOpen checks the settings one
 * field at a time and returns the code of the first bad field; any field not yet reached keeps the
 * default that ResetToDefaults restored. A write gets one deadline that covers the device write,
 * the drain and the optional pacing sleep. All reads go through ReadFor, which checks the read
 * limit before the open state and reports a read failure when no byte came.
 */
#include "cvclient/link/com_port.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/dosdevices/com_names.h"
#include "protocol/result_codes.h"

namespace corvane::link {
namespace {

// How long a write may take, the bytes on the line included, before it counts as failed.
constexpr auto kWriteBound = std::chrono::milliseconds(30000);

// Only these standard rates pass. For example, 14400 makes ComOpen return kBadSpeed before
// anything is opened.
bool IsAllowedSpeed(int32_t speed) {
    static constexpr int32_t kSpeeds[] = {300,  600,   1200,  2400,  4800,
                                          9600, 19200, 38400, 57600, 115200};
    for (int32_t s : kSpeeds)
        if (s == speed) return true;
    return false;
}

}  // namespace

// Called at the start of every open, so a failed check leaves no setting from an earlier open in
// place; the pacer's history is cleared as well.
void ComPort::ResetToDefaults() {
    portName_ = "COM1";
    format_ = platform::LineFormat{9600, 8, 0, 0};
    readTimeout_ = 10;
    readLimit_ = 8192;
    paceWrites_ = true;
    pacer_.Reset();
}

int ComPort::ComOpen(const PortSettings& s) {
    ResetToDefaults();
    // This is checked before the name is built, so an out-of-range number leaves the name COM1.
    if (s.portNumber < 1 || s.portNumber > 4) return rc::kBadPortNumber;
    portName_ = "COM" + std::to_string(s.portNumber);
    if (!IsAllowedSpeed(s.speed)) return rc::kBadSpeed;
    if (s.dataBits != 7 && s.dataBits != 8) return rc::kBadDataBits;
    format_.dataBits = s.dataBits;
    if (s.parity > 4) return rc::kBadParity;
    format_.parity = s.parity;
    if (s.stopBits > 2) return rc::kBadStopBits;
    // The stop bits applied follow the parity code, not the stop-bit field.
    format_.stopBits = s.parity <= 2 ? s.parity : 0;
    // Clamp examples: 0 becomes 2, 5000 becomes 1000, and 10 stays 10.
    readTimeout_ = s.readTimeout < 2 ? 2 : (s.readTimeout > 1000 ? 1000 : s.readTimeout);
    readLimit_ = s.readLimit;
    paceWrites_ = s.paceWrites;
    format_.baud = uint32_t(s.speed);
    // The device is opened with the system name resolved from the port number; portName_ is not
    // used here.
    if (!device_.Open(platform::ResolveComPort(s.portNumber), format_)) return rc::kOpenFailed;
    return rc::kOk;
}

int ComPort::ComClose() {
    const bool wasOpen = device_.IsOpen();
    device_.Close();
    return wasOpen ? rc::kOk : rc::kCloseFailed;
}

int ComPort::ComWrite(const void* bytes, uint32_t count) {
    if (!device_.IsOpen()) return rc::kPortNotOpen;
    using Clock = platform::LinePacer::Clock;
    const Clock::time_point start = Clock::now();
    // Each step gets only the milliseconds left before this one deadline, so the write, drain and
    // sleep together stay within kWriteBound.
    const Clock::time_point deadline = start + kWriteBound;
    auto leftMs = [&deadline] {
        // Rounded up, so a few microseconds left still give the device 1 ms; a deadline already
        // past gives 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        return left.count() > 0 ? int(left.count()) : 0;
    };
    // A partial write counts as a failure.
    if (device_.Write(bytes, count, leftMs()) < count) return rc::kWriteFailed;
    device_.DrainOutput(leftMs());
    // A pseudo-terminal drains at once and an adapter's drain ends when the bytes reach it: wait
    // for the line itself.
    if (paceWrites_)
        std::this_thread::sleep_until(std::min(pacer_.Add(start, count, format_), deadline));
    return rc::kOk;
}

int ComPort::ComRead(void* buffer, uint32_t& count) {
    return ComReadUntil(buffer, count, {});
}

int ComPort::ComReadWithin(void* buffer, uint32_t& count, uint32_t windowMs) {
    return ReadFor(buffer, count, windowMs, {});
}

uint32_t ComPort::LineTimeMs(uint32_t count) const {
    const auto t = std::chrono::ceil<std::chrono::milliseconds>(platform::LineTime(count, format_));
    return uint32_t(t.count());
}

int ComPort::ComReadUntil(void* buffer, uint32_t& count, const DoneTest& done, uint32_t extraMs) {
    return ReadFor(buffer, count, readTimeout_ + extraMs, done);
}

int ComPort::ReadFor(void* buffer, uint32_t& count, uint32_t windowMs, const DoneTest& done) {
    if (count > readLimit_) return rc::kReadTooLarge;
    if (!device_.IsOpen()) return rc::kPortNotOpen;
    // count becomes the number of bytes actually read, and zero bytes gives kReadFailed.
    count = uint32_t(device_.Read(buffer, count, int(windowMs), done));
    return count == 0 ? rc::kReadFailed : rc::kOk;
}

void ComPort::ComPurgeRx() {
    device_.PurgeRx();
}
void ComPort::ComPurgeTx() {
    device_.PurgeTx();
    // Discarding queued output also resets the pacer, so its timing starts afresh.
    pacer_.Reset();
}

int ComPort::ComEchoTest() {
    static constexpr char kEcho[] = "Echo Test";
    constexpr uint32_t kLen = sizeof kEcho - 1;
    if (int r = ComWrite(kEcho, kLen)) return r;
    // One byte longer than the text and zeroed, so strcmp sees a terminated string even when all
    // nine bytes come back; a shorter or different echo compares unequal.
    char back[kLen + 1] = {};
    uint32_t count = kLen;
    if (int r = ComRead(back, count)) return r;
    return std::strcmp(back, kEcho) == 0 ? rc::kOk : rc::kEchoFailed;
}

uint32_t ComPort::RxQueued() const {
    return uint32_t(device_.RxQueued());
}

}  // namespace corvane::link
