// One direction of the simulated null-modem line: a byte leaves when its ten bit times (8N1) on
// a line that carries one byte after the other have passed, plus the latency; on the way it may be
// lost or damaged, decided by a seeded generator so that a run can be repeated. Optionally the
// receiver hands bytes over as a UART's receive FIFO does: a piece when the trigger level is
// reached, or when no further byte came for four byte times.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>

namespace corvane::linesim {

struct LineNoise {
    double corrupt = 0;  // probability that a byte arrives changed
    double drop = 0;     // probability that a byte is lost
};

class LineDirection {
  public:
    using Clock = std::chrono::steady_clock;

    LineDirection(uint32_t baud, std::chrono::microseconds latency, LineNoise noise, uint64_t seed);

    // Hand bytes over in pieces of up to trigger bytes (0: each byte as soon as it is due).
    void SetReceiveTrigger(size_t trigger) { trigger_ = trigger; }

    // Bytes taken from the sender at now. The caller keeps Pending() below its own bound.
    void Accept(const uint8_t* bytes, size_t n, Clock::time_point now);

    // Copies up to max bytes that are due at now into out, oldest first; Consume takes them off.
    size_t Due(Clock::time_point now, uint8_t* out, size_t max) const;
    void Consume(size_t n);
    // Forgets the bytes due at now (nobody listens at the far end).
    void DiscardDue(Clock::time_point now);

    std::optional<Clock::time_point> NextDue() const;
    size_t Pending() const { return queue_.size(); }

    uint64_t Dropped() const { return dropped_; }
    uint64_t Corrupted() const { return corrupted_; }

  private:
    struct Byte {
        Clock::time_point due;
        uint8_t value;
    };
    struct Handover {
        size_t n;
        Clock::time_point at;
    };
    // The piece of the receive FIFO that starts at queue_[start].
    Handover PieceAt(size_t start) const;
    Clock::duration ByteTime() const;

    uint32_t baud_;
    std::chrono::microseconds latency_;
    size_t trigger_ = 0;
    LineNoise noise_;
    std::mt19937_64 random_;
    std::uniform_real_distribution<double> chance_{0.0, 1.0};
    std::uniform_int_distribution<int> flip_{1, 255};
    // The line is busy until epoch_ + bytesSinceEpoch_ byte times; exact for any rate.
    Clock::time_point epoch_{};
    uint64_t bytesSinceEpoch_ = 0;
    std::deque<Byte> queue_;
    uint64_t dropped_ = 0;
    uint64_t corrupted_ = 0;
};

}  // namespace corvane::linesim
