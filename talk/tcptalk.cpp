// tcptalk: the talk over one TCP connection; without arguments it waits as the server,
// with an address it connects to that server as the client.
#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "corvane_version.h"
#include "platform/console/key_decoder.h"
#include "talk/socket_library.h"
#include "talk/talk_connect.h"
#include "talk/talk_loop.h"
#include "talk/talk_socket.h"
#include "talk/talk_texts.h"
#include "talk/tcp_link.h"

using namespace corvane::talk;

namespace {

const char kHelp[] =
    "Usage: tcptalk [IP]\n"
    "  or:  tcptalk --help | --version\n"
    "\n"
    "Without IP, waits on TCP port 1234 as the talk server (any key before a client connects\n"
    "ends it: \"Break by user\"); with the IPv4 address IP, connects to that server as the\n"
    "client, waiting 10 s at most or until Esc. Then every key press goes to the other side\n"
    "at once and every byte that arrives is shown. Cursor and function keys, and Alt with a\n"
    "key, go as two codes. Esc on either side ends both. With standard input from a pipe or\n"
    "a file, its bytes are the keys and a 27 byte with no byte right behind it ends the talk.\n"
    "\n"
    "Options:\n"
    "  --help     show this text and exit\n"
    "  --version  show the program's version and exit\n";

// Shows a received byte as it is. Only a received Esc is written as "^[" on a terminal: raw, it
// would start an escape sequence there that swallows the end text after it.
void ShowReceived(const Incoming& in) {
    static const bool terminal = isatty(STDOUT_FILENO) != 0;
    if (in.byte == corvane::platform::kEscKey && terminal)
        Print("^[");
    else
        Print("%c", in.byte);
}

// Both sides show every received byte, the Esc included, and end alike.
void Talk(TalkKeyboard& keyboard, int connection) {
    TcpLink link(connection);
    RunTalkLoop(keyboard.keys, link, ShowReceived, TalkRules{.showReceivedEsc = true});
    Print("%s", kTerminatedText);
}

// Lets a restarted server take the port while the last talk's connection lingers.
bool AllowPortReuse(const Socket& socket) {
    const int on = 1;
    if (setsockopt(socket.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0) return true;
    std::fprintf(stderr, "setsockopt(SO_REUSEADDR): %s\n", std::strerror(errno));
    return false;
}

bool Listen(const Socket& socket) {
    // Non-blocking, so a client that vanished between poll() and accept() cannot stall us.
    const int flags = fcntl(socket.Get(), F_GETFL);
    if (listen(socket.Get(), 1) == 0 && flags >= 0 &&
        fcntl(socket.Get(), F_SETFL, flags | O_NONBLOCK) == 0)
        return true;
    std::fprintf(stderr, "listen: %s\n", std::strerror(errno));
    return false;
}

int RunServer() {
    Socket listener = OpenSocket(SOCK_STREAM);
    if (!listener.Valid() || !AllowPortReuse(listener) || !BindTalkPort(listener) ||
        !Listen(listener))
        return 1;
    TalkKeyboard keyboard;
    Print("Talk server mode, listening...\n");

    Socket connection;
    sockaddr_in client{};
    while (!connection.Valid()) {
        const bool incoming = WaitForKeyOrSocket(keyboard.keys, listener.Get());
        if (keyboard.keys.KeyWaiting()) {
            Print("Break by user\n");
            listener.Reset();
            return 0;
        }
        if (!incoming) continue;
        socklen_t length = sizeof client;
        connection = Socket(
            accept4(listener.Get(), reinterpret_cast<sockaddr*>(&client), &length, SOCK_CLOEXEC));
    }
    Print("Connected with %s:%d\n", AddressText(Ipv4Address{ntohl(client.sin_addr.s_addr)}).c_str(),
          kTalkPort);
    Print("Start to talk...\n");
    Talk(keyboard, connection.Get());
    connection.Reset();
    listener.Reset();
    return 0;
}

// Connects to the talk port of the address text within the bound, or until Esc.
ConnectResult Connect(const Socket& socket, const char* addressText, TalkKeyboard& keyboard) {
    const auto address = ParseIpv4(addressText);
    // An address that does not convert cannot be reached, as the socket library reports it.
    if (!address) return {ConnectEnd::Failed, EADDRNOTAVAIL};
    return ConnectWatchingKeys(socket.Get(), *address, kTalkPort, keyboard.keys, kConnectBoundMs);
}

int RunClient(const char* serverAddress) {
    Socket socket = OpenSocket(SOCK_STREAM);
    if (!socket.Valid()) return 1;
    TalkKeyboard keyboard;
    Print("Talk client mode, connecting to %s\n", serverAddress);
    const ConnectResult result = Connect(socket, serverAddress, keyboard);
    if (result.end == ConnectEnd::EscPressed) {
        Print("Break by user\n");
        return 0;
    }
    if (result.end == ConnectEnd::Failed) {
        Print("(%d) Unable to connect to server\n", result.error);
        return 0;
    }
    Print("Connected to %s:%d\n", serverAddress, kTalkPort);
    Talk(keyboard, socket.Get());
    socket.Reset();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (corvane::AnswerInfoOption(argc, argv, "tcptalk", kHelp)) return 0;
    if (!StartSocketLibrary()) return 1;
    Print("\nOrvex Talk-TCP Example\n\n");
    const int code = argc < 2 ? RunServer() : RunClient(argv[1]);
    StopSocketLibrary();
    return code;
}
