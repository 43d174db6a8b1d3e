// What the line's speed means for the server: the read time-out that the client's settings
// window proposes for a speed, the download block that fits in that time-out, and the silence
// after which a raw block counts as ended.
#pragma once

#include <chrono>
#include <cstdint>

namespace corvane::server {

// 400, 200, 100, 100, 100 ms for 9600, 19200, 38400, 57600, 115200; a speed between two of
// them takes the slower one's, a speed below 9600 takes 400 ms.
int ProposedTimeoutMs(uint32_t baud);

// The longest download block (a multiple of 32, at most 1024) whose line time and an allowance
// for latency and turnaround fit in the proposed time-out: a client that reads a raw block
// within its plain read time-out gets it whole.
uint32_t DefaultBlockSize(uint32_t baud);

// A raw block that has not come whole is over after this much silence: a few byte times, but
// never shorter than the scheduling of the machines at either end allows for.
std::chrono::milliseconds RawSilence(uint32_t baud);

}  // namespace corvane::server
