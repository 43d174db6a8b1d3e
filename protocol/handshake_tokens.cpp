#include "protocol/handshake_tokens.h"

#include <cstring>

namespace corvane {

size_t LeadingOfferTail(const uint8_t* bytes, size_t n) {
    constexpr size_t kTokenLength = sizeof kServerToken - 1;
    // The token's only carriage return is its last byte, so a tail ends at the first one.
    const size_t look = n < kTokenLength ? n : kTokenLength;
    const void* cr = std::memchr(bytes, '\r', look);
    if (!cr) return 0;
    const size_t tail = size_t(static_cast<const uint8_t*>(cr) - bytes) + 1;
    return std::memcmp(bytes, kServerToken + kTokenLength - tail, tail) == 0 ? tail : 0;
}

}  // namespace corvane
