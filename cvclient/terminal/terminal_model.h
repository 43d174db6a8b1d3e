// The remote console's very small terminal: a current line and column over the lines of the
// pane, honouring CR, LF, backspace and tab, overwriting in place and breaking long lines.
// GUI-free; the console window mirrors Lines() into its text pane.
#pragma once

#include <string>
#include <vector>

namespace corvane::terminal {

struct Caret {
    int column = 0;  // from 0
    int line = 0;    // from 0
    int offset = 0;  // characters from the start of the pane, a line break counting two
};

class TerminalModel {
  public:
    enum Mode { kWrite = 1, kBackspace = 2, kCarriageReturn = 3 };

    // The state the window's FormShow starts from.
    void Reset();
    // Renders one poll's text (already decoded). Returns true when the text is exactly "+++",
    // the end of the program; nothing is written then.
    bool RenderChunk(std::u32string text);
    void PutText(const std::u32string& s, int mode);
    // The pane's "clear" command.
    void Clear();

    const std::vector<std::u32string>& Lines() const { return lines_; }
    Caret CaretPosition() const;

    signed char MaxLineLen = 79;
    int TabWidth = 5;
    std::u32string CurLine;
    int CurLineNo = 0;
    int CurCol = 0;

  private:
    void Overwrite(const std::u32string& s);
    void StoreLine();
    void AppendLine();

    std::vector<std::u32string> lines_;
    int caretLine_ = 0;
    int caretColumn_ = 0;
};

}  // namespace corvane::terminal
