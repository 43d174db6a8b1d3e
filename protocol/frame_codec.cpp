/*
 * Requests are "ATCOM", two hex digits each of function and subfunction, four of payload length,
 * the payload, eight CRC digits and '\r'. Answers are "ATANS", function, subfunction and status
 * digits, then four length digits and the data when status has kDataFollows, then eight CRC digits
 * with no terminator. Every CRC covers all bytes before its digits. AnswerFrameLength and
 * ParseAnswer read answers from a port area, and ScanRequest cuts requests out of a server's
 * receive buffer.
 */
#include "protocol/frame_codec.h"

#include <cstring>

#include "protocol/crc32.h"
#include "protocol/hex_field.h"

namespace corvane {
namespace {

std::string_view View(const uint8_t* p, size_t n) {
    return {reinterpret_cast<const char*>(p), n};
}

// Writes the CRC as two four-digit halves, the same digits Hex8 gives.
void AppendCrc(std::string& frame) {
    const uint32_t crc = Crc32(frame.data(), int32_t(frame.size()));
    frame += HexDigits(crc >> 16, 16);
    frame += HexDigits(crc & 0xFFFF, 16);
}

}  // namespace

std::optional<std::string> BuildRequestFrame(uint8_t function, uint8_t subfunction,
                                             std::string_view payload) {
    // With no zero byte, find gives npos and substr keeps the whole payload.
    payload = payload.substr(0, payload.find('\0'));
    if (payload.size() > kMaxPayload) return std::nullopt;
    std::string frame = "ATCOM";
    frame += HexDigits(function, 8);
    frame += HexDigits(subfunction, 8);
    frame += HexDigits(uint32_t(payload.size()), 16);
    frame += payload;
    AppendCrc(frame);
    frame += '\r';
    return frame;
}

std::string BuildAnswerFrame(uint8_t function, uint8_t subfunction, uint8_t status,
                             std::string_view data) {
    std::string frame = "ATANS";
    frame += HexDigits(function, 8);
    frame += HexDigits(subfunction, 8);
    frame += HexDigits(status, 8);
    if (status & kDataFollows) {
        frame += HexDigits(uint32_t(data.size()), 16);
        frame += data;
    }
    AppendCrc(frame);
    return frame;
}

size_t AnswerFrameLength(const uint8_t* bytes, size_t n) {
    if (n < 11) return 0;
    const uint32_t status = ParseHexDigits(View(bytes + 9, 2), 8);
    // Eleven header bytes plus eight CRC digits.
    if (!(status & kDataFollows)) return 19;
    if (n < 15) return 0;
    // A length field of "03AC" (940) gives 15 + 940 + 8 = 963 bytes.
    const size_t total = 15 + size_t(ParseHexDigits(View(bytes + 11, 4), 16)) + 8;
    return total > kAnswerArea ? kAnswerArea : total;
}

int ParseAnswer(const uint8_t* area, uint8_t function, uint8_t subfunction, char* data,
                size_t dataCapacity, uint32_t& length, uint8_t& status) {
    if (std::memcmp(area, "ATANS", 5) != 0) return 54;
    if (ParseHexDigits(View(area + 5, 2), 8) != function) return 55;
    if (ParseHexDigits(View(area + 7, 2), 8) != subfunction) return 56;
    status = uint8_t(ParseHexDigits(View(area + 9, 2), 8));
    size_t crcAt = 11;
    if (status & kDataFollows) {
        const uint32_t l = ParseHexDigits(View(area + 11, 4), 16);
        length = l;
        // The +1 leaves room for the terminator written below.
        if (15 + size_t(l) + 8 > kAnswerArea || size_t(l) + 1 > dataCapacity) return 53;
        const auto* src = area + 15;
        const void* zero = std::memchr(src, 0, l);
        const size_t textLen = zero ? size_t(static_cast<const uint8_t*>(zero) - src) : l;
        std::memcpy(data, src, textLen);
        data[textLen] = '\0';
        // The CRC digits follow all L data bytes even when the text was cut at a zero byte.
        crcAt = 15 + l;
    } else {
        length = 0;
    }
    // For "ATANS0506800003ACD", L is 3, so the CRC digits start at 18 and must read "15642FCE".
    const uint32_t crc = ParseHex8(View(area + crcAt, 8));
    return crc == Crc32(area, int32_t(crcAt)) ? 0 : 53;
}

RequestScan ScanRequest(std::string_view buf, size_t maxPayload) {
    RequestScan scan;
    const size_t tag = buf.find("ATCOM");
    if (tag == std::string_view::npos) {
        // Keep a tail that may be the start of a tag.
        const size_t keep = buf.size() < 4 ? buf.size() : 4;
        scan.kind = buf.size() > keep ? RequestScan::Kind::Skip : RequestScan::Kind::NeedMore;
        scan.consumed = buf.size() - keep;
        return scan;
    }
    if (tag > 0) {
        scan.kind = RequestScan::Kind::Skip;
        scan.consumed = tag;
        return scan;
    }
    if (buf.size() < 13) return scan;
    const std::string_view header = buf.substr(5, 8);
    if (!IsUpperHex(header)) {
        scan.kind = RequestScan::Kind::Skip;
        // Dropping one byte moves past this tag, so the next call looks for a later one.
        scan.consumed = 1;
        return scan;
    }
    const size_t len = ParseHexDigits(buf.substr(9, 4), 16);
    if (len > maxPayload) {
        scan.kind = RequestScan::Kind::Skip;
        scan.consumed = 1;
        return scan;
    }
    // Eight CRC digits and the carriage return follow the payload; an empty payload makes a
    // 22-byte frame.
    const size_t total = 13 + len + 9;
    if (buf.size() < total) return scan;
    scan.kind = RequestScan::Kind::Frame;
    scan.consumed = total;
    scan.frame.function = uint8_t(ParseHexDigits(buf.substr(5, 2), 8));
    scan.frame.subfunction = uint8_t(ParseHexDigits(buf.substr(7, 2), 8));
    scan.frame.payload = std::string(buf.substr(13, len));
    const std::string_view crcText = buf.substr(13 + len, 8);
    // A frame with a bad CRC or terminator is still consumed whole and reported with crcOk false.
    scan.frame.crcOk = IsUpperHex(crcText) && buf[13 + len + 8] == '\r' &&
                       ParseHex8(crcText) == Crc32(buf.data(), int32_t(13 + len));
    return scan;
}

}  // namespace corvane
