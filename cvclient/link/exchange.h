// Putting a request frame on the line and taking its answer off it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cvclient/link/port_operations.h"

namespace corvane::link {

// Purges the receive side, then writes the frame in one call. A payload longer than a frame can
// carry is refused with 20 before anything is written. Returns 0, 15, 16 or 20.
int SendRequest(PortOperations& port, uint8_t function, uint8_t subfunction,
                std::string_view payload);

// Reads one answer: ends as soon as the whole frame has arrived, or at the read time-out
// (leadMs later when the caller's pause before the answer is counted into its window). The
// handshake offers in front of it are passed over; offers alone are no answer (17).
// data must hold length + 1 bytes; longer answers give 53. Returns 0, 7, 15, 17, 53..56.
int ReceiveAnswer(PortOperations& port, uint8_t function, uint8_t subfunction, char* data,
                  size_t dataCapacity, uint32_t& length, uint8_t& status, uint32_t leadMs = 0);

}  // namespace corvane::link
