// Transfers against cvserver over linesim at the speeds of the settings window, each with the
// read time-out the window proposes for it: files identical on both sides, the speed shown is
// the line's, a download over a late line, and a download whose server dies.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>

#include "cvclient/remote/download.h"
#include "cvclient/remote/listing.h"
#include "cvclient/remote/session.h"
#include "cvclient/remote/tests/recording_ui.h"
#include "cvclient/remote/upload.h"
#include "protocol/result_codes.h"
#include "testing/server_test_util.h"

namespace corvane::remote::testing {
namespace {

namespace fs = std::filesystem;
using corvane::testing::RandomBytes;
using corvane::testing::ReadFile;
using corvane::testing::ServerSession;
using corvane::testing::ServerSetup;
using corvane::testing::WriteFile;

class RealRate : public ::testing::Test {
  public:
    void Start(const ServerSetup& setup) {
        ASSERT_NO_FATAL_FAILURE(corvane::testing::StartConnected(server, setup));
        server.Reporter().SetSink(&ui);
        session = std::make_unique<Session>(server.Port(), ui);
        work = server.Root() / "local";
        fs::create_directories(work);
        ui.localDirectory = work.string();
        SerChDir(*session, "");
    }
    std::string Local(const std::string& name) { return (work / name).string(); }

    ServerSession server;
    RecordingUi ui;
    std::unique_ptr<Session> session;
    fs::path work;
};

struct Speed {
    int32_t baud;
    int32_t timeoutMs;  // what the settings window proposes for the speed
};

void PrintTo(const Speed& speed, std::ostream* os) {
    *os << speed.baud << " baud, " << speed.timeoutMs << " ms";
}

class AtEachSpeed : public RealRate, public ::testing::WithParamInterface<Speed> {};

// About 1.2 s of line time each way: two blocks or more at every speed.
size_t FileSize(int32_t baud) {
    return size_t(baud) / 10 * 6 / 5;
}

// The speed of the last block lies between nothing and the line's own rate (a millisecond
// clock may shorten a block's time by a little).
void ExpectLineSpeed(const Session& s, int32_t baud) {
    EXPECT_GT(s.BytesPerSecond, 0);
    EXPECT_LE(s.BytesPerSecond, baud / 10 * 105 / 100);
}

TEST_P(AtEachSpeed, UploadAndDownloadArriveIdentical) {
    const Speed sp = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start(ServerSetup().RealLine(sp.baud, sp.timeoutMs)));
    Session& s = *session;
    const std::string up = RandomBytes(FileSize(sp.baud), uint32_t(sp.baud));
    const std::string down = RandomBytes(FileSize(sp.baud) + 333, uint32_t(sp.baud) + 1);
    WriteFile(work / "UP.BIN", up);
    WriteFile(server.Drive('C') / "DOWN.BIN", down);

    EXPECT_EQ(SendFileToSer(s, Local("UP.BIN"), "UP.BIN"), 0);
    EXPECT_TRUE(ReadFile(server.Drive('C') / "UP.BIN") == up);
    EXPECT_TRUE(ReadFile(work / "UP.BIN") == up);
    EXPECT_EQ(s.CrcErrors, 0);
    ExpectLineSpeed(s, sp.baud);

    EXPECT_EQ(GetFileFromSer(s, "DOWN.BIN", Local("DOWN.BIN")), 0);
    EXPECT_TRUE(ReadFile(work / "DOWN.BIN") == down);
    EXPECT_TRUE(ReadFile(server.Drive('C') / "DOWN.BIN") == down);
    EXPECT_EQ(s.CrcErrors, 0);
    ExpectLineSpeed(s, sp.baud);
    EXPECT_TRUE(ui.Reports().empty());
}

INSTANTIATE_TEST_SUITE_P(SettingsWindow, AtEachSpeed,
                         ::testing::Values(Speed{9600, 400}, Speed{19200, 200}, Speed{38400, 100},
                                           Speed{57600, 100}, Speed{115200, 100}),
                         [](const ::testing::TestParamInfo<Speed>& p) {
                             return std::to_string(p.param.baud);
                         });

TEST_F(RealRate, DownloadOverALateLine) {
    ASSERT_NO_FATAL_FAILURE(Start(ServerSetup().RealLine(115200, 100, {"--latency-ms", "10"})));
    Session& s = *session;
    const std::string down = RandomBytes(FileSize(115200), 7);
    WriteFile(server.Drive('C') / "LATE.BIN", down);
    EXPECT_EQ(GetFileFromSer(s, "LATE.BIN", Local("LATE.BIN")), 0);
    EXPECT_TRUE(ReadFile(work / "LATE.BIN") == down);
    EXPECT_EQ(s.CrcErrors, 0);
    EXPECT_TRUE(ui.Reports().empty());
}

TEST_F(RealRate, DownloadFromAServerThatDiesEnds) {
    // Blocks of a known length, so that the blocks done say how many bytes arrived.
    ASSERT_NO_FATAL_FAILURE(
        Start(ServerSetup().Args({"--block-size", "1024"}).RealLine(115200, 100)));
    Session& s = *session;
    const std::string down = RandomBytes(20 * 1024, 8);
    WriteFile(server.Drive('C') / "GONE.BIN", down);
    const std::string old = "the local file before the download";
    WriteFile(work / "GONE.BIN", old);
    int32_t doneAtDeath = 0;
    ui.onProgress = [&](const BlockProgress& p) {
        if (doneAtDeath == 0 && p.blocksDone >= 4) {
            doneAtDeath = p.blocksDone;
            server.Server().Stop();
        }
    };
    // An incomplete file is a failure of the file, not of the command.
    EXPECT_EQ(FetchFile(s, "GONE.BIN", Local("GONE.BIN")), rc::kCannotWrite);
    ASSERT_GT(doneAtDeath, 0);
    // The file ends with the line's failure shown; the old file stays, the blocks that came
    // before lie beside it.
    EXPECT_EQ(ui.Only("error "), std::vector<std::string>{"error " + Reported(rc::kReadFailed)});
    EXPECT_EQ(ui.events.back(), "finish");
    EXPECT_EQ(ReadFile(work / "GONE.BIN"), old);
    const std::string part = ReadFile(work / "GONE.BIN.part");
    EXPECT_EQ(part.size(), size_t(doneAtDeath - 1) * 1024);
    EXPECT_TRUE(part == down.substr(0, part.size()));
}

}  // namespace
}  // namespace corvane::remote::testing
