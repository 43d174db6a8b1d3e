// cvserver's stream reader on bytes that arrive in pieces: every byte fed is accounted for
// (skipped, in a frame, in a client token, or still buffered), no frame is larger than allowed,
// and once the clock runs past the partial-frame bound the buffer drains to at most the start of
// a marker.
#include <chrono>
#include <cstdlib>

#include "cvserver/request_reader.h"
#include "protocol/handshake_tokens.h"

namespace {

using corvane::server::RequestReader;
using Kind = RequestReader::Item::Kind;

constexpr size_t kMaxPayload = 64;
constexpr auto kPartialLimit = std::chrono::milliseconds(100);
constexpr size_t kFrameOverhead = 13 + 9;
constexpr size_t kTokenSize = sizeof(corvane::kClientToken) - 1;

void Check(bool ok) {
    if (!ok) std::abort();
}

struct Accounting {
    size_t fed = 0;
    size_t taken = 0;
};

// Takes every item the reader has at this moment; the clock moves by step per call.
void Drain(RequestReader& reader, Accounting& a, RequestReader::Clock::time_point& now,
           std::chrono::milliseconds step) {
    for (size_t calls = 0;; ++calls) {
        Check(calls <= a.fed + 2);  // every item but the last takes at least one byte
        const RequestReader::Item item = reader.Next(now);
        now += step;
        switch (item.kind) {
            case Kind::None:
                Check(a.taken + reader.Buffered() == a.fed);
                return;
            case Kind::Skipped:
                Check(item.skipped > 0);
                a.taken += item.skipped;
                break;
            case Kind::Frame:
                Check(item.frame.payload.size() <= kMaxPayload);
                a.taken += kFrameOverhead + item.frame.payload.size();
                break;
            case Kind::ClientToken:
                a.taken += kTokenSize;
                break;
        }
        Check(a.taken + reader.Buffered() == a.fed);
    }
}

}  // namespace

// The first byte of each piece is its length (0..15 more bytes).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    RequestReader reader(kMaxPayload, kPartialLimit);
    Accounting a;
    RequestReader::Clock::time_point now{};
    size_t at = 0;
    while (at < size) {
        const size_t n = std::min<size_t>(bytes[at] & 0x0F, size - at - 1);
        reader.Feed(bytes + at + 1, n);
        a.fed += n;
        at += 1 + n;
        Drain(reader, a, now, std::chrono::milliseconds(0));
    }
    // With time passing, an incomplete frame loses a byte at each bound until none is left.
    // The first call only starts the bound's clock, so a round without progress needs two.
    for (;;) {
        const size_t before = reader.Buffered();
        Drain(reader, a, now, kPartialLimit);
        Drain(reader, a, now, kPartialLimit);
        if (reader.Buffered() == before) break;
    }
    Check(reader.Buffered() < kTokenSize);
    return 0;
}
