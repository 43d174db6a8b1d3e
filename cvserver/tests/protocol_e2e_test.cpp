// The line protocol of cvserver end to end: handshake, frames, errors, faults, stop, and a
// client that closes and opens its port again.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <random>
#include <thread>

#include "protocol/frame_codec.h"
#include "testing/server_test_util.h"

namespace corvane::testing {
namespace {

TEST(ServerHandshake, OffersBurstsUntilTheClientAnswersThenVersion) {
    ServerSession s;
    ASSERT_TRUE(s.Start(ServerSetup().Args({"--version", "BOARD 7"}).Gap(400))) << s.Error();
    // Wait for two offers before answering, as a client that comes late would.
    ASSERT_TRUE(WaitFor(
        [&] {
            int offers = 0;
            for (const auto& l : s.Log())
                offers += l.kind == "HS" && l.rest == "OUT \"ATHANDSHAKESERVER\"";
            return offers >= 2;
        },
        5000));
    EXPECT_EQ(s.Handshake(), "BOARD 7");

    std::vector<LogLine> hs;
    for (const auto& l : s.Log())
        if (l.kind == "HS") hs.push_back(l);
    ASSERT_GE(hs.size(), 5u);
    std::string shown;
    for (const auto& l : hs) shown += std::to_string(l.ms) + " " + l.rest + "\n";
    SCOPED_TRACE(shown);
    for (size_t i = 1; i + 3 < hs.size(); ++i) {
        EXPECT_EQ(hs[i].rest, "OUT \"ATHANDSHAKESERVER\"");
        EXPECT_GE(hs[i].ms - hs[i - 1].ms, 390) << "offers closer than the gap";
    }
    const size_t n = hs.size();
    EXPECT_EQ(hs[n - 3].rest, "IN ATHANDSHAKECLIENT");
    EXPECT_EQ(hs[n - 2].rest, "OUT \"ATHANDSHAKEDONE\"");
    EXPECT_EQ(hs[n - 1].rest, "OUT \"BOARD 7\"");
    EXPECT_GE(hs[n - 1].ms - hs[n - 2].ms, 330) << "version must be a burst of its own";
}

TEST(ServerHandshake, AnswersAClientThatAnswersAgain) {
    ServerSession s;
    ASSERT_TRUE(s.Start(ServerSetup().Timeout(150))) << s.Error();
    // Wait for an offer, answer it, take the done token, then answer once more as a client that
    // missed the done token would.
    for (int i = 0; i < 20 && s.ReadRaw(18) != "ATHANDSHAKESERVER\r"; ++i) {
    }
    ASSERT_EQ(s.WriteRaw("ATHANDSHAKECLIENT\r"), 0);
    EXPECT_EQ(s.ReadRaw(17), "ATHANDSHAKEDONE\r");
    ASSERT_EQ(s.WriteRaw("ATHANDSHAKECLIENT\r"), 0);
    EXPECT_EQ(s.ReadRaw(17), "ATHANDSHAKEDONE\r");
    std::string version;
    for (int i = 0; i < 20 && version.empty(); ++i) version = s.ReadRaw(255);
    EXPECT_EQ(version, "cvserver 1.4.0\r");
    // Exactly one version followed the last answer, and frames are served.
    EXPECT_EQ(s.Exchange(5, 5, "").data, "C");
}

TEST(ServerHandshake, OffersOnAQuietLineNeverSpoilAnAnswer) {
    // A server that offers after 20 ms of quiet, and requests after idle gaps around that: some
    // offers arrive just before a request, some after the client's purge, some never.
    ServerSession s;
    ASSERT_TRUE(s.Start(ServerSetup().Gap(20))) << s.Error();
    struct Request {
        uint8_t fn, sub;
        const char* payload;
        uint8_t status;
        const char* data;
    } const requests[] = {{5, 6, "", 0x80, "CA"}, {5, 5, "", 0x80, "C"}, {5, 0x0C, "", 0, ""}};
    std::mt19937 random(11);
    std::uniform_int_distribution<int> gapMs(0, 45);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int failed = 0;
    for (int i = 0; i < 300 && std::chrono::steady_clock::now() < deadline; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs(random)));
        const Request& q = requests[i % 3];
        const auto r = s.Exchange(q.fn, q.sub, q.payload);
        if (r.receive != 0 || r.status != q.status || r.data != q.data) {
            ADD_FAILURE() << "request " << i << ": " << r.receive << " " << int(r.status) << " \""
                          << r.data << "\"";
            if (++failed == 5) break;
        }
    }
    // The server did offer all along.
    int offers = 0;
    for (const auto& l : s.Log()) offers += l.kind == "HS" && l.rest == "OUT \"ATHANDSHAKESERVER\"";
    EXPECT_GT(offers, 100);
}

