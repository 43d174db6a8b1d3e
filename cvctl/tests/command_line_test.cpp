// cvctl's command line and the small translations of its commands.
#include "cvctl/command_line.h"

#include <gtest/gtest.h>

#include "cvctl/commands.h"
#include "cvctl/key_bytes.h"
#include "cvctl/terminal_ui.h"

namespace corvane::cvctl {
namespace {

// Expects ParseCommandLine to return ok and prints the parser's error text on a mismatch. The
// invocation is returned even after a failure, so the error cases can simply discard it.
Invocation Parse(std::vector<std::string> args, bool ok = true) {
    Invocation inv;
    std::string error;
    EXPECT_EQ(ParseCommandLine(args, inv, error), ok) << error;
    return inv;
}

TEST(CommandLine, OptionsThenCommandsSeparatedByPlus) {
    // Options come before the first command, and each "+" starts a new command. The trailing
    // --direct belongs to the last command; it is not a global option.
    const Invocation inv = Parse({"--port",
                                  "/dev/pts/9",
                                  "--baud",
                                  "57600",
                                  "--timeout",
                                  "300",
                                  "--no-handshake",
                                  "--flash",
                                  "A",
                                  "--flash",
                                  "D",
                                  "cd",
                                  "DOS",
                                  "+",
                                  "put",
                                  "a.txt",
                                  "+",
                                  "ls",
                                  "+",
                                  "run",
                                  "COPY",
                                  "A.TXT",
                                  "B.TXT",
                                  "+",
                                  "update-server",
                                  "cv.exe",
                                  "--direct"});
    EXPECT_EQ(inv.port, "/dev/pts/9");
    EXPECT_EQ(inv.baud, 57600);
    EXPECT_EQ(inv.timeoutMs, 300);
    EXPECT_FALSE(inv.handshake);
    EXPECT_EQ(inv.flash, (std::vector<std::string>{"A", "D"}));
    ASSERT_EQ(inv.commands.size(), 5u);
    EXPECT_EQ(inv.commands[1].args, (std::vector<std::string>{"a.txt"}));
    // The words after run are joined with single spaces into one argument.
    EXPECT_EQ(inv.commands[3].args, (std::vector<std::string>{"COPY A.TXT B.TXT"}));
    EXPECT_EQ(inv.commands[4].args, (std::vector<std::string>{"cv.exe"}));
    EXPECT_TRUE(inv.commands[4].direct);

    // With only a command given, the defaults apply: COM1, 115200 baud, 100 ms, handshake on, and
    // flash A alone.
    const Invocation plain = Parse({"ls"});
    EXPECT_EQ(plain.port, "COM1");
    EXPECT_EQ(plain.baud, 115200);
    EXPECT_EQ(plain.timeoutMs, 100);
    EXPECT_TRUE(plain.handshake);
    EXPECT_EQ(plain.flash, std::vector<std::string>{"A"});
}

TEST(CommandLine, RecursiveOnlyAsTheFirstWordOfPutAndGet) {
    const Invocation inv =
        Parse({"put", "-r", "DIR", "+", "get", "-r", "DOS", "out", "+", "put", "F", "-r"});
    ASSERT_EQ(inv.commands.size(), 3u);
    EXPECT_TRUE(inv.commands[0].recursive);
    EXPECT_EQ(inv.commands[0].args, std::vector<std::string>{"DIR"});
    EXPECT_TRUE(inv.commands[1].recursive);
    EXPECT_EQ(inv.commands[1].args, (std::vector<std::string>{"DOS", "out"}));
    // Later it is a name: the file F uploaded as "-r".
    EXPECT_FALSE(inv.commands[2].recursive);
    EXPECT_EQ(inv.commands[2].args, (std::vector<std::string>{"F", "-r"}));
}

TEST(CommandLine, UsageErrors) {
    // Each line must fail. The cases are: no words at all, an option missing its value or given a
    // non-numeric one, an unknown option or command, missing or surplus arguments, an unknown
    // attribute letter, drive with no letter, and the three --flash options shown.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--baud"},
        {"--baud", "fast", "ls"},
        {"--bogus", "ls"},
        {"frobnicate"},
        {"get"},
        {"get", "-r"},
        {"put", "-r", "DIR", "NAME", "MORE"},
        {"mv", "a"},
        {"ls", "x"},
        {"attrib", "F", "+Q"},
        {"ls", "+", "drive"},
        {"--flash", "A", "--flash", "B", "--flash", "C", "ls"},
    };
    for (const auto& args : bad) Parse(args, false);
}

TEST(CommandLine, RemoteDirPath) {
    // A root in either slash style gives the empty path. Otherwise separators become backslashes,
    // leading and trailing ones are dropped, and exactly one trailing backslash is appended.
    EXPECT_EQ(RemoteDirPath("\\"), "");
    EXPECT_EQ(RemoteDirPath("/"), "");
    EXPECT_EQ(RemoteDirPath("DOS"), "DOS\\");
    EXPECT_EQ(RemoteDirPath("DOS/UTIL"), "DOS\\UTIL\\");
    EXPECT_EQ(RemoteDirPath("\\DOS\\UTIL\\"), "DOS\\UTIL\\");
}

TEST(KeyBytesTest, Windows1251EnterAndErase) {
    KeyBytes k;
    // Feed turns a newline into a carriage return and DEL into a backspace.
    EXPECT_EQ(k.Feed("dir\n"), "dir\r");
    EXPECT_EQ(k.Feed("ab\x7F"), "ab\b");
    // "Ж" split across two reads.
    EXPECT_EQ(k.Feed("\xD0"), "");
    // The lead byte alone yields nothing until its continuation byte arrives. The pair then comes
    // out as one byte, and the following "!" passes through unchanged.
    EXPECT_EQ(k.Feed("\x96!"), "\xC6!");
}

TEST(KeyBytesTest, PcKeyCodesOfATerminal) {
    KeyBytes k;
    std::string out;
    // Key takes PC key codes. 13 and 127 map like Enter and erase in Feed. 224 and 0 each prefix
    // an extended key, whose next code is either translated or dropped. The last two codes are the
    // same bytes Feed was given above.
    for (uint8_t code :
         {uint8_t('d'), uint8_t(13), uint8_t(127), uint8_t(27), uint8_t(224), uint8_t(72),
          uint8_t(224), uint8_t(80), uint8_t(224), uint8_t(75), uint8_t(224), uint8_t(77),
          uint8_t(0), uint8_t(59), uint8_t(224), uint8_t(71), uint8_t(0xD0), uint8_t(0x96)})
        out += k.Key(code);
    // Up, down, left, right as 38, 40, 37, 39; F1 and Home send nothing.
    EXPECT_EQ(out, std::string("d\r\b\x1B\x26\x28\x25\x27\xC6"));
}

TEST(AttrLineTest, FlagsThenName) {
    // Ticks are read in the order R, H, S, A, and a clear tick prints a dash.
    EXPECT_EQ(TerminalUi::AttrLine("F.TXT", {true, false, false, true}), "R--A  F.TXT");
    EXPECT_EQ(TerminalUi::AttrLine("F.TXT", {false, true, true, false}), "-HS-  F.TXT");
}

}  // namespace
}  // namespace corvane::cvctl
