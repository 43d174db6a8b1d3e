/*
 * Tests KeyDecoder, which turns terminal bytes into the key codes a program reads. Plain bytes
 * pass through, cursor and function key sequences become two-code pairs, and an Esc followed by a
 * key becomes an Alt pair. Unknown or broken sequences are dropped. Feed appends the codes for a
 * chunk of bytes, Finish says no more bytes follow and settles anything still pending, and Holding
 * reports whether a partial sequence is pending. The cases check single reads, reads cut at every
 * offset, and the length bound on sequences.
 */
#include "platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace corvane::platform {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

struct Decoded {
    std::vector<uint8_t> codes;
    bool holding;  // the decoder waits for the rest of a sequence
};

// One read; with final, no more bytes follow it.
Decoded Decode(const std::string& input, bool final) {
    // A fresh decoder for each call, so no state carries over between cases.
    KeyDecoder decoder;
    Decoded d{};
    decoder.Feed(Bytes(input), d.codes);
    // Without Finish, a trailing Esc or partial sequence stays pending and yields no code yet.
    if (final) decoder.Finish(d.codes);
    // Read after Finish when final is set, so it shows whether Finish cleared the hold.
    d.holding = decoder.Holding();
    return d;
}

// The input in reads that end at the given offsets, then no more bytes.
std::vector<uint8_t> DecodeInReads(const std::string& input, const std::vector<size_t>& ends) {
    // ends must be ascending offsets no larger than the input size; for a 4-byte input with ends
    // {1, 3}, the reads are [0,1), [1,3) and [3,4).
    const std::vector<uint8_t> bytes = Bytes(input);
    const std::span<const uint8_t> all(bytes);
    KeyDecoder decoder;
    std::vector<uint8_t> codes;
    size_t begin = 0;
    for (size_t end : ends) {
        decoder.Feed(all.subspan(begin, end - begin), codes);
        begin = end;
    }
    // The last read takes whatever follows the final offset, which is empty when that offset
    // equals the size.
    decoder.Feed(all.subspan(begin), codes);
    // Finish always runs, so the result is comparable with Decode(input, true).
    decoder.Finish(codes);
    return codes;
}

struct KeyCase {
    const char* name;
    std::string input;
    std::vector<uint8_t> codes;
};

TEST(KeyDecoder, TerminalSequencesBecomePcPairs) {
    // Each case is decoded in one read without Finish, so every complete sequence must be settled
    // on its own. Modifier parameters such as ;5 are ignored, while a cursor letter carrying a
    // plain number (2A) is dropped rather than read as the bare key.
    const KeyCase cases[] = {
        {"plain", "aZ\r", {'a', 'Z', 13}},
        {"up xterm", "\x1b[A", {224, 72}},
        {"down xterm", "\x1b[B", {224, 80}},
        {"right xterm", "\x1b[C", {224, 77}},
        {"left xterm", "\x1b[D", {224, 75}},
        {"up application mode", "\x1bOA", {224, 72}},
        {"left application mode", "\x1bOD", {224, 75}},
        {"home xterm", "\x1b[H", {224, 71}},
        {"end xterm", "\x1b[F", {224, 79}},
        {"home application mode", "\x1bOH", {224, 71}},
        {"end application mode", "\x1bOF", {224, 79}},
        {"home vt220", "\x1b[1~", {224, 71}},
        {"home rxvt", "\x1b[7~", {224, 71}},
        {"end vt220", "\x1b[4~", {224, 79}},
        {"end rxvt", "\x1b[8~", {224, 79}},
        {"insert", "\x1b[2~", {224, 82}},
        {"delete", "\x1b[3~", {224, 83}},
        {"page up", "\x1b[5~", {224, 73}},
        {"page down", "\x1b[6~", {224, 81}},
        {"f1 xterm", "\x1bOP", {0, 59}},
        {"f2 xterm", "\x1bOQ", {0, 60}},
        {"f3 xterm", "\x1bOR", {0, 61}},
        {"f4 xterm", "\x1bOS", {0, 62}},
        {"f1 vt220", "\x1b[11~", {0, 59}},
        {"f4 vt220", "\x1b[14~", {0, 62}},
        {"f5", "\x1b[15~", {0, 63}},
        {"f6", "\x1b[17~", {0, 64}},
        {"f7", "\x1b[18~", {0, 65}},
        {"f8", "\x1b[19~", {0, 66}},
        {"f9", "\x1b[20~", {0, 67}},
        {"f10", "\x1b[21~", {0, 68}},
        {"f11", "\x1b[23~", {224, 133}},
        {"f12", "\x1b[24~", {224, 134}},
        {"f1 linux console", "\x1b[[A", {0, 59}},
        {"f5 linux console", "\x1b[[E", {0, 63}},
        {"ctrl up: modifier ignored", "\x1b[1;5A", {224, 72}},
        {"shift f5: modifier ignored", "\x1b[15;2~", {0, 63}},
        {"ctrl delete rxvt", "\x1b[3^", {224, 83}},
        {"keys between text", "x\x1b[Ay\x1bOPz", {'x', 224, 72, 'y', 0, 59, 'z'}},
        {"unknown csi dropped", "a\x1b[200~b", {'a', 'b'}},
        {"unknown ss3 dropped", "\x1bOza", {'a'}},
        {"csi with number on letter dropped", "\x1b[2A", {}},
    };
    for (const auto& c : cases) {
        const Decoded d = Decode(c.input, false);
        EXPECT_EQ(d.codes, c.codes) << c.name;
        EXPECT_FALSE(d.holding) << c.name;
    }
}

