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
// the client purged can leave its tail in front of the next answer, and a client that waits long
// for an answer may find whole offers there. Returns the length of the offers at the front of
// bytes: the tail of one (the end of "ATHANDSHAKESERVER\r") and whole ones after it.
size_t LeadingOffers(const uint8_t* bytes, size_t n);

// Whether bytes hold nothing but offers, the last one possibly not yet whole.
bool OnlyOffers(const uint8_t* bytes, size_t n);

}  // namespace corvane
