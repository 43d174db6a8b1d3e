/*
 * Tests SendRequest and ReceiveAnswer over a pseudo-terminal, with a peer thread that reads the
 * request and writes a scripted answer. The cases cover the frame on the line and how a partial,
 * foreign or missing answer is coded. They also cover stray handshake offers and stale bytes, the
 * payload limit, the closed-port and read-limit codes, and the pump that fills the receive ring.
 */
#include "cvclient/link/exchange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "cvclient/link/receive_pump.h"
#include "cvclient/link/tests/pty_line.h"
#include "protocol/frame_codec.h"

namespace corvane::link {
namespace {

using Clock = std::chrono::steady_clock;

class ExchangeTest : public ::testing::Test {
  protected:
    // Reopens port 1 with the given read timeout, which bounds how long ReceiveAnswer waits.
    void Open(int32_t timeoutMs) {
        ops_.PortNumber = 1;
        ops_.RxTimeout = timeoutMs;
        ASSERT_TRUE(ops_.ReopenPort());
    }
    // The peer answers once the request has arrived.
    std::thread Answer(size_t requestLength, std::string answer) {
        // Waits for the whole request before answering, so the answer never comes ahead of it.
        return std::thread([this, requestLength, answer] {
            request_ = line_.Read(requestLength, 3000);
            line_.Write(answer);
        });
    }

