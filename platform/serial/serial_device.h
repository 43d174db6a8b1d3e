// A serial line: 8N1-style raw settings, no flow control, DTR/RTS dropped, reads with a total
// time-out measured from the call, purges, RAII restore on close. The system's terminal
// interface stays in the backend file the build picks (serial_device_termios.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace corvane::platform {

struct LineFormat {
    uint32_t baud = 115200;
    int dataBits = 8;  // 7 or 8
    int parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int stopBits = 0;  // 0 one, 1 one and a half, 2 two
};

class SerialDevice {
  public:
    SerialDevice();
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Opens an existing device exclusively and applies the format. False with errorText set
    // when the device cannot be opened; failures of the line settings are tolerated.
    bool Open(const std::string& path, const LineFormat& format);
    // Adopts an already open descriptor (a pseudo-terminal end); the object closes it.
    void Adopt(int fd);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const std::string& ErrorText() const { return errorText_; }
    // The errno of the last failed open, 0 when the system gave none.
    int ErrorNumber() const { return errorNumber_; }

    // Writes all bytes unless the line stays blocked for longer than the bound; returns the
    // number written.
    size_t Write(const void* bytes, size_t count, int boundMs = 30000);
    // Waits until the system holds no more written bytes for the device, at most boundMs; true
    // when none are left. A UART's own FIFO and a USB adapter's buffer are not counted.
    bool DrainOutput(int boundMs);

    // Called after each chunk with everything read so far; true ends the read early.
    using DoneTest = std::function<bool(const uint8_t* bytes, size_t n)>;
    // Returns when count bytes arrived, done said so, or timeoutMs elapsed since the call.
    size_t Read(void* buffer, size_t count, int timeoutMs, const DoneTest& done = {});

    void PurgeRx();
    void PurgeTx();
    // Bytes received and not yet read; 0 when closed or when the device cannot tell.
    size_t RxQueued() const;

    static bool IsSupportedBaud(uint32_t baud);

  private:
    // The line settings found at open, put back on close; the backend defines them.
    struct SavedSettings;

    int fd_ = -1;
    std::string errorText_;
    int errorNumber_ = 0;
    std::unique_ptr<SavedSettings> saved_;
};

// Applies raw settings with the format to fd; returns false when the terminal refused them.
bool ApplyLineFormat(int fd, const LineFormat& format);

}  // namespace corvane::platform
