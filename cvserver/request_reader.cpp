/*
 * Buffers the bytes from the line and takes items off the front one at a time: the client token, a
 * request frame starting at the tag, or a run of skipped bytes before either. Callers call Next
 * until it returns None, and every other item has removed bytes from the buffer. An incomplete
 * frame at the front starts a timer in partialSince_. Once partialLimit_ has passed, one byte is
 * skipped and scanning resumes at the next tag. Every step that consumes bytes resets the timer.
 */
#include "cvserver/request_reader.h"

#include <string_view>

#include "cvserver/handshake.h"

namespace corvane::server {
namespace {

constexpr std::string_view kTag = "ATCOM";
constexpr std::string_view kToken = kClientToken;

// Length of the longest tail of buf that begins one of the markers.
size_t MarkerTail(std::string_view buf) {
    // A tail is at most one byte shorter than the token, because a whole token would already have
    // been found by find. A tag tail must be shorter than the tag. For example, a buffer ending in
    // "ATC" keeps those three bytes so the rest of the tag can arrive.
    const size_t longest = kToken.size() - 1;
    for (size_t k = std::min(buf.size(), longest); k > 0; --k) {
        const std::string_view tail = buf.substr(buf.size() - k);
        if (kToken.substr(0, k) == tail || (k < kTag.size() && kTag.substr(0, k) == tail)) return k;
    }
    return 0;
}

}  // namespace

RequestReader::RequestReader(size_t maxPayload, std::chrono::milliseconds partialLimit)
    : maxPayload_(maxPayload), partialLimit_(partialLimit) {}

void RequestReader::Feed(const uint8_t* bytes, size_t n) {
    buf_.append(reinterpret_cast<const char*>(bytes), n);
}

RequestReader::Item RequestReader::Skip(size_t n) {
    buf_.erase(0, n);
    partialSince_.reset();
    Item item;
    item.kind = Item::Kind::Skipped;
    item.skipped = n;
    return item;
}

RequestReader::Item RequestReader::Next(Clock::time_point now) {
    const std::string_view view = buf_;
    const size_t tag = view.find(kTag);
    const size_t token = view.find(kToken);
    // The token is taken when it comes before any tag, and bytes in front of it are skipped first.
    if (token != std::string_view::npos && (tag == std::string_view::npos || token < tag)) {
        if (token > 0) return Skip(token);
        buf_.erase(0, kToken.size());
        partialSince_.reset();
        Item item;
        item.kind = Item::Kind::ClientToken;
        return item;
    }
    if (tag == std::string_view::npos) {
        const size_t keep = MarkerTail(view);
        // Without a tag, everything except a possible start of a marker is garbage. A buffer that
        // is wholly such a tail returns None and waits.
        return view.size() > keep ? Skip(view.size() - keep) : Item{};
    }
    if (tag > 0) return Skip(tag);

    RequestScan scan = ScanRequest(view, maxPayload_);
    switch (scan.kind) {
        case RequestScan::Kind::Skip:
            return Skip(scan.consumed);
        case RequestScan::Kind::Frame: {
            buf_.erase(0, scan.consumed);
            partialSince_.reset();
            Item item;
            item.kind = Item::Kind::Frame;
            item.frame = std::move(scan.frame);
            return item;
        }
        case RequestScan::Kind::NeedMore:
            break;
    }
    // The timer starts at the first NeedMore for this front frame.
    if (!partialSince_) partialSince_ = now;
    // Dropping a single byte, rather than the whole claimed length, lets a tag inside that length
    // be found on the next call.
    if (now - *partialSince_ >= partialLimit_) return Skip(1);
    return {};
}

std::optional<RequestReader::Clock::time_point> RequestReader::PartialDeadline() const {
    if (!partialSince_) return std::nullopt;
    return *partialSince_ + partialLimit_;
}

// substr clamps n to what is buffered, so fewer bytes come back when fewer have arrived.
std::string RequestReader::TakeRaw(size_t n) {
    std::string raw = buf_.substr(0, n);
    buf_.erase(0, raw.size());
    partialSince_.reset();
    return raw;
}

void RequestReader::Clear() {
    buf_.clear();
    partialSince_.reset();
}

}  // namespace corvane::server
