#include "cvclient/remote/connection.h"

#include "cvclient/remote/exchange_steps.h"

namespace corvane::remote {

void StopServer(Session& s) {
    Session::Guard guard(s);
    if (!guard) return;
    SendStep(s, 2, kStopSubfunction, "");
    s.Connected = false;
}

}  // namespace corvane::remote
