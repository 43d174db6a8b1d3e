// linesim as a program: two pseudo-terminals that carry bytes both ways at the line rate.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/serial/serial_device.h"
#include "testing/child_process.h"
#include "testing/test_files.h"

namespace corvane::linesim {
namespace {

namespace fs = std::filesystem;
using corvane::testing::BinPath;
using corvane::testing::ChildProcess;
using platform::SerialDevice;
using Clock = std::chrono::steady_clock;

// Runs linesim as a child and takes the client and server paths from its first two output lines.
class LinesimTest : public ::testing::Test {
  protected:
    void Launch(std::vector<std::string> args,
                std::vector<std::pair<std::string, std::string>> env = {}) {
        // linesim gets up to ten seconds to print each path.
        ASSERT_TRUE(sim_.Start(BinPath("linesim"), args, env));
        auto client = sim_.ReadLine(10000);
        auto server = sim_.ReadLine(10000);
        ASSERT_TRUE(client && server) << "linesim printed no paths";
        clientPath_ = *client;
        serverPath_ = *server;
    }
    void OpenEnd(SerialDevice& dev, const std::string& path) {
        ASSERT_TRUE(dev.Open(path, {})) << dev.ErrorText();
    }
    // Reads until n bytes arrived or nothing came for quietMs.
    static std::string ReadAll(SerialDevice& dev, size_t n, int quietMs = 2000) {
        std::string got;
        char buf[4096];
        while (got.size() < n) {
            const size_t k = dev.Read(buf, std::min(sizeof buf, n - got.size()), quietMs,
                                      [](const uint8_t*, size_t) { return true; });
            if (k == 0) break;
            got.append(buf, k);
        }
        return got;
    }
    static std::string Pattern(size_t n, int salt) {
        std::string s(n, '\0');
        // A different salt per direction makes bytes that crossed to the wrong side show up.
        for (size_t i = 0; i < n; ++i) s[i] = char((i * 31 + salt) & 0xFF);
        return s;
    }

