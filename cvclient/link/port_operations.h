// The port operations that the main window (and cvctl) own and every feature calls: thin
// forwards to the driver, plus reopening with the current settings and the echo test.
#pragma once

#include <cstdint>

#include "cvclient/link/com_port.h"
#include "cvclient/link/error_report.h"

namespace corvane::link {

inline constexpr uint32_t kMinPortBufferSize = 8212;  // one read takes a whole answer frame

class PortOperations {
  public:
    explicit PortOperations(ErrorReporter& reporter) : reporter_(reporter) {}

    bool PortOpen = false;
    uint8_t PortNumber = 0;
    int32_t CurrentBaud = 115200;
    int32_t RxTimeout = 100;
    uint32_t PortBufferSize = kMinPortBufferSize;
    bool PaceWrites = true;  // see PortSettings::paceWrites

    int WritePort(const void* bytes, uint32_t count) { return port_.ComWrite(bytes, count); }
    int ReadPort(void* buffer, uint32_t& count) { return port_.ComRead(buffer, count); }
    int ReadPortUntil(void* buffer, uint32_t& count, const ComPort::DoneTest& done,
                      uint32_t extraMs = 0) {
        return port_.ComReadUntil(buffer, count, done, extraMs);
    }
    int ReadPortWithin(void* buffer, uint32_t& count, uint32_t windowMs) {
        return port_.ComReadWithin(buffer, count, windowMs);
    }
    void PurgeRx() { port_.ComPurgeRx(); }
    void PurgeTx() { port_.ComPurgeTx(); }
    // Closes an open port, then opens it with PortNumber, CurrentBaud, RxTimeout and
    // PortBufferSize; a failure is reported and gives false.
    bool ReopenPort();
    // Closes the port as the open-port button does; returns the code (already reported).
    int ClosePort();
    bool RunEchoTest();

    ComPort& Port() { return port_; }
    ErrorReporter& Reporter() { return reporter_; }

  private:
    ErrorReporter& reporter_;
    ComPort port_;
};

}  // namespace corvane::link
