/*
 * Checks the listing format both ways. ListingRecord writes one record per entry, and ParseListing
 * reads the concatenated records back into caller arrays up to a capacity. ListableName decides
 * which names can travel unchanged and fills the wire bytes for them.
 */
#include "protocol/listing_record.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace corvane {
namespace {

// Each record is the name, a comma, the size as eight upper-case hex digits and a semicolon.
// Records are simply concatenated.
TEST(ListingRecord, WhatTheServerWritesTheClientReadsBack) {
    struct Entry {
        const char* name;
        uint32_t size;
        const char* record;
    } const entries[] = {
        {"AUTOEXEC.BAT", 0x11A, "AUTOEXEC.BAT,0000011A;"},
        {"DIR", 0, "DIR,00000000;"},
        {"BIG.DAT", 0xFFFFFFFF, "BIG.DAT,FFFFFFFF;"},
    };
    std::string data;
    for (const auto& e : entries) {
        EXPECT_EQ(ListingRecord(e.name, e.size), e.record);
        data += ListingRecord(e.name, e.size);
    }
    std::array<std::string, 3> names;
    std::array<uint32_t, 3> sizes{};
    // ParseListing returns the number of records stored.
    ASSERT_EQ(ParseListing(data, names.data(), sizes.data(), 3), 3);
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(names[i], entries[i].name);
        EXPECT_EQ(sizes[i], entries[i].size);
    }
}

TEST(ListingRecord, ParsingStopsAtCapacity) {
    // One slot more than the capacity, which must stay untouched.
    std::array<std::string, 3> names{"", "", "GUARD"};
    std::array<uint32_t, 3> sizes{0, 0, 7};
    // Three records with capacity 2 give 2, and the third slot keeps its guard values.
    EXPECT_EQ(ParseListing("A,00000001;B,00000002;C,00000003;", names.data(), sizes.data(), 2), 2);
    EXPECT_EQ(names[1], "B");
    EXPECT_EQ(names[2], "GUARD");
    EXPECT_EQ(sizes[2], 7u);
}

// What both sides take for a name a client can ask for as itself.
TEST(ListableName, OnlyNamesThatTravelUnchanged) {
    // Names are refused when empty, when longer than 254 bytes, when they start with a dot, when
    // they hold a separator, path, wildcard or control character, when they are not UTF-8, or when
    // they have a character outside code page 866.
    struct Case {
        std::string name;
        bool listable;
    } const cases[] = {
        {"Отчет.txt", true},
        {"Ёлка", true},
        {std::string(254, 'A'), true},
        {std::string(255, 'A'), false},
        {"", false},
        {".hidden", false},
        {"a,b", false},
        {"a;b", false},
        {"звезда★", false},  // not in code page 866: it would come back as "звезда_"
        {"\xFF", false},     // not UTF-8
        {"a\\b", false},
        {"a/b", false},
        {"C:x", false},
        {"a*b", false},
        {"a?b", false},
        {"tab\tx", false},
    };
    for (const auto& c : cases) {
        std::string wire;
        EXPECT_EQ(ListableName(c.name, wire), c.listable) << c.name;
    }
    std::string wire;
    ASSERT_TRUE(ListableName("Папка", wire));
    // The five Cyrillic letters become five single bytes of code page 866.
    EXPECT_EQ(wire, "\x8F\xA0\xAF\xAA\xA0");
}

}  // namespace
}  // namespace corvane
