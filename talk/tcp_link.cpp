#include "talk/tcp_link.h"

#include <sys/socket.h>

#include <cerrno>

namespace corvane::talk {

TcpLink::TcpLink(int fd) : fd_(fd) {
    const timeval bound{kSendBoundSeconds, 0};
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
}

SendResult TcpLink::Send(uint8_t byte) {
    for (;;) {
        // No SIGPIPE: a peer that is gone ends the talk instead of the program.
        const ssize_t n = send(fd_, &byte, 1, MSG_NOSIGNAL);
        if (n == 1) return SendResult::Sent;
        if (n < 0 && errno == EINTR) continue;
        return SendResult::Closed;
    }
}

Incoming TcpLink::Receive() {
    Incoming in;
    const ssize_t n = recv(fd_, &in.byte, 1, MSG_DONTWAIT);
    if (n == 1) {
        in.kind = Incoming::Kind::Byte;
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        in.kind = Incoming::Kind::Closed;  // orderly end, or reset by a peer that died
    }
    return in;
}

}  // namespace corvane::talk
