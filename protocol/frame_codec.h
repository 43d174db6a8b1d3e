// ATCOM request and ATANS answer frames: building and parsing, byte for byte, without I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr size_t kMaxPayload = 232;   // 22 + 232 + 1 = the 255-byte frame area
inline constexpr size_t kAnswerArea = 8212;  // one port read takes a whole answer
inline constexpr size_t kMaxAnswerData = kAnswerArea - 23;
inline constexpr uint8_t kDataFollows = 0x80;
inline constexpr uint8_t kResultMask = 0x3F;

// The payload ends at its first zero byte. Returns nothing when it exceeds kMaxPayload.
std::optional<std::string> BuildRequestFrame(uint8_t function, uint8_t subfunction,
                                             std::string_view payload);

// The length field and data are present only when status has kDataFollows.
std::string BuildAnswerFrame(uint8_t function, uint8_t subfunction, uint8_t status,
                             std::string_view data = {});

// Total length of the answer whose first n bytes are given, once the tag, codes, status and
// length already read decide it; 0 while undecided. Never more than kAnswerArea.
size_t AnswerFrameLength(const uint8_t* bytes, size_t n);

// Checks an answer held in a zero-filled area of kAnswerArea bytes. Writes status, then length and
// data (the text up to its first zero byte, terminated) before the CRC test. Returns 0, 53, 54,
// 55 or 56. An answer whose data would not fit the area or dataCapacity (L + 1 bytes) gives 53
// and writes no data.
int ParseAnswer(const uint8_t* area, uint8_t function, uint8_t subfunction, char* data,
                size_t dataCapacity, uint32_t& length, uint8_t& status);

// A request as the server sees it.
struct RequestFrame {
    uint8_t function = 0;
    uint8_t subfunction = 0;
    std::string payload;
    bool crcOk = false;
};

struct RequestScan {
    enum class Kind { NeedMore, Skip, Frame } kind = Kind::NeedMore;
    size_t consumed = 0;  // bytes to drop from the front (Skip, Frame)
    RequestFrame frame;
};

// Looks for one request at the front of buf: garbage before an "ATCOM" tag is skipped; a header
// whose length field is not hexadecimal, or whose frame would exceed maxPayload, is skipped as
// garbage so the scanner resynchronises on the next tag.
RequestScan ScanRequest(std::string_view buf, size_t maxPayload = kMaxPayload);

}  // namespace corvane
