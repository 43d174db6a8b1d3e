// Upload against a scripted peer: block counts and headers, pauses, repetitions of damaged
// blocks, the failure report, cancel, and the batch over several files.
#include "cvclient/remote/upload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "cvclient/remote/tests/remote_fixture.h"
#include "cvclient/remote/tree_copy.h"
#include "protocol/crc32.h"
#include "protocol/hex_field.h"
#include "protocol/result_codes.h"
#include "testing/test_files.h"

namespace corvane::remote::testing {
namespace {

namespace fs = std::filesystem;
using corvane::testing::WriteFile;

// The server side of the upload: accepts blocks whose CRC matches (a block sent again replaces
// itself), answers 0x26 or garbles its answers where the test asks for it, refuses the open
// when told to.
struct UploadPeer {
    // Forced damage answers are counted down per block before the CRC is checked, so those bytes
    // are not stored.
    std::map<uint32_t, int> damage;          // block number -> times to answer 0x26
    std::map<uint32_t, int> garbleHeader;    // block number -> times to garble the header's answer
    std::map<uint32_t, int> loseDataAnswer;  // block number -> times to accept but not answer
    // Status returned to each open (3/1).
    uint8_t openStatus = 0;
    // After the open, headers and data frames get no answer.
    bool silentAfterOpen = false;
    // Taken from the latest header and used by the data frame that follows it.
    uint32_t len = 0, number = 0, crc = 0;
    std::string done;                        // files before the current one
    std::map<uint32_t, std::string> blocks;  // the current file

    // Earlier files come first, then the current file's blocks in block-number order. Because the
    // map is keyed by number, a block sent again replaces its earlier copy.
    std::string Received() const {
        std::string all = done;
        for (const auto& [n, b] : blocks) all += b;
        return all;
    }

    // 05 07 list reads get status 0. Other non-03 requests get no answer, and any 03 request other
    // than open or header is taken as a data frame.
    std::string operator()(const RequestFrame& f, FakePeer& peer) {
        if (f.function == 5 && f.subfunction == 7) return Answer(f, 0);
        if (f.function != 3) return {};
        // Each open moves the current blocks into `done` before clearing them, so the next file
        // starts empty.
        if (f.subfunction == 1) {
            done = Received();
            blocks.clear();
            return Answer(f, openStatus);
        }
        if (silentAfterOpen) return {};
        // Header fields are eight hex characters each: length at 0, number at 8, count at 16 (not
        // read here), CRC at 24.
        if (f.subfunction == 3) {
            len = ParseHex8(f.payload.substr(0, 8));
            number = ParseHex8(f.payload.substr(8, 8));
            crc = ParseHex8(f.payload.substr(24, 8));
            if (garbleHeader[number] > 0) {
                --garbleHeader[number];
                std::string a = Answer(f, 0);
                // Flipping the low bit of the answer's last byte damages the frame, so the client
                // cannot accept that answer.
                a[a.size() - 1] ^= 1;
                return a;
            }
            return Answer(f, 0);
        }
        const std::string raw = peer.TakeRaw(len, 2000);
        if (damage[number] > 0) {
            --damage[number];
            return Answer(f, rc::kBlockDamaged);
        }
        // A short read or a CRC mismatch is answered as damaged, just like forced damage.
        if (raw.size() != len || Crc32(raw.data(), int32_t(raw.size())) != crc)
            return Answer(f, rc::kBlockDamaged);
        // The block is stored before the lost-answer branch, so the server keeps it even when the
        // client hears nothing; the resend then replaces it.
        blocks[number] = raw;
        if (loseDataAnswer[number] > 0) {
            --loseDataAnswer[number];
            return {};
        }
        return Answer(f, 0);
    }
};

class UploadTest : public RemoteFixture {
  public:
    void SetUp() override {
        RemoteFixture::SetUp();
        ui.realPauses = false;
    }
    // The bytes are (i*7 + i/256) & 0xFF; for example i=300 gives 2101 & 0xFF = 53. They are kept
    // in `content_` for comparison.
    std::string MakeFile(const std::string& name, size_t size) {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 256) & 0xFF);
        WriteFile(dir_.Path() / name, bytes);
        content_[name] = bytes;
        return (dir_.Path() / name).string();
    }
    // The peer calls through the `server` member, so assigning a fresh UploadPeer later, as the
    // tests do, takes effect.
    void StartPeer() {
        Peer([this](const RequestFrame& f, FakePeer& p) { return server(f, p); });
    }
    // Payloads of every 3/3 header, in order, across all uploads made so far.
    std::vector<std::string> Headers() {
        std::vector<std::string> out;
        for (const auto& r : Requests())
            if (r.frame.function == 3 && r.frame.subfunction == 3) out.push_back(r.frame.payload);
        return out;
    }

