/*
 * Tests OpenPseudoTerminal. A Line pseudo-terminal reports a hang-up on its master until a peer
 * opens the slave path, and again once that peer closes. It gives the peer a raw terminal that
 * passes bytes unchanged, while a Console one keeps canonical input.
 */
#include "platform/serial/pseudo_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

namespace corvane::platform {
namespace {

TEST(PseudoTerminal, LineIsRawAndHungUpUntilAPeerOpensIt) {
    PseudoTerminal pty;
    std::string error;
    ASSERT_TRUE(OpenPseudoTerminal(pty, PtyUse::Line, &error)) << error;
    EXPECT_TRUE(PeerHungUp(pty.master.Get()));

    // O_NOCTTY keeps the opened slave from becoming the test process's controlling terminal.
    UniqueFd peer(open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY));
    ASSERT_TRUE(peer.Valid());
    EXPECT_FALSE(PeerHungUp(pty.master.Get()));
    termios t{};
    ASSERT_EQ(tcgetattr(peer.Get(), &t), 0);
    EXPECT_FALSE(t.c_lflag & (ECHO | ICANON));
    EXPECT_FALSE(t.c_oflag & OPOST);

    // Bytes pass unchanged both ways, CR and high bytes included.
    const char out[] = "A\r\n\xff";
    ASSERT_EQ(write(pty.master.Get(), out, 4), 4);
    char in[8] = {};
    ASSERT_EQ(read(peer.Get(), in, sizeof in), 4);
    EXPECT_EQ(std::string(in, 4), std::string(out, 4));

    // Reopening the same slave path clears the hang-up again, so one pair serves a peer that comes
    // and goes.
    peer.Reset();
    EXPECT_TRUE(PeerHungUp(pty.master.Get()));
    peer.Reset(open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY));
    ASSERT_TRUE(peer.Valid());
    EXPECT_FALSE(PeerHungUp(pty.master.Get()));
}

TEST(PseudoTerminal, ConsoleKeepsTerminalSettings) {
    PseudoTerminal pty;
    ASSERT_TRUE(OpenPseudoTerminal(pty, PtyUse::Console));
    UniqueFd peer(open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY));
    ASSERT_TRUE(peer.Valid());
    termios t{};
    ASSERT_EQ(tcgetattr(peer.Get(), &t), 0);
    EXPECT_TRUE(t.c_lflag & ICANON);
}

}  // namespace
}  // namespace corvane::platform
