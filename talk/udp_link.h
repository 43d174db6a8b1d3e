// Talk over UDP: each key goes as a one-byte datagram to one destination (a host or the
// limited broadcast address), each waiting datagram gives its first byte and its sender.
#pragma once

#include <optional>

#include "talk/talk_link.h"
#include "talk/talk_socket.h"

namespace corvane::talk {

class UdpLink : public TalkLink {
  public:
    // The sockets stay owned by the caller; they may be one and the same. Without a
    // destination nothing can be sent and every key is lost.
    UdpLink(int sendFd, int receiveFd, std::optional<Ipv4Address> destination);

    int ReceiveFd() const override { return receiveFd_; }
    SendResult Send(uint8_t byte) override;
    Incoming Receive() override;

  private:
    int sendFd_;
    int receiveFd_;
    std::optional<Ipv4Address> destination_;
};

}  // namespace corvane::talk
