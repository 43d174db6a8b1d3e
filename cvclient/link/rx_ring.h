// The 4096-byte receive ring that the pump fills and the timer-driven handshake drains.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvane::link {

class RxRing {
  public:
    static constexpr int32_t kSize = 4096;

    // 0, or 5 when a byte made the ring overflow: the rest is dropped and the ring reads empty.
    int RingPut(const uint8_t* bytes, uint32_t count);
    // 0 when count bytes were copied, 4 when the ring ran empty first (RxPending is cleared).
    int RingGet(uint8_t* buffer, uint32_t count);
    int RingClear();

    bool RxPending = false;
    int32_t WritePos() const { return write_; }
    int32_t ReadPos() const { return read_; }
    // Test seam: place both positions, as after earlier traffic.
    void SetPositions(int32_t read, int32_t write) {
        read_ = read % kSize;
        write_ = write % kSize;
    }

  private:
    std::array<uint8_t, kSize> store_{};
    int32_t write_ = 0;
    int32_t read_ = 0;
};

}  // namespace corvane::link
