// Sockets of the talk programs: an owning descriptor, the talk port, IPv4 address text in
// dotted form, and the set-up steps the three programs share.
#pragma once

#include <netinet/in.h>

#include <optional>
#include <string>

#include "platform/posix/unique_fd.h"

namespace corvane::talk {

inline constexpr uint16_t kTalkPort = 1234;

// An owned socket descriptor.
using Socket = platform::UniqueFd;

// Dotted-decimal IPv4 text as the socket library's address conversion takes it (no name
// look-up); nullopt when it is none.
std::optional<in_addr> ParseIpv4(const char* text);
std::string AddressText(in_addr address);
sockaddr_in TalkPortAddress(in_addr address);

// Set-up steps; each says what failed on standard error and returns an unopened socket or
// false. Type is SOCK_DGRAM or SOCK_STREAM.
Socket OpenSocket(int type);
bool EnableBroadcast(const Socket& socket);
// Binds to the talk port of every local address.
bool BindTalkPort(const Socket& socket);

}  // namespace corvane::talk
