// What the talk loop needs from the network: send one byte, and take one waiting byte
// without blocking. UDP and TCP each implement it.
#pragma once

#include <cstdint>

#include "platform/posix/ipv4_address.h"

namespace corvane::talk {

enum class SendResult {
    Sent,
    Lost,    // not sent, the talk goes on (a datagram that could not go out)
    Closed,  // the connection is gone
};

struct Incoming {
    enum class Kind { Nothing, Byte, Closed } kind = Kind::Nothing;
    uint8_t byte = 0;
    platform::Ipv4Address from{};  // the sender, where the transport tells it
};

class TalkLink {
  public:
    virtual ~TalkLink() = default;
    // Readable when a message (or the end of the connection) is waiting.
    virtual int ReceiveFd() const = 0;
    virtual SendResult Send(uint8_t byte) = 0;
    // Never blocks; Kind::Nothing when no byte is waiting.
    virtual Incoming Receive() = 0;
};

}  // namespace corvane::talk
