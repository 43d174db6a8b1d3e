// Uploads and downloads with cvserver: blocks, damaged and repeated blocks, interruptions, and a
// noisy line through linesim.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "protocol/crc32.h"
#include "protocol/hex_field.h"
#include "testing/server_test_util.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

TEST(ServerUpload, WritesTheFileBlockByBlock) {
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(s));
    // The sizes straddle the 1024-byte block: 1 and 1024 take one block, 1025 takes two (1024 +
    // 1), and 2500 takes three (1024 + 1024 + 452).
    for (size_t size : {size_t(1), size_t(1024), size_t(1025), size_t(2500)}) {
        const std::string name = "UP" + std::to_string(size) + ".BIN";
        const std::string content = RandomBytes(size, uint32_t(size));
        const auto statuses = Upload(s, name, content);
        // One status per block, all zero: (size + 1023) / 1024 rounds up, e.g. 2500 gives 3.
        EXPECT_EQ(statuses, std::vector<uint8_t>((size + 1023) / 1024, 0)) << size;
        EXPECT_TRUE(ReadFile(s.Drive('C') / name) == content) << size;
    }
    // The raw blocks are logged with their lengths.
    std::vector<std::string> raw;
    for (const auto& l : s.Log())
        if (l.kind == "RAWIN") raw.push_back(l.rest);
    // The logged lengths are the four uploads' blocks in order: 1; 1024; 1024, 1; 1024, 1024, 452.
    EXPECT_EQ(raw, std::vector<std::string>(
                       {"1 OK", "1024 OK", "1024 OK", "1 OK", "1024 OK", "1024 OK", "452 OK"}));
    // Nothing is left behind.
    for (const auto& e : fs::directory_iterator(s.Drive('C')))
        EXPECT_EQ(e.path().extension(), ".BIN") << e.path();
}

