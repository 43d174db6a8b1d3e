/*
 * Tests SerialDevice against a pseudo-terminal pair from openpty: the device opens the slave path,
 * and the test reads and writes the master as the far end of the line. The tests check that Open
 * refuses non-terminals and that line settings are raw and restored by Close. They check that Read
 * ends on count, on the done test or on a total time-out, and they cover PurgeRx, complete and
 * time-limited writes, and reads after the far end is gone that neither return early nor
 * busy-loop. Upper time bounds allow about two seconds of slack for slow machines.
 */
#include "platform/serial/serial_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "testing/test_files.h"

namespace corvane::platform {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// CPU time of the calling thread only. Comparing it before and after a blocking Read shows whether
// the read slept in the kernel or spun.
long long ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// True only when poll reports data within the time-out; a time-out, an error, or a hang-up without
// POLLIN gives false.
bool WaitReadable(int fd, int timeoutMs) {
    pollfd pfd{fd, POLLIN, 0};
    return poll(&pfd, 1, timeoutMs) == 1 && (pfd.revents & POLLIN);
}

// The device opens the slave of a pseudo-terminal pair; the test is the peer on the master.
class SerialDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[256] = {};
        // openpty writes the slave's path into name. The test keeps its own slave_ open so
        // tcgetattr can inspect the settings the device applied and restored.
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
        slavePath_ = name;
    }
    void TearDown() override {
        device_.Close();
        // Tests that close a descriptor themselves set it to -1, so it is not closed twice here.
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    void OpenDevice(const LineFormat& format = {}) {
        ASSERT_TRUE(device_.Open(slavePath_, format)) << device_.ErrorText();
    }
    void Send(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    std::string Read(size_t count, int timeoutMs, const SerialDevice::DoneTest& done = {}) {
        // Read returns how many bytes it placed, and the buffer is shrunk to that.
        std::string buf(count, '\0');
        buf.resize(device_.Read(buf.data(), count, timeoutMs, done));
        return buf;
    }
    // Everything the master receives until want bytes are there (bounded).
    std::string Receive(size_t want) {
        std::string got;
        const auto start = Clock::now();
        // The 20-second cap makes a device that stops sending fail the test instead of hanging it.
        // The 100 ms poll lets the loop recheck the cap.
        while (got.size() < want && MsSince(start) < 20000) {
            if (!WaitReadable(master_, 100)) continue;
            char chunk[4096];
            const ssize_t n = read(master_, chunk, sizeof chunk);
            if (n > 0) got.append(chunk, size_t(n));
        }
        return got;
    }

    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    SerialDevice device_;
};

// A missing path, a regular file and a directory all fail with the path in the error text. Read
// and Write on the device that never opened then return 0.
TEST_F(SerialDeviceTest, OpenRefusesWhatIsNotATerminal) {
    testing::TempDir dir;
    const std::string plain = dir / "plain";
    testing::WriteFile(plain, "x");
    for (const std::string& path : {dir / "missing", plain, std::string(dir.Path())}) {
        EXPECT_FALSE(device_.Open(path, {})) << path;
        EXPECT_FALSE(device_.IsOpen()) << path;
        EXPECT_NE(device_.ErrorText().find(path), std::string::npos) << device_.ErrorText();
    }
    char byte = 0;
    EXPECT_EQ(device_.Read(&byte, 1, 10), 0u);
    EXPECT_EQ(device_.Write("x", 1), 0u);
}

TEST_F(SerialDeviceTest, LineSettingsAreRawWithoutFlowControl) {
    // The pseudo-terminal driver forces 8 bits without parity; of the parity settings it keeps
    // odd and mark/space, which is what the table checks beyond the 8N1 line.
    struct Case {
        const char* name;
        LineFormat format;
        tcflag_t parity;  // of PARODD | CMSPAR
        bool twoStops;
        speed_t speed;
    } const cases[] = {
        {"8N1 115200", {115200, 8, 0, 0}, 0, false, B115200},
        {"8N1 9600", {9600, 8, 0, 0}, 0, false, B9600},
        {"7 odd", {9600, 7, 1, 0}, PARODD, false, B9600},
        {"even", {19200, 8, 2, 0}, 0, false, B19200},
        {"mark", {19200, 8, 3, 0}, PARODD | CMSPAR, false, B19200},
        {"space", {19200, 8, 4, 0}, CMSPAR, false, B19200},
        {"two stop bits", {57600, 8, 0, 2}, 0, true, B57600},
    };
    // The slave starts canonical, so the raw settings checked below were applied by the device.
    termios before{};
    ASSERT_EQ(tcgetattr(slave_, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON);
    for (const auto& c : cases) {
        OpenDevice(c.format);
        termios t{};
        ASSERT_EQ(tcgetattr(slave_, &t), 0);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u) << c.name;
        EXPECT_EQ(t.c_oflag & OPOST, 0u) << c.name;
        EXPECT_EQ(
            t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | PARMRK),
            0u)
            << c.name;
        EXPECT_EQ(t.c_cflag & CRTSCTS, 0u) << c.name;
        EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD)) << c.name;
        if (c.format.parity == 0) {
            EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8)) << c.name;
            EXPECT_EQ(t.c_cflag & PARENB, 0u) << c.name;
        }
        EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parity) << c.name;
        EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStops) << c.name;
        // VMIN and VTIME of zero make a bare read return at once, so any waiting in Read cannot
        // come from the terminal driver.
        EXPECT_EQ(t.c_cc[VMIN], 0) << c.name;
        EXPECT_EQ(t.c_cc[VTIME], 0) << c.name;
        EXPECT_EQ(cfgetispeed(&t), c.speed) << c.name;
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.name;
        // Closing gives the terminal its settings back.
        device_.Close();
        ASSERT_EQ(tcgetattr(slave_, &t), 0);
        // Only the local and control flags are compared after Close.
        EXPECT_EQ(t.c_lflag, before.c_lflag) << c.name;
        EXPECT_EQ(t.c_cflag, before.c_cflag) << c.name;
    }
}

