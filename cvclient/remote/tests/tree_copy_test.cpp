// Tree copies against a scripted peer that answers what no well-behaved board would: every
// directory holds itself again (a link to its parent on the board), "..", and a name too long
// for a local file. The walk ends, skips what cannot be a local name and writes nowhere else.
#include "cvclient/remote/tree_copy.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cvclient/remote/tests/remote_fixture.h"
#include "protocol/frame_codec.h"
#include "protocol/listing_record.h"
#include "protocol/result_codes.h"
#include "testing/test_files.h"

namespace corvane::remote::testing {
namespace {

namespace fs = std::filesystem;

class TreeCopyTest : public RemoteFixture {
  public:
    void SetUp() override {
        RemoteFixture::SetUp();
        ui.realPauses = false;
        Peer([this](const RequestFrame& f, FakePeer& p) { return table(f, p); });
        fs::create_directories(dir_.Path() / "dl");
        ui.localDirectory = (dir_.Path() / "dl").string();
        ui.pathLabel = s.SerRootPath = "C:\\";
    }

    AnswerTable table;
    corvane::testing::TempDir dir_;
};

TEST_F(TreeCopyTest, ADirectoryThatHoldsItselfEndsAtTheRequestLimit) {
    // "а" repeated: 200 bytes in code page 866, 400 in UTF-8.
    table.dirs = ListingRecord("SUB", 0) + ListingRecord("..", 0) +
                 ListingRecord(std::string(200, '\xA0'), 0);
    s.SerSelDirs = {"SUB"};
    EXPECT_EQ(CopyFromSer(s), 0);

    // Down to the level whose path no longer fits one request: that one is the failure.
    size_t depth = 0;
    for (fs::path p = dir_.Path() / "dl" / "SUB"; fs::is_directory(p); p /= "SUB") ++depth;
    EXPECT_EQ(depth, kMaxPayload / 4);
    EXPECT_EQ(s.LastTransfer.failed, 1);
    EXPECT_EQ(s.LastTransfer.skipped, int32_t(2 * depth));
    EXPECT_FALSE(s.LastTransfer.Ok());
    const auto reports = ui.Reports();
    EXPECT_NE(std::find(reports.begin(), reports.end(), Reported(rc::kBadParameters)),
              reports.end());
    // Nothing but the tree, and no other name in it.
    EXPECT_EQ(fs::directory_iterator(dir_.Path())->path().filename(), "dl");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);
    for (const auto& e : fs::recursive_directory_iterator(dir_.Path() / "dl"))
        EXPECT_EQ(e.path().filename(), "SUB") << e.path();
    // The server goes back to the panel's directory, and the list is read there.
    const auto requests = Requests();
    std::vector<std::string> changes;
    for (const auto& r : requests)
        if (Describe(r.frame).rfind("05 0C", 0) == 0) changes.push_back(Describe(r.frame));
    EXPECT_EQ(changes.back(), "05 0C ");
    EXPECT_EQ(Describe(requests.back().frame), "05 07 0F");
}

}  // namespace
}  // namespace corvane::remote::testing