    UploadPeer server;
    corvane::testing::TempDir dir_;
    std::map<std::string, std::string> content_;
};

// Expected header: length, 1-based block number, block count and CRC of the block, each as Hex8.
std::string Header(uint32_t n, uint32_t number, uint32_t count, const std::string& block) {
    return Hex8(n) + Hex8(number) + Hex8(count) + Hex8(Crc32(block.data(), int32_t(block.size())));
}

// Files split into 1024-byte blocks plus a remainder, for example 3000 → 1024, 1024, 952, with one
// pause of 15 per block.
TEST_F(UploadTest, BlocksHeadersAndPauses) {
    struct Case {
        size_t size;
        std::vector<size_t> blocks;
        std::vector<std::string> sleeps;
    } const cases[] = {
        {1024, {1024}, {"sleep 15"}},
        {1025, {1024, 1}, {"sleep 15", "sleep 15"}},
        {2048, {1024, 1024}, {"sleep 15", "sleep 15"}},
        {3000, {1024, 1024, 952}, {"sleep 15", "sleep 15", "sleep 15"}},
        {17, {17}, {"sleep 15"}},
    };
    StartPeer();
    // Requests accumulate across cases, so this case's headers start at `headersBefore`.
    size_t headersBefore = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ui.events.clear();
        server = UploadPeer{};
        const std::string path = MakeFile("F" + std::to_string(c.size), c.size);
        EXPECT_EQ(SendFileToSer(s, path, "Отчет.TXT"), 0);
        EXPECT_EQ(server.Received(), content_["F" + std::to_string(c.size)]);
        const auto headers = Headers();
        ASSERT_EQ(headers.size() - headersBefore, c.blocks.size());
        size_t offset = 0;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            // Each header is checked against the bytes the server stored, sliced by the expected
            // block sizes.
            const std::string block = server.Received().substr(offset, c.blocks[i]);
            EXPECT_EQ(headers[headersBefore + i], Header(uint32_t(c.blocks[i]), uint32_t(i + 1),
                                                         uint32_t(c.blocks.size()), block));
            offset += c.blocks[i];
        }
        headersBefore = headers.size();
        EXPECT_EQ(ui.Only("sleep "), c.sleeps);
        EXPECT_TRUE(ui.Reports().empty());
        EXPECT_EQ(ui.Only("begin ").front(),
                  "begin " + path + " " + std::to_string(c.blocks.size()));
        EXPECT_EQ(ui.events.back(), "finish");
    }
    // The open request carries the bare name in code page 866.
    EXPECT_EQ(Requests().front().frame.payload, "\x8E\xE2\xE7\xA5\xE2.TXT");
}

