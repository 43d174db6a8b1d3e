// A TCP connect that neither outlasts its bound nor ignores the keyboard: the client of
// tcptalk must not wait minutes on an address that does not answer, and Esc gives up the wait.
#pragma once

#include <cstdint>

#include "platform/console/console_keys.h"
#include "platform/posix/ipv4_address.h"

namespace corvane::talk {

// How long tcptalk waits for the server to take its connection.
inline constexpr int kConnectBoundMs = 10000;

enum class ConnectEnd {
    Connected,
    Failed,      // error holds the socket error number (ETIMEDOUT at the bound)
    EscPressed,  // the user gave up the wait
};

struct ConnectResult {
    ConnectEnd end = ConnectEnd::Failed;
    int error = 0;
};

// Connects the TCP socket fd to the port of address within boundMs. Keys pressed meanwhile are
// read: Esc ends the wait, any other key goes nowhere, as there is no one to send it to yet. The
// socket keeps its blocking mode.
ConnectResult ConnectWatchingKeys(int fd, platform::Ipv4Address address, uint16_t port,
                                  platform::ConsoleKeys& keys, int boundMs);

}  // namespace corvane::talk