// An Esc with a byte right behind it is Alt with that key, never the Esc key itself.
TEST(KeyDecoder, AltWithAKeyIsAPcPairNotEsc) {
    // The second Alt code depends on the key, not on its case or shift: x and X both give 45, and
    // 1 and ! both give 120. A byte with no Alt code, such as 0x01 or a non-ASCII byte, comes out
    // alone and the Esc is dropped. Esc Esc then q is Alt+Esc followed by q, but Esc Esc then [A
    // is just the up key.
    const KeyCase cases[] = {
        {"alt x", "\x1bx", {0, 45}},
        {"alt shift x", "\x1bX", {0, 45}},
        {"alt a, alt q, alt m",
         "\x1b"
         "a\x1bq\x1bm",
         {0, 30, 0, 16, 0, 50}},
        {"alt 1 and alt 0",
         "\x1b"
         "1\x1b"
         "0",
         {0, 120, 0, 129}},
        {"alt shift 1", "\x1b!", {0, 120}},
        {"alt punctuation",
         "\x1b-\x1b=\x1b;\x1b,\x1b/\x1b\\",
         {0, 130, 0, 131, 0, 39, 0, 51, 0, 53, 0, 43}},
        {"alt backspace and alt enter", "\x1b\x7f\x1b\r", {0, 14, 0, 28}},
        {"alt esc, then text", "\x1b\x1bq", {0, 1, 'q'}},
        {"alt up: modifier ignored", "\x1b\x1b[A", {224, 72}},
        {"alt f1: modifier ignored", "\x1b\x1bOP", {0, 59}},
        {"alt with a byte without code: the byte alone", "\x1b\x01z", {1, 'z'}},
        {"alt with a non-ascii byte: the byte alone", "\x1b\xd0\xb6", {0xd0, 0xb6}},
        {"text around alt", "a\x1bxb", {'a', 0, 45, 'b'}},
    };
    for (const auto& c : cases) {
        const Decoded d = Decode(c.input, false);
        EXPECT_EQ(d.codes, c.codes) << c.name;
        EXPECT_FALSE(d.holding) << c.name;
    }
}

TEST(KeyDecoder, StartOfSequenceWaitsUnlessFinal) {
    // Each input stops partway through a sequence. Without Finish the decoder holds and emits only
    // the bytes before it. With Finish, a held Esc, Esc [, Esc O or Esc Esc resolves as the Esc
    // key or an Alt pair, while a partial parameter sequence yields nothing.
    const struct {
        const char* name;
        std::string input;
        std::vector<uint8_t> codesBeforeEnd;
        std::vector<uint8_t> codesAtEnd;  // once no more bytes come
    } cases[] = {
        {"lone esc", "\x1b", {}, {27}},
        {"text then esc", "ab\x1b", {'a', 'b'}, {'a', 'b', 27}},
        {"alt [", "\x1b[", {}, {0, 26}},
        {"alt shift o", "\x1bO", {}, {0, 24}},
        {"alt esc", "\x1b\x1b", {}, {0, 1}},
        {"broken esc [ 1 ;", "\x1b[1;", {}, {}},
        {"broken esc [ [", "\x1b[[", {}, {}},
        {"broken esc esc [", "x\x1b\x1b[", {'x'}, {'x'}},
    };
    for (const auto& c : cases) {
        const Decoded waiting = Decode(c.input, false);
        EXPECT_EQ(waiting.codes, c.codesBeforeEnd) << c.name;
        EXPECT_TRUE(waiting.holding) << c.name;
        const Decoded ended = Decode(c.input, true);
        EXPECT_EQ(ended.codes, c.codesAtEnd) << c.name;
        EXPECT_FALSE(ended.holding) << c.name;
    }
}