// Block 5 is answered damaged twice. The client resends only its data, so one header is followed
// by three 1024-byte data frames. Progress shows 4/6 with CRC counts 1 and 2 before reaching 5/6.
TEST_F(UploadTest, DamagedBlockIsWrittenAgainWithoutItsHeader) {
    server.damage[5] = 2;
    StartPeer();
    const std::string path = MakeFile("SIX", 6 * 1024);
    EXPECT_EQ(SendFileToSer(s, path, "SIX"), 0);
    EXPECT_EQ(server.Received(), content_["SIX"]);
    EXPECT_EQ(s.CrcErrors, 2);
    std::vector<std::string> block5;
    bool inBlock5 = false;
    for (const auto& r : Requests()) {
        // `inBlock5` is reset at each header and holds until the next one, collecting block 5's
        // header and all of its data frames.
        if (r.frame.subfunction == 3) inBlock5 = ParseHex8(r.frame.payload.substr(8, 8)) == 5;
        if (inBlock5) block5.push_back(Describe(r.frame) + " raw " + std::to_string(r.raw.size()));
    }
    EXPECT_EQ(block5, (std::vector<std::string>{block5.front(), "03 02  raw 1024",
                                                "03 02  raw 1024", "03 02  raw 1024"}));
    EXPECT_EQ(ui.Only("progress "),
              (std::vector<std::string>{"progress 1/6 CPS", "progress 2/6 CPS", "progress 3/6 CPS",
                                        "progress 4/6 CPS", "progress 4/6 CRC Error: 1",
                                        "progress 4/6 CRC Error: 2", "progress 5/6 CRC Error: 2",
                                        "progress 6/6 CRC Error: 2"}));
}

// The garbled answer to header 2 and the lost data answer for block 3 each make the client start
// that block again from its header. Both count as CRC errors, for a total of 2, and nothing is
// reported.
TEST_F(UploadTest, GarbledAnswersRepeatTheBlockFromItsHeader) {
    server.garbleHeader[2] = 1;
    server.loseDataAnswer[3] = 1;
    StartPeer();
    const std::string path = MakeFile("FOUR", 4 * 1024);
    EXPECT_EQ(SendFileToSer(s, path, "FOUR"), 0);
    EXPECT_EQ(server.Received(), content_["FOUR"]);
    EXPECT_EQ(s.CrcErrors, 2);
    EXPECT_TRUE(ui.Reports().empty());
    std::vector<std::string> numbers;
    for (const auto& h : Headers()) numbers.push_back(h.substr(8, 8));
    EXPECT_EQ(numbers, (std::vector<std::string>{"00000001", "00000002", "00000002", "00000003",
                                                 "00000003", "00000004"}));
}

// Every failure returns kCannotWrite. Each report comes with an error event, and a begin event
// appears only when the failure comes after the open.
TEST_F(UploadTest, FailureReportListsEveryStageInOrder) {
    struct Case {
        const char* name;
        std::function<void(UploadTest&)> arrange;
        bool fileExists;
        size_t size;
        std::vector<int> reported;
        bool shown;  // the progress window was shown for the file
    } const cases[] = {
        {"local file missing", [](UploadTest&) {}, false, 0, {22, -1, -1, -1, 255}, false},
        {"port closed",
         [](UploadTest& t) { t.port.ClosePort(); },
         true,
         10,
         {15, -1, -1, -1, 255},
         false},
        {"refused at the open",
         [](UploadTest& t) { t.server.openStatus = 42; },
         true,
         10,
         {-1, -1, 42},
         false},
        {"no answer after the open",
         [](UploadTest& t) { t.server.silentAfterOpen = true; },
         true,
         10,
         {-1, 255},
         true},
    };
    StartPeer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.events.clear();
        server = UploadPeer{};
        // An earlier case closed the port, so each case reopens it first.
        if (!port.PortOpen) {
            ASSERT_TRUE(port.ReopenPort());
        }
        c.arrange(*this);
        const std::string path =
            c.fileExists ? MakeFile("E", c.size) : (dir_.Path() / "missing").string();
        EXPECT_EQ(SendFileToSer(s, path, "E"), rc::kCannotWrite);
        std::vector<std::string> expected;
        for (int code : c.reported) expected.push_back(Reported(code));
        EXPECT_EQ(ui.Reports(), expected);
        EXPECT_EQ(ui.Only("error ").size(), expected.size());
        EXPECT_EQ(ui.Only("begin ").size(), c.shown ? 1u : 0u);
    }
}

