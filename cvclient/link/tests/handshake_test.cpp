// The handshake state machine run blocking on a pseudo-terminal: the tokens, the version over
// two reads, a token with a trailing byte, and the client token sent again.
#include "cvclient/link/handshake.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cvclient/link/tests/pty_line.h"

namespace corvane::link {
namespace {

class HandshakeOnPty : public ::testing::Test {
  protected:
    void SetUp() override {
        ops_.PortNumber = 1;
        ops_.RxTimeout = 100;
        ASSERT_TRUE(ops_.ReopenPort());
        hooks_.label = [this](const std::string& t) { labels_.push_back(t); };
        hooks_.delay = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    }

    // The server's side: its token, the client's token taken into clientToken, the done token,
    // then the pieces of the version, each after its pause.
    std::thread Serve(std::string& clientToken,
                      std::vector<std::pair<int, std::string>> versionPieces) {
        return std::thread([this, &clientToken, versionPieces] {
            line_.Write("ATHANDSHAKESERVER\r");
            clientToken = line_.Read(18, 5000);
            line_.Write("ATHANDSHAKEDONE\r");
            for (const auto& [pauseMs, piece] : versionPieces) {
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
                line_.Write(piece);
            }
        });
    }

    testing::PtyLine line_;
    ErrorReporter reporter_;
    PortOperations ops_{reporter_};
    HandshakeHooks hooks_;
    std::vector<std::string> labels_;
};

TEST_F(HandshakeOnPty, TokensThenVersion) {
    std::string clientToken;
    std::thread server = Serve(clientToken, {{300, "cv 1.2\r"}});
    std::string version;
    EXPECT_TRUE(HandshakeLoop(ops_, hooks_, version));
    server.join();
    EXPECT_EQ(clientToken, "ATHANDSHAKECLIENT\r");
    EXPECT_EQ(version, "cv 1.2");
    EXPECT_EQ(labels_, (std::vector<std::string>{"Получен запрос от  сервера...",
                                                 "Получено подтверждение от  сервера...",
                                                 "Получена версия сервера."}));
}

TEST_F(HandshakeOnPty, VersionThatSpansTwoReadsIsTakenWhole) {
    // The client's reads follow its token back to back, 500 ms each: the done token is taken by
    // the read that ends 500 ms after the token, and the version's two pieces land 150 ms
    // before and after the end of the next read.
    ops_.RxTimeout = 500;
    ASSERT_TRUE(ops_.ReopenPort());
    std::string clientToken;
    std::thread server = Serve(clientToken, {{850, "cv 1"}, {300, ".2\r"}});
    std::string version;
    EXPECT_TRUE(HandshakeLoop(ops_, hooks_, version));
    server.join();
    EXPECT_EQ(version, "cv 1.2");
    char rest[8] = {};
    uint32_t count = sizeof rest;
    EXPECT_NE(ops_.ReadPort(rest, count), 0);
    EXPECT_EQ(count, 0u) << "nothing of the version is left for the first answer";
}

TEST(VersionLine, TakesTheLineUpToItsCarriageReturnFromAtMostTwoPieces) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        size_t completeAfter;
        const char* text;
    } const cases[] = {
        {"one piece", {"cv 1.2\r"}, 1, "cv 1.2"},
        {"split in two", {"cv 1", ".2\r"}, 2, "cv 1.2"},
        {"the carriage return alone", {"cv 1.2", "\r"}, 2, "cv 1.2"},
        {"no carriage return in two pieces", {"cv", " 1.2"}, 2, "cv 1."},
        {"bytes after the carriage return", {"cv\rxy"}, 1, "cv"},
    };
    for (const auto& c : cases) {
        VersionLine line;
        size_t pieces = 0;
        bool complete = false;
        for (const auto& p : c.pieces) {
            ++pieces;
            if ((complete = line.Add(p))) break;
        }
        EXPECT_TRUE(complete) << c.name;
        EXPECT_EQ(pieces, c.completeAfter) << c.name;
        EXPECT_EQ(line.Text(), c.text) << c.name;
    }
}

TEST_F(HandshakeOnPty, TokenWithATrailingByteDoesNotMatch) {
    int passes = 0;
    hooks_.cancelled = [&passes] { return ++passes > 8; };
    line_.Write("ATHANDSHAKESERVER\rX");
    std::string version;
    EXPECT_FALSE(HandshakeLoop(ops_, hooks_, version));
    EXPECT_TRUE(labels_.empty());
    EXPECT_EQ(line_.Read(18, 100), "");
}

TEST_F(HandshakeOnPty, LostDoneTokenIsAnsweredAgain) {
    std::string second;
    std::thread server([&] {
        line_.Write("ATHANDSHAKESERVER\r");
        line_.Read(18, 5000);  // the done token of this answer is lost
        second = line_.Read(18, 5000);
        line_.Write("ATHANDSHAKEDONE\r");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        line_.Write("V\r");
    });
    std::string version;
    EXPECT_TRUE(HandshakeLoop(ops_, hooks_, version, 500));
    server.join();
    EXPECT_EQ(second, "ATHANDSHAKECLIENT\r");
    EXPECT_EQ(version, "V");
}

}  // namespace
}  // namespace corvane::link
