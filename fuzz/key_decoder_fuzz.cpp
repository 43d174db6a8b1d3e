// The console key decoder: finishing uses everything, no key takes more than two codes for each
// byte it came from, and decoding bytes as they arrive in pieces gives the same keys as decoding
// them at once.
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/console/key_decoder.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

// The first byte sets where the pieces end (a bit per byte, repeating).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t cuts = data[0];
    const std::span<const uint8_t> bytes(data + 1, size - 1);

    corvane::platform::KeyDecoder once;
    std::vector<uint8_t> whole;
    once.Feed(bytes, whole);
    once.Finish(whole);
    Check(!once.Holding());
    Check(whole.size() <= 2 * bytes.size());

    corvane::platform::KeyDecoder inPieces;
    std::vector<uint8_t> pieces;
    size_t begin = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (((cuts >> (i % 8)) & 1) == 0) continue;
        inPieces.Feed(bytes.subspan(begin, i + 1 - begin), pieces);
        begin = i + 1;
    }
    inPieces.Feed(bytes.subspan(begin), pieces);
    inPieces.Finish(pieces);
    Check(!inPieces.Holding());
    Check(pieces == whole);
    return 0;
}
