/*
 * Turns a port name into the port number to open. COM1 to COM4 are returned as they are. Any other
 * name is linked as COM1 inside a fresh temporary directory, which the destructor deletes again.
 */
#include "cvctl/port_target.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/dosdevices/com_names.h"

namespace corvane::cvctl {

PortTarget::~PortTarget() {
    if (!privateDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(privateDir_, ec);
    }
}

uint8_t PortTarget::Resolve(const std::string& port, std::string& error) {
    const int n = platform::ComNumber(port);
    if (n >= 1 && n <= 4) return uint8_t(n);
    const std::string device = n > 0 ? platform::ResolveComPort(n) : port;
    char tmpl[] = "/tmp/cvctlXXXXXX";
    if (!mkdtemp(tmpl)) {
        error = "cannot make a private device directory";
        return 0;
    }
    privateDir_ = tmpl;
    // The overwrite flag 1 replaces any value the variable already had.
    setenv("CORVANE_DOSDEVICES", privateDir_.c_str(), 1);
    if (!platform::SetComLink(1, device, &error)) return 0;
    return 1;
}

}  // namespace corvane::cvctl
