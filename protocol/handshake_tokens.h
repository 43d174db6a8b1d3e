// The handshake's text tokens, each with its carriage return, and the one question both ends
// ask about them on a line that also carries answers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvane {

inline constexpr char kServerToken[] = "ATHANDSHAKESERVER\r";
inline constexpr char kClientToken[] = "ATHANDSHAKECLIENT\r";
inline constexpr char kDoneToken[] = "ATHANDSHAKEDONE\r";

// A server offers its handshake while the line is quiet, so an offer that was on its way when
// the client purged can leave its tail in front of the next answer. Returns the length of such
// a tail (the end of "ATHANDSHAKESERVER\r") at the front of bytes, 0 when there is none.
size_t LeadingOfferTail(const uint8_t* bytes, size_t n);

}  // namespace corvane
