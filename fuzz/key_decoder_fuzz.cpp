// The console key decoder: the final call uses everything, no key takes more than two codes for
// each byte it came from, and decoding bytes as they arrive in pieces gives the same keys as
// decoding them at once. The decoder keeps no state between calls, so a sequence past its length
// bound is dropped only up to where its read ended and its tail passes as typed bytes: inputs
// with such a sequence are checked for the bounds only.
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/console/key_decoder.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// "ESC [" and at least as many parameter bytes as the decoder's bound drops.
bool HasOverlongSequence(std::span<const uint8_t> bytes) {
    constexpr size_t kParametersDropped = 14;
    for (size_t i = 0; i + 2 < bytes.size(); ++i) {
        if (bytes[i] != 27 || bytes[i + 1] != '[' || bytes[i + 2] == '[') continue;
        size_t n = 0;
        while (i + 2 + n < bytes.size() && bytes[i + 2 + n] >= 0x20 && bytes[i + 2 + n] <= 0x3F)
            ++n;
        if (n >= kParametersDropped) return true;
    }
    return false;
}

}  // namespace

// The first byte sets where the pieces end (a bit per byte, repeating).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t cuts = data[0];
    const std::span<const uint8_t> bytes(data + 1, size - 1);

    std::vector<uint8_t> whole;
    Check(corvane::platform::DecodeKeys(bytes, true, whole) == bytes.size());
    Check(whole.size() <= 2 * bytes.size());

    std::vector<uint8_t> pieces;
    std::vector<uint8_t> pending;
    for (size_t i = 0; i < bytes.size(); ++i) {
        pending.push_back(bytes[i]);
        if (((cuts >> (i % 8)) & 1) == 0) continue;
        const size_t used = corvane::platform::DecodeKeys(pending, false, pieces);
        Check(used <= pending.size());
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(used));
    }
    Check(corvane::platform::DecodeKeys(pending, true, pieces) == pending.size());
    if (!HasOverlongSequence(bytes)) Check(pieces == whole);
    return 0;
}
