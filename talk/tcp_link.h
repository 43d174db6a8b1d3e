// Talk over one TCP connection: a key is one byte on the stream, each byte read is one
// message, and the end of the stream is the end of the connection.
#pragma once

#include "talk/talk_link.h"

namespace corvane::talk {

class TcpLink : public TalkLink {
  public:
    // The connection stays owned by the caller.
    explicit TcpLink(int fd);

    int ReceiveFd() const override { return fd_; }
    SendResult Send(uint8_t byte) override;
    Incoming Receive() override;

    // A peer that takes nothing for this long counts as gone.
    static constexpr int kSendBoundSeconds = 10;

  private:
    int fd_;
};

}  // namespace corvane::talk
