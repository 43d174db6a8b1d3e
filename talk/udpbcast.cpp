// udpbcast: every key press goes out as a UDP broadcast on the talk port, and every byte that
// arrives on the talk port is shown; Esc on any side ends them all.
#include <cstdio>

#include "talk/socket_library.h"
#include "talk/talk_loop.h"
#include "talk/talk_socket.h"
#include "talk/talk_texts.h"
#include "talk/udp_link.h"

using namespace corvane::talk;

int main() {
    Print("%s", kUdpBanner);
    if (!StartSocketLibrary()) return 1;
    Socket sender = OpenSocket(SOCK_DGRAM);
    if (!sender.IsOpen() || !EnableBroadcast(sender)) return 1;
    Socket receiver = OpenSocket(SOCK_DGRAM);
    if (!receiver.IsOpen() || !BindTalkPort(receiver)) return 1;

    TalkKeyboard keyboard;
    Print("%s", kUdpStartText);
    UdpLink link(sender.Fd(), receiver.Fd(), in_addr{htonl(INADDR_BROADCAST)});
    const TalkEnd end = RunTalkLoop(keyboard.keys, link, [](const Incoming& in) {
        Print("%c", in.byte);
    });
    Print("%s", kTerminatedText);
    if (end != TalkEnd::OwnEsc) return 1;  // ended from outside: the process end frees the rest
    sender.Close();
    receiver.Close();
    StopSocketLibrary();
    return 0;
}
