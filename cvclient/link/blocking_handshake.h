// The blocking handshake: reads the port directly and compares each read with a whole token
// ("ATHANDSHAKESERVER", "ATHANDSHAKEDONE", then the version). GUI-free: a window or a
// command-line tool supplies the label, the animation step, the pauses and the cancel test.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cvclient/link/port_operations.h"
#include "protocol/handshake_tokens.h"

namespace corvane::link {

// The server's version line, from the first piece that brought bytes (a read, or a take from
// the receive ring) and, when its carriage return had not come yet, one piece more: a line that
// reaches the end of a read window comes in two, and the rest must not be left to spoil the
// first answer.
class VersionLine {
  public:
    // True when the line is complete: its carriage return came, or this was the second piece.
    bool Add(std::string_view piece);
    // Up to the carriage return; without one, the text less its last byte.
    std::string Text() const;

  private:
    std::string text_;
    int pieces_ = 0;
};

struct HandshakeHooks {
    std::function<void(const std::string&)> label;  // the progress text
    std::function<void()> step;                     // once per pass: animation, pending events
    std::function<void()> processEvents;
    std::function<void(int)> delay;   // process events, sleep, process events
    std::function<bool()> cancelled;  // checked once per pass
};

// Runs until the version has arrived (true) or cancelled() (false); the version may take one
// more read. HandshakeState goes 1 -> 2
// -> 3 -> 4 as in the window. With reanswerMs above 0, a client token that got no done token
// (or no version) within that time is sent again: a server answers it in any phase, so a token
// lost on a noisy line does not stall the handshake.
bool HandshakeLoop(PortOperations& port, const HandshakeHooks& hooks, std::string& serverVersion,
                   int reanswerMs = 0);

}  // namespace corvane::link
