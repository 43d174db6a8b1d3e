// The handshake's rules in both modes, against a scripted line: what each pass or tick reads,
// takes, writes and purges, the pause before the client token, the version over two pieces, the
// repeated client token and the end by cancel.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "cvclient/link/handshake.h"

namespace corvane::link {
namespace {

using Clock = Handshake::Clock;
using Trace = std::vector<std::string>;

// These are the token and trace texts that the handshake's steps must produce, in the form
// ScriptedLine and Recording write them. kServer and kClient are 18 bytes, and kDone is 16.
const std::string kServer = "ATHANDSHAKESERVER\r";
const std::string kDone = "ATHANDSHAKEDONE\r";
const std::string kClient = "write ATHANDSHAKECLIENT\r";
const std::string kOffer = "label Получен запрос от  сервера...";
const std::string kConfirm = "label Получено подтверждение от  сервера...";
const std::string kVersion = "label Получена версия сервера.";
const std::string kPause = "pause 100";
// Each silent read moves the fake clock on by this much.
constexpr int kReadTimeoutMs = 100;

// Reads answer from a script (nullopt: the read time-out elapsed with nothing, which moves the
// clock on by the time-out); takes answer from pieces pending in the ring.
class ScriptedLine : public HandshakePort {
  public:
    // reads feeds Read in order, ring feeds Take in pieces, trace records every call in order, and
    // now is the only clock the handshake sees.
    std::deque<std::optional<std::string>> reads;
    std::deque<std::string> ring;
    Trace trace;
    Clock::time_point now{};

