/*
 * Keeps the handshake schedule without doing any I/O. The event methods set the phase and its
 * time, NextAt says when the next burst falls due, and Due hands out at most one burst per call
 * and moves the schedule on.
 */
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

void Handshake::RequestSeen(Clock::time_point now) {
    phase_ = Phase::Serving;
    donePending_ = false;
    quietSince_ = now;
}

void Handshake::LineActive(Clock::time_point now) {
    if (phase_ == Phase::Serving) quietSince_ = now;
}

std::optional<std::string> Handshake::Due(Clock::time_point now) {
    const auto at = NextAt();
    if (!at || now < *at) return std::nullopt;
    // A quiet line drops straight into Offering, so this same call sends the server token.
    if (phase_ == Phase::Serving) phase_ = Phase::Offering;
    if (phase_ == Phase::Offering) {
        next_ = now + gap_;
        return kServerToken;
    }
    if (donePending_) {
        donePending_ = false;
        next_ = now + VersionPause();
        return kDoneToken;
    }
    // After the version the client counts as served, and its quiet time starts from now.
    phase_ = Phase::Serving;
    quietSince_ = now;
    return version_ + "\r";
}

std::optional<Handshake::Clock::time_point> Handshake::NextAt() const {
    return phase_ == Phase::Serving ? quietSince_ + gap_ : next_;
}

}  // namespace corvane::server