    ChildProcess sim_;
    std::string clientPath_, serverPath_;
};

// The test writes both ways at once so that neither direction is starved by the other.
TEST_F(LinesimTest, CarriesEveryByteBothWaysAtAHighRate) {
    ASSERT_NO_FATAL_FAILURE(Launch({"--baud", "1000000"}));
    SerialDevice client, server;
    ASSERT_NO_FATAL_FAILURE(OpenEnd(client, clientPath_));
    ASSERT_NO_FATAL_FAILURE(OpenEnd(server, serverPath_));
    const std::string up = Pattern(100000, 1), down = Pattern(80000, 2);
    // The client writes on another thread while this one writes the server side, so both
    // directions flow together; the jthread joins when the test ends.
    std::jthread writer([&] { client.Write(up.data(), up.size()); });
    ASSERT_EQ(server.Write(down.data(), down.size()), down.size());
    // The server side is drained while the writer may still be sending.
    const std::string gotUp = ReadAll(server, up.size());
    const std::string gotDown = ReadAll(client, down.size());
    EXPECT_TRUE(gotUp == up) << gotUp.size();
    EXPECT_TRUE(gotDown == down) << gotDown.size();
}

TEST_F(LinesimTest, PacesBytesAtTheLineRate) {
    // 9600 bit/s carry 960 bytes per second: 480 bytes cannot all arrive before half a second.
    ASSERT_NO_FATAL_FAILURE(Launch({"--baud", "9600", "--latency-ms", "50"}));
    SerialDevice client, server;
    ASSERT_NO_FATAL_FAILURE(OpenEnd(client, clientPath_));
    ASSERT_NO_FATAL_FAILURE(OpenEnd(server, serverPath_));
    const std::string data = Pattern(480, 3);
    const auto start = Clock::now();
    ASSERT_EQ(client.Write(data.data(), data.size()), data.size());
    const std::string got = ReadAll(server, data.size(), 5000);
    const auto took = Clock::now() - start;
    EXPECT_EQ(got, data);
    // 480 bytes at 960 per second take 500 ms, plus the 50 ms latency, less 10 ms of slack for
    // timer jitter.
    EXPECT_GE(took, std::chrono::milliseconds(500 + 50 - 10));
}

// Each call runs its own linesim with 1% damage and 1% loss and returns whatever arrived.
std::string NoisyRun(const std::string& seed) {
    ChildProcess sim;
    EXPECT_TRUE(sim.Start(BinPath("linesim"), {"--baud", "1000000", "--corrupt", "0.01", "--drop",
                                               "0.01", "--seed", seed}));
    auto client = sim.ReadLine(10000), server = sim.ReadLine(10000);
    if (!client || !server) return {};
    SerialDevice a, b;
    EXPECT_TRUE(a.Open(*client, {}) && b.Open(*server, {}));
    std::string data(20000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char(i & 0xFF);
    a.Write(data.data(), data.size());
    std::string got;
    char buf[4096];
    // The sent bytes are known; whatever was lost, nothing arrives after a quiet second.
    while (size_t k = b.Read(buf, sizeof buf, 1000, [](const uint8_t*, size_t) { return true; }))
        got.append(buf, k);
    return got;
}

TEST(LinesimNoise, DamageAndLossRepeatForASeed) {
    const std::string first = NoisyRun("42");
    // About 200 of the 20000 bytes are expected lost, so the count lands near 19800.
    EXPECT_GT(first.size(), 19400u);
    EXPECT_LT(first.size(), 19900u);
    // The same seed must give the same bytes even though scheduling differs between runs, because
    // the draws depend only on the byte count.
    EXPECT_EQ(first, NoisyRun("42"));
    EXPECT_NE(first, NoisyRun("43"));
}

TEST_F(LinesimTest, SurvivesEitherSideClosingAndOpeningAgain) {
    ASSERT_NO_FATAL_FAILURE(Launch({"--baud", "1000000"}));
    SerialDevice server;
    ASSERT_NO_FATAL_FAILURE(OpenEnd(server, serverPath_));
    // The client end is closed and opened anew each round while the server end stays open.
    for (int round = 0; round < 3; ++round) {
        SerialDevice client;
        ASSERT_NO_FATAL_FAILURE(OpenEnd(client, clientPath_));
        const std::string ping = "ping" + std::to_string(round);
        ASSERT_EQ(client.Write(ping.data(), ping.size()), ping.size());
        EXPECT_EQ(ReadAll(server, ping.size()), ping);
        const std::string pong = "pong" + std::to_string(round);
        ASSERT_EQ(server.Write(pong.data(), pong.size()), pong.size());
        EXPECT_EQ(ReadAll(client, pong.size()), pong);
    }
    // Then the server end too is closed and reopened; the relay must carry bytes again afterwards.
    server.Close();
    ASSERT_NO_FATAL_FAILURE(OpenEnd(server, serverPath_));
    SerialDevice client;
    ASSERT_NO_FATAL_FAILURE(OpenEnd(client, clientPath_));
    ASSERT_EQ(client.Write("again", 5), 5u);
    EXPECT_EQ(ReadAll(server, 5), "again");
    // A zero wait that returns nothing means linesim is still running.
    EXPECT_FALSE(sim_.WaitExit(0).has_value());
}

TEST_F(LinesimTest, LinkPointsComNameAtTheClientSide) {
    const corvane::testing::TempDir links;
    // The environment variable moves the device links into the scratch folder, where COM3 appears
    // as the lowercase name com3.
    ASSERT_NO_FATAL_FAILURE(Launch({"--baud", "115200", "--link", "COM3"},
                                   {{"CORVANE_DOSDEVICES", links.Path().string()}}));
    EXPECT_EQ(fs::read_symlink(links.Path() / "com3").string(), clientPath_);
}

TEST(LinesimOptions, RefusesBadCommandLines) {
    // Each line must exit with 2: no rate given, rate 0, a probability above 1, a name that is not
    // COM, and an option without its value.
    for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                                 {"--baud", "0"},
                                                 {"--baud", "9600", "--corrupt", "2"},
                                                 {"--baud", "9600", "--link", "LPT1"},
                                                 {"--baud"}}) {
        ChildProcess sim;
        ASSERT_TRUE(sim.Start(BinPath("linesim"), args));
        const auto status = sim.WaitExit(10000);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2);
    }
}

}  // namespace
}  // namespace corvane::linesim
