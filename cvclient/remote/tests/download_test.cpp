// Download against a scripted peer: block numbers and the close payload, repetition of damaged
// blocks, cancel, the refused open, the local file (kept, replaced or left partial), the size
// limit and oversized blocks.
#include "cvclient/remote/download.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>

#include "cvclient/remote/listing.h"
#include "cvclient/remote/tests/remote_fixture.h"
#include "cvclient/remote/tree_copy.h"
#include "protocol/crc32.h"
#include "protocol/hex_field.h"
#include "protocol/result_codes.h"
#include "testing/test_files.h"

namespace corvane::remote::testing {
namespace {

namespace fs = std::filesystem;
using corvane::testing::ReadFile;
using corvane::testing::WriteFile;

// What a line does to the blocks from a given number on.
enum class LineFault {
    // Every block is served as asked.
    None,
    Silent,    // nothing comes back at all
    Garbled,   // answers that come at once, each with a damaged checksum
    Refusals,  // the server answers, but has no file open
    NoBytes,   // the header comes, the block's bytes do not
};

// The server side of the download, serving one file in blocks.
struct DownloadPeer {
    // The whole served file; blocks are cut from it by number.
    std::string file;
    // The open answer's block count is the file size divided by this, rounded up: 2500 bytes give
    // 3 blocks, 5000 give 5.
    uint32_t blockSize = 1024;
    std::string openData;  // replaces the open answer's data when set
    // With the 0x80 bit set, the open answer carries its data; without it, the answer carries
    // none.
    uint8_t openStatus = 0x80;
    // Every request goes unanswered, the close included.
    bool silent = false;
    std::map<uint32_t, int> corrupt;  // block number -> how many times its bytes arrive damaged
    std::map<uint32_t, uint32_t> announce;  // block number -> length announced instead of its own
    LineFault fault = LineFault::None;
    uint32_t faultFrom = 0;  // the first block number that meets the fault
    // The header last served; the data request must echo it exactly, as checked under 0x17.
    std::string lastHeader;
    // The block number from the last header request. The data request carries no number of its
    // own, so it is served this block.
    uint32_t current = 0;

    // Block numbers start at 1, so block 1 begins at offset 0. A number past the end gives an
    // empty block, announced with length 0.
    std::string Block(uint32_t n) const {
        const size_t at = size_t(n - 1) * blockSize;
        return at < file.size() ? file.substr(at, blockSize) : std::string();
    }

