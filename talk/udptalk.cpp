// UDPTALK: the point-to-point UDP talk; keys go to the one address on the command line, and
// each byte that arrives is shown with its sender's address.
#include <sys/socket.h>

#include "corvane_version.h"
#include "talk/socket_library.h"
#include "talk/talk_loop.h"
#include "talk/talk_socket.h"
#include "talk/talk_texts.h"
#include "talk/udp_link.h"

using namespace corvane::talk;

namespace {

const char kHelp[] =
    "Usage: UDPTALK IP\n"
    "  or:  UDPTALK --help | --version\n"
    "\n"
    "Sends every key press at once to the IPv4 address IP, UDP port 1234, and shows each\n"
    "byte that arrives on that port as \"From <address>, <char>\". Cursor and function keys,\n"
    "and Alt with a key, go as two codes. Esc on either side ends the talk: the exit status\n"
    "is 0 after your own Esc, 1 after the other side's. With standard input from a pipe or a\n"
    "file, its bytes are the keys and a 27 byte with no byte right behind it ends the talk.\n"
    "\n"
    "Options:\n"
    "  --help     show this text and exit\n"
    "  --version  show the program's version and exit\n";

}  // namespace

int main(int argc, char** argv) {
    if (corvane::AnswerInfoOption(argc, argv, "UDPTALK", kHelp)) return 0;
    Print("%s", kUdpBanner);
    if (argc != 2) {
        Print("Usage: UDPTALK <IP>\n");
        return 0;
    }
    if (!StartSocketLibrary()) return 1;
    Socket socket = OpenSocket(SOCK_DGRAM);
    if (!socket.Valid() || !BindTalkPort(socket)) return 1;

    TalkKeyboard keyboard;
    Print("%s", kUdpStartText);
    // A name instead of an address gives no destination: the keys then reach no one.
    UdpLink link(socket.Get(), socket.Get(), ParseIpv4(argv[1]));
    const TalkEnd end = RunTalkLoop(keyboard.keys, link, [](const Incoming& in) {
        Print("From %s, %c\n", AddressText(in.from).c_str(), in.byte);
    });
    Print("%s", kTerminatedText);
    if (end != TalkEnd::OwnEsc) return 1;  // ended from outside: the process end frees the rest
    socket.Reset();
    StopSocketLibrary();
    return 0;
}
