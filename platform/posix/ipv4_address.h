// An IPv4 address as a plain value in host byte order, so that an interface that carries one
// needs no system header; the socket code converts where it makes the call.
#pragma once

#include <cstdint>

namespace corvane::platform {

struct Ipv4Address {
    uint32_t hostOrder = 0;
};

}  // namespace corvane::platform
