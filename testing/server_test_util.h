// Shared by the end-to-end tests of the server: a started session after its handshake, and
// the upload and download sequences of the client.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/server_fixture.h"

namespace corvane::testing {

// Starts a session and completes the handshake; fails the test otherwise.
void StartConnected(ServerSession& s, ServerSetup setup = {});

// The client's upload of one file into the current directory; returns the status bytes of the
// block-data answers in order (0x26 for each block sent again). Fails the test on other errors.
std::vector<uint8_t> Upload(ServerSession& s, const std::string& name, const std::string& content,
                            uint32_t blockSize = 1024);

// The client's download; returns the bytes, or what arrived before a failure. Each raw block is
// read within one plain read time-out. With a byte time, the write of each block-data request
// returns once its bytes have left at that rate, as a serial driver's write does.
std::string Download(ServerSession& s, const std::string& name, int* crcErrors = nullptr,
                     std::chrono::microseconds byteTime = {});

// Waits (bounded) until pred holds.
template <typename Pred>
bool WaitFor(Pred pred, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Whether the process whose number a program wrote into pidFile has ended: gone, or a zombie
// that nobody reaps. False while the file is still empty.
bool ProcessEnded(const std::filesystem::path& pidFile);

// The last line of the log without its time ("LINE DOWN"), or "".
std::string LastLog(const ServerSession& s);

// Whether a log line reads "KIND REST" exactly.
bool LogHas(const ServerSession& s, const std::string& line);

// The IN and OUT lines of the log, as "IN 05 07 \"02\"" and "OUT 05 07 80 ...".
std::vector<std::string> FrameLines(const ServerSession& s);

}  // namespace corvane::testing
