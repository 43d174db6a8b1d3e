/*
 * Writes and reads fixed-width upper-case hex fields. HexDigits takes the low bits/4 digits from
 * the least significant end, and ParseHexDigits folds the first bits/4 characters into a value.
 * Both treat any width other than 4, 8, 12 or 16 bits as zero digits.
 */
#include "protocol/hex_field.h"

namespace corvane {
namespace {

int DigitCount(int bits) {
    return (bits == 4 || bits == 8 || bits == 12 || bits == 16) ? bits / 4 : 0;
}

// Up to '@' a character counts as c - '0', anything else as c - 'A' + 10; so lower case decodes
// wrong.
uint32_t DigitValue(unsigned char c) {
    return c <= 0x40 ? uint32_t(c) - 0x30 : uint32_t(c) - 0x37;
}

}  // namespace

std::string HexDigits(uint32_t value, int bits) {
    static const char kDigits[] = "0123456789ABCDEF";
    const int n = DigitCount(bits);
    std::string out(size_t(n), '0');
    // Filling from the right keeps only the low digits: HexDigits(0x1234, 8) gives "34".
    for (int i = n - 1; i >= 0; --i) {
        out[size_t(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return out;
}

std::string Hex8(uint32_t value) {
    return HexDigits(value >> 16, 16) + HexDigits(value & 0xFFFF, 16);
}

uint32_t ParseHexDigits(std::string_view text, int bits) {
    const int n = DigitCount(bits);
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned char c =
            size_t(i) < text.size() ? static_cast<unsigned char>(text[size_t(i)]) : 0;
        v = v * 16 + DigitValue(c);
    }
    // The mask keeps the value within the field width when a junk character or a missing byte has
    // pushed the sum out of range.
    return v & (n == 0 ? 0u : (n == 8 ? 0xFFFFFFFFu : ((1u << (4 * n)) - 1)));
}

bool IsUpperHex(std::string_view text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

uint32_t ParseHex8(std::string_view text) {
    const uint32_t hi = ParseHexDigits(text, 16);
    const uint32_t lo = ParseHexDigits(text.size() > 4 ? text.substr(4) : std::string_view{}, 16);
    return (hi << 16) | lo;
}

}  // namespace corvane
