/*
 * Computes the reflected CRC-32 with polynomial 0xEDB88320 one byte at a time, using a table of
 * 256 remainders built at compile time, an all-ones start and a final inversion; "123456789" gives
 * 0xCBF43926.
 */
#include "protocol/crc32.h"

#include <array>

namespace corvane {
namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // Eight shift-and-xor rounds give the remainder of one byte value.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        t[i] = c;
    }
    return t;
}

constexpr auto kTable = MakeTable();

}  // namespace

uint32_t Crc32(const void* bytes, int32_t count) {
    if (count <= 0) return 0;
    const auto* p = static_cast<const unsigned char*>(bytes);
    uint32_t crc = 0xFFFFFFFFu;
    for (int32_t i = 0; i < count; ++i) crc = kTable[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

}  // namespace corvane
