// Splits the bytes from the line into requests, client handshake tokens and skipped garbage.
// A frame that stays incomplete for longer than a bound after its tag loses its first byte, so a
// damaged length field never swallows the requests behind it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/frame_codec.h"

namespace corvane::server {

class RequestReader {
  public:
    using Clock = std::chrono::steady_clock;

    RequestReader(size_t maxPayload, std::chrono::milliseconds partialLimit);

    void Feed(const uint8_t* bytes, size_t n);

    struct Item {
        enum class Kind { None, Frame, ClientToken, Skipped } kind = Kind::None;
        RequestFrame frame;
        size_t skipped = 0;
    };
    // The next item at the front of the buffer; None when more bytes are needed.
    Item Next(Clock::time_point now);

    // When an incomplete frame at the front will be given up.
    std::optional<Clock::time_point> PartialDeadline() const;

    // Takes up to n bytes that already arrived (a raw block that follows its request).
    std::string TakeRaw(size_t n);
    void Clear();
    size_t Buffered() const { return buf_.size(); }

  private:
    Item Skip(size_t n);

    size_t maxPayload_;
    std::chrono::milliseconds partialLimit_;
    std::string buf_;
    std::optional<Clock::time_point> partialSince_;
};

}  // namespace corvane::server
