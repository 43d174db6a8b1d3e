/*
 * Checks how server offers are recognised in front of an answer. LeadingOffers returns how many
 * leading bytes belong to offers, counting a tail piece of one at the very start as well as whole
 * ones. OnlyOffers says whether the bytes hold nothing but offers, possibly ending in the start of
 * one.
 */
#include "protocol/handshake_tokens.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane {
namespace {

const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// A whole offer is 18 bytes, so a two-byte tail and two offers give 2 + 18 + 18 = 38. A partial
// offer not at the very start counts for nothing.
TEST(HandshakeTokens, OffersInFrontOfAnAnswer) {
    const std::string offer = kServerToken;
    struct Case {
        const char* name;
        std::string bytes;
        size_t offers;
        bool onlyOffers;
    } const cases[] = {
        {"a whole offer", offer + "ATANS0506", 18, false},
        {"its last byte", "\rATANS0506", 1, false},
        {"a middle part", "SERVER\rATANS", 7, false},
        {"a tail and two whole ones", "R\r" + offer + offer + "ATANS", 38, false},
        {"an answer alone", "ATANS050680", 0, false},
        {"nothing", "", 0, true},
        {"not the offer's tail", "CLIENT\rATANS", 0, false},
        {"the done token is no offer", std::string(kDoneToken) + "ATANS", 0, false},
        {"a carriage return too far in", "X" + offer, 0, false},
        {"offers alone", offer + offer, 36, true},
        {"offers and the start of one more", offer + "ATHANDS", 18, true},
        {"the start of an offer alone", "ATHAN", 0, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeadingOffers(Bytes(c.bytes), c.bytes.size()), c.offers) << c.name;
        EXPECT_EQ(OnlyOffers(Bytes(c.bytes), c.bytes.size()), c.onlyOffers) << c.name;
    }
}

}  // namespace
}  // namespace corvane
