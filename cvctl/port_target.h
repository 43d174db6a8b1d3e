// Which port cvctl opens: COM1 to COM4 as the port driver knows them, or any other device (a
// higher COMn, /dev/ttyUSB0, a pseudo-terminal) through a private device-link directory in
// which it becomes COM1 for the lifetime of this object.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::cvctl {

class PortTarget {
  public:
    PortTarget() = default;
    ~PortTarget();
    PortTarget(const PortTarget&) = delete;
    PortTarget& operator=(const PortTarget&) = delete;

    // The port number to open; 0 with a reason when the name cannot be used.
    uint8_t Resolve(const std::string& port, std::string& error);

  private:
    std::string privateDir_;
};

}  // namespace corvane::cvctl