    int Read(void* buffer, uint32_t& count) override {
        trace.push_back("read " + std::to_string(count));
        // An empty script reads as silent too, so a run past its script only spends time until it
        // is cancelled.
        if (reads.empty() || !reads.front()) {
            if (!reads.empty()) reads.pop_front();
            now += std::chrono::milliseconds(kReadTimeoutMs);
            count = 0;
            return 1;
        }
        const std::string piece = *reads.front();
        reads.pop_front();
        // A piece longer than the count would mean the handshake asked for fewer bytes than the
        // script expects. kServer plus X fits only the 19-byte read.
        EXPECT_LE(piece.size(), count) << "a read returns at most its count";
        count = uint32_t(std::min<size_t>(piece.size(), count));
        std::memcpy(buffer, piece.data(), count);
        return 0;
    }
    // Takes from the front piece only and never joins pieces, so a token and what follows in
    // another piece come in separate calls. An empty ring returns false and leaves no trace.
    bool Take(uint8_t* buffer, uint32_t count) override {
        if (ring.empty()) return false;
        trace.push_back("take " + std::to_string(count));
        std::string& piece = ring.front();
        const size_t n = std::min<size_t>(piece.size(), count);
        std::memcpy(buffer, piece.data(), n);
        piece.erase(0, n);
        if (piece.empty()) ring.pop_front();
        return true;
    }
    void ClearRing() override {
        trace.push_back("clear ring");
        ring.clear();
    }
    int Write(const void* bytes, uint32_t count) override {
        trace.push_back("write " + std::string(static_cast<const char*>(bytes), count));
        return 0;
    }
    void PurgeRx() override { trace.push_back("purge rx"); }
    void PurgeTx() override { trace.push_back("purge tx"); }
};

HandshakeHooks Recording(ScriptedLine& line, int maxPasses, int& passes) {
    HandshakeHooks hooks;
    hooks.label = [&line](const std::string& t) { line.trace.push_back("label " + t); };
    hooks.delay = [&line](int ms) {
        line.trace.push_back("pause " + std::to_string(ms));
        // Pauses advance the fake clock, so the 100 pause before the client token counts toward
        // the resend interval.
        line.now += std::chrono::milliseconds(ms);
    };
    // Counts passes and reports cancel once they exceed maxPasses. Each blocking pass makes one
    // read, so a maxPasses equal to the script's length lets every scripted read happen.
    hooks.cancelled = [&passes, maxPasses] { return ++passes > maxPasses; };
    return hooks;
}

// Reads of 19 wait for either token, since a 19th byte reveals a token with a trailing byte. After
// the client token, reads of 17 wait for the 16-byte done token. The version reads up to 255
// bytes, less what has already come, so the read after cv 1 asks for 251.
TEST(HandshakeRules, BlockingPasses) {
    const std::optional<std::string> silent;
    struct Case {
        const char* name;
        std::vector<std::optional<std::string>> reads;
        int reanswerMs;
        bool done;
        const char* version;
        Trace trace;
    } const cases[] = {
        {"tokens then the version",
         {kServer, kDone, "cv 1.2\r"},
         0,
         true,
         "cv 1.2",
         {"read 19", "purge rx", kOffer, kPause, kClient, "read 17", "purge rx", kConfirm,
          "read 255", kVersion}},
        {"silent reads keep the count of their state",
         {silent, kServer, silent, silent, kDone, silent, "V\r"},
         0,
         true,
         "V",
         {"read 19", "read 19", "purge rx", kOffer, kPause, kClient, "read 17", "read 17",
          "read 17", "purge rx", kConfirm, "read 255", "read 255", kVersion}},
        {"a token with a trailing byte or cut short does not match",
         {kServer + "X", "ATHANDSHAKESERV", kDone + "V"},
         0,
         false,
         "",
         {"read 19", "read 19", "read 19"}},
        {"an offer after the client token is cut by the 17-byte read and not answered",
         {kServer, kServer.substr(0, 17), "\r", kDone, "V\r"},
         0,
         true,
         "V",
         {"read 19", "purge rx", kOffer, kPause, kClient, "read 17", "read 17", "read 17",
          "purge rx", kConfirm, "read 255", kVersion}},
        {"the done token without an offer",
         {kDone, "V\r"},
         0,
         true,
         "V",
         {"read 19", "purge rx", kConfirm, "read 255", kVersion}},
        {"the version's rest comes with the next read",
         {kDone, "cv 1", ".2\r"},
         0,
         true,
         "cv 1.2",
         {"read 19", "purge rx", kConfirm, "read 255", "read 251", kVersion}},
        {"a version without its carriage return loses its last byte",
         {kDone, "cv 1", silent},
         0,
         true,
         "cv ",
         {"read 19", "purge rx", kConfirm, "read 255", "read 251", kVersion}},
        {"whatever the first read after the done token brings is the version",
         {kDone, kServer},
         0,
         true,
         "ATHANDSHAKESERVER",
         {"read 19", "purge rx", kConfirm, "read 255", kVersion}},
        {"a client token with no answer is sent again after reanswerMs",
         {kServer, silent, silent, silent, kDone, "V\r"},
         250,
         true,
         "V",
         {"read 19", "purge rx", kOffer, kPause, kClient, "read 17", "read 17", "read 17", kClient,
          "read 17", "purge rx", kConfirm, "read 255", kVersion}},
        {"a version that does not come brings the client token again",
         {kDone, silent, silent, silent, kDone, "V\r"},
         250,
         true,
         "V",
         {"read 19", "purge rx", kConfirm, "read 255", "read 255", "read 255", kClient, "read 17",
          "purge rx", kConfirm, "read 255", kVersion}},
        {"without reanswerMs the token is sent once",
         {kServer, silent, silent, silent, silent},
         0,
         false,
         "",
         {"read 19", "purge rx", kOffer, kPause, kClient, "read 17", "read 17", "read 17",
          "read 17"}},
    };
    for (const auto& c : cases) {
        ScriptedLine line;
        line.reads.assign(c.reads.begin(), c.reads.end());
        int passes = 0;
        // The script's reads and no more: a pass past them ends the run as cancelled.
        const HandshakeHooks hooks = Recording(line, int(c.reads.size()), passes);
        // In the resend case the client token goes out at 100, after the pause. Three silent reads
        // take the clock to 400, and 300 since the token passes reanswerMs 250, so the token is
        // written again. After only two reads, 200 would not be enough.
        Handshake handshake(line, [&line] { return line.now; });
        EXPECT_EQ(handshake.Run(hooks, c.reanswerMs), c.done) << c.name;
        EXPECT_EQ(handshake.Version(), c.version) << c.name;
        EXPECT_EQ(line.trace, c.trace) << c.name;
        // In every case the run's result agrees with whether the state is VersionReceived.
        EXPECT_EQ(handshake.state() == Handshake::VersionReceived, c.done) << c.name;
    }
}

TEST(HandshakeRules, BlockingRunEndsWhenStopped) {
    ScriptedLine line;
    line.reads = {kServer};
    Handshake handshake(line);
    HandshakeHooks hooks;
    int passes = 0;
    // Stopped from the step, as a window's cancel button does while events are processed.
    hooks.step = [&] {
        // Stopping from the second step ends the run before that pass reads. The trace holds only
        // the first pass, which read the offer, purged and answered. With no label or delay hook,
        // neither shows in the trace.
        if (++passes == 2) handshake.Stop();
    };
    EXPECT_FALSE(handshake.Run(hooks));
    EXPECT_EQ(passes, 2);
    // Stop returns the machine to Idle, and Run reports false.
    EXPECT_EQ(handshake.state(), Handshake::Idle);
    EXPECT_EQ(line.trace, (Trace{"read 19", "purge rx", kClient}));
}

// In timer mode each tick takes at most 18 bytes from the ring instead of reading the port, and
// there is no pause. An offer is purged and cleared on its own tick, then answered on the next
// tick with a purge of the transmit side and the client token.
TEST(HandshakeRules, TimerTicks) {
    using Tick = Handshake::Tick;
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> arrivals;  // put in the ring before each tick
        std::vector<Tick> outcomes;
        Handshake::State state;
        const char* version;
        Trace trace;
    } const cases[] = {
        {"an offer is answered on the next tick",
         {{kServer}, {}},
         {Tick::Waiting, Tick::Waiting},
         Handshake::AwaitingToken,
         "",
         {"take 18", "purge rx", "clear ring", kOffer, "purge tx", kClient}},
        {"a done token with two more bytes does not match",
         {{kDone + "xy"}},
         {Tick::Waiting},
         Handshake::AwaitingToken,
         "",
         {"take 18"}},
        {"the version, then finishing, then completion",
         {{kDone}, {"12345\r"}, {}, {}},
         {Tick::Waiting, Tick::Waiting, Tick::Finishing, Tick::Complete},
         Handshake::Idle,
         "12345",
         {"take 18", "clear ring", kConfirm, "take 18", kVersion}},
        {"the done token clears what came with it",
         {{kDone, "V\r"}, {}},
         {Tick::Waiting, Tick::Waiting},
         Handshake::AwaitingVersion,
         "",
         {"take 18", "clear ring", kConfirm}},
        {"the version over two takes",
         {{kDone}, {"cv 1"}, {".2\r"}},
         {Tick::Waiting, Tick::Waiting, Tick::Waiting},
         Handshake::VersionReceived,
         "cv 1.2",
         {"take 18", "clear ring", kConfirm, "take 18", "take 18", kVersion}},
        {"a version longer than one take",
         {{kDone}, {"cvserver 1.4.0 rc1\r"}},
         {Tick::Waiting, Tick::Waiting, Tick::Waiting},
         Handshake::VersionReceived,
         "cvserver 1.4.0 rc1",
         {"take 18", "clear ring", kConfirm, "take 18", "take 18", kVersion}},
        {"a quiet ring takes nothing",
         {{}, {}},
         {Tick::Waiting, Tick::Waiting},
         Handshake::AwaitingToken,
         "",
         {}},
    };
    // An 18-byte take of the done token with two bytes behind it matches nothing. A done token
    // alone in its piece matches and clears the ring, dropping the version piece behind it.
    // cvserver 1.4.0 rc1 with its carriage return is 19 bytes, so it needs two takes of 18.
    for (const auto& c : cases) {
        ScriptedLine line;
        HandshakeHooks hooks;
        hooks.label = [&line](const std::string& t) { line.trace.push_back("label " + t); };
        Handshake handshake(line);
        handshake.Start();
        std::vector<Tick> outcomes;
        for (size_t i = 0; i < c.outcomes.size(); ++i) {
            // Pieces are added before each listed tick; later ticks find only what earlier ticks
            // left.
            if (i < c.arrivals.size())
                line.ring.insert(line.ring.end(), c.arrivals[i].begin(), c.arrivals[i].end());
            // The tick that completes the version returns Waiting, the next returns Finishing, and
            // the one after returns Complete, leaving the machine Idle.
            outcomes.push_back(handshake.RunTick(hooks));
        }
        EXPECT_EQ(outcomes, c.outcomes) << c.name;
        EXPECT_EQ(handshake.state(), c.state) << c.name;
        EXPECT_EQ(handshake.Version(), c.version) << c.name;
        EXPECT_EQ(line.trace, c.trace) << c.name;
    }
}

}  // namespace
}  // namespace corvane::link
