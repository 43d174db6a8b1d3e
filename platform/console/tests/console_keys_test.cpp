/*
 * Tests ConsoleKeys, which reads bytes from a file descriptor and hands them out one key code at a
 * time, first against a raw pseudo-terminal and then against a pipe. Each pty test writes bytes to
 * the master end and reads codes from the slave end, so the cases that depend on timing see real
 * reads. These include a lone Esc, Alt with a letter, and a sequence split across two writes. The
 * pipe tests cover end of input, and a read that times out while the pipe stays open.
 */
#include "platform/console/console_keys.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/console/raw_console.h"

namespace corvane::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A short write is treated as a test failure rather than retried, so callers pass only small
// inputs.
void WriteAll(int fd, const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

// Stops at the first ReadKey that yields nothing within 5000 ms, so a missing key shows up as a
// shorter vector in the comparison instead of a hung test.
std::vector<uint8_t> ReadCodes(ConsoleKeys& keys, size_t count) {
    std::vector<uint8_t> codes;
    while (codes.size() < count) {
        const auto code = keys.ReadKey(5000);
        if (!code) break;
        codes.push_back(*code);
    }
    return codes;
}

// A pseudo-terminal whose slave end is the keyboard under test, in raw mode.
class PtyKeyboard : public ::testing::Test {
  protected:
    // The RawConsole is put on the slave end, so the codes read from it are neither echoed nor
    // translated; the tests need it active.
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        raw_.emplace(slave_);
        ASSERT_TRUE(raw_->Active());
    }
    void TearDown() override {
        // Raw mode is undone while the descriptor it was set on is still open.
        raw_.reset();
        close(master_);
        close(slave_);
    }

    int master_ = -1;
    int slave_ = -1;
    // Optional so that SetUp can build it after openpty has produced slave_, and TearDown can end
    // it before the close.
    std::optional<RawConsole> raw_;
};

TEST_F(PtyKeyboard, NothingWaitingAnswersAtOnce) {
    ConsoleKeys keys(slave_);
    const auto start = Clock::now();
    EXPECT_FALSE(keys.KeyWaiting());
    // With timeout 0, ReadKey answers without waiting; the 2 s bound only catches a call that
    // blocks.
    EXPECT_FALSE(keys.ReadKey(0).has_value());
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_FALSE(keys.AtEnd());
}

TEST_F(PtyKeyboard, KeysArriveInOrderWithPcPairs) {
    ConsoleKeys keys(slave_);
    // Seven codes: a, the up sequence as a pair, Enter as 13, the F10 sequence as a pair, then z.
    WriteAll(master_, "a\x1b[A\r\x1b[21~z");
    EXPECT_EQ(ReadCodes(keys, 7), (std::vector<uint8_t>{'a', 224, 72, 13, 0, 68, 'z'}));
    EXPECT_FALSE(keys.KeyWaiting());
}

TEST_F(PtyKeyboard, SecondCodeOfPairIsWaitingWithoutNewInput) {
    ConsoleKeys keys(slave_);
    WriteAll(master_, "\x1b[6~");
    EXPECT_EQ(keys.ReadKey(5000), std::optional<uint8_t>(224));
    // Once the first code of a pair is returned, the second stays buffered, so KeyWaiting is true
    // although nothing new was written.
    EXPECT_TRUE(keys.KeyBuffered());
    EXPECT_TRUE(keys.KeyWaiting());
    EXPECT_EQ(keys.ReadKey(0), std::optional<uint8_t>(81));
}

TEST_F(PtyKeyboard, LoneEscIsTheEscKeyAfterAShortWait) {
    // A short Esc wait, so the lone Esc below becomes the Esc key well within the 3 s bound.
    ConsoleKeys keys(slave_, 20);
    WriteAll(master_, "\x1b");
    const auto start = Clock::now();
    EXPECT_EQ(keys.ReadKey(5000), std::optional<uint8_t>(27));
    EXPECT_LT(Clock::now() - start, 3s);
    EXPECT_FALSE(keys.KeyWaiting());
}

// Alt+X as a terminal sends it, Esc and the letter in one go, is no Esc key; an Esc whose
// wait has passed before the next key stays the Esc key.
TEST_F(PtyKeyboard, AltLetterIsNoEscButALateLetterIs) {
    ConsoleKeys keys(slave_, 20);
    WriteAll(master_, "\x1bx");
    EXPECT_EQ(ReadCodes(keys, 2), (std::vector<uint8_t>{0, 45}));
    // This Esc is returned as 27 before x is written, so the later x stays a plain letter.
    WriteAll(master_, "\x1b");
    EXPECT_EQ(keys.ReadKey(5000), std::optional<uint8_t>(27));
    WriteAll(master_, "x");
    EXPECT_EQ(keys.ReadKey(5000), std::optional<uint8_t>('x'));
}

TEST_F(PtyKeyboard, SequenceSplitAcrossWritesIsStillOneKey) {
    // A long Esc wait, so the 50 ms gap before D falls inside it and both writes decode as one
    // key.
    ConsoleKeys keys(slave_, 10000);
    WriteAll(master_, "\x1b[");
    std::thread rest([this] {
        std::this_thread::sleep_for(50ms);
        WriteAll(master_, "D");
    });
    const auto first = keys.ReadKey(20000);
    rest.join();
    EXPECT_EQ(first, std::optional<uint8_t>(224));
    EXPECT_EQ(keys.ReadKey(0), std::optional<uint8_t>(75));
}

TEST_F(PtyKeyboard, UnknownSequenceYieldsNoKey) {
    ConsoleKeys keys(slave_);
    WriteAll(master_, "\x1b[200~");
    // The unknown sequence is used up without a code, so this read times out; the k that follows
    // shows that nothing of the sequence was left behind.
    EXPECT_FALSE(keys.ReadKey(200).has_value());
    WriteAll(master_, "k");
    EXPECT_EQ(keys.ReadKey(5000), std::optional<uint8_t>('k'));
}

// Standard input that is a pipe or a file: bytes are keys, and the end of input is reported.
TEST(ConsoleKeysPipe, EndOfInputEndsAfterTheLastKey) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    WriteAll(p[1], "ab\x1b");
    // Closing the write end makes the reader see end of file right after these three bytes.
    close(p[1]);
    ConsoleKeys keys(p[0], 10000);
    const auto start = Clock::now();
    EXPECT_EQ(ReadCodes(keys, 3), (std::vector<uint8_t>{'a', 'b', 27}));
    EXPECT_LT(Clock::now() - start, 5s);  // the end of input cuts the Esc wait short
    // At end of input even an unbounded wait returns at once with nothing.
    EXPECT_FALSE(keys.ReadKey(-1).has_value());
    EXPECT_FALSE(keys.KeyWaiting());
    EXPECT_TRUE(keys.AtEnd());
    close(p[0]);
}

TEST(ConsoleKeysPipe, ReadKeyTimesOutWhileInputStaysOpen) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ConsoleKeys keys(p[0]);
    // Nothing is written and the write end stays open, so the 30 ms wait ends with no key and no
    // end of input.
    EXPECT_FALSE(keys.ReadKey(30).has_value());
    EXPECT_FALSE(keys.AtEnd());
    close(p[0]);
    close(p[1]);
}

}  // namespace
}  // namespace corvane::platform
