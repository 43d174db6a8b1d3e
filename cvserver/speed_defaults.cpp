#include "cvserver/speed_defaults.h"

#include <algorithm>

#include "platform/serial/line_timing.h"

namespace corvane::server {
namespace {

constexpr uint32_t kMaxDefaultBlock = 1024;
constexpr uint32_t kBlockGrain = 32;
// Both ends turning around. At 115200 this leaves the full 1024 bytes, whose 89 ms fit the
// proposed 100 ms; a late line is the client's read window's business, not the block's.
constexpr int kBlockAllowanceMs = 10;
constexpr int kSilenceBytes = 8;
constexpr auto kSilenceFloor = std::chrono::milliseconds(25);

struct SpeedTimeout {
    uint32_t baud;
    int timeoutMs;
};
constexpr SpeedTimeout kProposed[] = {
    {9600, 400}, {19200, 200}, {38400, 100}, {57600, 100}, {115200, 100}};

}  // namespace

int ProposedTimeoutMs(uint32_t baud) {
    int timeout = kProposed[0].timeoutMs;
    for (const SpeedTimeout& p : kProposed)
        if (baud >= p.baud) timeout = p.timeoutMs;
    return timeout;
}

uint32_t DefaultBlockSize(uint32_t baud) {
    const auto budget = std::chrono::milliseconds(ProposedTimeoutMs(baud) - kBlockAllowanceMs);
    const uint64_t bytes = platform::CharactersWithin(budget, {baud});
    const uint64_t block = bytes / kBlockGrain * kBlockGrain;
    return uint32_t(std::clamp<uint64_t>(block, kBlockGrain, kMaxDefaultBlock));
}

std::chrono::milliseconds RawSilence(uint32_t baud) {
    const auto bytes =
        std::chrono::ceil<std::chrono::milliseconds>(platform::LineTime(kSilenceBytes, {baud}));
    return std::max(bytes, kSilenceFloor);
}

}  // namespace corvane::server
