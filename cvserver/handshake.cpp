#include "cvserver/handshake.h"

namespace corvane::server {

Handshake::Handshake(std::string version, std::chrono::milliseconds gap)
    : version_(std::move(version)), gap_(gap) {}

void Handshake::Offer(Clock::time_point now) {
    phase_ = Phase::Offering;
    donePending_ = false;
    next_ = now;
}

void Handshake::ClientAnswered(Clock::time_point now) {
    phase_ = Phase::Answering;
    donePending_ = true;
    next_ = now;
}

void Handshake::RequestSeen() {
    phase_ = Phase::Serving;
    donePending_ = false;
}

std::optional<std::string> Handshake::Due(Clock::time_point now) {
    if (phase_ == Phase::Serving || now < next_) return std::nullopt;
    if (phase_ == Phase::Offering) {
        next_ = now + gap_;
        return kServerToken;
    }
    if (donePending_) {
        donePending_ = false;
        next_ = now + gap_;
        return kDoneToken;
    }
    phase_ = Phase::Serving;
    return version_ + "\r";
}

std::optional<Handshake::Clock::time_point> Handshake::NextAt() const {
    if (phase_ == Phase::Serving) return std::nullopt;
    return next_;
}

}  // namespace corvane::server
