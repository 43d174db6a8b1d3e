/*
 * Wraps the IPv4 socket calls of the talk programs. Addresses are kept in host byte order and
 * converted to network order only when a sockaddr_in is built, or when one is read back. The
 * set-up helpers print the failing step with strerror(errno) on standard error and leave the
 * decision to the caller.
 */
#include "talk/talk_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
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

// Both address and port go to network byte order. The remaining fields stay zeroed.
sockaddr_in SocketAddress(Ipv4Address address, uint16_t port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address.hostOrder);
    return sa;
}

}  // namespace

std::optional<Ipv4Address> ParseIpv4(const char* text) {
    in_addr address{};
    // inet_aton returns 0 for text it cannot convert, and that becomes nullopt.
    if (inet_aton(text, &address) == 0) return std::nullopt;
    return Ipv4Address{ntohl(address.s_addr)};
}

std::string AddressText(Ipv4Address address) {
    const in_addr raw{htonl(address.hostOrder)};
    // INET_ADDRSTRLEN holds the longest dotted IPv4 text and its terminating zero.
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &raw, text, sizeof text);
    return text;
}

int ConnectTo(int fd, Ipv4Address address, uint16_t port) {
    const sockaddr_in sa = SocketAddress(address, port);
    return connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
}

long SendTo(int fd, const void* bytes, size_t count, int flags, Ipv4Address address,
            uint16_t port) {
    const sockaddr_in sa = SocketAddress(address, port);
    return sendto(fd, bytes, count, flags, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
}

long ReceiveFrom(int fd, void* bytes, size_t count, int flags, Ipv4Address& from) {
    sockaddr_in sa{};
    socklen_t length = sizeof sa;
    const ssize_t n = recvfrom(fd, bytes, count, flags, reinterpret_cast<sockaddr*>(&sa), &length);
    // The sender is recorded only when recvfrom succeeds. On failure, from keeps its old value.
    if (n >= 0) from = Ipv4Address{ntohl(sa.sin_addr.s_addr)};
    return n;
}

Socket OpenSocket(int type) {
    // SOCK_CLOEXEC keeps the descriptor from passing to programs started by exec.
    Socket socket(::socket(AF_INET, type | SOCK_CLOEXEC, 0));
    // An invalid socket is still returned, so callers test Valid().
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
    // INADDR_ANY is zero, so it is the same in either byte order. Binding to it accepts traffic on
    // every local interface.
    const sockaddr_in any = SocketAddress(Ipv4Address{INADDR_ANY}, kTalkPort);
    if (bind(socket.Get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) == 0) return true;
    ReportFailure("bind to port 1234");
    return false;
}

}  // namespace corvane::talk
