// The connection flag and the request that stops the server program.
#pragma once

#include <cstdint>

#include "cvclient/remote/session.h"

namespace corvane::remote {

// Any subfunction stops the server; this one is ours.
inline constexpr uint8_t kStopSubfunction = 0x00;

// Sends the stop request (no answer is read) and clears Connected. The port stays open.
void StopServer(Session& s);

}  // namespace corvane::remote
