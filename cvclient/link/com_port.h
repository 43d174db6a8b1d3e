// The serial port driver: one port, its line settings, open/close, raw writes, reads that collect
// for a fixed window, purges and the echo test. Every failure is a result code.
#pragma once

#include <cstdint>
#include <string>

#include "platform/serial/line_timing.h"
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
    // A write returns no earlier than its bytes take on the line at this speed. Off only for a
    // simulated line that runs faster than any speed the port can be given.
    bool paceWrites = true;
};

class ComPort {
  public:
    using DoneTest = platform::SerialDevice::DoneTest;

    int ComOpen(const PortSettings& settings);
    int ComClose();
    // Returns when the bytes have left the port: the system's queue drained, and no earlier
    // than their line time counted from when the line was free.
    int ComWrite(const void* bytes, uint32_t count);
    // count in: bytes wanted; out: bytes read.
    int ComRead(void* buffer, uint32_t& count);
    // As ComRead, with a read window of windowMs instead of the read time-out.
    int ComReadWithin(void* buffer, uint32_t& count, uint32_t windowMs);
    // As ComRead, but also ends as soon as done says the bytes so far are complete; the window
    // is the read time-out and extraMs more.
    int ComReadUntil(void* buffer, uint32_t& count, const DoneTest& done, uint32_t extraMs = 0);
    void ComPurgeRx();
    void ComPurgeTx();
    int ComEchoTest();
    bool IsOpen() const { return device_.IsOpen(); }

    const std::string& PortName() const { return portName_; }
    uint32_t ReadTimeout() const { return readTimeout_; }
    uint32_t ReadLimit() const { return readLimit_; }
    // Milliseconds, rounded up, that count bytes take on the line at the port's speed.
    uint32_t LineTimeMs(uint32_t count) const;
    const platform::LineFormat& Format() const { return format_; }
    // The system's reason for the last failed open, for the log.
    const std::string& OpenErrorText() const { return device_.ErrorText(); }
    int OpenErrorNumber() const { return device_.ErrorNumber(); }
    // Bytes received and not yet read.
    uint32_t RxQueued() const;

  private:
    void ResetToDefaults();
    int ReadFor(void* buffer, uint32_t& count, uint32_t windowMs, const DoneTest& done);

    platform::SerialDevice device_;
    std::string portName_ = "COM1";
    platform::LineFormat format_{9600, 8, 0, 0};
    uint32_t readTimeout_ = 10;
    uint32_t readLimit_ = 8192;
    bool paceWrites_ = true;
    platform::LinePacer pacer_;
};

}  // namespace corvane::link