    std::string operator()(const RequestFrame& f, FakePeer& peer) {
        // Requests for other functions, and every request while silent, get no answer.
        if (silent || f.function != 4) return {};
        switch (f.subfunction) {
            case 0x15: {
                const uint32_t count = uint32_t((file.size() + blockSize - 1) / blockSize);
                const std::string data =
                    openData.empty() ? Hex8(uint32_t(file.size())) + Hex8(count) : openData;
                return Answer(f, openStatus, (openStatus & 0x80) ? data : std::string());
            }
            case 0x16: {
                current = ParseHex8(f.payload);
                // Only header requests from faultFrom on meet the fault; earlier blocks arrive
                // normally.
                if (faultFrom != 0 && current >= faultFrom) {
                    if (fault == LineFault::Silent) return {};
                    if (fault == LineFault::Garbled) {
                        // Three zero fields, then the frame's last byte flipped, so the answer's
                        // own checksum fails.
                        std::string a = Answer(f, 0x80, Hex8(0) + Hex8(0) + Hex8(0));
                        a[a.size() - 1] = char(a.back() ^ 0x01);
                        return a;
                    }
                    if (fault == LineFault::Refusals) return Answer(f, rc::kFileNotOpen);
                }
                const std::string block = Block(current);
                // announce changes only the length. The CRC still covers the real bytes, so the
                // client is told of more bytes than it will get.
                const uint32_t len =
                    announce.count(current) ? announce[current] : uint32_t(block.size());
                // Length, a zero field and the CRC32 of the block, each as eight hex digits.
                lastHeader = Hex8(len) + Hex8(0) + Hex8(Crc32(block.data(), int32_t(block.size())));
                return Answer(f, 0x80, lastHeader);
            }
            case 0x17: {
                EXPECT_EQ(f.payload, lastHeader);
                if (fault == LineFault::NoBytes && faultFrom != 0 && current >= faultFrom)
                    return {};
                std::string block = Block(current);
                // Counts down per delivery: corrupt[2] = 1 damages block 2 the first time only. An
                // empty block cannot be damaged.
                if (corrupt[current] > 0 && !block.empty()) {
                    --corrupt[current];
                    block[0] = char(block[0] ^ 0x55);
                }
                // The bytes go out raw on the line, and the data request itself gets no framed
                // answer.
                peer.Send(block);
                return {};
            }
            default:
                // Other subfunctions, the close among them, get status 0 with no data.
                return Answer(f, 0);
        }
    }
};

class DownloadTest : public RemoteFixture {
  public:
    void SetUp() override {
        RemoteFixture::SetUp();
        ui.realPauses = false;
        // Downloads chosen by selection land in the test's own temporary directory.
        ui.localDirectory = dir_.Path().string();
        // Every request goes to the server member, so a test configures server before calling into
        // the download.
        Peer([this](const RequestFrame& f, FakePeer& p) { return server(f, p); });
    }
    void Serve(size_t size) {
        server.file.resize(size);
        // Byte i is i*13 plus i/1000, modulo 256. Byte 0 is 0 and byte 1024 is 1, so a block
        // served under the wrong number would not match.
        for (size_t i = 0; i < size; ++i) server.file[i] = char((i * 13 + i / 1000) & 0xFF);
    }
    std::string Local(const std::string& name) { return ReadFile(dir_.Path() / name); }
    std::vector<std::string> Sent() {
        std::vector<std::string> out;
        // Each request becomes function, subfunction and payload as text, as the expectations
        // spell them.
        for (const auto& r : Requests()) out.push_back(Describe(r.frame));
        return out;
    }
    std::string Path(const std::string& name) { return (dir_.Path() / name).string(); }
    // The names in the download directory, sorted (temporary files included).
    std::vector<std::string> Entries() {
        // Leftover partial files show up here too.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.Path()))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    DownloadPeer server;
    corvane::testing::TempDir dir_;
};

TEST_F(DownloadTest, BlocksByNumberThenClose) {
    // 2500 bytes make three blocks of up to 1024 bytes.
    Serve(2500);
    EXPECT_EQ(GetFileFromSer(s, "Папка.TXT", Path("P.TXT")), 0);
    EXPECT_EQ(Local("P.TXT"), server.file);
    const auto sent = Sent();
    // The open, a header and a data request for each of three blocks, then the close: 1 + 6 + 1 =
    // 8.
    ASSERT_EQ(sent.size(), 8u);
    // The name is sent recoded, not as the UTF-8 text given.
    EXPECT_EQ(sent[0], "04 15 \x8F\xA0\xAF\xAA\xA0.TXT");
    EXPECT_EQ(sent[1], "04 16 00000001");
    EXPECT_EQ(sent[2].substr(0, 6), "04 17 ");
    EXPECT_EQ(sent[3], "04 16 00000002");
    EXPECT_EQ(sent[5], "04 16 00000003");
    EXPECT_EQ(sent[7], "04 18 00000003");
    EXPECT_TRUE(ui.Reports().empty());
    // The file is begun once, under its remote name, with its block count.
    EXPECT_EQ(ui.Only("begin "), std::vector<std::string>{"begin Папка.TXT 3"});
    EXPECT_EQ(ui.Only("progress "),
              (std::vector<std::string>{"progress 2/3 CPS", "progress 3/3 CPS"}));
    EXPECT_EQ(ui.events.back(), "finish");
}

TEST_F(DownloadTest, DamagedBlockIsAskedForAgain) {
    // Block 2's bytes arrive damaged once, so its header and data pair is sent twice. That makes
    // 10 requests instead of 8, and CrcErrors is 1.
    Serve(2500);
    server.corrupt[2] = 1;
    EXPECT_EQ(GetFileFromSer(s, "F", Path("F")), 0);
    EXPECT_EQ(Local("F"), server.file);
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 10u);
    EXPECT_EQ(sent[3], "04 16 00000002");
    EXPECT_EQ(sent[5], "04 16 00000002");
    EXPECT_EQ(sent[9], "04 18 00000003");
    EXPECT_EQ(s.CrcErrors, 1);
    // The second progress report carries the CRC error count in place of the rate.
    EXPECT_EQ(ui.Only("progress ")[1], "progress 2/3 CRC Error: 1");
}

TEST_F(DownloadTest, LineThatBringsNothingEndsTheFile) {
    // Each case serves five blocks and faults from block 3. The download still returns 0 and
    // closes naming block 3, and the local file keeps blocks 1 and 2, i.e. 2048 bytes.
    struct Case {
        const char* name;
        LineFault fault;
        int lastError;       // what the progress window shows at the end
        bool pausesBetween;  // after an answer of no use that came at once, not asked at once
    } const cases[] = {
        {"silent line", LineFault::Silent, rc::kReadFailed, false},
        {"answers garbled", LineFault::Garbled, rc::kAnswerCrc, true},
        {"server without the file", LineFault::Refusals, rc::kFileNotOpen, true},
        {"block bytes missing", LineFault::NoBytes, rc::kReadFailed, false},
    };
    port.RxTimeout = 50;  // each silent exchange waits it out
    ASSERT_TRUE(port.ReopenPort());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.events.clear();
        Serve(5000);
        server.fault = c.fault;
        server.faultFrom = 3;
        const size_t before = Requests().size();
        // The local name comes from the case's index, F0 to F3, so each case starts with no local
        // file of its name.
        const std::string local = std::string("F") + char('0' + (&c - cases));
        EXPECT_EQ(GetFileFromSer(s, "F", Path(local)), 0);
        // Waits until at least one request of this case has arrived at the peer.
        ASSERT_TRUE(peer->WaitForRequests(before + 1));
        const auto all = Sent();
        const std::vector<std::string> sent(all.begin() + long(before), all.end());
        // Ten header exchanges for block 3 in a row, then the close.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), "04 16 00000003"), 10);
        EXPECT_EQ(sent.back(), "04 18 00000003");
        EXPECT_EQ(ui.Only("error "), std::vector<std::string>{"error " + Reported(c.lastError)});
        // Between ten tries there are nine pauses; they happen only when the useless answer came
        // at once.
        EXPECT_EQ(ui.Only("sleep ").size(), c.pausesBetween ? 9u : 0u);
        // No file of that name before: the blocks that came stay under it.
        EXPECT_EQ(Local(local), server.file.substr(0, 2048));
        EXPECT_EQ(ui.events.back(), "finish");
    }
}

TEST_F(DownloadTest, DamagedBlocksAreAskedForAgainPastTheDeadLineCount) {
    // Twenty-five damaged deliveries of block 2 are more than the ten tries that end a file on a
    // dead line. The file still completes, and no error is shown.
    Serve(2500);
    server.corrupt[2] = 25;
    EXPECT_EQ(GetFileFromSer(s, "F", Path("F")), 0);
    EXPECT_EQ(Local("F"), server.file);
    EXPECT_EQ(s.CrcErrors, 25);
    EXPECT_TRUE(ui.Only("error ").empty());
}

TEST_F(DownloadTest, CancelClosesWithTheBlockReached) {
    // Cancel is set from the progress callback. Either way only the first two blocks, 2048 bytes,
    // reach the disk, and the close names block 3.
    struct Case {
        const char* name;
        bool damageBlock3;
        size_t keep;        // bytes on the local disk
        std::string close;  // the close request
    } const cases[] = {
        {"between blocks", false, 2048, "04 18 00000003"},
        {"during a repetition", true, 2048, "04 18 00000003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(5000);
        // Block 3 never arrives whole here, so cancel comes on its first CRC error, during the
        // repetition.
        if (c.damageBlock3) server.corrupt[3] = 100;
        ui.onProgress = [this, &c](const BlockProgress& p) {
            if ((!c.damageBlock3 && p.blocksDone == 3) || p.crcErrors > 0) s.CancelTransfer = true;
        };
        // Removed so each case starts without a local F and its received blocks stay under that
        // name.
        fs::remove(dir_.Path() / "F");
        const size_t before = Requests().size();
        EXPECT_EQ(GetFileFromSer(s, "F", Path("F")), 0);
        // No file of the name was there: the blocks received stay under it.
        EXPECT_EQ(Local("F"), server.file.substr(0, c.keep));
        EXPECT_EQ(Entries(), std::vector<std::string>{"F"});
        EXPECT_EQ(Sent().back(), c.close);
        // Fewer than twelve requests shows the repetition stopped soon after the cancel.
        EXPECT_LT(Requests().size() - before, 12u);
    }
}

TEST_F(DownloadTest, OpenWithoutSizeClosesAndFetchesNothing) {
    // An open whose answer yields no usable size leads straight to a close naming block 1: no
    // header requests, no file announced, no local file made.
    struct Case {
        const char* name;
        uint8_t status;
        std::string data;
        bool silent;
        size_t opens;
        std::vector<int> reported;
    } const cases[] = {
        {"server error", 59, "", false, 1, {59}},
        {"too short", 0x80, "00000010", false, 1, {21}},
        {"not hexadecimal", 0x80, "0000001000000zz1", false, 1, {21}},
        {"no answer", 0, "", true, 11, {17, 63, 17, 63, 17, 63, 17, 63, 17, 63, 17, 63,
                                        17, 63, 17, 63, 17, 63, 17, 63, 17, 63, 17, 63}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.events.clear();
        server.openStatus = c.status;
        server.openData = c.data;
        server.silent = c.silent;
        const size_t before = Requests().size();
        EXPECT_EQ(GetFileFromSer(s, "F", Path("F")), 0);
        // Waits for the open or opens and the close before the requests are counted.
        ASSERT_TRUE(peer->WaitForRequests(before + c.opens + 1));
        const auto sent = Sent();
        ASSERT_EQ(sent.size() - before, c.opens + 1);
        for (size_t i = 0; i < c.opens; ++i) EXPECT_EQ(sent[before + i], "04 15 F");
        EXPECT_EQ(sent.back(), "04 18 00000001");
        std::vector<std::string> expected;
        for (int code : c.reported) expected.push_back(Reported(code));
        EXPECT_EQ(ui.Reports(), expected);
        EXPECT_TRUE(ui.Only("begin ").empty());
        // Nothing announced, nothing made here.
        EXPECT_TRUE(Entries().empty());
    }
}

TEST_F(DownloadTest, LocalFileThatCannotBeCreatedFetchesNothing) {
    // The target directory does not exist. The open still goes out, the close follows, and
    // FetchFile returns the write failure.
    Serve(100);
    EXPECT_EQ(FetchFile(s, "F", Path("no/such/dir/F")), rc::kCannotWrite);
    EXPECT_EQ(ui.Reports(), std::vector<std::string>{Reported(60)});
    EXPECT_EQ(Sent(), (std::vector<std::string>{"04 15 F", "04 18 00000001"}));
    EXPECT_TRUE(Entries().empty());
}

// A local file of the same name is replaced only by a complete download; the blocks of one that
// does not complete stay under a name that shows it.
TEST_F(DownloadTest, ExistingLocalFileSurvivesAnythingButACompleteFile) {
    enum class End { Refused, Cancelled, DiskFull, Complete };
    struct Case {
        const char* name;
        End end;
        int result;
        std::vector<int> reported;
        std::string local;    // "F" afterwards; "*" for the served file
        std::string partial;  // "F.part" afterwards, "-" for none
    } const cases[] = {
        {"open refused", End::Refused, 59, {59}, "precious", "-"},
        {"cancelled after two blocks", End::Cancelled, 57, {57}, "precious", "2048"},
        {"local write fails in block 3", End::DiskFull, 60, {60}, "precious", "3000"},
        {"complete", End::Complete, 0, {}, "*", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh directory that holds F with "precious" in it.
        fs::remove_all(dir_.Path());
        fs::create_directories(dir_.Path());
        WriteFile(dir_.Path() / "F", "precious");
        ui.events.clear();
        Serve(5000);
        // The refused case makes the open itself fail with status 59.
        server.openStatus = c.end == End::Refused ? 59 : 0x80;
        ui.onProgress = [this, &c](const BlockProgress& p) {
            if (c.end == End::Cancelled && p.blocksDone == 3) s.CancelTransfer = true;
        };
        // A 3000-byte file size limit makes block 3's write fail. Blocks 1 and 2 give 2048 bytes,
        // block 3 would reach 3072, so F.part holds 3000.
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        if (c.end == End::DiskFull) {
            // Ignoring SIGXFSZ makes a write past the limit fail instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{3000, old.rlim_max};
            setrlimit(RLIMIT_FSIZE, &small);
        }
        const int r = FetchFile(s, "F", Path("F"));
        // The limit is restored right after the call, so later writes in the test are not cut.
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_EQ(r, c.result);
        std::vector<std::string> expected;
        for (int code : c.reported) expected.push_back(Reported(code));
        EXPECT_EQ(ui.Reports(), expected);
        EXPECT_EQ(Local("F"), c.local == "*" ? server.file : c.local);
        if (c.partial == "-") {
            EXPECT_EQ(Entries(), std::vector<std::string>{"F"});
        } else {
            EXPECT_EQ(Entries(), (std::vector<std::string>{"F", "F.part"}));
            // The partial file holds exactly the bytes that were written before the download
            // stopped.
            EXPECT_EQ(Local("F.part"), server.file.substr(0, std::stoul(c.partial)));
        }
    }
}

TEST_F(DownloadTest, SizeAboveTheLimitIsRefused) {
    // One byte past kMaxDownloadSize is refused right after the open. A message is shown, and no
    // header or close request follows.
    server.openData = Hex8(kMaxDownloadSize + 1) + Hex8(1);
    EXPECT_EQ(GetFileFromSer(s, "BIG", Path("BIG")), rc::kNoMemory);
    EXPECT_EQ(ui.Only("message "),
              std::vector<std::string>{"message Не могу выделить память для буфера приемa файла!"});
    EXPECT_EQ(Sent(), std::vector<std::string>{"04 15 BIG"});
}

TEST_F(DownloadTest, BlockLongerThanBufferOrReadLimitIsDamaged) {
    // With 10000-byte blocks each file is one block, announced longer than the client accepts.
    // Each header counts as damaged and no data is requested; after the third, the callback
    // cancels.
    struct Case {
        const char* name;
        size_t size;
        uint32_t announced;
    } const cases[] = {
        {"past the buffer", 100, 200},
        {"past the read limit", 20000, 9000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.size);
        server.blockSize = 10000;
        server.announce[1] = c.announced;
        ui.onProgress = [this](const BlockProgress& p) {
            if (p.crcErrors == 3) s.CancelTransfer = true;
        };
        const size_t before = Requests().size();
        EXPECT_EQ(GetFileFromSer(s, "F", Path("F")), 0);
        const auto sent = Sent();
        // Three headers, no data request, then the close.
        EXPECT_EQ(std::vector<std::string>(sent.begin() + long(before), sent.end()),
                  (std::vector<std::string>{"04 15 F", "04 16 00000001", "04 16 00000001",
                                            "04 16 00000001", "04 18 00000001"}));
        // The local file is created but gets no bytes.
        EXPECT_EQ(fs::file_size(dir_.Path() / "F"), 0u);
        // Cleared so the next case's block 1 is announced with its real length.
        server.announce.clear();
    }
}

TEST_F(DownloadTest, EmptyFiles) {
    // Zero blocks: only the open and a close naming block 0.
    server.openData = Hex8(0) + Hex8(0);
    EXPECT_EQ(GetFileFromSer(s, "NONE", Path("NONE")), 0);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"04 15 NONE", "04 18 00000000"}));
    // One block of no bytes needs no read from the line.
    server.openData = Hex8(0) + Hex8(1);
    EXPECT_EQ(GetFileFromSer(s, "ONE", Path("ONE")), 0);
    EXPECT_TRUE(ui.Reports().empty());
    EXPECT_EQ(Sent().back(), "04 18 00000001");
    EXPECT_EQ(fs::file_size(dir_.Path() / "ONE"), 0u);
}

TEST_F(DownloadTest, SelectionNamesStayInTheDownloadDirectory) {
    Serve(300);
    // "../ESCAPE" would leave the download directory. It is shown in the selection text but never
    // written.
    SelectForDownload(s, {"A.TXT", "../ESCAPE", "B.TXT"});
    EXPECT_EQ(ui.remoteSelection, "A.TXT; ../ESCAPE; B.TXT; ");
    EXPECT_EQ(CopyFromSer(s), 0);
    EXPECT_EQ(Local("A.TXT"), server.file);
    EXPECT_EQ(Local("B.TXT"), server.file);
    EXPECT_FALSE(fs::exists(dir_.Path().parent_path() / "ESCAPE"));
    // Reported and skipped: the batch counts the files that travel, the outcome is a failure.
    EXPECT_EQ(ui.Reports(),
              std::vector<std::string>{"Имя недопустимо на другой стороне, пропущено: ../ESCAPE"});
    // The batch counts only the two files that travel, while the summary records the skipped name
    // and so reads as failed.
    EXPECT_EQ(ui.Only("batch "),
              (std::vector<std::string>{"batch Скопировано: 0 из 2", "batch Скопировано: 1 из 2"}));
    EXPECT_EQ(s.LastTransfer.files, 2);
    EXPECT_EQ(s.LastTransfer.skipped, 1);
    EXPECT_FALSE(s.LastTransfer.Ok());
}

}  // namespace
}  // namespace corvane::remote::testing