    testing::PtyLine line_;
    ErrorReporter reporter_;
    PortOperations ops_{reporter_};
    std::string request_;
};

TEST_F(ExchangeTest, WorkedExampleOnTheLine) {
    Open(1000);
    // The 22-byte request for 5 and 6 with no payload is ATCOM, 05, 06, 0000, eight check digits
    // and a carriage return. The answer splits as ATANS, 05, 06, status 80, length 0003, data ACD
    // and eight trailing digits.
    std::thread peer = Answer(22, "ATANS0506800003ACD15642FCE");
    ASSERT_EQ(SendRequest(ops_, 5, 6, ""), 0);
    char data[64] = {};
    uint32_t length = 0;
    uint8_t status = 0xFF;
    const auto start = Clock::now();
    EXPECT_EQ(ReceiveAnswer(ops_, 5, 6, data, sizeof data, length, status), 0);
    const auto took = Clock::now() - start;
    peer.join();
    EXPECT_EQ(request_, "ATCOM0506000027862021\r");
    EXPECT_EQ(status, 0x80);
    EXPECT_EQ(length, 3u);
    EXPECT_STREQ(data, "ACD");
    // A whole frame ends the read; it does not sit out the 1000 ms window.
    EXPECT_LT(took, std::chrono::milliseconds(800));
}

TEST_F(ExchangeTest, PartialAndMissingAnswersAtTheTimeOut) {
    Open(200);
    // Each case sends a broken or mismatched answer. A frame cut after its tag gives 53, and so
    // does one with lower-case hex. A missing or incomplete tag gives 54. A whole frame for code 8
    // when code 7 was asked gives 56.
    const std::string good = BuildAnswerFrame(5, 7, 0x80, "A,00000001;");
    struct Case {
        const char* name;
        std::string sent;
        int code;
    } const cases[] = {
        {"cut in the data", good.substr(0, 20), 53},
        {"cut in the crc", good.substr(0, good.size() - 3), 53},
        {"cut in the tag", "ATA", 54},
        {"junk", "garbage that is not a frame", 54},
        {"lower case", "ATANS0507006f9432c7", 53},
        {"other codes", BuildAnswerFrame(5, 8, 0), 56},
    };
    for (const auto& c : cases) {
        std::thread peer = Answer(24, c.sent);
        ASSERT_EQ(SendRequest(ops_, 5, 7, "02"), 0);
        char data[64] = "kept";
        uint32_t length = 0;
        uint8_t status = 0xFF;
        EXPECT_EQ(ReceiveAnswer(ops_, 5, 7, data, sizeof data, length, status), c.code) << c.name;
        peer.join();
    }
    // Nothing at all: 17, and the caller's status byte is left as it was.
    ASSERT_EQ(SendRequest(ops_, 5, 7, "0F"), 0);
    char data[8] = {};
    uint32_t length = 7;
    uint8_t status = 0xFF;
    EXPECT_EQ(ReceiveAnswer(ops_, 5, 7, data, sizeof data, length, status), 17);
    EXPECT_EQ(status, 0xFF);
    EXPECT_EQ(length, 7u);
}

TEST_F(ExchangeTest, AnOfferThatCameAfterThePurgeDoesNotSpoilTheAnswer) {
    Open(300);
    const std::string answer = BuildAnswerFrame(5, 7, 0x80, "A,00000001;");
    struct Case {
        const char* name;
        std::string before;
        int code;
    } const cases[] = {
        {"a whole offer", "ATHANDSHAKESERVER\r", 0},
        {"the offer's tail", "KESERVER\r", 0},
        {"its carriage return", "\r", 0},
        {"other bytes still spoil it", "ATHANDSHAKEDONE\r", 54},
        {"offers instead of the answer are no answer", "ATHANDSHAKESERVER\rATHANDSHAKESERVER\r",
         17},
    };
    for (const auto& c : cases) {
        // The last case sends only the offers, so no answer follows and the read times out with
        // 17.
        const bool alone = c.code == 17;
        std::thread peer = Answer(24, alone ? c.before : c.before + answer);
        ASSERT_EQ(SendRequest(ops_, 5, 7, "02"), 0);
        char data[64] = {};
        uint32_t length = 0;
        uint8_t status = 0xFF;
        EXPECT_EQ(ReceiveAnswer(ops_, 5, 7, data, sizeof data, length, status), c.code) << c.name;
        peer.join();
        if (c.code == 0) {
            EXPECT_STREQ(data, "A,00000001;") << c.name;
        }
    }
}

TEST_F(ExchangeTest, StaleBytesArePurgedAndTrailingBytesIgnored) {
    Open(300);
    line_.Write("ATANS0506006F9432C7");  // a late answer to an earlier request
    for (int i = 0; i < 200 && ops_.Port().RxQueued() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The late answer sat in the driver's queue before the request went out. The good answer still
    // decodes, so the stale frame was dropped, and the copy after the good frame is ignored.
    std::thread peer = Answer(22, BuildAnswerFrame(5, 6, 0x80, "C") + "ATANS0506006F9432C7");
    ASSERT_EQ(SendRequest(ops_, 5, 6, ""), 0);
    char data[8] = {};
    uint32_t length = 0;
    uint8_t status = 0;
    EXPECT_EQ(ReceiveAnswer(ops_, 5, 6, data, sizeof data, length, status), 0);
    peer.join();
    EXPECT_STREQ(data, "C");
}

TEST_F(ExchangeTest, OversizedPayloadIsRefusedBeforeWriting) {
    Open(100);
    // The request grows by its payload: 22 bytes when empty, so 232 bytes of payload make 254, the
    // largest accepted. A payload of 233 gives 20, and nothing reaches the line.
    EXPECT_EQ(SendRequest(ops_, 6, 14, std::string(233, 'n')), 20);
    EXPECT_EQ(line_.Drain(50, 300), "");
    EXPECT_EQ(SendRequest(ops_, 6, 14, std::string(232, 'n')), 0);
    EXPECT_EQ(line_.Read(254, 1000).size(), 254u);
}

TEST_F(ExchangeTest, ClosedPortAndSmallReadLimit) {
    char data[8];
    uint32_t length = 0;
    uint8_t status = 0xFF;
    EXPECT_EQ(SendRequest(ops_, 2, 0, ""), 15);
    // A port never opened still has the driver's default read limit of 8192, tested first.
    EXPECT_EQ(ReceiveAnswer(ops_, 2, 0, data, sizeof data, length, status), 7);
    Open(100);
    ASSERT_EQ(ops_.ClosePort(), 0);
    // Once the port has been opened and closed, the read limit passes and the closed-port test
    // answers 15.
    EXPECT_EQ(ReceiveAnswer(ops_, 2, 0, data, sizeof data, length, status), 15);
    ops_.PortBufferSize = 8192;  // too small for one answer read
    Open(100);
    EXPECT_EQ(ReceiveAnswer(ops_, 2, 0, data, sizeof data, length, status), 7);
}

TEST_F(ExchangeTest, PumpMovesLineBytesIntoTheRing) {
    Open(50);
    RxRing ring;
    ReceivePump pump(ops_, ring);
    // 100000 is clamped to the ring size, and the second start sets a 100-byte chunk.
    pump.StartPump(100000);
    EXPECT_EQ(pump.PumpChunk, 4096u);
    pump.StartPump(100);
    EXPECT_TRUE(pump.Active());
    pump.ComTimTimer();  // quiet line: nothing happens
    EXPECT_FALSE(ring.RxPending);
    line_.Write("ATHANDSHAKESERVER\r");
    // One tick reads for up to the 50 window and moves the 18 bytes of the offer into the ring.
    pump.ComTimTimer();
    uint8_t buf[32] = {};
    EXPECT_EQ(ring.RingGet(buf, 18), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf)), "ATHANDSHAKESERVER\r");
    pump.StopPump();
    EXPECT_FALSE(pump.Active());
}

}  // namespace
}  // namespace corvane::link
