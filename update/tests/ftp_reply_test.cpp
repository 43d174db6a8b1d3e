/*
 * Feeds ReadFtpReply and ReplyCode fixed bytes through an in-memory ByteSource and checks the
 * returned code and what the buffer holds afterwards. MemoryBytes gives its bytes, then its end
 * value on every later call, so a test chooses whether the source closes or times out.
 */
#include "update/ftp_reply.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace corvane::update {
namespace {

// Gives the bytes, then the given end.
class MemoryBytes : public ByteSource {
  public:
    MemoryBytes(std::string bytes, int end) : bytes_(std::move(bytes)), end_(end) {}
    // Bytes come out as unsigned char, so a byte above 127 is not returned as a negative number.
    int NextByte() override {
        return pos_ < bytes_.size() ? static_cast<unsigned char>(bytes_[pos_++]) : end_;
    }

  private:
    std::string bytes_;
    size_t pos_ = 0;
    int end_;
};

struct ReplyCase {
    const char* name;
    std::string bytes;
    int code;
    std::string lastLine;
};

TEST(ReadFtpReply, ReturnsTheCodeOfTheFirstFinalLine) {
    // 4095 characters fill the 4096-byte buffer along with its terminating zero, so they are
    // handed on as one line, and "250 tail" starts a fresh one.
    const std::string x4095(4095, 'x');
    // By these cases, a final line ends with a line feed, starts with a digit and has a blank as
    // its fourth character. The buffer ends holding that line with its line end, or the unfinished
    // last line when the source ends first.
    const ReplyCase cases[] = {
        {"single line", "220 ready\r\n", 220, "220 ready\r\n"},
        {"multi-line greeting", "220-one\r\n220-two\r\n220 three\r\n", 220, "220 three\r\n"},
        {"inner lines without code", "230-a\r\n text\r\n230 done\r\n", 230, "230 done\r\n"},
        {"rest is left unread", "200 ok\r\n500 next\r\n", 200, "200 ok\r\n"},
        {"bare lf", "331 need password\n", 331, "331 need password\n"},
        {"junk before", "hello world\r\n250 x\r\n", 250, "250 x\r\n"},
        {"odd but final", "1 2 3\r\n", 1, "1 2 3\r\n"},
        {"long line split", x4095 + "250 tail\r\n", 250, "250 tail\r\n"},
        {"too long then final", std::string(5000, 'y') + "\r\n226 done\r\n", 226, "226 done\r\n"},
        // Ends before a final line.
        {"code without blank", "123\r\n", kSourceClosed, ""},
        {"final line without lf", "150 x", kSourceClosed, "150 x"},
        {"nothing", "", kSourceClosed, ""},
        // A short line never borrows the fourth character of the line before it.
        {"short after long", "abc x\r\n1\n", kSourceClosed, ""},
    };
    for (const auto& c : cases) {
        // Every case where no final line arrives must return this end value.
        MemoryBytes source(c.bytes, kSourceClosed);
        std::array<char, 4096> buffer{};
        EXPECT_EQ(ReadFtpReply(source, buffer), c.code) << c.name;
        EXPECT_EQ(std::string(buffer.data()), c.lastLine) << c.name;
    }
}

TEST(ReadFtpReply, TimeOutOfTheSourceEndsTheRead) {
    MemoryBytes source("220-wait\r\n", kSourceTimedOut);
    std::array<char, 4096> buffer{};
    EXPECT_EQ(ReadFtpReply(source, buffer), kSourceTimedOut);
}

TEST(ReadFtpReply, BufferWithoutRoomForALineEndsAtOnce) {
    MemoryBytes source("220 ready\r\n", kSourceTimedOut);
    std::array<char, 1> buffer{'z'};
    // A one-byte buffer has room only for the terminating zero, so the call returns kSourceClosed
    // without reaching the source's own end, and it overwrites the 'z'.
    EXPECT_EQ(ReadFtpReply(source, buffer), kSourceClosed);
    EXPECT_EQ(buffer[0], '\0');
    std::array<char, 2> pair{};
    // One byte per line: no line of one byte is final, so the source runs dry.
    EXPECT_EQ(ReadFtpReply(source, pair), kSourceTimedOut);
}

// The code is the run of digits at the start; with none it is 0.
TEST(ReplyCode, LeadingDigits) {
    EXPECT_EQ(ReplyCode("220 x"), 220);
    EXPECT_EQ(ReplyCode("5"), 5);
    EXPECT_EQ(ReplyCode("x220"), 0);
    EXPECT_EQ(ReplyCode(""), 0);
}

}  // namespace
}  // namespace corvane::update
