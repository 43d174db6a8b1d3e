/*
 * Sets up a pseudo-terminal pair as a test's serial line. The slave is put in raw mode and linked
 * as COMn in a temporary device directory named by CORVANE_DOSDEVICES, while the test writes and
 * reads the master without blocking. Read polls until it has enough bytes or reaches its deadline,
 * and Drain repeats Read until the line goes quiet or an overall limit passes. The destructor
 * removes the variable and closes both ends.
 */
#include "cvclient/link/tests/pty_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

#include "platform/dosdevices/com_names.h"

namespace corvane::link::testing {

PtyLine::PtyLine(int comNumber) {
    char name[256] = {};
    EXPECT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    slavePath_ = name;
    termios t{};
    tcgetattr(slave_, &t);
    // Raw mode passes bytes through unchanged, with no echo and no line editing.
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    // With a non-blocking master, Read and Write wait in poll rather than hanging in read or
    // write.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    setenv("CORVANE_DOSDEVICES", dir_.Path().c_str(), 1);
    EXPECT_TRUE(platform::SetComLink(comNumber, slavePath_));
}

PtyLine::~PtyLine() {
    unsetenv("CORVANE_DOSDEVICES");
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
}

void PtyLine::Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else {
            pollfd p{master_, POLLOUT, 0};
            // On a failed assertion the void function returns at once and the rest of bytes stays
            // unsent.
            ASSERT_GT(poll(&p, 1, 2000), 0) << "line blocked";
        }
    }
}

std::string PtyLine::Read(size_t want, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string out;
    char buf[4096];
    while (out.size() < want) {
        // Asking only for the missing count keeps bytes beyond want in the line for the next call.
        const ssize_t n = ::read(master_, buf, std::min(sizeof buf, want - out.size()));
        if (n > 0) {
            out.append(buf, size_t(n));
            continue;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{master_, POLLIN, 0};
        // The poll result is not checked; the loop reads again and the deadline ends it.
        poll(&p, 1, int(left));
    }
    return out;
}

std::string PtyLine::Drain(int quietMs, int maxMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(maxMs);
    std::string out;
    while (Clock::now() < deadline) {
        const std::string chunk = Read(4096, quietMs);
        // An empty chunk means quietMs passed with nothing arriving.
        if (chunk.empty()) break;
        out += chunk;
    }
    return out;
}

}  // namespace corvane::link::testing