// A bound of 2500 ms against a 5000 ms time-out shows that Read returned because the count
// arrived.
TEST_F(SerialDeviceTest, ReadReturnsAsSoonAsCountArrived) {
    OpenDevice();
    Send("hello");
    auto start = Clock::now();
    EXPECT_EQ(Read(5, 5000), "hello");
    EXPECT_LT(MsSince(start), 2500);

    // Split arrival: the read waits for the rest, then returns without waiting out the time-out.
    std::thread peer([&] {
        Send("abc");
        std::this_thread::sleep_for(50ms);
        Send("de");
    });
    start = Clock::now();
    EXPECT_EQ(Read(5, 5000), "abcde");
    EXPECT_LT(MsSince(start), 2500);
    peer.join();
}

// Each case must last at least its time-out, even the 2 ms one. In the "partial" case the three
// bytes that did arrive are returned when time runs out.
TEST_F(SerialDeviceTest, TimeOutCountsFromTheCall) {
    OpenDevice();
    struct Case {
        const char* name;
        std::string pending;
        int timeoutMs;
    } const cases[] = {{"nothing", "", 200}, {"partial", "abc", 300}, {"shortest", "", 2}};
    for (const auto& c : cases) {
        if (!c.pending.empty()) Send(c.pending);
        const auto start = Clock::now();
        EXPECT_EQ(Read(10, c.timeoutMs), c.pending) << c.name;
        const auto elapsed = MsSince(start);
        EXPECT_GE(elapsed, c.timeoutMs) << c.name;
        EXPECT_LT(elapsed, c.timeoutMs + 2000) << c.name;
    }
    // Bytes trickling in do not extend the time-out: it is a total, not an interval.
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        // The peer sends one byte every 20 ms for up to 4 s. A 400 ms Read must still end near 400
        // ms with what came, and stop ends the peer early.
        for (int i = 0; i < 200 && !stop; ++i) {
            Send("x");
            std::this_thread::sleep_for(20ms);
        }
    });
    const auto start = Clock::now();
    const std::string got = Read(1000, 400);
    const auto elapsed = MsSince(start);
    stop = true;
    peer.join();
    EXPECT_FALSE(got.empty());
    EXPECT_GE(elapsed, 400);
    EXPECT_LT(elapsed, 2400);
}

