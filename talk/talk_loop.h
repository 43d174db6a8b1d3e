// The one-key talk loop shared by the talk programs: a key pressed goes out at once, a byte
// received is shown at once, and Esc from either side ends the talk. The loop sleeps in
// poll() on the keyboard and the socket together, so an idle talk costs no processor time.
#pragma once

#include <functional>

#include "platform/console/console_keys.h"
#include "platform/console/raw_console.h"
#include "talk/talk_link.h"

namespace corvane::talk {

// Standard input as the talk keyboard: raw and silent while the object lives.
struct TalkKeyboard {
    platform::RawConsole raw{platform::kStandardInput};
    platform::ConsoleKeys keys{platform::kStandardInput};
};

enum class TalkEnd {
    OwnEsc,      // the user pressed Esc; it has gone to the other side
    PeerEsc,     // an Esc arrived
    PeerClosed,  // the connection was closed without an Esc
};

struct TalkRules {
    // TCP shows a received Esc before ending; UDP ends without showing it.
    bool showReceivedEsc = false;
};

using ShowByte = std::function<void(const Incoming&)>;

TalkEnd RunTalkLoop(platform::ConsoleKeys& keys, TalkLink& link, const ShowByte& show,
                    TalkRules rules = {});

// Sleeps until a key or something on socketFd may be waiting; true when socketFd is
// readable. Once the keyboard's input has ended only the socket is watched.
bool WaitForKeyOrSocket(platform::ConsoleKeys& keys, int socketFd);

}  // namespace corvane::talk
