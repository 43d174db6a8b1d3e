#include "tools/linesim/line_direction.h"

namespace corvane::linesim {

LineDirection::LineDirection(uint32_t baud, std::chrono::microseconds latency, LineNoise noise,
                             uint64_t seed)
    : baud_(baud), latency_(latency), noise_(noise), random_(seed) {}

void LineDirection::Accept(const uint8_t* bytes, size_t n, Clock::time_point now) {
    using std::chrono::nanoseconds;
    for (size_t i = 0; i < n; ++i) {
        const auto busyUntil = epoch_ + nanoseconds(bytesSinceEpoch_ * 10'000'000'000ull / baud_);
        if (busyUntil <= now) {
            // The line went idle: this byte starts now.
            epoch_ = now;
            bytesSinceEpoch_ = 0;
        }
        if (bytesSinceEpoch_ == baud_) {
            // baud bytes take exactly ten seconds: move the epoch so the count stays small.
            epoch_ += std::chrono::seconds(10);
            bytesSinceEpoch_ = 0;
        }
        ++bytesSinceEpoch_;
        const auto sent = epoch_ + nanoseconds(bytesSinceEpoch_ * 10'000'000'000ull / baud_);
        // Both draws are made for every byte, so the damage pattern depends only on the count.
        const bool lost = chance_(random_) < noise_.drop;
        const bool damaged = chance_(random_) < noise_.corrupt;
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
        queue_.push_back({sent + latency_, value});
    }
}

size_t LineDirection::Due(Clock::time_point now, uint8_t* out, size_t max) const {
    size_t n = 0;
    for (const Byte& b : queue_) {
        if (n == max || b.due > now) break;
        out[n++] = b.value;
    }
    return n;
}

void LineDirection::Consume(size_t n) {
    const size_t k = n < queue_.size() ? n : queue_.size();
    queue_.erase(queue_.begin(), queue_.begin() + std::ptrdiff_t(k));
}

void LineDirection::DiscardDue(Clock::time_point now) {
    while (!queue_.empty() && queue_.front().due <= now) queue_.pop_front();
}

std::optional<LineDirection::Clock::time_point> LineDirection::NextDue() const {
    if (queue_.empty()) return std::nullopt;
    return queue_.front().due;
}

}  // namespace corvane::linesim
