/*
 * Turns decoded console text into pane lines. RenderChunk splits each chunk at control characters,
 * passes printable runs to PutText, and handles LF, backspace, CR and tab itself. PutText either
 * breaks a line that would pass MaxLineLen or edits at CurCol, then StoreLine copies CurLine into
 * lines_ at CurLineNo and puts the caret at its end. LF only appends an empty line, so CurCol
 * keeps its value.
 */
#include "cvclient/terminal/terminal_model.h"

#include <algorithm>

namespace corvane::terminal {

void TerminalModel::Reset() {
    MaxLineLen = 79;
    TabWidth = 5;
    lines_.clear();
    CurLine.clear();
    CurLineNo = 0;
    CurCol = 0;
    caretLine_ = caretColumn_ = 0;
}

void TerminalModel::Clear() {
    CurLineNo = 0;
    CurCol = 1;
    CurLine.clear();
    lines_.clear();
    caretLine_ = caretColumn_ = 0;
}

bool TerminalModel::RenderChunk(std::u32string text) {
    if (lines_.empty()) {
        CurLineNo = 0;
        CurCol = 1;
    }
    if (text == U"+++") return true;
    while (!text.empty()) {
        const auto ctl =
            std::find_if(text.begin(), text.end(), [](char32_t c) { return c < 0x20; });
        if (ctl == text.end()) {
            PutText(text, kWrite);
            break;
        }
        const char32_t ch = *ctl;
        const size_t p = size_t(ctl - text.begin());
        if (p > 0) PutText(text.substr(0, p), kWrite);
        text.erase(0, p + 1);
        switch (ch) {
            case 0x0A:
                CurLine.clear();
                ++CurLineNo;
                AppendLine();
                break;
            case 0x08:
                PutText({}, kBackspace);
                break;
            case 0x0D:
                PutText({}, kCarriageReturn);
                break;
            case 0x09:
                // A tab becomes TabWidth spaces placed in front of the remaining text, so they go
                // through the normal write path: at column 1 with width 5, the caret ends at
                // column 6.
                text.insert(0, size_t(std::max(TabWidth, 0)), U' ');
                break;
            default:
                PutText(std::u32string(1, ch), kWrite);
                break;
        }
    }
    return false;
}

// Writes s over the line from CurCol on; past the end it is appended, no spaces filled in.
void TerminalModel::Overwrite(const std::u32string& s) {
    // CurCol counts from 1, and at is clamped to the line's end: with "ab" and CurCol 5, a space
    // lands at index 2.
    const size_t at = size_t(std::clamp(CurCol - 1, 0, int(CurLine.size())));
    CurLine.erase(at, std::min(s.size(), CurLine.size() - at));
    CurLine.insert(at, s);
    CurCol += int(s.size());
}

void TerminalModel::PutText(const std::u32string& s, int mode) {
    const int n = int(s.size());
    const int len = int(CurLine.size());
    if (len + n > MaxLineLen) {
        const int room = MaxLineLen - len;
        const std::u32string head = room > 0 ? s.substr(0, size_t(room)) : std::u32string();
        const std::u32string rest = room > 0 ? s.substr(size_t(room)) : s;
        Overwrite(head);
        StoreLine();
        AppendLine();
        ++CurLineNo;
        CurLine = rest;
        CurCol = 1 + n - room;
        StoreLine();
        return;
    }
    switch (mode) {
        case kWrite:
            Overwrite(s);
            break;
        case kBackspace:
            if (!CurLine.empty()) {
                // Backspace drops the line's last character and leaves CurCol unchanged.
                CurLine.pop_back();
            } else if (CurLineNo > 0) {
                --CurLineNo;
                CurLine = size_t(CurLineNo) < lines_.size() ? lines_[size_t(CurLineNo)]
                                                            : std::u32string();
                // Setting CurCol to the line's length points it at the last character, so the next
                // write replaces that character: "abc" followed by X gives "abX".
                CurCol = int(CurLine.size());
            } else {
                return;  // nothing above the first line to step back into
            }
            break;
        case kCarriageReturn:
            CurCol = 1;
            break;
        default:
            break;
    }
    StoreLine();
}

void TerminalModel::StoreLine() {
    if (CurLineNo < 0) return;
    if (size_t(CurLineNo) >= lines_.size()) lines_.resize(size_t(CurLineNo) + 1);
    lines_[size_t(CurLineNo)] = CurLine;
    caretLine_ = CurLineNo;
    caretColumn_ = int(CurLine.size());
}

void TerminalModel::AppendLine() {
    lines_.emplace_back();
    caretLine_ = int(lines_.size()) - 1;
    caretColumn_ = 0;
}

Caret TerminalModel::CaretPosition() const {
    Caret c{caretColumn_, caretLine_, caretColumn_};
    for (int i = 0; i < caretLine_ && size_t(i) < lines_.size(); ++i)
        c.offset += int(lines_[size_t(i)].size()) + 2;
    return c;
}

}  // namespace corvane::terminal
