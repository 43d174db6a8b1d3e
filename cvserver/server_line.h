// The server's end of the line: a serial device, or the master of a pseudo-terminal whose other
// end a client opens. A pseudo-terminal is down while nobody has its other end open (the
// server then waits for the next opener). A device that hangs up is gone for good: its path may
// name another terminal later, so it is never opened again.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/serial/line_timing.h"
#include "platform/serial/serial_device.h"

namespace corvane::server {

class ServerLine {
  public:
    using Clock = std::chrono::steady_clock;

    // rate 0: nothing paces the pseudo-terminal, its bytes are at the other end at once.
    bool OpenPty(uint32_t rate, std::string& error);
    bool OpenDevice(const std::string& path, uint32_t baud, std::string& error);
    // The path a client opens (the other end of the pseudo-terminal, or the device).
    const std::string& PeerPath() const { return peerPath_; }
    uint32_t Baud() const { return baud_; }

    // Whether a peer can hear the line now.
    bool CheckUp() const;
    // A device that hung up or failed.
    bool Gone() const { return !pty_ && !device_.IsOpen(); }
    // The descriptor to wait on while up.
    int Fd() const { return device_.Fd(); }
    // Takes what has arrived without waiting. A device that reports a failure is closed.
    size_t ReadAvailable(uint8_t* buffer, size_t max);
    // Reads up to n bytes: waits up to firstMs for the first of them, then ends once silenceMs
    // pass without a byte (or when n came, or after boundMs in all).
    std::string ReadBurst(size_t n, int firstMs, int silenceMs, int boundMs);
    // False when the line did not take all bytes within boundMs.
    bool Write(std::string_view bytes, int boundMs);
    // For a device: poll reported a hang-up or an error.
    void DeviceFailed();
    // When everything written so far will have left the line at its rate. A write returns once
    // the bytes are queued, and a pseudo-terminal (even one that a simulated line reads at its
    // rate) queues nothing that drain could wait for: the time is counted here.
    Clock::time_point ClearAt() const { return pacer_.FreeAt(); }
    // The line time of n bytes (8N1), zero without a rate.
    Clock::duration LineTime(size_t n) const;
    // How many bytes the line carries in d (at least one), zero without a rate.
    size_t BytesWithin(Clock::duration d) const;

  private:
    platform::SerialDevice device_;
    bool pty_ = false;
    std::string peerPath_;
    uint32_t baud_ = 115200;
    platform::LineFormat pace_{0};  // what paces the bytes; a speed of 0 for none
    platform::LinePacer pacer_;
};

}  // namespace corvane::server
