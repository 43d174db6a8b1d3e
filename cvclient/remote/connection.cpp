#include "cvclient/remote/connection.h"

#include "cvclient/remote/exchange_steps.h"
#include "protocol/command_catalogue.h"

namespace corvane::remote {

void StopServer(Session& s) {
    Session::Guard guard(s);
    if (!guard) return;
    SendStep(s, cmd::kStop, cmd::kStopSubfunction, "");
    s.Connected = false;
    // A server started again begins on a drive and directory of its own.
    s.PlaceLost = true;
}

}  // namespace corvane::remote
