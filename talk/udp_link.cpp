#include "talk/udp_link.h"

#include <sys/socket.h>

#include "talk/talk_socket.h"

namespace corvane::talk {

UdpLink::UdpLink(int sendFd, int receiveFd, std::optional<in_addr> destination)
    : sendFd_(sendFd), receiveFd_(receiveFd) {
    if (destination) destination_ = TalkPortAddress(*destination);
}

SendResult UdpLink::Send(uint8_t byte) {
    if (!destination_) return SendResult::Lost;
    const ssize_t n =
        sendto(sendFd_, &byte, 1, MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&*destination_),
               sizeof *destination_);
    return n == 1 ? SendResult::Sent : SendResult::Lost;
}

Incoming UdpLink::Receive() {
    // A one-byte read takes the whole datagram off the queue: a longer one gives its first
    // byte and the rest is dropped, so it cannot hold up the messages behind it.
    Incoming in;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = recvfrom(receiveFd_, &in.byte, 1, MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n == 1) {
        in.kind = Incoming::Kind::Byte;
        in.from = from.sin_addr;
    }
    return in;
}

}  // namespace corvane::talk