TEST(KeyDecoder, EndlessSequenceIsDroppedNotHeld) {
    // Esc [ with 40 parameter bytes is past the length bound, so the decoder gives up on it
    // instead of waiting for a final byte that may never come.
    const std::string input = "\x1b[" + std::string(40, '1');
    const Decoded d = Decode(input, false);
    EXPECT_FALSE(d.holding);  // not held back waiting for a final byte
    EXPECT_TRUE(d.codes.empty());
}

TEST(KeyDecoder, SequenceBrokenByControlByteIsDropped) {
    // The carriage return cuts the unfinished sequence short: the sequence is dropped, and the 13
    // and q still come through.
    const Decoded d = Decode("\x1b[1\rq", false);
    EXPECT_EQ(d.codes, (std::vector<uint8_t>{13, 'q'}));
}

// However the reads cut the bytes, the keys are those of one read: every cut into two reads,
// and one byte a read.
TEST(KeyDecoder, ReadsSplitAnywhereGiveTheKeysOfOneRead) {
    // Esc [ plus 14 digits plus ~ is 17 bytes and is dropped, while the under-the-bound case, Esc
    // [ 1 ; with eleven 2s and A, is 16 bytes and still decodes.
    const std::string params14(14, '1');
    const std::string params30(30, '1');
    // After an overlong sequence is dropped, its remaining digits and final byte are swallowed
    // too, not emitted as text. A control byte, a new Esc or a high byte ends the skipping and is
    // decoded normally.
    const KeyCase cases[] = {
        {"cursor keys and text",
         "a\x1b[Ab\x1bOPc\x1b[15;2~",
         {'a', 224, 72, 'b', 0, 59, 'c', 0, 63}},
        {"linux console f1", "\x1b[[A", {0, 59}},
        {"alt keys", "\x1bx\x1b\x1b[A\x1b\x1bq", {0, 45, 224, 72, 0, 1, 'q'}},
        {"unknown sequence", "\x1b[200~z", {'z'}},
        {"text then esc", "ab\x1b", {'a', 'b', 27}},
        {"overlong with its final byte", "\x1b[" + params30 + "Az", {'z'}},
        {"overlong at the length bound", "\x1b[" + params14 + "~z", {'z'}},
        {"overlong after alt", "\x1b\x1b[" + params30 + "Az", {'z'}},
        {"overlong broken by a control byte", "\x1b[" + params30 + "\rz", {13, 'z'}},
        {"overlong broken by a key", "\x1b[" + params30 + "\x1b[Bz", {224, 80, 'z'}},
        {"overlong broken by a high byte", "\x1b[" + params30 + "\xd0z", {0xd0, 'z'}},
        {"overlong without an end", "x\x1b[" + params30, {'x'}},
        {"just under the bound", "\x1b[1;" + std::string(11, '2') + "Az", {224, 72, 'z'}},
    };
    for (const auto& c : cases) {
        // Tags every failure below with the case name.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Decode(c.input, true).codes, c.codes);
        // Every cut from 0 to the full size, including an empty first or last read, must give the
        // codes of one read; this holds only if Feed keeps partial state correctly between calls.
        for (size_t cut = 0; cut <= c.input.size(); ++cut)
            EXPECT_EQ(DecodeInReads(c.input, {cut}), c.codes) << "cut at " << cut;
        std::vector<size_t> everyByte;
        // Offsets 1 to size-1 give one byte per read, with DecodeInReads' final Feed supplying the
        // last byte.
        for (size_t end = 1; end < c.input.size(); ++end) everyByte.push_back(end);
        EXPECT_EQ(DecodeInReads(c.input, everyByte), c.codes) << "one byte a read";
    }
}

}  // namespace
}  // namespace corvane::platform