// The done test receives a byte pointer and a length and here returns true once a newline is among
// them. The read then ends with "ABC\n", long before 100 bytes or 5000 ms.
TEST_F(SerialDeviceTest, DoneTestEndsTheReadEarly) {
    OpenDevice();
    size_t calls = 0;
    const auto lineEnd = [&](const uint8_t* bytes, size_t n) {
        ++calls;
        return std::memchr(bytes, '\n', n) != nullptr;
    };
    std::thread peer([&] {
        Send("AB");
        std::this_thread::sleep_for(50ms);
        Send("C\n");
    });
    const auto start = Clock::now();
    EXPECT_EQ(Read(100, 5000, lineEnd), "ABC\n");
    EXPECT_LT(MsSince(start), 2500);
    EXPECT_GE(calls, 1u);
    peer.join();
}

TEST_F(SerialDeviceTest, PurgeRxDropsWhatArrived) {
    OpenDevice();
    Send("stale bytes");
    // Waiting until the slave is readable makes sure the stale bytes have arrived before the
    // purge. Otherwise an empty read could pass even if PurgeRx did nothing.
    ASSERT_TRUE(WaitReadable(slave_, 5000));
    device_.PurgeRx();
    EXPECT_EQ(Read(20, 100), "");
    Send("fresh");
    EXPECT_EQ(Read(5, 5000), "fresh");
}

TEST_F(SerialDeviceTest, WriteReachesThePeer) {
    OpenDevice();
    std::string data;
    // char(i * 7) runs through every byte value, so any translation of bytes on the way would show
    // in the comparison.
    for (int i = 0; i < 200000; ++i) data += char(i * 7);
    std::string received;
    // The peer drains the master on its own thread; without it the device's Write would have no
    // reader.
    std::thread peer([&] { received = Receive(data.size()); });
    EXPECT_EQ(device_.Write(data.data(), data.size()), data.size());
    peer.join();
    EXPECT_EQ(received, data);
}

TEST_F(SerialDeviceTest, WriteToABlockedLineIsBounded) {
    OpenDevice();
    const std::string data(1 << 20, 'z');  // far more than the terminal buffers hold
    const auto start = Clock::now();
    // Nobody reads the master, so the terminal buffer fills. The third argument caps the wait, and
    // Write returns the partial count.
    const size_t written = device_.Write(data.data(), data.size(), 300);
    EXPECT_LT(written, data.size());
    EXPECT_LT(MsSince(start), 2300);
}

// A peer that went away (a pulled adapter) must neither end the read early nor make it spin.
TEST_F(SerialDeviceTest, ReadAfterThePeerClosedWaitsWithoutSpinning) {
    OpenDevice();
    // master_ is cleared so TearDown does not close it again.
    close(master_);
    master_ = -1;
    const int timeoutMs = 1000;
    const auto start = Clock::now();
    const long long cpuBefore = ThreadCpuMs();
    EXPECT_EQ(Read(10, timeoutMs), "");
    const long long cpu = ThreadCpuMs() - cpuBefore;
    const auto elapsed = MsSince(start);
    EXPECT_GE(elapsed, timeoutMs);
    EXPECT_LT(elapsed, timeoutMs + 2000);
    // CPU time must stay under a fifth of the wait, that is under 200 ms for the 1000 ms read.
    EXPECT_LT(cpu, timeoutMs / 5) << "the read spun for " << cpu << " ms of CPU";
}

TEST_F(SerialDeviceTest, AdoptedMasterAfterTheSlaveClosed) {
    SerialDevice master;
    // Adopt takes the master descriptor already open; master_ is cleared so TearDown does not
    // close it as well.
    master.Adopt(master_);
    master_ = -1;
    close(slave_);
    slave_ = -1;
    const auto start = Clock::now();
    const long long cpuBefore = ThreadCpuMs();
    char buf[10];
    // With the slave closed, reading the adopted master returns nothing after the full 500 ms,
    // using under 100 ms of CPU.
    EXPECT_EQ(master.Read(buf, sizeof buf, 500), 0u);
    EXPECT_GE(MsSince(start), 500);
    EXPECT_LT(ThreadCpuMs() - cpuBefore, 100);
}

}  // namespace
}  // namespace corvane::platform
