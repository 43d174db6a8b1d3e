#include "protocol/handshake_tokens.h"

#include <cstring>

namespace corvane {

namespace {

constexpr size_t kTokenLength = sizeof kServerToken - 1;

}  // namespace

size_t LeadingOffers(const uint8_t* bytes, size_t n) {
    // The token's only carriage return is its last byte, so a tail ends at the first one.
    const size_t look = n < kTokenLength ? n : kTokenLength;
    const void* cr = std::memchr(bytes, '\r', look);
    if (!cr) return 0;
    size_t k = size_t(static_cast<const uint8_t*>(cr) - bytes) + 1;
    if (std::memcmp(bytes, kServerToken + kTokenLength - k, k) != 0) return 0;
    while (n - k >= kTokenLength && std::memcmp(bytes + k, kServerToken, kTokenLength) == 0)
        k += kTokenLength;
    return k;
}

bool OnlyOffers(const uint8_t* bytes, size_t n) {
    const size_t k = LeadingOffers(bytes, n);
    return n - k < kTokenLength && std::memcmp(bytes + k, kServerToken, n - k) == 0;
}

}  // namespace corvane
