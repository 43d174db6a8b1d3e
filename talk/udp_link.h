// Talk over UDP: each key goes as a one-byte datagram to one destination (a host or the
// limited broadcast address), each waiting datagram gives its first byte and its sender.
#pragma once

#include <optional>

#include "talk/talk_link.h"

namespace corvane::talk {

class UdpLink : public TalkLink {
  public:
    // The sockets stay owned by the caller; they may be one and the same. Without a
    // destination nothing can be sent and every key is lost.
    UdpLink(int sendFd, int receiveFd, std::optional<in_addr> destination);

    int ReceiveFd() const override { return receiveFd_; }
    SendResult Send(uint8_t byte) override;
    Incoming Receive() override;

  private:
    int sendFd_;
    int receiveFd_;
    std::optional<sockaddr_in> destination_;
};

}  // namespace corvane::talk
