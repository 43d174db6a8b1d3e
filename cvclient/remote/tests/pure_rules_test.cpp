// Rules of the remote layer that need no line: listing records, node paths, attribute
// arithmetic, the block clock, the paste's wait, the progress texts.
#include <gtest/gtest.h>

#include <vector>

#include "cvclient/link/error_report.h"
#include "cvclient/link/port_operations.h"
#include "cvclient/remote/attributes.h"
#include "cvclient/remote/block_clock.h"
#include "cvclient/remote/file_ops.h"
#include "cvclient/remote/listing.h"
#include "cvclient/remote/local_path.h"
#include "cvclient/remote/memory_ui.h"
#include "cvclient/remote/server_update.h"
#include "cvclient/remote/upload.h"

namespace corvane::remote {
namespace {

// Members are built in declaration order, so reporter must come before port, which holds it, and
// port and ui must come before s, which is built on both.
class PureRules : public ::testing::Test {
  protected:
    MemoryUi ui;
    link::ErrorReporter reporter;
    link::PortOperations port{reporter};
    Session s{port, ui};
};

// Each record is a name, a comma and eight hex digits of size, ended by ';'. For example 0000011A
// gives 282 and 000000A0 gives 160. A trailing record without ';' is not counted, so "A,…;B,…"
// yields 1. Empty data yields 0.
TEST_F(PureRules, StripCSVStringCountsRecordsEndedBySemicolon) {
    struct Case {
        const char* data;
        int32_t count;
        std::vector<std::pair<std::string, uint32_t>> records;
    } const cases[] = {
        {"AUTOEXEC.BAT,0000011A;CONFIG.SYS,000000A0;",
         2,
         {{"AUTOEXEC.BAT", 282}, {"CONFIG.SYS", 160}}},
        {"A,00000001;B,00000002", 1, {{"A", 1}}},
        {"BIG,FFFFFFFF;", 1, {{"BIG", 4294967295u}}},
        {"", 0, {}},
    };
    // All cases share one session, so each case overwrites the listing from index 0; only the
    // entries a case wrote are checked.
    for (const auto& c : cases) {
        EXPECT_EQ(StripCSVString(s, c.data), c.count) << c.data;
        for (size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(s.ListingNames[i], c.records[i].first) << c.data;
            EXPECT_EQ(s.ListingSizes[i], c.records[i].second) << c.data;
        }
    }
    // A record without a comma leaves its entry as it was.
    s.ListingNames[0] = "OLD";
    // The record still counts toward the result even though its name is not stored.
    EXPECT_EQ(StripCSVString(s, "NOCOMMA;"), 1);
    EXPECT_EQ(s.ListingNames[0], "OLD");
}

TEST_F(PureRules, StripCSVStringStoresAtMost255Records) {
    std::string data;
    // This builds 300 records, F0 to F299; only the first 255 are kept, so index 254, the last
    // slot, holds F254.
    for (int i = 0; i < 300; ++i) data += "F" + std::to_string(i) + ",00000001;";
    EXPECT_EQ(StripCSVString(s, data), 255);
    EXPECT_EQ(s.ListingNames[254], "F254");
}

// Names are joined top-down with a backslash. kNoNode gives an empty path, and non-ASCII names
// pass through unchanged.
TEST_F(PureRules, GetNodePathJoinsFromTheTop) {
    const NodeId dos = ui.AddTreeNode(kNoNode, "DOS");
    const NodeId util = ui.AddTreeNode(dos, "UTIL");
    const NodeId deep = ui.AddTreeNode(util, "Папка");
    EXPECT_EQ(GetNodePath(s, kNoNode), "");
    EXPECT_EQ(GetNodePath(s, dos), "DOS");
    EXPECT_EQ(GetNodePath(s, util), "DOS\\UTIL");
    EXPECT_EQ(GetNodePath(s, deep), "DOS\\UTIL\\Папка");
}

TEST_F(PureRules, GetNodePathStopsAfter320Steps) {
    NodeId node = kNoNode;
    // Each node is the child of the previous one, giving a chain 400 deep of one-letter names.
    for (int i = 0; i < 400; ++i) node = ui.AddTreeNode(node, "D");
    const std::string path = GetNodePath(s, node);
    // 320 one-character names plus 319 backslashes gives 639 characters.
    EXPECT_EQ(path.size(), size_t(320 * 2 - 1));
}

// The tick order, as the cases show, is read-only 0x01, hidden 0x02, system 0x04 and archive 0x20.
// Ticks set or clear those four bits; the other low bits are kept.
TEST_F(PureRules, AttributeArithmetic) {
    struct Case {
        uint32_t value;
        AttrTicks ticks;
        uint32_t sent;
    } const cases[] = {
        {0x21, {true, false, false, true}, 0x21},    // unchanged read-only + archive
        {0x10, {false, true, false, false}, 0x12},   // the directory bit survives
        {0x821, {true, false, false, false}, 0x01},  // bits above the low eight go
        {0x821, {true, true, true, true}, 0x827},    // ... unless every box is ticked
        {0xD8, {false, false, false, false}, 0xD8},  // 0x08, 0x10, 0x40, 0x80 pass through
    };
    // For example, 0x821 with only read-only ticked clears archive (0x20), drops 0x800 and keeps
    // 0x01. With all four ticked, 0x800 is kept as well, giving 0x800|0x20|0x07 = 0x827.
    for (const auto& c : cases)
        EXPECT_EQ(ApplyTicks(c.value, c.ticks), c.sent) << std::hex << c.value;
    EXPECT_EQ(TicksFromValue(0x21), (AttrTicks{true, false, false, true}));
    // This is the reverse mapping: 0x06 sets hidden and system, and read-only and archive stay
    // off.
    EXPECT_EQ(TicksFromValue(0x06), (AttrTicks{false, true, true, false}));
}

// The clock reads time of day from the injected function. Measure(1) sets the mark and returns 0,
// and Measure(2) returns seconds since the mark.
TEST(BlockClockTest, SecondsBetweenTimesOfDay) {
    link::ClockTime now{12, 0, 59, 950};
    BlockClock clock([&now] { return now; });
    EXPECT_EQ(clock.Measure(1), 0.0f);
    now = {12, 1, 0, 40};
    // From 12:00:59.950 to 12:01:00.040 is 90 ms, which is 0.09 s across a minute boundary.
    EXPECT_NEAR(clock.Measure(2), 0.09f, 1e-4);
    // Across midnight the difference counts a day more.
    now = {23, 59, 59, 900};
    clock.Measure(1);
    now = {0, 0, 0, 100};
    // 23:59:59.900 to 00:00:00.100 would be negative without the added day; with it the result is
    // 200 ms.
    EXPECT_NEAR(clock.Measure(2), 0.2f, 1e-3);
}

// The wait is the size divided by 10, raised to at least 100 ms, with no upper cap. 500 bytes give
// 50, raised to 100; 2,000,000 bytes give 200,000.
TEST(PasteWait, TenBytesPerMillisecondAtLeast100) {
    EXPECT_EQ(PasteWaitMs(5000), 500);
    EXPECT_EQ(PasteWaitMs(500), 100);
    EXPECT_EQ(PasteWaitMs(0), 100);
    EXPECT_EQ(PasteWaitMs(-1), 100);
    EXPECT_EQ(PasteWaitMs(2000000), 200000);
}

TEST(ProgressTexts, BatchAndRate) {
    EXPECT_EQ(BatchLabel(1, 3), "Скопировано: 1 из 3");
    // With zero CRC errors the text shows the rate; any error count replaces the rate with the
    // count.
    EXPECT_EQ(RateText(0, 11505), "CPS: 11505 B/s");
    EXPECT_EQ(RateText(2, 11505), "CRC Error: 2");
}

// A single block gets 15 ms. With two or more blocks, the last two get 50 ms and the earlier ones
// 15 ms.
TEST(UploadAnswerLead, LongerForTheLastTwoBlocksOfSeveral) {
    struct Case {
        uint32_t count;
        std::vector<uint32_t> leads;  // per block, from block 1
    } const cases[] = {
        {1, {15}},
        {2, {50, 50}},
        {3, {15, 50, 50}},
        {5, {15, 15, 15, 50, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<uint32_t> leads;
        for (uint32_t b = 1; b <= c.count; ++b) leads.push_back(BlockAnswerLeadMs(c.count, b));
        EXPECT_EQ(leads, c.leads);
    }
}

// The name is the part after the last '/' or '\'. A path with neither is returned whole.
TEST(LocalNames, AfterTheLastSlashOrBackslash) {
    EXPECT_EQ(LocalFileName("/home/u/build/CV.EXE"), "CV.EXE");
    EXPECT_EQ(LocalFileName("C:\\BUILD\\CV.EXE"), "CV.EXE");
    EXPECT_EQ(LocalFileName("CV.EXE"), "CV.EXE");
}

// The last three characters, not bytes, are replaced by "new": Cyrillic extensions become "new"
// cleanly. Names of three characters or fewer become just "new".
TEST(CachedName, LastThreeCharactersBecomeNew) {
    const std::pair<const char*, const char*> cases[] = {{"CV.EXE", "CV.new"},
                                                         {"ПРОГ.ЕХЕ", "ПРОГ.new"},
                                                         {"ПРОГ.EXE", "ПРОГ.new"},
                                                         {"A.ЕХЕ", "A.new"},
                                                         {"AB", "new"},
                                                         {"", "new"}};
    for (const auto& [name, cached] : cases) EXPECT_EQ(CachedName(name), cached) << name;
}

}  // namespace
}  // namespace corvane::remote
