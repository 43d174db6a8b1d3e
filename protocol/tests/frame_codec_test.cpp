/*
 * Checks the frame codec against worked frames. The request and answer builders are pinned to
 * exact text and size limits. ParseAnswer runs over a zero-filled receive area and is checked for
 * its result code and for which of its outputs it writes. AnswerFrameLength is checked on partial
 * headers, and ScanRequest is fed streams with junk, cut frames and damaged checksums. Area is the
 * shared helper that gives every parse the same fixed-size buffer of kAnswerArea bytes.
 */
#include "protocol/frame_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace corvane {
namespace {

// Copies the frame into a zeroed area of receive size and cuts anything longer, so a short frame
// is followed by zero bytes. The "cut short" case relies on those zeros.
std::vector<uint8_t> Area(const std::string& bytes) {
    std::vector<uint8_t> area(kAnswerArea, 0);
    std::memcpy(area.data(), bytes.data(), std::min(bytes.size(), area.size()));
    return area;
}

TEST(RequestFrame, WorkedExampleAndLimits) {
    // The request is the ATCOM tag, two hex digits each for function and subfunction, a length
    // field, a checksum and a carriage return: 22 bytes with no payload.
    EXPECT_EQ(*BuildRequestFrame(5, 6, ""), "ATCOM0506000027862021\r");
    EXPECT_EQ(BuildRequestFrame(5, 6, "")->size(), 22u);
    // 22 fixed bytes plus 232 payload bytes give 254, the largest frame built. One more payload
    // byte gives nullopt.
    EXPECT_EQ(BuildRequestFrame(5, 7, std::string(232, 'x'))->size(), 254u);
    EXPECT_FALSE(BuildRequestFrame(5, 7, std::string(233, 'x')).has_value());
    // The payload is a zero-terminated text: L counts up to the first zero.
    EXPECT_EQ(*BuildRequestFrame(5, 6, std::string("AB\0CD", 5)), *BuildRequestFrame(5, 6, "AB"));
    // Characters 9 to 12 hold the payload length as four hex digits, here 0002, and the payload
    // follows directly.
    EXPECT_EQ(BuildRequestFrame(5, 7, "02")->substr(9, 6), "000202");
}

TEST(AnswerFrame, BuildsWorkedExample) {
    // With status 0x80, a four-digit length and the data follow the status. With 0x00 the checksum
    // comes right after the status, so that frame is 19 bytes.
    EXPECT_EQ(BuildAnswerFrame(5, 6, 0x80, "ACD"), "ATANS0506800003ACD15642FCE");
    EXPECT_EQ(BuildAnswerFrame(5, 6, 0x00), "ATANS0506006F9432C7");
    // An empty data string with 0x80 still carries the length 0000, and everything after the
    // 15-character header matches the call made without data.
    EXPECT_EQ(BuildAnswerFrame(5, 6, 0x80, ""),
              "ATANS0506800000" + BuildAnswerFrame(5, 6, 0x80).substr(15));
}

// The expected result code and what status, length and data must hold afterwards. The sentinels
// set in the loop (0xFF, 99, "untouched") show an output left unwritten.
struct ParseCase {
    const char* name;
    std::string bytes;
    int code;
    uint8_t status;
    uint32_t length;
    std::string data;
};

// Tag, function and subfunction mismatches (54, 55, 56) write no output. A checksum failure (53)
// comes after status and length, and in the cut-short case after the data, were already written.
// Lower-case checksum digits also fail with 53.
TEST(ParseAnswer, Table) {
    const std::string good = "ATANS0506800003ACD15642FCE";
    const ParseCase cases[] = {
        {"data", good, 0, 0x80, 3, "ACD"},
        {"no data", "ATANS0506006F9432C7", 0, 0x00, 0, "untouched"},
        {"trailing bytes ignored", good + "ATANS0506006F9432C7", 0, 0x80, 3, "ACD"},
        {"empty data", BuildAnswerFrame(5, 6, 0x80, ""), 0, 0x80, 0, ""},
        {"bad tag", "XTANS0506006F9432C7", 54, 0xFF, 99, "untouched"},
        {"nothing", "", 54, 0xFF, 99, "untouched"},
        {"other function", BuildAnswerFrame(4, 6, 0), 55, 0xFF, 99, "untouched"},
        {"other subfunction", BuildAnswerFrame(5, 7, 0), 56, 0xFF, 99, "untouched"},
        {"bad crc", "ATANS0506006F9432C8", 53, 0x00, 0, "untouched"},
        {"lower-case crc", "ATANS0506006f9432c7", 53, 0x00, 0, "untouched"},
        {"cut short", good.substr(0, 20), 53, 0x80, 3, "ACD"},
        {"status with bit 6", BuildAnswerFrame(5, 6, 0x40), 0, 0x40, 0, "untouched"},
    };
    for (const auto& c : cases) {
        auto area = Area(c.bytes);
        char data[64] = "untouched";
        uint32_t length = 99;
        uint8_t status = 0xFF;
        // 0 is success. Bytes after a complete frame are ignored.
        EXPECT_EQ(ParseAnswer(area.data(), 5, 6, data, sizeof data, length, status), c.code)
            << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(length, c.length) << c.name;
        EXPECT_EQ(std::string(data), c.data) << c.name;
    }
}

TEST(ParseAnswer, LowerCaseCodesFail) {
    // Read as hex, "0a" and "1b" would be the expected 10 and 27. Lower-case digits do not match,
    // so the function check fails with 55.
    auto area = Area("ATANS0a1b006F9432C7");
    char data[8] = {};
    uint32_t length = 0;
    uint8_t status = 0;
    EXPECT_EQ(ParseAnswer(area.data(), 10, 27, data, sizeof data, length, status), 55);
}

TEST(ParseAnswer, LengthPastEitherAreaWritesNothing) {
    // Past the caller's area: 3 data bytes need 4 bytes of room.
    auto area = Area("ATANS0506800003ACD15642FCE");
    char small[4] = {'s', 's', 's', 's'};
    uint32_t length = 0;
    uint8_t status = 0;
    // The caller's room is 3, and three data bytes plus a terminating zero need 4, so the result
    // is 53 and nothing is copied.
    EXPECT_EQ(ParseAnswer(area.data(), 5, 6, small, 3, length, status), 53);
    EXPECT_EQ(small[0], 's');
    // Past the receive area: L = 0xFFFF.
    auto big = Area("ATANS050680FFFF");
    std::vector<char> data(0x10000 + 1, 'q');
    EXPECT_EQ(ParseAnswer(big.data(), 5, 6, data.data(), data.size(), length, status), 53);
    // The length from the header is still reported, although a length of 0xFFFF cannot fit the
    // receive area.
    EXPECT_EQ(length, 0xFFFFu);
    EXPECT_EQ(data[0], 'q');
    // The largest answer that fits the area is accepted.
    const std::string full = BuildAnswerFrame(5, 6, 0x80, std::string(kMaxAnswerData, 'z'));
    // A frame carrying kMaxAnswerData bytes fills the receive area exactly, so it is the limit
    // that still parses.
    ASSERT_EQ(full.size(), kAnswerArea);
    auto fits = Area(full);
    EXPECT_EQ(ParseAnswer(fits.data(), 5, 6, data.data(), data.size(), length, status), 0);
    EXPECT_EQ(length, kMaxAnswerData);
}

TEST(ParseAnswer, ZeroInsideDataEndsTheText) {
    const std::string frame = BuildAnswerFrame(5, 6, 0x80, std::string("AB\0D", 4));
    auto area = Area(frame);
    char data[16];
    std::memset(data, 'x', sizeof data);
    uint32_t length = 0;
    uint8_t status = 0;
    EXPECT_EQ(ParseAnswer(area.data(), 5, 6, data, sizeof data, length, status), 0);
    // The length keeps the header's count of 4. The text read back as a C string stops at the
    // embedded zero.
    EXPECT_EQ(length, 4u);
    EXPECT_STREQ(data, "AB");
}

// AnswerFrameLength returns 0 until enough header is present to know the size. A data frame needs
// 15 bytes, through its length field. A status without 0x80 needs 11 bytes and gives 19. A length
// too large is clamped to kAnswerArea.
TEST(AnswerFrameLength, DecidesFromHeader) {
    const std::string withData = BuildAnswerFrame(5, 7, 0x80, "A,00000001;");
    const auto* p = reinterpret_cast<const uint8_t*>(withData.data());
    EXPECT_EQ(AnswerFrameLength(p, 10), 0u);
    EXPECT_EQ(AnswerFrameLength(p, 14), 0u);
    EXPECT_EQ(AnswerFrameLength(p, 15), withData.size());
    const std::string bare = BuildAnswerFrame(5, 12, 0);
    EXPECT_EQ(AnswerFrameLength(reinterpret_cast<const uint8_t*>(bare.data()), 11), 19u);
    const std::string huge = "ATANS050680FFFF";
    EXPECT_EQ(AnswerFrameLength(reinterpret_cast<const uint8_t*>(huge.data()), 15), kAnswerArea);
}

TEST(ScanRequest, FramesGarbageAndResync) {
    const std::string req = *BuildRequestFrame(5, 7, "02");
    auto s = ScanRequest(req);
    ASSERT_EQ(s.kind, RequestScan::Kind::Frame);
    EXPECT_TRUE(s.frame.crcOk);
    EXPECT_EQ(s.frame.function, 5);
    EXPECT_EQ(s.frame.subfunction, 7);
    EXPECT_EQ(s.frame.payload, "02");
    EXPECT_EQ(s.consumed, req.size());

    // Leading junk is consumed up to the tag as a Skip of 3 bytes. The frame itself is left for
    // the next call.
    s = ScanRequest("xyz" + req);
    EXPECT_EQ(s.kind, RequestScan::Kind::Skip);
    EXPECT_EQ(s.consumed, 3u);

    // A valid frame cut to 10 bytes asks for more input rather than being skipped.
    EXPECT_EQ(ScanRequest(req.substr(0, 10)).kind, RequestScan::Kind::NeedMore);

    std::string bad = req;
    bad[14] ^= 1;  // payload byte changed: CRC no longer matches
    s = ScanRequest(bad);
    ASSERT_EQ(s.kind, RequestScan::Kind::Frame);
    // A checksum mismatch still returns the frame, with crcOk false, so the caller decides what to
    // do with it.
    EXPECT_FALSE(s.frame.crcOk);

    // A header that cannot be a frame is skipped byte by byte until the next tag.
    s = ScanRequest("ATCOMzz" + req);
    EXPECT_EQ(s.kind, RequestScan::Kind::Skip);
    EXPECT_EQ(s.consumed, 1u);
    // A tail that may begin a tag is kept.
    s = ScanRequest("garbageATC");
    EXPECT_EQ(s.kind, RequestScan::Kind::Skip);
    // "garbageATC" is 10 bytes, and only 6 are consumed, so the last four stay for the next scan.
    EXPECT_EQ(s.consumed, 6u);
}

}  // namespace
}  // namespace corvane
