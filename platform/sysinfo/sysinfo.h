// Which Windows family the client behaves as. The NT family is the normal case; the other
// family's behaviours (blocking handshake, no backdrops, roll-up, hidden main window) are
// selected with CORVANE_PLATFORM=win9x so that they can be used and tested.
#pragma once

namespace corvane::platform {

// True unless CORVANE_PLATFORM is exactly "win9x". Read on each call.
bool IsNtFamily();

}  // namespace corvane::platform
