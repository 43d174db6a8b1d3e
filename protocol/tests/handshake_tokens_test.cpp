#include "protocol/handshake_tokens.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

size_t Tail(const std::string& s) {
    return LeadingOfferTail(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

TEST(HandshakeTokens, LeadingOfferTail) {
    struct Case {
        const char* name;
        std::string bytes;
        size_t tail;
    } const cases[] = {
        {"a whole offer", std::string(kServerToken) + "ATANS0506", 18},
        {"its last byte", "\rATANS0506", 1},
        {"a middle part", "SERVER\rATANS", 7},
        {"an answer alone", "ATANS050680", 0},
        {"nothing yet", "", 0},
        {"not the offer's tail", "CLIENT\rATANS", 0},
        {"the done token is no offer", std::string(kDoneToken) + "ATANS", 0},
        {"a carriage return too far in", "X" + std::string(kServerToken), 0},
        {"an offer not yet whole", "SERVE", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Tail(c.bytes), c.tail) << c.name;
}

}  // namespace
}  // namespace corvane
