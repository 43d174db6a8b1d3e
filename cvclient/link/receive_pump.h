// The receive pump of the timer-driven handshake: each tick moves what the port delivered into
// the ring. GUI-free; a window timer (ComTim) drives Tick() while Active().
#pragma once

#include <cstdint>

#include "cvclient/link/port_operations.h"
#include "cvclient/link/rx_ring.h"

namespace corvane::link {

class ReceivePump {
  public:
    static constexpr int kIntervalMs = 5;

    ReceivePump(PortOperations& port, RxRing& ring) : port_(port), ring_(ring) {}

    void StartPump(uint32_t chunk);
    void StopPump() { active_ = false; }
    bool Active() const { return active_; }
    // One pump tick (ComTimTimer): read failures are silently ignored.
    void ComTimTimer();

    uint32_t PumpChunk = 0;

  private:
    PortOperations& port_;
    RxRing& ring_;
    bool active_ = false;
};

}  // namespace corvane::link
