/*
 * Each byte handed to Accept is stamped with the moment its ten bits finish on a line that sends
 * one byte after another; it then passes the loss and damage draws and is queued with the latency
 * added. Due and NextDue only read the queue, grouping bytes into receive-FIFO pieces through
 * PieceAt, so a caller must follow Due with Consume for the count it actually delivered.
 * DiscardDue drops due bytes instead of delivering them.
 */
#include "tools/linesim/line_direction.h"

#include <algorithm>

namespace corvane::linesim {
namespace {

// A 16550 reports bytes below its trigger level after four character times of quiet.
constexpr int kCharacterTimeout = 4;

}  // namespace

LineDirection::LineDirection(uint32_t baud, std::chrono::microseconds latency, LineNoise noise,
                             uint64_t seed)
    : baud_(baud), latency_(latency), noise_(noise), random_(seed) {}

void LineDirection::Accept(const uint8_t* bytes, size_t n, Clock::time_point now) {
    using std::chrono::nanoseconds;
    for (size_t i = 0; i < n; ++i) {
        // Bytes times ten bits times 1e9 ns, divided by baud only at the end, so no rounding
        // builds up: at 1000 baud three bytes end 30 ms after the epoch.
        const auto busyUntil = epoch_ + nanoseconds(bytesSinceEpoch_ * 10'000'000'000ull / baud_);
        if (busyUntil <= now) {
            // The line went idle: this byte starts now.
            epoch_ = now;
            bytesSinceEpoch_ = 0;
        }
        // Keeps bytesSinceEpoch_ at most baud, so the product with 1e10 stays below 1e18 even at
        // the 1e8 baud that linesim accepts.
        if (bytesSinceEpoch_ == baud_) {
            // baud bytes take exactly ten seconds: move the epoch so the count stays small.
            epoch_ += std::chrono::seconds(10);
            bytesSinceEpoch_ = 0;
        }
        ++bytesSinceEpoch_;
        // The end of this byte's last bit; the first byte after an idle line at 1000 baud ends 10
        // ms after now.
        const auto sent = epoch_ + nanoseconds(bytesSinceEpoch_ * 10'000'000'000ull / baud_);
        // Both draws are made for every byte, so the damage pattern depends only on the count.
        const bool lost = chance_(random_) < noise_.drop;
        const bool damaged = chance_(random_) < noise_.corrupt;
        // Drawn from 1 to 255, so the XOR always changes a damaged byte.
        const int flip = flip_(random_);
        if (lost) {
            ++dropped_;
            continue;
        }
        uint8_t value = bytes[i];
        if (damaged) {
            value = uint8_t(value ^ flip);
            ++corrupted_;
        }
        // A lost byte still took its place on the line above, so later bytes keep their timing.
        queue_.push_back({sent + latency_, value});
    }
}

LineDirection::Clock::duration LineDirection::ByteTime() const {
    // Truncated to whole nanoseconds (115200 baud gives 86805 ns); it only measures the quiet gap
    // that closes a piece.
    return std::chrono::nanoseconds(10'000'000'000ull / baud_);
}

LineDirection::Handover LineDirection::PieceAt(size_t start) const {
    const auto quiet = ByteTime() * kCharacterTimeout;
    for (size_t j = start;; ++j) {
        // Without a trigger each byte is its own piece, handed over at its own due time; with one,
        // a full piece goes at the due time of its last byte.
        if (trigger_ == 0 || j + 1 - start == trigger_) return {j + 1 - start, queue_[j].due};
        // A short piece ends at the queue's end or before a gap longer than four byte times, and
        // is handed over that quiet time after its last byte: at 1000 baud, bytes due at 50 and 60
        // ms go at 100 ms.
        if (j + 1 == queue_.size() || queue_[j + 1].due > queue_[j].due + quiet)
            return {j + 1 - start, queue_[j].due + quiet};
    }
}

size_t LineDirection::Due(Clock::time_point now, uint8_t* out, size_t max) const {
    size_t n = 0;
    while (n < queue_.size() && n < max) {
        const Handover piece = PieceAt(n);
        // Pieces go strictly in order, so a later piece never passes one still waiting.
        if (piece.at > now) break;
        // When out is nearly full only part of a piece is copied; the rest starts the next call's
        // first piece.
        const size_t take = std::min(piece.n, max - n);
        for (size_t i = 0; i < take; ++i) out[n + i] = queue_[n + i].value;
        n += take;
    }
    return n;
}

void LineDirection::Consume(size_t n) {
    // A count larger than the queue empties it.
    const size_t k = n < queue_.size() ? n : queue_.size();
    queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(k));
}

// Goes by each byte's own due time, not by piece hand-over times.
void LineDirection::DiscardDue(Clock::time_point now) {
    while (!queue_.empty() && queue_.front().due <= now) queue_.pop_front();
}

std::optional<LineDirection::Clock::time_point> LineDirection::NextDue() const {
    if (queue_.empty()) return std::nullopt;
    // May be earlier than now when the front piece is due but not yet consumed.
    return PieceAt(0).at;
}

}  // namespace corvane::linesim
