// The server's request scanner on an arbitrary byte stream: every step consumes what it says
// it does and stays inside the input, the stream is always used up, and any payload the fuzzer
// makes comes back unchanged from a frame built around it.
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/frame_codec.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void Scan(std::string_view stream, size_t maxPayload) {
    using Kind = corvane::RequestScan::Kind;
    while (!stream.empty()) {
        const corvane::RequestScan scan = corvane::ScanRequest(stream, maxPayload);
        if (scan.kind == Kind::NeedMore) {
            Check(scan.consumed == 0);
            return;
        }
        Check(scan.consumed > 0 && scan.consumed <= stream.size());
        if (scan.kind == Kind::Frame) {
            Check(stream.starts_with("ATCOM"));
            Check(scan.frame.payload.size() <= maxPayload);
            Check(scan.consumed == 13 + scan.frame.payload.size() + 9);
        }
        stream.remove_prefix(scan.consumed);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    Scan(input, corvane::kMaxPayload);
    Scan(input, 8);

    if (size >= 2) {
        const auto frame = corvane::BuildRequestFrame(bytes[0], bytes[1], input.substr(2));
        const std::string_view payload = input.substr(2, input.substr(2).find('\0'));
        Check(frame.has_value() == (payload.size() <= corvane::kMaxPayload));
        if (frame) {
            const corvane::RequestScan scan = corvane::ScanRequest(*frame);
            Check(scan.kind == corvane::RequestScan::Kind::Frame && scan.frame.crcOk);
            Check(scan.frame.function == bytes[0] && scan.frame.subfunction == bytes[1]);
            Check(scan.frame.payload == payload && scan.consumed == frame->size());
        }
    }
    return 0;
}
