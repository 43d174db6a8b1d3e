/*
 * Turns the text of a .reg file into a Hive and back. ParseHive splits the text into lines,
 * follows key lines and value lines, and joins hex lines that continue with a trailing backslash.
 * It hands each value's data to ParseData, which tells quoted text, dword and hex apart, and
 * FromTyped turns hex data of the text and dword types back into typed values. A line that fails
 * is reported and skipped while the rest is still read. FormatHive writes every key and value in
 * stored order through AppendValue, in a form that ParseHive reads back to the same value.
 */
#include "platform/registry/reg_text.h"

#include <cstdio>
#include <optional>

#include "protocol/code_pages.h"

namespace corvane::platform {
namespace {

// Once a hex line reaches this length after a comma, it ends there with a backslash and the data
// goes on on the next line.
constexpr size_t kHexWrapAt = 76;  // the editor's exports keep hex lines under 80 columns

// Removes blanks at both ends and a '\r' at the end, so files with CRLF line ends read the same as
// LF ones.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Gives the value of one hex digit in either case, or -1 for any other character.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// maxDigits limits the length, and eight digits cannot overflow 32 bits. For example, "2a" gives
// 42, while "" or "2g" give nothing.
std::optional<uint32_t> ParseHexNumber(std::string_view s, size_t maxDigits) {
    if (s.empty() || s.size() > maxDigits) return std::nullopt;
    uint32_t v = 0;
    for (char c : s) {
        const int d = HexValue(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + uint32_t(d);
    }
    return v;
}

// Text values are stored as UTF-16LE with a terminating zero.
std::vector<uint8_t> ToUtf16Le(std::string_view utf8) {
    std::vector<uint8_t> out;
    auto put = [&](uint32_t unit) {
        out.push_back(uint8_t(unit & 0xFF));
        out.push_back(uint8_t(unit >> 8));
    };
    for (char32_t c : DecodeUtf8(utf8)) {
        // Code points above U+FFFF become a surrogate pair. U+1F600 minus 0x10000 is 0xF600, which
        // gives 0xD800+0x3D = D83D and 0xDC00+0x200 = DE00, each written low byte first.
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    // The final zero unit is where FromUtf16Le stops when it reads the text back.
    put(0);
    return out;
}

// Reads up to the first zero unit, as the registry's readers do.
std::string FromUtf16Le(const std::vector<uint8_t>& bytes) {
    std::u32string text;
    // Steps over two-byte units; an odd last byte is ignored.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char32_t unit = char32_t(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) break;
        // A high surrogate followed by a low one joins into one code point, so D83D DE00 gives
        // U+1F600. The check needs four bytes left.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
            const char32_t low = char32_t(bytes[i + 2] | (bytes[i + 3] << 8));
            if (low >= 0xDC00 && low < 0xE000) {
                text += 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner becomes U+FFFD, since UTF-8 cannot encode it.
        text += (unit >= 0xD800 && unit < 0xE000) ? char32_t(0xFFFD) : unit;
    }
    return EncodeUtf8(text);
}

// A quoted text at the front of s; '\' escapes '\' and '"', before anything else it is kept.
std::optional<std::string> TakeQuoted(std::string_view& s) {
    if (s.empty() || s.front() != '"') return std::nullopt;
    std::string out;
    // Reading starts after the opening quote. At the closing quote, s is advanced past it so the
    // caller sees what follows; without one, s is left as it was. A backslash before any other
    // character stays, so "C:\Temp" reads as C:\Temp.
    for (size_t i = 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) ++i;
        out += s[i];
    }
    return std::nullopt;
}

// Reads comma-separated two-digit hex bytes, with blanks allowed around each. "41, 00" gives 0x41
// and 0x00, an empty string gives no bytes, and a trailing comma is accepted, but an empty item
// between two commas fails the whole list.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view s) {
    std::vector<uint8_t> bytes;
    s = Trim(s);
    while (!s.empty()) {
        const size_t comma = s.find(',');
        const auto item = Trim(s.substr(0, comma));
        const auto byte = ParseHexNumber(item, 2);
        if (!byte) return std::nullopt;
        bytes.push_back(uint8_t(*byte));
        if (comma == std::string_view::npos) break;
        s = Trim(s.substr(comma + 1));
    }
    return bytes;
}

// Hex data of the two text types is decoded as UTF-16LE. Dword data of exactly four bytes is read
// little-endian, so 2a,00,00,00 gives 42. Any other type or length is kept as raw bytes with its
// type number.
RegistryValue FromTyped(uint32_t type, std::vector<uint8_t> bytes) {
    if (type == kRegSz) return RegistryValue::Text(FromUtf16Le(bytes));
    if (type == kRegExpandSz) return RegistryValue::ExpandText(FromUtf16Le(bytes));
    if (type == kRegDword && bytes.size() == 4)
        return RegistryValue::Dword(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                                    uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
    return RegistryValue::Other(type, std::move(bytes));
}

// The data part of a value line, after "=". Returns the reason when it cannot be read.
std::optional<RegistryValue> ParseData(std::string_view s, std::string& why) {
    if (s.starts_with('"')) {
        auto text = TakeQuoted(s);
        if (!text) {
            why = "text not closed";
            return std::nullopt;
        }
        if (!Trim(s).empty()) {
            why = "characters after the text";
            return std::nullopt;
        }
        // A stored text ends at its first zero: what follows would be lost on the next write.
        if (text->find('\0') != std::string::npos) {
            why = "zero byte in the text";
            return std::nullopt;
        }
        return RegistryValue::Text(*text);
    }
    if (s.starts_with("dword:")) {
        // The digits after "dword:" are hex, so "dword:0000002a" is 42; more than eight digits are
        // refused.
        const auto v = ParseHexNumber(Trim(s.substr(6)), 8);
        if (!v) {
            why = "dword is not up to 8 hexadecimal digits";
            return std::nullopt;
        }
        return RegistryValue::Dword(*v);
    }
    // "hex:" is binary data, and "hex(n):" carries the type number n in hex, so
    // "hex(2):41,00,00,00" becomes ExpandText "A".
    if (s.starts_with("hex")) {
        uint32_t type = kRegBinary;
        s.remove_prefix(3);
        if (s.starts_with('(')) {
            const size_t close = s.find("):");
            const auto t = close == std::string_view::npos
                               ? std::nullopt
                               : ParseHexNumber(s.substr(1, close - 1), 8);
            if (!t) {
                why = "hex type not readable";
                return std::nullopt;
            }
            type = *t;
            // close points at ')', so dropping through it leaves the ':' that the next check
            // requires.
            s.remove_prefix(close + 1);
        }
        if (!s.starts_with(':')) {
            why = "hex data without ':'";
            return std::nullopt;
        }
        auto bytes = ParseHexBytes(s.substr(1));
        if (!bytes) {
            why = "hex data not readable";
            return std::nullopt;
        }
        return FromTyped(type, std::move(*bytes));
    }
    // In the editor's format "-" deletes a value, which a stored hive has no place for.
    why = s == "-" ? "deletion entries are not kept in a hive" : "value type not known";
    return std::nullopt;
}

// Puts a backslash before each backslash and quote, so TakeQuoted reads the result back unchanged.
std::string Escape(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

// line starts with the value's name and type, and the bytes follow as two lowercase hex digits
// separated by commas. Continuation lines start with two blanks, which the parser's trimming
// removes. With no bytes only the lead is written, and it reads back as empty data.
void AppendHex(std::string& out, std::string line, const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", bytes[i]);
        line += hex;
        if (i + 1 == bytes.size()) break;
        line += ',';
        if (line.size() >= kHexWrapAt) {
            out += line + "\\\n";
            line = "  ";
        }
    }
    out += line + '\n';
}

void AppendValue(std::string& out, const NamedValue& v) {
    // The default value, which has the empty name, is written as "@".
    const std::string lead = (v.name.empty() ? std::string("@") : Escape(v.name)) + '=';
    const RegistryValue& value = v.value;
    switch (value.kind) {
        case ValueKind::Text:
            // A quoted text cannot span lines, so a text holding a line break is written as hex(1)
            // data in UTF-16LE instead.
            if (value.text.find_first_of("\r\n") != std::string::npos)
                AppendHex(out, lead + "hex(1):", ToUtf16Le(value.text));
            else
                out += lead + Escape(value.text) + '\n';
            return;
        case ValueKind::ExpandText:
            // Expandable text has no quoted form here, so it is always written as hex(2).
            AppendHex(out, lead + "hex(2):", ToUtf16Le(value.text));
            return;
        case ValueKind::Dword: {
            char dword[16];
            // Always eight lowercase digits, so 42 gives "dword:0000002a".
            std::snprintf(dword, sizeof dword, "dword:%08x", unsigned(value.dword));
            out += lead + dword + '\n';
            return;
        }
        case ValueKind::Other: {
            char type[24] = "hex:";
            // Binary, type 3, uses the bare "hex:" form; any other type gives its number in hex,
            // so type 11 is written "hex(b):".
            if (value.otherType != kRegBinary)
                std::snprintf(type, sizeof type, "hex(%x):", unsigned(value.otherType));
            AppendHex(out, lead + type, value.bytes);
            return;
        }
    }
}

}  // namespace

bool IsStorableName(std::string_view name) {
    // The explicit length of 3 keeps the zero byte in the searched set; a plain literal would end
    // at it.
    return name.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

HiveParse ParseHive(std::string_view text) {
    HiveParse out;
    // A UTF-8 byte order mark before the header is skipped.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<std::string_view> lines;
    // Splits at each '\n'. Text ending in '\n' yields a last empty line, which is skipped like any
    // blank line.
    for (size_t at = 0; at <= text.size();) {
        const size_t nl = text.find('\n', at);
        lines.push_back(text.substr(at, nl == std::string_view::npos ? text.size() - at : nl - at));
        if (nl == std::string_view::npos) break;
        at = nl + 1;
    }
    auto fail = [&](size_t index, std::string_view why) {
        // Error messages count lines from one.
        out.errors.push_back("line " + std::to_string(index + 1) + ": " + std::string(why));
    };
    bool headerSeen = false;
    long current = -1;  // index of the key that value lines belong to
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = Trim(lines[i]);
        if (line.empty() || line.front() == ';') continue;
        // The first line that is neither blank nor a comment must be the header. When it is not,
        // the error is recorded and the line is still read as a key or value line.
        if (!headerSeen) {
            headerSeen = true;
            if (line == kRegHeader) continue;
            fail(i, "the file does not start with \"" + std::string(kRegHeader) + "\"");
        }
        if (line.front() == '[') {
            // Every key line ends the previous key, so the values below a key line that failed
            // belong to no key and are reported.
            current = -1;
            if (line.size() < 3 || line.back() != ']') {
                fail(i, "key line not closed");
            } else if (line[1] == '-') {
                fail(i, "deletion entries are not kept in a hive");
            } else {
                const std::string_view path = line.substr(1, line.size() - 2);
                out.hive.AddKey(path);
                // The key is remembered by index, since later additions to the keys vector can
                // move its elements.
                current = long(out.hive.FindKey(path) - out.hive.keys.data());
            }
            continue;
        }
        std::string_view rest = line;
        std::string name;
        // "@" stands for the default value, which keeps the empty name.
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else if (auto quoted = TakeQuoted(rest)) {
            name = std::move(*quoted);
        } else {
            fail(i, rest.front() == '"' ? "value name not closed" : "line not understood");
            continue;
        }
        rest = Trim(rest);
        if (!rest.starts_with('=')) {
            fail(i, "value without '='");
            continue;
        }
        rest = Trim(rest.substr(1));
        const size_t first = i;
        std::string joined;
        // Only hex data may continue onto further lines. Each trailing backslash is dropped and
        // the next trimmed line is appended.
        if (rest.starts_with("hex")) {
            joined = rest;
            // A continuation needs a following line that is not blank.
            while (joined.back() == '\\' && i + 1 < lines.size() && !Trim(lines[i + 1]).empty()) {
                joined.pop_back();
                joined += Trim(lines[++i]);
            }
            rest = joined;
        }
        // A backslash still at the end means the continuation ran into a blank line or the end of
        // the text.
        if (rest.ends_with('\\') && rest.starts_with("hex")) {
            fail(first, "value cut short");
            continue;
        }
        std::string why;
        const auto value = ParseData(rest, why);
        if (!value) {
            // Errors in joined lines are reported at the line where the value started.
            fail(first, why);
        } else if (current < 0) {
            fail(first, "value outside a key");
        } else {
            out.hive.keys[size_t(current)].SetValue(name, *value);
        }
    }
    return out;
}

std::string FormatHive(const Hive& hive) {
    std::string out = std::string(kRegHeader) + "\n\n";
    for (const auto& key : hive.keys) {
        // A key without values is still written, so it survives being read back.
        out += '[' + key.path + "]\n";
        for (const auto& v : key.values) AppendValue(out, v);
        out += '\n';
    }
    return out;
}

}  // namespace corvane::platform
