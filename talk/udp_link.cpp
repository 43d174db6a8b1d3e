#include "talk/udp_link.h"

#include <sys/socket.h>

namespace corvane::talk {

UdpLink::UdpLink(int sendFd, int receiveFd, std::optional<Ipv4Address> destination)
    : sendFd_(sendFd), receiveFd_(receiveFd), destination_(destination) {}

SendResult UdpLink::Send(uint8_t byte) {
    if (!destination_) return SendResult::Lost;
    const long n = SendTo(sendFd_, &byte, 1, MSG_DONTWAIT, *destination_, kTalkPort);
    return n == 1 ? SendResult::Sent : SendResult::Lost;
}

Incoming UdpLink::Receive() {
    // A one-byte read takes the whole datagram off the queue: a longer one gives its first
    // byte and the rest is dropped, so it cannot hold up the messages behind it.
    Incoming in;
    if (ReceiveFrom(receiveFd_, &in.byte, 1, MSG_DONTWAIT, in.from) == 1)
        in.kind = Incoming::Kind::Byte;
    return in;
}

}  // namespace corvane::talk
