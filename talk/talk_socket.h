// Sockets of the talk programs: an owning descriptor, the talk port, IPv4 address text in
// dotted form, the socket calls on an address, and the set-up steps the three programs share.
// The system's address structures stay in the .cpp files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/posix/ipv4_address.h"
#include "platform/posix/unique_fd.h"

namespace corvane::talk {

inline constexpr uint16_t kTalkPort = 1234;

// An owned socket descriptor.
using Socket = platform::UniqueFd;
using platform::Ipv4Address;

// 255.255.255.255 reaches every host of the local network.
inline constexpr Ipv4Address kLimitedBroadcast{0xFFFFFFFFu};

// Dotted-decimal IPv4 text as the socket library's address conversion takes it (no name
// look-up); nullopt when it is none.
std::optional<Ipv4Address> ParseIpv4(const char* text);
std::string AddressText(Ipv4Address address);

// The socket calls on an IPv4 address and port; each returns what its system call returns.
int ConnectTo(int fd, Ipv4Address address, uint16_t port);
long SendTo(int fd, const void* bytes, size_t count, int flags, Ipv4Address address, uint16_t port);
// from is set when something was received.
long ReceiveFrom(int fd, void* bytes, size_t count, int flags, Ipv4Address& from);

// Set-up steps; each says what failed on standard error and returns an unopened socket or
// false. Type is SOCK_DGRAM or SOCK_STREAM.
Socket OpenSocket(int type);
bool EnableBroadcast(const Socket& socket);
// Binds to the talk port of every local address.
bool BindTalkPort(const Socket& socket);

}  // namespace corvane::talk
