#include "cvctl/key_bytes.h"

#include "platform/console/key_decoder.h"
#include "protocol/code_pages.h"

namespace corvane::cvctl {
namespace {

// Length of the UTF-8 sequence that lead starts; 1 for anything that is not a lead byte.
size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Scan codes of the arrow keys and the key codes the console window sends for them.
struct Arrow {
    uint8_t scan;
    char code;
};
constexpr Arrow kArrows[] = {{75, 37}, {72, 38}, {77, 39}, {80, 40}};

}  // namespace

std::string KeyBytes::Key(uint8_t code) {
    if (scanCodeNext_) {
        scanCodeNext_ = false;
        for (const Arrow& a : kArrows)
            if (a.scan == code) return std::string(1, a.code);
        return {};
    }
    if (code == platform::kExtendedPrefix || code == platform::kFunctionPrefix) {
        scanCodeNext_ = true;
        return {};
    }
    return Feed(std::string(1, char(code)));
}

std::string KeyBytes::Feed(std::string_view input) {
    pending_.append(input);
    // Keep an incomplete sequence at the end for the next read.
    size_t whole = pending_.size();
    for (size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
        const auto c = static_cast<unsigned char>(pending_[pending_.size() - back]);
        if ((c & 0xC0) == 0x80) continue;
        if (SequenceLength(c) > back) whole = pending_.size() - back;
        break;
    }
    std::string text = pending_.substr(0, whole);
    pending_.erase(0, whole);
    for (char& c : text) {
        if (c == '\n')
            c = '\r';
        else if (c == '\x7F')
            c = '\b';
    }
    return ToWin1251(text);
}

}  // namespace corvane::cvctl