TEST(ServerFrames, ErrorsAndResynchronisation) {
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(s));

    // Bad CRC: status 19 with the codes as read.
    std::string bad = *BuildRequestFrame(5, 7, "02");
    bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
    s.Port().PurgeRx();
    ASSERT_EQ(s.WriteRaw(bad), 0);
    auto r = s.Receive(5, 7);
    EXPECT_EQ(r.receive, 0);
    EXPECT_EQ(r.status, 19);

    // Unknown commands, and unknown subfunctions of known functions: 20.
    for (auto [fn, sub] : {std::pair{0x30, 0x01}, {5, 0x08}, {3, 0x04}, {10, 0x1D}}) {
        r = s.Exchange(uint8_t(fn), uint8_t(sub), "X");
        EXPECT_EQ(r.receive, 0);
        EXPECT_EQ(r.status, 20) << fn << "/" << sub;
    }

    // Garbage, a huge length and half a tag in front of a request: it is still answered.
    ASSERT_EQ(s.WriteRaw("\x01\xff noise ATCOM0507FFFFxx ATCO"), 0);
    r = s.Exchange(5, 5, "");
    EXPECT_EQ(r.receive, 0);
    EXPECT_EQ(r.data, "C");

    // A frame cut short by a damaged length gives way after its bound; the next request is
    // answered.
    const auto skips = [&] {
        int n = 0;
        for (const auto& l : s.Log()) n += l.kind == "SKIP";
        return n;
    };
    const int skippedBefore = skips();
    ASSERT_EQ(s.WriteRaw("ATCOM05070040"), 0);
    ASSERT_TRUE(WaitFor([&] { return skips() > skippedBefore; }, 6000));
    r = s.Exchange(5, 6, "");
    EXPECT_EQ(r.receive, 0);
    EXPECT_EQ(r.data, "CA");

    // Requests that expect no answer get none.
    ASSERT_EQ(s.Send(11, 35, "READONLY"), 0);
    EXPECT_EQ(s.Receive(11, 35).receive, 17);
}

TEST(ServerFrames, FaultsLeaveRequestsUnansweredOrDamaged) {
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(
        s, ServerSetup().Args({"--fault", "silent=05/05:1", "--fault", "bad-crc=05/06:1"})));
    EXPECT_EQ(s.Exchange(5, 5, "").receive, 17);
    EXPECT_EQ(s.Exchange(5, 5, "").data, "C");
    EXPECT_EQ(s.Exchange(5, 6, "").receive, 53);
    EXPECT_EQ(s.Exchange(5, 6, "").data, "CA");
    const auto lines = FrameLines(s);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "IN 05 05 \"\""), lines.end());
}

TEST(ServerStop, ExitsOrOffersTheHandshakeAgain) {
    {
        ServerSession s;
        ASSERT_NO_FATAL_FAILURE(StartConnected(s));
        ASSERT_EQ(s.Send(2, 0x99, ""), 0);
        const auto status = s.Server().WaitExit(10000);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(s, ServerSetup().Args({"--stay"})));
    ASSERT_EQ(s.Exchange(5, 11, "A").status, 0);
    ASSERT_EQ(s.Send(2, 0, ""), 0);
    EXPECT_EQ(s.Handshake(), "cvserver 1.4.0");
    EXPECT_FALSE(s.Server().WaitExit(0).has_value());
    // A new session starts on the first drive.
    EXPECT_EQ(s.Exchange(5, 5, "").data, "C");
}

TEST(ServerLine, SurvivesTheClientClosingAndOpeningAgain) {
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(s));
    ASSERT_EQ(s.Exchange(5, 11, "A").status, 0);
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(s.Port().ClosePort(), 0);
        // The server notices that nobody listens.
        ASSERT_TRUE(WaitFor([&] { return LastLog(s) == "LINE DOWN"; }, 5000));
        ASSERT_TRUE(s.ReopenPort());
        auto r = s.Exchange(5, 5, "");
        EXPECT_EQ(r.receive, 0);
        EXPECT_EQ(r.data, "A") << "the session goes on after a reopen";
    }
    EXPECT_FALSE(s.Server().WaitExit(0).has_value());
}

TEST(ServerLine, EndsWhenItsSerialDeviceHangsUp) {
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(s, ServerSetup().Linesim({"--baud", "1000000"})));
    EXPECT_EQ(s.Exchange(5, 5, "").data, "C");
    // linesim's end of the server's device goes away: the device is gone for good.
    s.Linesim().Stop();
    const auto status = s.Server().WaitExit(10000);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
    EXPECT_TRUE(LogHas(s, "LINE GONE"));
}

}  // namespace
}  // namespace corvane::testing
