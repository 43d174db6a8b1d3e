// The CRC-32 of ISO-HDLC / IEEE 802.3 that every frame and block carries.
#pragma once

#include <cstdint>

namespace corvane {

// A count of zero or less yields 0.
uint32_t Crc32(const void* bytes, int32_t count);

}  // namespace corvane
