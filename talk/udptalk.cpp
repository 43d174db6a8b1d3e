// UDPTALK: the point-to-point UDP talk; keys go to the one address on the command line, and
// each byte that arrives is shown with its sender's address.
#include "talk/socket_library.h"
#include "talk/talk_loop.h"
#include "talk/talk_socket.h"
#include "talk/talk_texts.h"
#include "talk/udp_link.h"

using namespace corvane::talk;

int main(int argc, char** argv) {
    Print("%s", kUdpBanner);
    if (argc != 2) {
        Print("Usage: UDPTALK <IP>\n");
        return 0;
    }
    if (!StartSocketLibrary()) return 1;
    Socket socket = OpenSocket(SOCK_DGRAM);
    if (!socket.IsOpen() || !BindTalkPort(socket)) return 1;

    TalkKeyboard keyboard;
    Print("%s", kUdpStartText);
    // A name instead of an address gives no destination: the keys then reach no one.
    UdpLink link(socket.Fd(), socket.Fd(), ParseIpv4(argv[1]));
    const TalkEnd end = RunTalkLoop(keyboard.keys, link, [](const Incoming& in) {
        Print("From %s, %c\n", AddressText(in.from).c_str(), in.byte);
    });
    Print("%s", kTerminatedText);
    if (end != TalkEnd::OwnEsc) return 1;  // ended from outside: the process end frees the rest
    socket.Close();
    StopSocketLibrary();
    return 0;
}
