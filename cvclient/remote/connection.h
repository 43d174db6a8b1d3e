// The connection flag and the request that stops the server program.
#pragma once

#include "cvclient/remote/session.h"

namespace corvane::remote {

// Sends the stop request (no answer is read) and clears Connected. The port stays open.
void StopServer(Session& s);

}  // namespace corvane::remote
