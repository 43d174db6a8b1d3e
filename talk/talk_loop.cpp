#include "talk/talk_loop.h"

#include <poll.h>

#include "platform/console/key_decoder.h"

namespace corvane::talk {

bool WaitForKeyOrSocket(platform::ConsoleKeys& keys, int socketFd) {
    pollfd fds[2] = {
        {keys.AtEnd() ? -1 : keys.Fd(), POLLIN, 0},
        {socketFd, POLLIN, 0},
    };
    // A code already decoded (the second of a pair) must not wait for new input.
    const int timeout = keys.KeyBuffered() ? 0 : -1;
    if (poll(fds, 2, timeout) <= 0) return false;
    return fds[1].revents != 0;
}

TalkEnd RunTalkLoop(platform::ConsoleKeys& keys, TalkLink& link, const ShowByte& show,
                    TalkRules rules) {
    for (;;) {
        const bool socketReady = WaitForKeyOrSocket(keys, link.ReceiveFd());
        // The keyboard first, then the network, as each round of the loop has always done.
        if (keys.KeyWaiting()) {
            const auto key = keys.ReadKey(0);
            if (key) {
                const SendResult sent = link.Send(*key);
                if (*key == platform::kEscKey) return TalkEnd::OwnEsc;
                if (sent == SendResult::Closed) return TalkEnd::PeerClosed;
            }
        }
        if (!socketReady) continue;
        const Incoming in = link.Receive();
        if (in.kind == Incoming::Kind::Closed) return TalkEnd::PeerClosed;
        if (in.kind != Incoming::Kind::Byte) continue;
        const bool esc = in.byte == platform::kEscKey;
        if (!esc || rules.showReceivedEsc) show(in);
        if (esc) return TalkEnd::PeerEsc;
    }
}

}  // namespace corvane::talk
