// The serial port driver: one port, its line settings, open/close, raw writes, reads that collect
// for a fixed window, purges and the echo test. Every failure is a result code.
#pragma once

#include <cstdint>
#include <string>

#include "platform/serial/serial_device.h"

namespace corvane::link {

struct PortSettings {
    uint8_t portNumber = 1;  // 1..4
    int32_t speed = 9600;
    uint8_t dataBits = 8;
    uint8_t parity = 0;
    uint8_t stopBits = 0;
    uint32_t readTimeout = 10;  // ms, clamped to 2..1000
    uint32_t readLimit = 8192;
};

class ComPort {
public:
    using DoneTest = platform::SerialDevice::DoneTest;

    int ComOpen(const PortSettings& settings);
    int ComClose();
    int ComWrite(const void* bytes, uint32_t count);
    // count in: bytes wanted; out: bytes read.
    int ComRead(void* buffer, uint32_t& count);
    // As ComRead, but also ends as soon as done says the bytes so far are complete.
    int ComReadUntil(void* buffer, uint32_t& count, const DoneTest& done);
    void ComPurgeRx();
    void ComPurgeTx();
    int ComEchoTest();
    bool IsOpen() const { return device_.IsOpen(); }

    const std::string& PortName() const { return portName_; }
    uint32_t ReadTimeout() const { return readTimeout_; }
    uint32_t ReadLimit() const { return readLimit_; }
    const platform::LineFormat& Format() const { return format_; }
    // The system's reason for the last failed open, for the log.
    const std::string& OpenErrorText() const { return device_.ErrorText(); }
    int OpenErrorNumber() const { return device_.ErrorNumber(); }
    // Bytes received and not yet read.
    uint32_t RxQueued() const;

private:
    void ResetToDefaults();

    platform::SerialDevice device_;
    std::string portName_ = "COM1";
    platform::LineFormat format_{9600, 8, 0, 0};
    uint32_t readTimeout_ = 10;
    uint32_t readLimit_ = 8192;
};

}  // namespace corvane::link
