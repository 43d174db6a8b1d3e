#include "cvclient/link/port_operations.h"

#include <cerrno>

#include "protocol/result_codes.h"

namespace corvane::link {
namespace {

// The catalogue says only that the open failed; a device that exists but may not be opened
// has a usual cause, so the log also gets the system's reason and the way out.
constexpr char kDialoutHint[] =
    "нет прав на порт: добавьте пользователя в группу dialout "
    "(sudo usermod -aG dialout $USER) и войдите в систему заново";

bool IsPermissionError(int error) {
    return error == EACCES || error == EPERM;
}

}  // namespace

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
        if (r == rc::kOpenFailed && IsPermissionError(port_.OpenErrorNumber()))
            reporter_.LogDetail(port_.OpenErrorText() + ": " + kDialoutHint);
        return false;
    }
    PortOpen = true;
    return true;
}

int PortOperations::ClosePort() {
    const int r = port_.ComClose();
    if (r)
        reporter_.ReportError(r);
    else
        PortOpen = false;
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
