// udpbcast: every key press goes out as a UDP broadcast on the talk port, and every byte that
// arrives on the talk port is shown; Esc on any side ends them all.
#include <sys/socket.h>

#include <cstdio>

#include "corvane_version.h"
#include "talk/socket_library.h"
#include "talk/talk_loop.h"
#include "talk/talk_socket.h"
#include "talk/talk_texts.h"
#include "talk/udp_link.h"

using namespace corvane::talk;

namespace {

const char kHelp[] =
    "Usage: udpbcast\n"
    "  or:  udpbcast --help | --version\n"
    "\n"
    "Sends every key press at once as a UDP broadcast to 255.255.255.255, port 1234, and\n"
    "shows every byte that arrives on that port. Cursor and function keys, and Alt with a\n"
    "key, go as two codes. Esc on either side ends the talk: the exit status is 0 after your\n"
    "own Esc, 1 after the other side's. With standard input from a pipe or a file, its bytes\n"
    "are the keys and a 27 byte with no byte right behind it ends the talk.\n"
    "\n"
    "Options:\n"
    "  --help     show this text and exit\n"
    "  --version  show the program's version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (corvane::AnswerInfoOption(argc, argv, "udpbcast", kHelp)) return 0;
    Print("%s", kUdpBanner);
    if (!StartSocketLibrary()) return 1;
    Socket sender = OpenSocket(SOCK_DGRAM);
    if (!sender.Valid() || !EnableBroadcast(sender)) return 1;
    Socket receiver = OpenSocket(SOCK_DGRAM);
    if (!receiver.Valid() || !BindTalkPort(receiver)) return 1;

    TalkKeyboard keyboard;
    Print("%s", kUdpStartText);
    UdpLink link(sender.Get(), receiver.Get(), kLimitedBroadcast);
    const TalkEnd end =
        RunTalkLoop(keyboard.keys, link, [](const Incoming& in) { Print("%c", in.byte); });
    Print("%s", kTerminatedText);
    if (end != TalkEnd::OwnEsc) return 1;  // ended from outside: the process end frees the rest
    sender.Reset();
    receiver.Reset();
    StopSocketLibrary();
    return 0;
}
