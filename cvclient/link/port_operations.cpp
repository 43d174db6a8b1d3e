#include "cvclient/link/port_operations.h"

namespace corvane::link {

bool PortOperations::ReopenPort() {
    if (PortOpen) {
        if (int r = port_.ComClose()) {
            reporter_.ReportError(r);
            return false;
        }
        PortOpen = false;
    }
    PortSettings s;
    s.portNumber = PortNumber;
    s.speed = CurrentBaud;
    s.dataBits = 8;
    s.parity = 0;
    s.stopBits = 1;
    s.readTimeout = RxTimeout < 0 ? 0 : uint32_t(RxTimeout);
    s.readLimit = PortBufferSize;
    s.paceWrites = PaceWrites;
    if (int r = port_.ComOpen(s)) {
        reporter_.ReportError(r);
        return false;
    }
    PortOpen = true;
    return true;
}

int PortOperations::ClosePort() {
    const int r = port_.ComClose();
    if (r) reporter_.ReportError(r);
    else PortOpen = false;
    return r;
}

bool PortOperations::RunEchoTest() {
    if (int r = port_.ComEchoTest()) {
        reporter_.ReportError(r);
        return false;
    }
    return true;
}

}  // namespace corvane::link
