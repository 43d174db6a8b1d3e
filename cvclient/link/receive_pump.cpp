/*
 * Moves up to PumpChunk bytes per timer tick from the port into the receive ring.
 */
#include "cvclient/link/receive_pump.h"

#include <array>

namespace corvane::link {

void ReceivePump::StartPump(uint32_t chunk) {
    // Clamped so that one read fits the ring-sized buffer.
    PumpChunk = chunk > uint32_t(RxRing::kSize) ? uint32_t(RxRing::kSize) : chunk;
    active_ = true;
}

void ReceivePump::ComTimTimer() {
    std::array<uint8_t, RxRing::kSize> area{};
    uint32_t count = PumpChunk;
    if (port_.ReadPort(area.data(), count) == 0) ring_.RingPut(area.data(), count);
}

}  // namespace corvane::link
