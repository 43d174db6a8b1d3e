/*
 * Runs a blocking handshake over the port as a three-state loop. State 1 waits for the server
 * token; state 2 has answered with the client token and waits for the done token; state 3 reads
 * the server version line and returns it. The optional hooks let the caller pump events, cancel,
 * delay and show progress, and a re-answer timer resends the client token when no progress
 * follows.
 */
#include "cvclient/link/blocking_handshake.h"

#include <array>
#include <chrono>
#include <cstring>

namespace corvane::link {
namespace {

using Clock = std::chrono::steady_clock;

void Call(const std::function<void()>& f) {
    if (f) f();
}

}  // namespace

bool VersionLine::Add(std::string_view piece) {
    text_ += piece;
    // A line counts as complete after two pieces or as soon as any carriage return has arrived.
    return ++pieces_ >= 2 || text_.find('\r') != std::string::npos;
}

std::string VersionLine::Text() const {
    const size_t cr = text_.find('\r');
    if (cr != std::string::npos) return text_.substr(0, cr);
    // Cuts at the first carriage return, or else drops the last character: "1.2\r" and "1.2x" both
    // give "1.2".
    return text_.empty() ? text_ : text_.substr(0, text_.size() - 1);
}

bool HandshakeLoop(PortOperations& port, const HandshakeHooks& hooks, std::string& serverVersion,
                   int reanswerMs) {
    auto label = [&hooks](const char* text) {
        if (hooks.label) hooks.label(text);
    };
    auto answer = [&port] { port.WritePort(kClientToken, uint32_t(std::strlen(kClientToken))); };
    int state = 1;
    Clock::time_point answered{};
    for (;;) {
        Call(hooks.step);
        if (hooks.cancelled && hooks.cancelled()) return false;
        // Once reanswerMs passes without progress after an answer, the token is sent again and the
        // loop waits in state 2, even if it had reached state 3.
        if (reanswerMs > 0 && state >= 2 &&
            Clock::now() - answered > std::chrono::milliseconds(reanswerMs)) {
            answer();
            state = 2;
            answered = Clock::now();
        }
        std::array<char, 256> buffer{};
        // Each state reads a different byte count.
        uint32_t count = state == 1 ? 19 : (state == 2 ? 17 : 255);
        // A non-zero read result is retried on the next turn, after the step hook and the cancel
        // check.
        if (port.ReadPort(buffer.data(), count) != 0) continue;
        const std::string text(buffer.data());
        // A version arriving in two reads is joined; the second read asks only for what remains of
        // 255 bytes.
        if (state == 3) {
            VersionLine line;
            if (!line.Add(text)) {
                std::array<char, 256> rest{};
                uint32_t restCount = uint32_t(255 - text.size());
                if (port.ReadPort(rest.data(), restCount) == 0) line.Add(rest.data());
            }
            label("Получена версия сервера.");
            serverVersion = line.Text();
            return true;
        }
        // Text that matches neither token is ignored and the loop reads again.
        if (text == kServerToken) {
            port.PurgeRx();
            state = 2;
            label("Получен запрос от  сервера...");
            if (hooks.delay) hooks.delay(100);
            answer();
            answered = Clock::now();
            Call(hooks.processEvents);
        } else if (text == kDoneToken) {
            port.PurgeRx();
            state = 3;
            label("Получено подтверждение от  сервера...");
            answered = Clock::now();
            Call(hooks.processEvents);
        }
    }
}

}  // namespace corvane::link