// Zero bytes still make one block: length 0, block 1 of 1, with 00000000 in the CRC field.
TEST_F(UploadTest, EmptyFileIsOneEmptyBlock) {
    StartPeer();
    EXPECT_EQ(SendFileToSer(s, MakeFile("E", 0), "E"), 0);
    EXPECT_EQ(Headers(), std::vector<std::string>{"00000000000000010000000100000000"});
    EXPECT_TRUE(ui.Reports().empty());
}

// 2000 bytes make two blocks. A root on FlashDisk1 adds a pause of 200 after each block and sets
// FlashTarget; C: adds neither.
TEST_F(UploadTest, FlashTargetWaitsAfterEachBlock) {
    StartPeer();
    s.FlashDisk1 = "A";
    const std::string path = MakeFile("TWO", 2000);
    for (const char* root : {"A:\\", "C:\\"}) {
        ui.events.clear();
        s.SerRootPath = root;
        EXPECT_EQ(SendFileToSer(s, path, "TWO"), 0);
        const auto sleeps = ui.Only("sleep 200");
        EXPECT_EQ(sleeps.size(), root[0] == 'A' ? 2u : 0u) << root;
        EXPECT_EQ(s.FlashTarget, root[0] == 'A');
    }
}

// The selection records names before the files exist. ONE has 5000 bytes (5 blocks); cancelling
// after 2 of them keeps the first 2048 bytes, reports 57, and the batch goes on to send TWO whole.
TEST_F(UploadTest, BatchGoesOnAfterACancelledFile) {
    StartPeer();
    SelectForUpload(s, dir_.Path().string(), {"ONE", "TWO"});
    MakeFile("ONE", 5000);
    MakeFile("TWO", 3000);
    EXPECT_EQ(ui.localSelection, "ONE; TWO; ");
    EXPECT_EQ(s.LocalSelPaths[1], (dir_.Path() / "TWO").string());
    ui.onProgress = [this](const BlockProgress& p) {
        if (p.blocksTotal == 5 && p.blocksDone == 2) s.CancelTransfer = true;
    };
    EXPECT_EQ(CopyToSer(s), 0);
    EXPECT_EQ(server.Received(), content_["ONE"].substr(0, 2048) + content_["TWO"]);
    std::vector<std::string> batch;
    for (const auto& e : ui.events)
        if (e.rfind("multi", 0) == 0 || e.rfind("gauge", 0) == 0 || e.rfind("batch", 0) == 0 ||
            e.rfind("finish", 0) == 0 || e.rfind("report", 0) == 0)
            batch.push_back(e);
    EXPECT_EQ(batch,
              (std::vector<std::string>{
                  "multi 1", "gauge 0/2", "batch Скопировано: 0 из 2", "report " + Reported(57),
                  "gauge 1/2", "batch Скопировано: 1 из 2", "finish", "gauge 2/2", "finish"}));
    // The remote list is read once, at the end.
    const auto requests = Requests();
    // The remote list is read once, after the whole batch: 05 07 04 and then 05 07 0F.
    EXPECT_EQ(Describe(requests[requests.size() - 2].frame), "05 07 04");
    EXPECT_EQ(Describe(requests.back().frame), "05 07 0F");
}

// 256 names exceed the limit: nothing is selected, a message is shown, and CopyToSer then returns
// 1.
TEST_F(UploadTest, SelectionOfMoreThan255FilesIsRefused) {
    std::vector<std::string> names(256, "X");
    SelectForUpload(s, "/tmp", names);
    EXPECT_EQ(s.LocalSelCount, 0);
    EXPECT_EQ(ui.Only("message "),
              std::vector<std::string>{"message Выбрано слишком много файлов!"});
    EXPECT_EQ(CopyToSer(s), 1);
}

}  // namespace
}  // namespace corvane::remote::testing
