// Answers as a port read leaves them: the input in a zero-filled area of kAnswerArea bytes,
// parsed into a small and a large caller data area. Nothing may be written past either area
// (exact-size heap buffers for the sanitizer, canary bytes for what it cannot see), and the
// early end of a read must agree with the parser on every accepted answer.
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "protocol/frame_codec.h"
#include "protocol/hex_field.h"

namespace {

constexpr uint8_t kCanary = 0xA5;

void Check(bool ok) {
    if (!ok) std::abort();
}

void ParseInto(const std::vector<uint8_t>& area, size_t capacity) {
    std::vector<char> data(capacity, char(kCanary));
    const std::string_view header(reinterpret_cast<const char*>(area.data()), 9);
    // Expect the codes the frame itself names, so that most inputs get past the code checks.
    const auto function = uint8_t(corvane::ParseHexDigits(header.substr(5, 2), 8));
    const auto subfunction = uint8_t(corvane::ParseHexDigits(header.substr(7, 2), 8));
    uint32_t length = 0xDEADBEEF;
    uint8_t status = 0;
    const int code = corvane::ParseAnswer(area.data(), function, subfunction, data.data(),
                                          data.size(), length, status);
    Check(code == 0 || code == 53 || code == 54 || code == 55 || code == 56);
    const bool hasData = code != 54 && code != 55 && code != 56 && (status & corvane::kDataFollows);
    const bool fits = hasData && size_t(length) + 1 <= capacity &&
                      15 + size_t(length) + 8 <= corvane::kAnswerArea;
    if (hasData && !fits) {
        // Refused for its length: not one byte of the caller's area written.
        Check(code == 53);
        for (char c : data) Check(uint8_t(c) == kCanary);
    }
    if (fits) {
        const size_t text = std::strlen(data.data());  // terminated inside the area
        Check(text <= length && std::memcmp(data.data(), area.data() + 15, text) == 0);
        for (size_t i = text + 1; i < capacity; ++i) Check(uint8_t(data[i]) == kCanary);
    }
    if (code == 0) {
        const size_t total = hasData ? 15 + size_t(length) + 8 : 19;
        Check(corvane::AnswerFrameLength(area.data(), corvane::kAnswerArea) == total);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    std::vector<uint8_t> area(corvane::kAnswerArea, 0);
    const size_t n = size < area.size() ? size : area.size();
    if (n > 0) std::memcpy(area.data(), bytes, n);

    // Once decided, the frame length stays the same however many more bytes arrive.
    size_t decided = 0;
    for (size_t k = 0; k <= n && k <= 16; ++k) {
        const size_t len = corvane::AnswerFrameLength(area.data(), k);
        Check(len <= corvane::kAnswerArea);
        Check(decided == 0 || len == decided);
        decided = len;
    }
    Check(corvane::AnswerFrameLength(area.data(), n) <= corvane::kAnswerArea);

    const size_t small = 1 + (n > 0 ? bytes[n - 1] % 32 : 0);
    ParseInto(area, small);
    ParseInto(area, corvane::kAnswerArea);
    ParseInto(area, 0);
    return 0;
}
