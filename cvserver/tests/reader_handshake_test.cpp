// The pure parts of the server's line handling: splitting the input and the handshake schedule.
#include <gtest/gtest.h>

#include "cvserver/handshake.h"
#include "cvserver/request_reader.h"

namespace corvane::server {
namespace {

using Clock = RequestReader::Clock;
using std::chrono::milliseconds;
using Kind = RequestReader::Item::Kind;

// Feeds the chunks one after the other and names every item that comes out.
std::vector<std::string> Items(RequestReader& r, const std::vector<std::string>& chunks,
                               Clock::time_point now = Clock::now()) {
    std::vector<std::string> out;
    for (const auto& c : chunks) {
        r.Feed(reinterpret_cast<const uint8_t*>(c.data()), c.size());
        // Drains every item the reader can give from what has been fed so far, with one `now` for
        // every call, before the next chunk goes in; a chunk that holds only part of a frame
        // yields nothing until a later chunk completes it.
        for (auto item = r.Next(now); item.kind != Kind::None; item = r.Next(now)) {
            // A skipped item names how many bytes were dropped at once, and a frame whose CRC
            // check failed is tagged " bad", so "frame 02 bad" means payload "02" arrived with a
            // damaged checksum.
            if (item.kind == Kind::Skipped) out.push_back("skip " + std::to_string(item.skipped));
            if (item.kind == Kind::ClientToken) out.push_back("client");
            if (item.kind == Kind::Frame)
                out.push_back("frame " + item.frame.payload + (item.frame.crcOk ? "" : " bad"));
        }
    }
    return out;
}

TEST(RequestReader, SplitsFramesTokensAndGarbage) {
    // Two complete requests, function 5 subfunction 7, with payloads "02" and "04"; the cases
    // below cut and splice these strings.
    const std::string a = *BuildRequestFrame(5, 7, "02"), b = *BuildRequestFrame(5, 7, "04");
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::vector<std::string> items;
    } const cases[] = {
        {"two frames at once", {a + b}, {"frame 02", "frame 04"}},
        {"a frame byte by byte", {a.substr(0, 3), a.substr(3, 10), a.substr(13)}, {"frame 02"}},
        {"garbage first", {"xyz" + a}, {"skip 3", "frame 02"}},
        {"a tag split after garbage", {"noise AT", "COM" + a.substr(5)}, {"skip 6", "frame 02"}},
        {"the client token split", {"ATHANDSHAKECL", "IENT\r" + a}, {"client", "frame 02"}},
        {"the token amid garbage", {"..ATHANDSHAKECLIENT\r.."}, {"skip 2", "client", "skip 2"}},
        {"a huge length is garbage", {"ATCOM0507FFFF" + a}, {"skip 1", "skip 12", "frame 02"}},
        {"a damaged CRC", {a.substr(0, 19) + "0000\r"}, {"frame 02 bad"}},
    };
    // In "a huge length is garbage" the 13 bytes "ATCOM0507FFFF" go in two steps: the first byte
    // alone, then the remaining 12 once they no longer start a tag; in "a tag split after garbage"
    // only "noise " (6 bytes) is skipped while the trailing "AT" is held as a possible tag start.
    for (const auto& c : cases) {
        // A fresh reader for each case, so nothing buffered by one case leaks into the next; 2000
        // ms is the bound for an incomplete frame.
        RequestReader r(kMaxPayload, milliseconds(2000));
        EXPECT_EQ(Items(r, c.chunks), c.items) << c.name;
    }
}

TEST(RequestReader, GivesUpAnIncompleteFrameAfterItsBound) {
    RequestReader r(kMaxPayload, milliseconds(2000));
    const auto t0 = Clock::now();
    // The header promises more payload than the two bytes that follow it, so the frame stays
    // incomplete.
    const std::string partial = "ATCOM05070040xx";
    EXPECT_TRUE(Items(r, {partial}, t0).empty());
    // The deadline is the time of the feed that left the frame incomplete plus the 2000 ms bound.
    EXPECT_EQ(*r.PartialDeadline(), t0 + milliseconds(2000));
    // An empty chunk only polls the reader; at 1999 ms the bound has not yet passed.
    EXPECT_TRUE(Items(r, {""}, t0 + milliseconds(1999)).empty());
    // After the bound the first byte goes, and the rest no longer holds a tag.
    const std::string a = *BuildRequestFrame(5, 6, "");
    // At exactly 2000 ms the held frame is given up: "A" is skipped, then the other 14 bytes
    // "TCOM05070040xx" as one run, and the complete frame after them yields an empty payload.
    EXPECT_EQ(Items(r, {a}, t0 + milliseconds(2000)),
              std::vector<std::string>({"skip 1", "skip 14", "frame "}));
    // With nothing incomplete held, there is no deadline.
    EXPECT_FALSE(r.PartialDeadline());
}

TEST(RequestReader, RawBytesComeFromTheBufferFirst) {
    RequestReader r(kMaxPayload, milliseconds(2000));
    const std::string frame = *BuildRequestFrame(3, 2, "");
    const std::string bytes = frame + "RAWBYTES";
    r.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    EXPECT_EQ(r.Next(Clock::now()).kind, Kind::Frame);
    // Bytes that arrived behind a frame are handed out by TakeRaw from the reader's buffer, in
    // order.
    EXPECT_EQ(r.TakeRaw(3), "RAW");
    // Asking for more than is buffered returns only the 5 bytes left.
    EXPECT_EQ(r.TakeRaw(10), "BYTES");
    EXPECT_EQ(r.Buffered(), 0u);
}

TEST(Handshake, OffersAnswersAndServes) {
    using HClock = Handshake::Clock;
    // Version "VER" with a 1200 ms gap between offers; the pause before the version is expected to
    // be 1000 ms.
    Handshake h("VER", milliseconds(1200));
    EXPECT_EQ(h.VersionPause(), milliseconds(1000));
    const auto t0 = HClock::now();
    h.Offer(t0);
    EXPECT_EQ(h.Due(t0), "ATHANDSHAKESERVER\r");
    EXPECT_FALSE(h.Due(t0 + milliseconds(1199)));
    // The next offer falls due exactly one gap after the last, not a millisecond sooner.
    EXPECT_EQ(h.Due(t0 + milliseconds(1200)), "ATHANDSHAKESERVER\r");
    const auto t1 = t0 + milliseconds(1500);
    h.ClientAnswered(t1);
    EXPECT_EQ(h.Due(t1), "ATHANDSHAKEDONE\r");
    EXPECT_FALSE(h.Due(t1 + milliseconds(999)));
    // Answered again before the version: the done token again, the version a pause after it.
    const auto t2 = t1 + milliseconds(500);
    // A second answer before the version has gone restarts the pause, so the version is due at t2
    // + 1000 ms, which is t1 + 1500 ms, not t1 + 1000 ms.
    h.ClientAnswered(t2);
    EXPECT_EQ(h.Due(t2), "ATHANDSHAKEDONE\r");
    EXPECT_FALSE(h.Due(t2 + milliseconds(999)));
    const auto t3 = t2 + milliseconds(1000);
    EXPECT_EQ(h.Due(t3), "VER\r");
    EXPECT_EQ(h.CurrentPhase(), Handshake::Phase::Serving);
    // No offer while the line is busy, however long that lasts.
    for (int ms = 1000; ms <= 9000; ms += 1000) {
        // Each bit of activity pushes the next offer a full gap away, so a check 1199 ms after it
        // finds nothing due.
        h.LineActive(t3 + milliseconds(ms));
        EXPECT_FALSE(h.Due(t3 + milliseconds(ms + 1199))) << ms;
    }
}

TEST(Handshake, AQuietLineIsOfferedTheHandshakeAgain) {
    using HClock = Handshake::Clock;
    const auto t0 = HClock::now();
    struct Step {
        int atMs;
        enum { Active, Request, Check } what;
        bool offer;  // Check: whether an offer is due
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } const cases[] = {
        {"quiet after a request",
         {{0, Step::Request, false},
          {499, Step::Check, false},
          {500, Step::Check, true},
          {999, Step::Check, false},
          {1000, Step::Check, true}}},
        {"bytes either way put the offer off",
         {{0, Step::Request, false},
          {400, Step::Active, false},
          {899, Step::Check, false},
          {900, Step::Check, true}}},
        {"a request ends the offers",
         {{0, Step::Request, false},
          {500, Step::Check, true},
          {600, Step::Request, false},
          {1000, Step::Check, false},
          {1100, Step::Check, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Handshake with a 500 ms gap for each case, so no schedule carries over between
        // cases.
        Handshake h("VER", milliseconds(500));
        for (const Step& s : c.steps) {
            const auto at = t0 + milliseconds(s.atMs);
            if (s.what == Step::Active) h.LineActive(at);
            if (s.what == Step::Request) h.RequestSeen(at);
            if (s.what == Step::Check) {
                // A check that finds an offer due also moves the next one a full gap on: in "quiet
                // after a request" the offer at 500 ms is followed by none at 999 ms and another
                // at 1000 ms; a request at 600 ms moves it to 1100 ms.
                EXPECT_EQ(h.Due(at).has_value(), s.offer) << s.atMs;
            }
        }
    }
}

}  // namespace
}  // namespace corvane::server
