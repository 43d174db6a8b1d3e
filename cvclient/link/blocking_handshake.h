// The blocking handshake: reads the port directly and compares each read with a whole token
// ("ATHANDSHAKESERVER", "ATHANDSHAKEDONE", then the version). GUI-free: a window or a
// command-line tool supplies the label, the animation step, the pauses and the cancel test.
#pragma once

#include <functional>
#include <string>

#include "cvclient/link/port_operations.h"

namespace corvane::link {

inline constexpr char kServerToken[] = "ATHANDSHAKESERVER\r";
inline constexpr char kClientToken[] = "ATHANDSHAKECLIENT\r";
inline constexpr char kDoneToken[] = "ATHANDSHAKEDONE\r";

struct HandshakeHooks {
    std::function<void(const std::string&)> label;  // the progress text
    std::function<void()> step;                     // once per pass: animation, pending events
    std::function<void()> processEvents;
    std::function<void(int)> delay;   // process events, sleep, process events
    std::function<bool()> cancelled;  // checked once per pass
};

// Runs until the version has arrived (true) or cancelled() (false). HandshakeState goes 1 -> 2
// -> 3 -> 4 as in the window. With reanswerMs above 0, a client token that got no done token
// (or no version) within that time is sent again: a server answers it in any phase, so a token
// lost on a noisy line does not stall the handshake.
bool HandshakeLoop(PortOperations& port, const HandshakeHooks& hooks, std::string& serverVersion,
                   int reanswerMs = 0);

}  // namespace corvane::link
