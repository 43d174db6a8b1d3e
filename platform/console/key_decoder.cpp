#include "platform/console/key_decoder.h"

#include <optional>

namespace corvane::platform {
namespace {

struct PcKey {
    uint8_t prefix;
    uint8_t code;
};

constexpr PcKey kUp{kExtendedPrefix, 72};
constexpr PcKey kDown{kExtendedPrefix, 80};
constexpr PcKey kLeft{kExtendedPrefix, 75};
constexpr PcKey kRight{kExtendedPrefix, 77};
constexpr PcKey kHome{kExtendedPrefix, 71};
constexpr PcKey kEnd{kExtendedPrefix, 79};
constexpr PcKey kPageUp{kExtendedPrefix, 73};
constexpr PcKey kPageDown{kExtendedPrefix, 81};
constexpr PcKey kInsert{kExtendedPrefix, 82};
constexpr PcKey kDelete{kExtendedPrefix, 83};
constexpr PcKey kF11{kExtendedPrefix, 133};
constexpr PcKey kF12{kExtendedPrefix, 134};

constexpr PcKey FunctionKey(int n) {
    return {kFunctionPrefix, uint8_t(58 + n)};
}  // F1..F10

// A sequence that reaches this length without its final byte is no key; it is dropped up to
// and with its final byte.
constexpr size_t kMaxSequence = 16;

bool IsParameter(uint8_t b) {
    return b >= 0x20 && b <= 0x3F;  // parameter and intermediate bytes
}

bool IsFinal(uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}

constexpr uint8_t kCsi = '[';
constexpr uint8_t kSs3 = 'O';

// Keys named by a final letter: "ESC [ A", "ESC O A", and with modifiers "ESC [ 1 ; 5 A".
std::optional<PcKey> LetterKey(uint8_t letter) {
    switch (letter) {
        case 'A':
            return kUp;
        case 'B':
            return kDown;
        case 'C':
            return kRight;
        case 'D':
            return kLeft;
        case 'H':
            return kHome;
        case 'F':
            return kEnd;
        case 'P':
            return FunctionKey(1);
        case 'Q':
            return FunctionKey(2);
        case 'R':
            return FunctionKey(3);
        case 'S':
            return FunctionKey(4);
        default:
            return std::nullopt;
    }
}

// Keys named by a number: "ESC [ 5 ~" (xterm, VT220, the Linux console, rxvt).
std::optional<PcKey> NumberKey(int number) {
    switch (number) {
        case 1:
        case 7:
            return kHome;
        case 2:
            return kInsert;
        case 3:
            return kDelete;
        case 4:
        case 8:
            return kEnd;
        case 5:
            return kPageUp;
        case 6:
            return kPageDown;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return FunctionKey(number - 10);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return FunctionKey(number - 11);
        case 23:
            return kF11;
        case 24:
            return kF12;
        default:
            return std::nullopt;
    }
}

// The Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E".
std::optional<PcKey> LinuxConsoleKey(uint8_t letter) {
    if (letter >= 'A' && letter <= 'E') return FunctionKey(letter - 'A' + 1);
    return std::nullopt;
}

// Modifier parameters ("1;5") are ignored: the key arrives as its plain PC code.
std::optional<PcKey> CsiKey(std::span<const uint8_t> params, uint8_t finalByte) {
    int first = -1;
    for (uint8_t b : params) {
        if (b == ';') break;
        if (b < '0' || b > '9') return std::nullopt;
        first = (first < 0 ? 0 : first * 10) + (b - '0');
        if (first > 999) return std::nullopt;
    }
    switch (finalByte) {
        case '~':
        case '$':
        case '^':
        case '@':  // rxvt marks modifiers by the final byte
            return first < 0 ? std::nullopt : NumberKey(first);
        default:
            if (first > 1) return std::nullopt;
            return LetterKey(finalByte);
    }
}

// Alt with a key, as terminals send it: Esc, then the key's byte. The PC reports it as the
// function prefix and the key's scan code, shifted or not.
std::optional<PcKey> AltKey(uint8_t byte) {
    struct Row {
        const char* plain;
        const char* shifted;
        uint8_t firstCode;
    };
    static constexpr Row kRows[] = {
        {"1234567890-=", "!@#$%^&*()_+", 120},
        {"qwertyuiop[]", "QWERTYUIOP{}", 16},
        {"asdfghjkl;'`", "ASDFGHJKL:\"~", 30},
        {"\\zxcvbnm,./", "|ZXCVBNM<>?", 43},
    };
    for (const Row& row : kRows)
        for (const char* keys : {row.plain, row.shifted})
            for (size_t i = 0; keys[i] != '\0'; ++i)
                if (uint8_t(keys[i]) == byte)
                    return PcKey{kFunctionPrefix, uint8_t(row.firstCode + i)};
    switch (byte) {
        case kEscKey:
            return PcKey{kFunctionPrefix, 1};
        case 8:
        case 127:
            return PcKey{kFunctionPrefix, 14};  // Backspace
        case 9:
            return PcKey{kFunctionPrefix, 165};  // Tab
        case 13:
            return PcKey{kFunctionPrefix, 28};  // Enter
        default:
            return std::nullopt;
    }
}

// Overlong: dropped, and so is the rest of its parameters and its final byte, whenever they come.
enum class Scan { Key, Dropped, Overlong, Incomplete, NotSequence };

struct ScanResult {
    Scan kind;
    size_t length = 0;  // bytes taken, including the ESC
    PcKey key{};
};

ScanResult FromOptional(std::optional<PcKey> key, size_t length) {
    if (key) return {Scan::Key, length, *key};
    return {Scan::Dropped, length};
}

// Looks at a sequence starting with ESC at s[0].
ScanResult ScanSequence(std::span<const uint8_t> s) {
    if (s.size() < 2) return {Scan::Incomplete};
    if (s[1] == kEscKey) {
        // Alt with a cursor or function key is Esc before the key's own sequence; the
        // modifier is ignored as elsewhere.
        const ScanResult inner = ScanSequence(s.subspan(1));
        if (inner.kind == Scan::Key || inner.kind == Scan::Dropped || inner.kind == Scan::Overlong)
            return {inner.kind, inner.length + 1, inner.key};
        if (inner.kind == Scan::Incomplete) return inner;
        return {Scan::NotSequence};
    }
    if (s[1] == kSs3) {
        if (s.size() < 3) return {Scan::Incomplete};
        return FromOptional(LetterKey(s[2]), 3);
    }
    if (s[1] != kCsi) return {Scan::NotSequence};
    if (s.size() < 3) return {Scan::Incomplete};
    if (s[2] == '[') {
        if (s.size() < 4) return {Scan::Incomplete};
        return FromOptional(LinuxConsoleKey(s[3]), 4);
    }
    size_t j = 2;
    while (j < s.size() && IsParameter(s[j])) ++j;
    if (j >= kMaxSequence) return {Scan::Overlong, j};
    if (j == s.size()) return {Scan::Incomplete};
    if (!IsFinal(s[j])) return {Scan::Dropped, j};  // broken off by a control byte
    return FromOptional(CsiKey(s.subspan(2, j - 2), s[j]), j + 1);
}

}  // namespace

void KeyDecoder::Feed(std::span<const uint8_t> bytes, std::vector<uint8_t>& codes) {
    held_.insert(held_.end(), bytes.begin(), bytes.end());
    const size_t used = Decode(held_, false, codes);
    held_.erase(held_.begin(), held_.begin() + std::ptrdiff_t(used));
}

void KeyDecoder::Finish(std::vector<uint8_t>& codes) {
    Decode(held_, true, codes);
    held_.clear();
    skipping_ = false;
}

size_t KeyDecoder::Decode(std::span<const uint8_t> bytes, bool final, std::vector<uint8_t>& codes) {
    size_t i = 0;
    while (i < bytes.size()) {
        if (skipping_) {
            if (IsParameter(bytes[i])) {
                ++i;
                continue;
            }
            skipping_ = false;
            // The sequence's final byte goes with it; a control byte that broke it off counts.
            if (IsFinal(bytes[i])) ++i;
            continue;
        }
        if (bytes[i] != kEscKey) {
            codes.push_back(bytes[i++]);
            continue;
        }
        const std::span<const uint8_t> rest = bytes.subspan(i);
        ScanResult r = ScanSequence(rest);
        if (r.kind == Scan::Incomplete && !final) return i;
        // Only an Esc with nothing after it is the Esc key. With one byte after it, it is Alt
        // with that key; a longer start that stays unfinished is no key at all.
        if (r.kind == Scan::Incomplete && rest.size() > 2) r = {Scan::Dropped, rest.size()};
        if (r.kind == Scan::Incomplete || r.kind == Scan::NotSequence) {
            if (rest.size() == 1) {
                codes.push_back(kEscKey);
                ++i;
                continue;
            }
            // A byte without an Alt code passes on its own.
            const auto alt = AltKey(rest[1]);
            r = alt ? ScanResult{Scan::Key, 2, *alt} : ScanResult{Scan::Dropped, 1};
        }
        if (r.kind == Scan::Key) {
            codes.push_back(r.key.prefix);
            codes.push_back(r.key.code);
        }
        if (r.kind == Scan::Overlong) skipping_ = true;
        i += r.length;
    }
    return i;
}

}  // namespace corvane::platform
