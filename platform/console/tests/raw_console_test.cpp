/*
 * Tests RawConsole, which puts a terminal into a raw input mode while it exists and restores the
 * earlier settings afterwards. A pseudo-terminal's slave end stands in for the console, and its
 * settings from before each test are kept for comparison. The checks cover the exact flags set,
 * the option that turns interrupt keys into plain keys, and that typed keys arrive unechoed and
 * untranslated. They also check that a second instance on the same terminal stays inactive, that a
 * pipe is left alone, and that the terminal is restored however a child process ends.
 */
#include "platform/console/raw_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

namespace corvane::platform {
namespace {

// Compares the mode flags and the control characters but not the line speeds, so a restore counts
// as exact when every mode and special key matches.
bool SameSettings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
           a.c_cflag == b.c_cflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Uses EXPECT because ASSERT needs a void function; a failed call leaves a zeroed termios that
// will not match.
termios SettingsOf(int fd) {
    termios t{};
    EXPECT_EQ(tcgetattr(fd, &t), 0);
    return t;
}

// Waits up to timeoutMs for something readable on fd.
bool Readable(int fd, int timeoutMs) {
    pollfd pfd{fd, POLLIN, 0};
    // Any positive count means fd is ready; both a timeout (0) and an error (-1) give false.
    return poll(&pfd, 1, timeoutMs) > 0;
}

class PtyConsole : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        // Taken before any RawConsole exists, so this is the cooked state every test must return
        // to.
        cooked_ = SettingsOf(slave_);
    }
    void TearDown() override {
        close(master_);
        close(slave_);
    }

    int master_ = -1;
    int slave_ = -1;
    termios cooked_{};
};

TEST_F(PtyConsole, RawWhileAliveRestoredAfter) {
    {
        RawConsole raw(slave_);
        ASSERT_TRUE(raw.Active());
        const termios t = SettingsOf(slave_);
        EXPECT_FALSE(t.c_lflag & ICANON);
        EXPECT_FALSE(t.c_lflag & ECHO);
        EXPECT_FALSE(t.c_iflag & ICRNL);  // Enter arrives as 13
        EXPECT_FALSE(t.c_iflag & IXON);   // Ctrl+S and Ctrl+Q are keys
        // ISIG stays on by default so Ctrl+C still raises a signal, while the suspend key is
        // disabled; VMIN of 1 lets a read return as soon as one byte is there.
        EXPECT_TRUE(t.c_lflag & ISIG);
        EXPECT_TRUE(t.c_oflag & OPOST);  // "\n" still starts a new line
        EXPECT_EQ(t.c_cc[VMIN], 1);
        EXPECT_EQ(t.c_cc[VSUSP], _POSIX_VDISABLE);
    }
    EXPECT_TRUE(SameSettings(SettingsOf(slave_), cooked_));
}

TEST_F(PtyConsole, InterruptKeysCanBeMadePlainKeys) {
    RawConsole raw(slave_, RawConsoleOptions{.keepInterruptKeys = false});
    ASSERT_TRUE(raw.Active());
    EXPECT_FALSE(SettingsOf(slave_).c_lflag & ISIG);
}

TEST_F(PtyConsole, KeysAreSilentAndEnterIsCarriageReturn) {
    RawConsole raw(slave_);
    ASSERT_EQ(write(master_, "x\r", 2), 2);
    char got[2] = {};
    ASSERT_TRUE(Readable(slave_, 5000));
    ASSERT_EQ(read(slave_, got, 1), 1);
    ASSERT_TRUE(Readable(slave_, 5000));
    ASSERT_EQ(read(slave_, got + 1, 1), 1);
    EXPECT_EQ(got[0], 'x');
    EXPECT_EQ(got[1], '\r');
    // With the terminal raw, x and the carriage return reach the slave unchanged, and nothing
    // comes back to the master within 200 ms as echo.
    EXPECT_FALSE(Readable(master_, 200)) << "keys were echoed";
}

TEST_F(PtyConsole, OnlyOneTerminalIsRawAtATime) {
    RawConsole first(slave_);
    // This one finds the terminal already taken and stays inactive while the first holds it.
    RawConsole second(slave_);
    EXPECT_TRUE(first.Active());
    EXPECT_FALSE(second.Active());
}

TEST(RawConsoleNoTerminal, PipeIsLeftAlone) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    // A pipe has no terminal settings, so RawConsole stays inactive and changes nothing.
    RawConsole raw(p[0]);
    EXPECT_FALSE(raw.Active());
    close(p[0]);
    close(p[1]);
}

// How a child that made its terminal raw leaves the program.
enum class Ending { Sigterm, Sighup, Sigint, CtrlC, Exit };

// Each case forks a child that turns the slave raw, reports through ready, then waits on go. The
// parent ends the child by a signal, a typed Ctrl+C, or a go that makes it call exit. It then
// checks how the child ended and that the settings are back to cooked_.
TEST_F(PtyConsole, RestoredOnEveryWayOut) {
    const struct {
        const char* name;
        Ending how;
        int signal;  // 0: normal exit with code 3
    } cases[] = {
        {"SIGTERM", Ending::Sigterm, SIGTERM}, {"SIGHUP", Ending::Sighup, SIGHUP},
        {"SIGINT", Ending::Sigint, SIGINT},    {"Ctrl+C typed", Ending::CtrlC, SIGINT},
        {"exit()", Ending::Exit, 0},
    };
    for (const auto& c : cases) {
        int ready[2];
        int go[2];
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(go), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(ready[0]);
            // A new session with the slave as its controlling terminal, so a Ctrl+C written to the
            // master sends SIGINT to this child.
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            RawConsole raw(slave_);
            const char ok = raw.Active() ? '1' : '0';
            if (write(ready[1], &ok, 1) != 1) _exit(90);
            // Bounded: the parent says go, or ends the child by a signal, much sooner.
            const bool told = Readable(go[0], 60000);
            // std::exit does not run the destructor of the local raw, so the restore the parent
            // checks in this case must happen without it; every other path uses _exit with 91 as
            // an unexpected status.
            if (told && c.how == Ending::Exit) std::exit(3);
            _exit(91);
        }
        close(ready[1]);
        close(go[0]);
        char ok = 0;
        ASSERT_TRUE(Readable(ready[0], 10000)) << c.name;
        ASSERT_EQ(read(ready[0], &ok, 1), 1) << c.name;
        close(ready[0]);
        EXPECT_EQ(ok, '1') << c.name;
        // The raw mode set by the child is visible from the parent, since both use the same
        // terminal.
        EXPECT_FALSE(SettingsOf(slave_).c_lflag & ECHO) << c.name;
        switch (c.how) {
            case Ending::Sigterm:
            case Ending::Sighup:
            case Ending::Sigint:
                kill(pid, c.signal);
                break;
            case Ending::CtrlC:
                ASSERT_EQ(write(master_, "\x03", 1), 1);
                break;
            case Ending::Exit:
                ASSERT_EQ(write(go[1], "g", 1), 1);
                break;
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid) << c.name;
        close(go[1]);  // only now: its end of file would let a child not yet signalled go on
        if (c.signal != 0) {
            // The child must have died of the very signal sent, not exited normally.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name;
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << c.name;
        }
        EXPECT_TRUE(SameSettings(SettingsOf(slave_), cooked_)) << c.name;
    }
}

}  // namespace
}  // namespace corvane::platform
