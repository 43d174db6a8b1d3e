/*
 * Implements the handshake state machine shared by the blocking loop and the ring-fed timer. Both
 * modes compare each read or take, taken as a NUL-terminated string, with a whole token; a token
 * that is split across reads or joined to other bytes matches nothing. The blocking mode moves to
 * ClientTokenDue on the server token, to AwaitingVersion on the done token, and ends at
 * VersionReceived. The timer mode sends the client token on the tick after the server token, and
 * later ticks step VersionReceived to Finishing and then to Idle.
 */
#include "cvclient/link/handshake.h"

#include <array>
#include <cstring>

namespace corvane::link {
namespace {

constexpr uint32_t kClientTokenLength = uint32_t(sizeof kClientToken - 1);

// The read count in each state of the blocking mode: the token lengths plus one, or a whole
// buffer for the version.
uint32_t ReadCount(Handshake::State state) {
    if (state == Handshake::AwaitingToken) return 19;
    if (state == Handshake::ClientTokenDue) return 17;
    return 255;
}

void Call(const std::function<void()>& f) {
    if (f) f();
}

}  // namespace

bool VersionLine::Add(std::string_view piece) {
    text_ += piece;
    // Example: a first piece "1.2" without a carriage return returns false, and the second piece
    // completes the line whatever it holds.
    return ++pieces_ >= 2 || text_.find('\r') != std::string::npos;
}

std::string VersionLine::Text() const {
    const size_t cr = text_.find('\r');
    if (cr != std::string::npos) return text_.substr(0, cr);
    // Without a carriage return the last byte is dropped, so "1.2x" gives "1.2"; an empty text
    // stays empty instead of being cut by size minus one.
    return text_.empty() ? text_ : text_.substr(0, text_.size() - 1);
}

bool LinkHandshakePort::Take(uint8_t* buffer, uint32_t count) {
    // With no ring, or nothing pending, nothing is copied and the take reports false.
    if (!ring_ || !ring_->RxPending) return false;
    ring_->RingGet(buffer, count);
    return true;
}

void LinkHandshakePort::ClearRing() {
    if (ring_) ring_->RingClear();
}

void Handshake::Start() {
    state_ = AwaitingToken;
    versionLine_ = {};
    version_.clear();
}

void Handshake::Label(const HandshakeHooks& hooks, const char* text) const {
    if (hooks.label) hooks.label(text);
}

void Handshake::Answer() {
    port_.Write(kClientToken, kClientTokenLength);
    // Every client token sent through here restarts the re-answer interval.
    answered_ = clock_();
}

bool Handshake::Run(const HandshakeHooks& hooks, int reanswerMs) {
    Start();
    for (;;) {
        const Pass pass = RunPass(hooks, reanswerMs);
        if (pass != Pass::Waiting) return pass == Pass::Version;
    }
}

Handshake::Pass Handshake::RunPass(const HandshakeHooks& hooks, int reanswerMs) {
    Call(hooks.step);
    // Stop() sets Idle, which ends the blocking run here, before any read.
    if (state_ == Idle || (hooks.cancelled && hooks.cancelled())) return Pass::Cancelled;
    // This applies only once the client token is due or sent. Example: with reanswerMs 3000 and no
    // done token, the token is sent again after 3001 ms and the state falls back to
    // ClientTokenDue.
    if (reanswerMs > 0 && state_ >= ClientTokenDue &&
        clock_() - answered_ > std::chrono::milliseconds(reanswerMs)) {
        Answer();
        state_ = ClientTokenDue;
    }
    std::array<char, 256> buffer{};
    uint32_t count = ReadCount(state_);
    if (port_.Read(buffer.data(), count) != 0) return Pass::Waiting;
    // The buffer is zeroed and a read asks for at most 255 bytes, so the text always ends within
    // its 256 bytes.
    const std::string text(buffer.data());
    if (state_ == AwaitingVersion) {
        VersionLine line;
        if (!line.Add(text)) {
            std::array<char, 256> rest{};
            // The second read gets only what the first text left of 255 bytes; for example, 200
            // bytes first allows 55 more.
            uint32_t restCount = uint32_t(255 - text.size());
            // If the second read fails, the line stays as the first piece, and Text drops its last
            // byte.
            if (port_.Read(rest.data(), restCount) == 0) line.Add(rest.data());
        }
        Label(hooks, "Получена версия сервера.");
        state_ = VersionReceived;
        version_ = line.Text();
        return Pass::Version;
    }
    if (text == kServerToken) {
        // Discards the bytes queued behind the server token before the client token is sent.
        port_.PurgeRx();
        state_ = ClientTokenDue;
        Label(hooks, "Получен запрос от  сервера...");
        if (hooks.delay) hooks.delay(kClientTokenPauseMs);
        Answer();
        Call(hooks.processEvents);
    } else if (text == kDoneToken) {
        port_.PurgeRx();
        state_ = AwaitingVersion;
        Label(hooks, "Получено подтверждение от  сервера...");
        // The done token restarts the interval, so the version gets a full re-answer time of its
        // own.
        answered_ = clock_();
        Call(hooks.processEvents);
    }
    return Pass::Waiting;
}

Handshake::Tick Handshake::RunTick(const HandshakeHooks& hooks) {
    if (state_ == Finishing) {
        state_ = Idle;
        return Tick::Complete;
    }
    if (state_ == VersionReceived) {
        state_ = Finishing;
        return Tick::Finishing;
    }
    if (state_ == ClientTokenDue) {
        // Pending output is purged before the token is written, and the state goes back to
        // AwaitingToken to take the done token from the ring.
        port_.PurgeTx();
        port_.Write(kClientToken, kClientTokenLength);
        state_ = AwaitingToken;
        return Tick::Waiting;
    }
    // Zero-filled and one longer than a take, so that its text ends within it.
    std::array<uint8_t, kRingTake + 1> buffer{};
    const auto text = [&buffer] {
        return std::string(reinterpret_cast<const char*>(buffer.data()));
    };
    // A take that matches neither token is dropped.
    if (state_ == AwaitingToken && port_.Take(buffer.data(), kRingTake)) {
        if (text() == kServerToken) {
            port_.PurgeRx();
            port_.ClearRing();
            state_ = ClientTokenDue;
            Label(hooks, "Получен запрос от  сервера...");
        } else if (text() == kDoneToken) {
            port_.ClearRing();
            versionLine_ = {};
            state_ = AwaitingVersion;
            Label(hooks, "Получено подтверждение от  сервера...");
        }
    }
    // Runs in the same tick as a matched done token, so the version can be taken at once.
    if (state_ == AwaitingVersion) {
        buffer.fill(0);
        if (port_.Take(buffer.data(), kRingTake) && versionLine_.Add(text())) {
            Label(hooks, "Получена версия сервера.");
            state_ = VersionReceived;
            version_ = versionLine_.Text();
        }
    }
    return Tick::Waiting;
}

bool HandshakeLoop(PortOperations& port, const HandshakeHooks& hooks, std::string& serverVersion,
                   int reanswerMs) {
    LinkHandshakePort line(port);
    Handshake handshake(line);
    if (!handshake.Run(hooks, reanswerMs)) return false;
    serverVersion = handshake.Version();
    return true;
}

}  // namespace corvane::link