TEST(ServerUpload, DamagedAndRefusedBlocksAreSentAgain) {
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(s, ServerSetup().Args({"--fault", "upload-crc=2:2"})));
    const std::string content = RandomBytes(3000, 5);
    // The fault damages block 2 twice: 3000 bytes make three blocks, and the statuses are block 1
    // ok, block 2 refused with 0x26 twice and then taken, block 3 ok.
    EXPECT_EQ(Upload(s, "F.BIN", content), std::vector<uint8_t>({0, 0x26, 0x26, 0, 0}));
    EXPECT_TRUE(ReadFile(s.Drive('C') / "F.BIN") == content);

    // A block whose bytes do not match the header's CRC, and one that comes short.
    ASSERT_EQ(s.Exchange(3, 1, "G.BIN").status, 0);
    const std::string block = RandomBytes(100, 6);
    const uint32_t crc = Crc32(block.data(), 100);
    // The header announces 100 bytes as block 1 of 1 with the CRC of the undamaged bytes.
    ASSERT_EQ(s.Exchange(3, 3, Hex8(100) + Hex8(1) + Hex8(1) + Hex8(crc), 10).status, 0);
    std::string damaged = block;
    // A single flipped bit is enough for the CRC check to refuse the block.
    damaged[50] ^= 1;
    ASSERT_EQ(s.Send(3, 2, ""), 0);
    ASSERT_EQ(s.WriteRaw(damaged), 0);
    EXPECT_EQ(s.Receive(3, 2).status, 0x26);
    // A block that stops short, or never comes, is answered while the client waits for the
    // answer: its pause of 15 ms and one read.
    for (const std::string& part : {block.substr(0, 60), std::string()}) {
        ASSERT_EQ(s.Send(3, 2, ""), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        ASSERT_EQ(s.WriteRaw(part), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        const auto r = s.Receive(3, 2);
        EXPECT_EQ(r.receive, 0) << part.size();
        EXPECT_EQ(r.status, 0x26) << part.size();
    }
    // The header announced earlier is still in force after the refusals, so the right bytes are
    // taken without announcing the block again.
    ASSERT_EQ(s.Send(3, 2, ""), 0);
    ASSERT_EQ(s.WriteRaw(block), 0);
    EXPECT_EQ(s.Receive(3, 2).status, 0);
    EXPECT_TRUE(ReadFile(s.Drive('C') / "G.BIN") == block);

    // Headers out of order are refused.
    ASSERT_EQ(s.Exchange(3, 1, "H.BIN").status, 0);
    // Block 2 of 2 announced before block 1 is refused.
    EXPECT_EQ(s.Exchange(3, 3, Hex8(1) + Hex8(2) + Hex8(2) + Hex8(0)).status, 20);
    EXPECT_EQ(s.Exchange(3, 3, "short").status, 20);
    EXPECT_EQ(s.Exchange(3, 2, "").status, 20) << "no block announced";
}

// 1500 bytes upload as two blocks, so the last block is 476 bytes; sending its header again is
// taken as a repetition of a block already written.
TEST(ServerUpload, TheLastBlockSentAgainAfterItsAnswerWasLost) {
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(s));
    const std::string content = RandomBytes(1500, 21);
    ASSERT_EQ(Upload(s, "LAST.BIN", content), std::vector<uint8_t>({0, 0}));
    const std::string last = content.substr(1024);
    const uint32_t crc = Crc32(last.data(), int32_t(last.size()));
    const std::string header = Hex8(uint32_t(last.size())) + Hex8(2) + Hex8(2) + Hex8(crc);
    std::string damaged = last;
    damaged[7] ^= 0x10;
    struct Case {
        const char* name;
        std::string header;
        std::string bytes;  // sent after the data request, when the header was taken
        uint8_t headerStatus, dataStatus;
    } const cases[] = {
        {"the same header and block", header, last, 0, 0},
        {"and once more", header, last, 0, 0},
        {"damaged on the way", header, damaged, 0, 0x26},
        {"cut short", header, last.substr(0, 100), 0, 0x26},
        {"an earlier block is no repetition",
         Hex8(1024) + Hex8(1) + Hex8(2) + Hex8(Crc32(content.data(), 1024)), "", 20, 0},
        {"another CRC is another block",
         Hex8(uint32_t(last.size())) + Hex8(2) + Hex8(2) + Hex8(crc ^ 1), "", 20, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only a header identical to the last block's (same length, number, count and CRC) counts
        // as a repetition; an earlier block or another CRC is refused with 20.
        ASSERT_EQ(s.Exchange(3, 3, c.header, 10).status, c.headerStatus);
        if (c.headerStatus != 0) continue;
        ASSERT_EQ(s.Send(3, 2, ""), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        ASSERT_EQ(s.WriteRaw(c.bytes), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(s.Receive(3, 2).status, c.dataStatus);
        // In every case, even the damaged and short ones, the file on disk stays exactly the
        // uploaded content.
        EXPECT_TRUE(ReadFile(s.Drive('C') / "LAST.BIN") == content);
    }
    // A new file ends it.
    ASSERT_EQ(s.Exchange(3, 1, "OTHER.BIN").status, 0);
    // Once another file has been opened, the old last header is no longer a repetition.
    EXPECT_EQ(s.Exchange(3, 3, header, 10).status, 20);
}

TEST(ServerUpload, AnInterruptedUploadLeavesTheOldFile) {
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(s));
    WriteFile(s.Drive('C') / "KEEP.TXT", "the old content");
    const std::string content = RandomBytes(3000, 9);
    ASSERT_EQ(s.Exchange(3, 1, "KEEP.TXT").status, 0);
    const std::string first = content.substr(0, 1024);
    // Block 1 of 3 is announced and written, so the file is left unfinished.
    ASSERT_EQ(s.Exchange(3, 3, Hex8(1024) + Hex8(1) + Hex8(3) + Hex8(Crc32(first.data(), 1024)), 10)
                  .status,
              0);
    ASSERT_EQ(s.Send(3, 2, ""), 0);
    ASSERT_EQ(s.WriteRaw(first), 0);
    ASSERT_EQ(s.Receive(3, 2).status, 0);
    // The client goes away in the middle of the file.
    ASSERT_EQ(s.Port().ClosePort(), 0);
    ASSERT_TRUE(WaitFor([&] { return LastLog(s) == "LINE DOWN"; }, 5000));
    EXPECT_EQ(ReadFile(s.Drive('C') / "KEEP.TXT"), "the old content");
    // The written block sits in a hidden ".cvpart" file beside the original, which stays
    // untouched.
    EXPECT_TRUE(fs::exists(s.Drive('C') / ".KEEP.TXT.cvpart"));

    // The next upload abandons the unfinished one.
    ASSERT_TRUE(s.ReopenPort());
    // Starting another upload removes the unfinished part file without touching KEEP.TXT.
    EXPECT_EQ(Upload(s, "OTHER.TXT", "x"), std::vector<uint8_t>{0});
    EXPECT_FALSE(fs::exists(s.Drive('C') / ".KEEP.TXT.cvpart"));
    EXPECT_EQ(ReadFile(s.Drive('C') / "KEEP.TXT"), "the old content");
    // A complete upload replaces it.
    Upload(s, "KEEP.TXT", content);
    EXPECT_TRUE(ReadFile(s.Drive('C') / "KEEP.TXT") == content);
    // A read-only file or a directory is not overwritten.
    fs::create_directories(s.Drive('C') / "DIR");
    EXPECT_EQ(s.Exchange(3, 1, "DIR").status, 42);
    // With owner read only, opening KEEP.TXT for upload fails with status 42, like the directory.
    fs::permissions(s.Drive('C') / "KEEP.TXT", fs::perms::owner_read);
    EXPECT_EQ(s.Exchange(3, 1, "KEEP.TXT").status, 42);
}

TEST(ServerSelfUpdate, PutsTheUploadedFileInPlaceOfTheProgram) {
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(s));
    fs::create_directories(s.Drive('C') / "SERVER");
    WriteFile(s.Drive('C') / "SERVER/CV.EXE", "old program");
    fs::permissions(s.Drive('C') / "SERVER/CV.EXE", fs::perms::owner_all);
    // As the client does it: drive, root, directory, start, upload as CV.new, replace.
    ASSERT_EQ(s.Exchange(5, 11, "C").status, 0);
    ASSERT_EQ(s.Exchange(5, 12, "").status, 0);
    ASSERT_EQ(s.Exchange(5, 12, "SERVER\\").status, 0);
    EXPECT_EQ(s.Exchange(1, 25, "").status, 0);
    const std::string program = RandomBytes(3000, 13);
    // 3000 bytes upload as three blocks.
    EXPECT_EQ(Upload(s, "CV.new", program), std::vector<uint8_t>({0, 0, 0}));
    // "CV.new;CV.EXE" names the uploaded file and the file it replaces.
    EXPECT_EQ(s.Exchange(1, 26, "CV.new;CV.EXE", 1000).status, 0);
    EXPECT_TRUE(ReadFile(s.Drive('C') / "SERVER/CV.EXE") == program);
    EXPECT_FALSE(fs::exists(s.Drive('C') / "SERVER/CV.new"));
    EXPECT_TRUE((fs::status(s.Drive('C') / "SERVER/CV.EXE").permissions() &
                 fs::perms::owner_exec) != fs::perms::none)
        << "the new program keeps the old one's permissions";
    // CV.new no longer exists after the replace, so a second replace gives 59, the same status as
    // opening a missing file.
    EXPECT_EQ(s.Exchange(1, 26, "CV.new;CV.EXE").status, 59);
    // A name that climbs out with "..\" is refused with 20.
    EXPECT_EQ(s.Exchange(1, 26, "..\\CV.new;CV.EXE").status, 20);
}

TEST(ServerDownload, SendsAnnouncedBlocksWithTheirCrc) {
    ServerSession s;
    // Blocks of 1000 bytes instead of the default.
    ASSERT_NO_FATAL_FAILURE(StartConnected(s, ServerSetup().Args({"--block-size", "1000"})));
    const std::string content = RandomBytes(2500, 11);
    WriteFile(s.Drive('C') / "DOWN.BIN", content);
    WriteFile(s.Drive('C') / "EMPTY.TXT", "");

    auto open = s.Exchange(4, 21, "DOWN.BIN");
    EXPECT_EQ(open.status, 0x80);
    // The size 0x9C4 is 2500 bytes, and 2500 bytes in blocks of 1000 make 3 blocks.
    EXPECT_EQ(open.data, "000009C400000003");
    auto header = s.Exchange(4, 22, Hex8(3));
    ASSERT_EQ(header.status, 0x80);
    EXPECT_EQ(header.data.substr(0, 8), "000001F4");
    // Block 3's length field is 0x1F4, which is 500, and the CRC in characters 16 to 23 covers
    // bytes 2000 to 2499.
    EXPECT_EQ(ParseHex8(header.data.substr(16, 8)), Crc32(content.data() + 2000, 500));
    // The block-data request must repeat the header it follows.
    ASSERT_EQ(s.Send(4, 23, Hex8(500) + Hex8(3) + Hex8(0)), 0);
    EXPECT_EQ(s.ReadRaw(500), "");
    // Block 4 is past the count and block 0 is before the first, so both are refused.
    EXPECT_EQ(s.Exchange(4, 22, Hex8(4)).status, 20);
    EXPECT_EQ(s.Exchange(4, 22, Hex8(0)).status, 20);
    EXPECT_EQ(s.Exchange(4, 24, Hex8(3)).status, 0);

    EXPECT_TRUE(Download(s, "DOWN.BIN") == content);
    // An empty file reports size 0 and still one block.
    EXPECT_EQ(s.Exchange(4, 21, "EMPTY.TXT").data, "0000000000000001");
    EXPECT_EQ(s.Exchange(4, 24, Hex8(1)).status, 0);
    EXPECT_EQ(Download(s, "EMPTY.TXT"), "");
    EXPECT_EQ(s.Exchange(4, 21, "NONE.BIN").status, 59);
    fs::create_directories(s.Drive('C') / "DIR");
    EXPECT_EQ(s.Exchange(4, 21, "DIR").status, 42);

    const auto frames = FrameLines(s);
    std::vector<std::string> raw;
    for (const auto& l : s.Log())
        if (l.kind == "RAWOUT") raw.push_back(l.rest);
    // The first three entries are DOWN.BIN's blocks and the final "0" is EMPTY.TXT's one empty
    // block; the data request refused above logs nothing.
    EXPECT_EQ(raw, std::vector<std::string>({"1000", "1000", "500", "0"}));
}

TEST(ServerDownload, ADamagedBlockIsFetchedAgain) {
    ServerSession s;
    // The fault damages block 2 once; 5000 bytes in default 1024-byte blocks make five blocks.
    ASSERT_NO_FATAL_FAILURE(StartConnected(s, ServerSetup().Args({"--fault", "download-crc=2:1"})));
    const std::string content = RandomBytes(5000, 12);
    WriteFile(s.Drive('C') / "D.BIN", content);
    int errors = 0;
    EXPECT_TRUE(Download(s, "D.BIN", &errors) == content);
    // The one damaged block counts as one error and is fetched again.
    EXPECT_EQ(errors, 1);
    int damaged = 0;
    for (const auto& l : s.Log()) damaged += l.kind == "RAWOUT" && l.rest == "1024 DAMAGED";
    EXPECT_EQ(damaged, 1);
}

// A client that tries each exchange again, as a transfer over a noisy line must.
class RetryingClient {
  public:
    explicit RetryingClient(ServerSession& s) : s_(s) {}

    ServerSession::Reply Exchange(uint8_t fn, uint8_t sub, const std::string& payload,
                                  uint8_t want = 0xFF) {
        ServerSession::Reply r;
        for (int attempt = 0; attempt < kAttempts; ++attempt) {
            r = s_.Exchange(fn, sub, payload);
            // With want left at 0xFF, any answer is good unless its low six bits give 19, the
            // bad-CRC status, so 0x80 passes; otherwise the status must match exactly.
            if (r.receive == 0 && (want == 0xFF ? (r.status & 0x3F) != 19 : r.status == want))
                return r;
        }
        ADD_FAILURE() << "no good answer to " << int(fn) << "/" << int(sub);
        return r;
    }

    bool Upload(const std::string& name, const std::string& content) {
        if (Exchange(3, 1, name, 0).status != 0) return false;
        // Blocks of 1024 bytes, with the count rounded up so that a short tail gets its own block.
        const uint32_t count = uint32_t((content.size() + 1023) / 1024);
        for (uint32_t block = 1; block <= count; ++block) {
            const std::string bytes = content.substr(size_t(block - 1) * 1024, 1024);
            const std::string header = Hex8(uint32_t(bytes.size())) + Hex8(block) + Hex8(count) +
                                       Hex8(Crc32(bytes.data(), int32_t(bytes.size())));
            bool done = false;
            for (int attempt = 0; attempt < kAttempts && !done; ++attempt) {
                // The header again each time: the server takes a block that was written but
                // whose answer was lost as the same block once more.
                if (Exchange(3, 3, header, 0).status != 0) return false;
                // Results are ignored here; a lost request or lost bytes show up as a failed
                // Receive, and the attempt loop tries again.
                s_.Send(3, 2, "");
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
                s_.WriteRaw(bytes);
                auto r = s_.Receive(3, 2);
                done = r.receive == 0 && r.status == 0;
            }
            if (!done) return false;
        }
        return true;
    }

    std::string Download(const std::string& name) {
        auto open = Exchange(4, 21, name, 0x80);
        // The open answer must be 16 hex characters, size then block count; the count is in
        // characters 8 to 15.
        if (open.data.size() != 16) return {};
        const uint32_t count = ParseHex8(open.data.substr(8, 8));
        std::string content;
        for (uint32_t block = 1; block <= count; ++block) {
            bool done = false;
            for (int attempt = 0; attempt < kAttempts && !done; ++attempt) {
                auto header = Exchange(4, 22, Hex8(block), 0x80);
                // A header answer that is not 24 characters is retried; a good one is sent back
                // unchanged as the data request, which the server needs to match the header it
                // gave.
                if (header.data.size() != 24) continue;
                const uint32_t len = ParseHex8(header.data.substr(0, 8));
                s_.Send(4, 23, header.data);
                const std::string bytes = s_.ReadRaw(len);
                // Too few bytes, or bytes whose CRC differs from the header's, send this block
                // round the loop again.
                if (bytes.size() == len &&
                    Crc32(bytes.data(), int32_t(len)) == ParseHex8(header.data.substr(16, 8))) {
                    content += bytes;
                    done = true;
                }
            }
            if (!done) return {};
        }
        // The close is sent with the block count, as the server expects.
        Exchange(4, 24, Hex8(count), 0);
        return content;
    }

  private:
    static constexpr int kAttempts = 20;
    ServerSession& s_;
};

TEST(ServerNoisyLine, TransfersEndWithIdenticalFiles) {
    ServerSession s;
    // A 1 Mbaud line that corrupts and drops a small share of bytes, with a fixed seed so every
    // run meets the same noise.
    ASSERT_TRUE(s.Start(ServerSetup()
                            .Linesim({"--baud", "1000000", "--corrupt", "0.0001", "--drop",
                                      "0.0001", "--seed", "20240601"})
                            .Timeout(300)))
        << s.Error();
    // Noise can spoil handshake bursts, so up to 30 s are allowed for it.
    ASSERT_TRUE(s.Handshake(30000).has_value());
    RetryingClient client(s);

    const std::string up = RandomBytes(40000, 21);
    const std::string down = RandomBytes(40000, 22);
    WriteFile(s.Drive('C') / "DOWN.BIN", down);
    for (int i = 0; i < 20; ++i)
        WriteFile(s.Drive('C') / ("FILE" + std::to_string(i) + ".TXT"), "x");

    auto list = client.Exchange(5, 7, "04", 0x80);
    // The drive holds 21 files, DOWN.BIN and FILE0 to FILE19, and the listing is expected to carry
    // 21 semicolons.
    EXPECT_EQ(std::count(list.data.begin(), list.data.end(), ';'), 21);
    client.Exchange(5, 7, "0F", 0);
    // 40000 bytes make 40 blocks, and each block may be retried up to 20 times before the upload
    // fails.
    EXPECT_TRUE(client.Upload("UP.BIN", up));
    EXPECT_TRUE(ReadFile(s.Drive('C') / "UP.BIN") == up);
    EXPECT_TRUE(client.Download("DOWN.BIN") == down);
}

}  // namespace
}  // namespace corvane::testing
