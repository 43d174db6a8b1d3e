#include "talk/socket_library.h"

#include "talk/talk_texts.h"

namespace corvane::talk {
namespace {

// BSD sockets are ready without a start-up call.
bool StartPlatformSockets() {
    return true;
}

}  // namespace

bool StartSocketLibrary() {
    if (StartPlatformSockets()) return true;
    Print("Unable to initialize socket library\n");
    return false;
}

void StopSocketLibrary() {}

}  // namespace corvane::talk
