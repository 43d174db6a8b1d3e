/*
 * Checks the script-line parsers with table-driven cases. ParseCommandLine must map a keyword in
 * any case (cd, md, rd, put, del, bye) to its ScriptOp and keep only the first word after it.
 * TitleText and CommentText must recognise a line by its first characters and return the rest
 * unchanged. Boundary-length strings pin down the limits of the keyword and argument fields.
 */
#include "update/script_line.h"

#include <gtest/gtest.h>

namespace corvane::update {
namespace {

struct CommandCase {
    std::string line;
    ScriptOp op;
    std::string argument;
};

TEST(ParseCommandLine, KeywordsInAnyCaseAndTheFirstWordAfterThem) {
    // Exactly 63 characters, the width of a keyword field; followed by a blank it must still parse
    // as no command.
    const std::string longWord(63, 'k');
    // Tabs, leading blanks and a lone CR all separate words. Words after the argument are dropped,
    // and backslashes are kept. A bare put gives Put with an empty argument. The keyword must be
    // the whole first word, so cdx and c d are not commands.
    const CommandCase cases[] = {
        {"cd /bin\n", ScriptOp::ChangeDir, "/bin"},
        {"Cd\t/bin\n", ScriptOp::ChangeDir, "/bin"},
        {"CD /bin", ScriptOp::ChangeDir, "/bin"},
        {"md new\n", ScriptOp::MakeDir, "new"},
        {"rD old\n", ScriptOp::RemoveDir, "old"},
        {"put app.exe\n", ScriptOp::Put, "app.exe"},
        {"PUT a b c\n", ScriptOp::Put, "a"},
        {"put bin\\sub\\app.exe\n", ScriptOp::Put, "bin\\sub\\app.exe"},
        {"put\n", ScriptOp::Put, ""},
        {"del old.cfg\n", ScriptOp::Delete, "old.cfg"},
        {"  \tdel   x.cfg  \n", ScriptOp::Delete, "x.cfg"},
        {"bye\n", ScriptOp::Bye, ""},
        {"BYE now\n", ScriptOp::Bye, "now"},
        {"cd a\r", ScriptOp::ChangeDir, "a"},
        // Not commands: other words, titles, empty lines, blanks.
        {"title Board update\n", ScriptOp::None, ""},
        {"copy a b\n", ScriptOp::None, ""},
        {"cdx /a\n", ScriptOp::None, ""},
        {"c d\n", ScriptOp::None, ""},
        {"\n", ScriptOp::None, ""},
        {"", ScriptOp::None, ""},
        {" \t \n", ScriptOp::None, ""},
        {longWord + " x\n", ScriptOp::None, ""},
    };
    for (const auto& c : cases) {
        const ScriptCommand got = ParseCommandLine(c.line);
        EXPECT_EQ(got.op, c.op) << c.line;
        // For a line that is no command the argument must be empty, whatever the table's argument
        // column holds.
        EXPECT_EQ(got.argument, c.op == ScriptOp::None ? "" : c.argument) << c.line;
    }
}

TEST(ParseCommandLine, WordsMustFitTheirFields) {
    const std::string fits(255, 'a');
    const std::string tooLong(256, 'a');
    // 255 characters is the longest argument that fits.
    EXPECT_EQ(ParseCommandLine("put " + fits).argument, fits);
    // One character more does not truncate the argument; the whole line becomes no command.
    EXPECT_EQ(ParseCommandLine("put " + tooLong).op, ScriptOp::None);
    // A keyword field holds 63 characters: a longer first word is never a keyword, even when it
    // starts with one.
    EXPECT_EQ(ParseCommandLine("cd" + std::string(62, ' ') + "x").op, ScriptOp::ChangeDir);
    // The first word here is 2 + 62 = 64 characters, one over the keyword field, so the leading cd
    // does not count.
    EXPECT_EQ(ParseCommandLine("cd" + std::string(62, 'x') + " y").op, ScriptOp::None);
}

struct TextCase {
    std::string line;
    bool matches;
    std::string text;
};

// The five letters must start at the first character, in any case. Everything after them is
// returned, including a missing blank and the line end, and a bare title gives an empty string.
TEST(TitleText, FiveLettersInAnyCaseThenTheRestUnchanged) {
    const TextCase cases[] = {
        {"title Board update\n", true, " Board update\n"},
        {"TITLE x", true, " x"},
        {"TiTlEnoblank\n", true, "noblank\n"},
        {"title", true, ""},
        {"titl\n", false, ""},
        {" title x\n", false, ""},
        {";title x\n", false, ""},
    };
    for (const auto& c : cases) {
        const auto got = TitleText(c.line);
        // ASSERT stops the case before *got is read on a mismatch in presence.
        ASSERT_EQ(got.has_value(), c.matches) << c.line;
        if (got) {
            EXPECT_EQ(*got, c.text) << c.line;
        }
    }
}

// Exactly one leading semicolon is removed. A blank before it, or an empty line, is no comment.
TEST(CommentText, SemicolonFirstThenTheRest) {
    const TextCase cases[] = {
        {";Server update\n", true, "Server update\n"},
        {";", true, ""},
        {";; twice\n", true, "; twice\n"},
        {" ;not\n", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        const auto got = CommentText(c.line);
        ASSERT_EQ(got.has_value(), c.matches) << c.line;
        if (got) {
            EXPECT_EQ(*got, c.text) << c.line;
        }
    }
}

}  // namespace
}  // namespace corvane::update
