#include "protocol/listing_record.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace corvane {
namespace {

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
    EXPECT_EQ(ParseListing("A,00000001;B,00000002;C,00000003;", names.data(), sizes.data(), 2), 2);
    EXPECT_EQ(names[1], "B");
    EXPECT_EQ(names[2], "GUARD");
    EXPECT_EQ(sizes[2], 7u);
}

}  // namespace
}  // namespace corvane
