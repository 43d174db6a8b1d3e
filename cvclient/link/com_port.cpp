#include "cvclient/link/com_port.h"

#include <sys/ioctl.h>

#include <cstring>

#include "platform/dosdevices/com_names.h"
#include "protocol/result_codes.h"

namespace corvane::link {
namespace {

bool IsAllowedSpeed(int32_t speed) {
    static constexpr int32_t kSpeeds[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (int32_t s : kSpeeds)
        if (s == speed) return true;
    return false;
}

}  // namespace

void ComPort::ResetToDefaults() {
    portName_ = "COM1";
    format_ = platform::LineFormat{9600, 8, 0, 0};
    readTimeout_ = 10;
    readLimit_ = 8192;
}

int ComPort::ComOpen(const PortSettings& s) {
    ResetToDefaults();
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
    readTimeout_ = s.readTimeout < 2 ? 2 : (s.readTimeout > 1000 ? 1000 : s.readTimeout);
    readLimit_ = s.readLimit;
    format_.baud = uint32_t(s.speed);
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
    return device_.Write(bytes, count) < count ? rc::kWriteFailed : rc::kOk;
}

int ComPort::ComRead(void* buffer, uint32_t& count) { return ComReadUntil(buffer, count, {}); }

int ComPort::ComReadUntil(void* buffer, uint32_t& count, const DoneTest& done) {
    if (count > readLimit_) return rc::kReadTooLarge;
    if (!device_.IsOpen()) return rc::kPortNotOpen;
    count = uint32_t(device_.Read(buffer, count, int(readTimeout_), done));
    return count == 0 ? rc::kReadFailed : rc::kOk;
}

void ComPort::ComPurgeRx() { device_.PurgeRx(); }
void ComPort::ComPurgeTx() { device_.PurgeTx(); }

int ComPort::ComEchoTest() {
    static constexpr char kEcho[] = "Echo Test";
    constexpr uint32_t kLen = sizeof kEcho - 1;
    if (int r = ComWrite(kEcho, kLen)) return r;
    char back[kLen + 1] = {};
    uint32_t count = kLen;
    if (int r = ComRead(back, count)) return r;
    return std::strcmp(back, kEcho) == 0 ? rc::kOk : rc::kEchoFailed;
}

uint32_t ComPort::RxQueued() const {
    int n = 0;
    if (!device_.IsOpen() || ioctl(device_.Fd(), FIONREAD, &n) != 0) return 0;
    return uint32_t(n);
}

}  // namespace corvane::link
