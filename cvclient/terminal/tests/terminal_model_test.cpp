/*
 * Checks TerminalModel against a table of chunk sequences, each run on a freshly Reset model. Each
 * case compares the pane's lines, CurCol and CurLineNo, and checks that the pane's current line
 * equals CurLine. Further tests cover the end marker, a remainder longer than a line, and the
 * caret offset with Clear. U and Text convert through UTF-8, so cases are written as plain
 * strings.
 */
#include "cvclient/terminal/terminal_model.h"

#include <gtest/gtest.h>

#include "protocol/code_pages.h"

namespace corvane::terminal {
namespace {

std::u32string U(const std::string& utf8) {
    return DecodeUtf8(utf8);
}

std::vector<std::string> Text(const TerminalModel& m) {
    std::vector<std::string> out;
    for (const auto& l : m.Lines()) out.push_back(EncodeUtf8(l));
    return out;
}

// One table row. chunks are rendered in order, lines is the whole pane expected afterwards, and
// curCol and curLineNo are the final position.
struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
    int curCol;
    int curLineNo;
};

TEST(TerminalModel, RenderingTable) {
    const std::string seventy(70, 'a');
    const std::string twenty = "0123456789ABCDEFGHIJ";
    const std::string full(79, 'f');
    // Take "exactly 79": 0 + 79 does not exceed MaxLineLen, so the text is written in place and
    // leaves CurCol at 80. A single extra character then makes 80, which breaks the line.
    const Case cases[] = {
        {"carriage return overwrites", {"abc\rX"}, {"Xbc"}, 2, 0},
        {"echo of a deleted character", {"abc", "\b \b"}, {"ab"}, 5, 0},
        {"long run breaks the line",
         {seventy, twenty},
         {seventy + "012345678", "9ABCDEFGHIJ"},
         12,
         1},
        {"CR LF starts at column 1", {"abc\r\nde"}, {"abc", "de"}, 3, 1},
        {"lone LF keeps the column, writing appends", {"abc\nd"}, {"abc", "d"}, 5, 1},
        {"tab at column 1", {"\t"}, {"     "}, 6, 0},
        {"exactly 79 stays one line", {full}, {full}, 80, 0},
        {"one more starts a new line", {full, "x"}, {full, "x"}, 2, 1},
        {"CR on a full line still breaks", {full + "\rx"}, {full, "x"}, 2, 1},
        {"backspace steps back onto the line above", {"abc\r\n\bX"}, {"abX", ""}, 4, 0},
        {"bell and escape are written as characters",
         {"a\x07"
          "b\x1B"},
         {"a\x07"
          "b\x1B"},
         5,
         0},
        {"backspace on the very first empty line does nothing", {"\b\bok"}, {"ok"}, 3, 0},
        {"Cyrillic letters are not control characters", {"Привет"}, {"Привет"}, 7, 0},
        {"end marker with more text is text", {"+++x"}, {"+++x"}, 5, 0},
    };
    for (const auto& c : cases) {
        TerminalModel m;
        m.Reset();
        // Every chunk here must return false; only a chunk that is exactly "+++" returns true.
        for (const auto& chunk : c.chunks) EXPECT_FALSE(m.RenderChunk(U(chunk))) << c.name;
        EXPECT_EQ(Text(m), c.lines) << c.name;
        EXPECT_EQ(m.CurCol, c.curCol) << c.name;
        EXPECT_EQ(m.CurLineNo, c.curLineNo) << c.name;
        // Invariant: the pane's current line holds exactly CurLine.
        EXPECT_EQ(EncodeUtf8(m.Lines()[size_t(m.CurLineNo)]), EncodeUtf8(m.CurLine)) << c.name;
    }
}

TEST(TerminalModel, EndMarkerOnlyAsAWholeChunk) {
    TerminalModel m;
    m.Reset();
    EXPECT_FALSE(m.RenderChunk(U("out\r\n")));
    EXPECT_TRUE(m.RenderChunk(U("+++")));
    // The marker writes nothing: the pane keeps "out" and the empty line its LF appended.
    EXPECT_EQ(Text(m), (std::vector<std::string>{"out", ""}));
}

TEST(TerminalModel, OverlongRestOverflowsAtTheNextWrite) {
    TerminalModel m;
    m.Reset();
    m.RenderChunk(U(std::string(200, 'z')));
    ASSERT_EQ(m.Lines().size(), 2u);
    EXPECT_EQ(m.Lines()[1].size(), 121u);  // the rest is not broken again
    m.RenderChunk(U("k"));
    ASSERT_EQ(m.Lines().size(), 3u);
    EXPECT_EQ(EncodeUtf8(m.Lines()[2]), "k");
}

TEST(TerminalModel, CaretAndClear) {
    TerminalModel m;
    m.Reset();
    m.RenderChunk(U("ab\r\ncde"));
    Caret c = m.CaretPosition();
    EXPECT_EQ(c.column, 3);
    EXPECT_EQ(c.line, 1);
    // The offset counts "ab" plus 2 for its break, then column 3.
    EXPECT_EQ(c.offset, 2 + 2 + 3);
    m.RenderChunk(U("\n"));
    c = m.CaretPosition();
    EXPECT_EQ(c.line, 2);
    EXPECT_EQ(c.column, 0);
    m.Clear();
    EXPECT_TRUE(m.Lines().empty());
    // Clear sets column 1, so the next write starts the empty pane afresh.
    EXPECT_EQ(m.CurCol, 1);
    c = m.CaretPosition();
    EXPECT_EQ(c.offset, 0);
    m.RenderChunk(U("x"));
    EXPECT_EQ(Text(m), (std::vector<std::string>{"x"}));
}

}  // namespace
}  // namespace corvane::terminal
