#include "talk/talk_socket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace corvane::talk {
namespace {

void ReportFailure(const char* step) {
    std::fprintf(stderr, "%s: %s\n", step, std::strerror(errno));
}

}  // namespace

std::optional<in_addr> ParseIpv4(const char* text) {
    in_addr address{};
    if (inet_aton(text, &address) == 0) return std::nullopt;
    return address;
}

std::string AddressText(in_addr address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

sockaddr_in TalkPortAddress(in_addr address) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kTalkPort);
    sa.sin_addr = address;
    return sa;
}

Socket OpenSocket(int type) {
    Socket socket(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
    if (!socket.Valid()) ReportFailure("socket");
    return socket;
}

bool EnableBroadcast(const Socket& socket) {
    const int on = 1;
    if (setsockopt(socket.Get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0) return true;
    ReportFailure("setsockopt(SO_BROADCAST)");
    return false;
}

bool BindTalkPort(const Socket& socket) {
    const sockaddr_in any = TalkPortAddress(in_addr{htonl(INADDR_ANY)});
    if (bind(socket.Get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0) return true;
    ReportFailure("bind to port 1234");
    return false;
}

}  // namespace corvane::talk
