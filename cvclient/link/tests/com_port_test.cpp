/*
 * Tests the serial port driver and its PortOperations wrapper against a pseudo-terminal that port
 * 1 opens onto. The cases cover the order in which ComOpen refuses settings and the code of each
 * refusal, and how the read timeout is clamped. They also cover the codes a closed port returns,
 * the timed read, the receive purge, the echo test against several peer behaviours, and the
 * messages PortOperations reports through a recording sink.
 */
#include "cvclient/link/com_port.h"

#include <gtest/gtest.h>

#include <thread>

#include "cvclient/link/port_operations.h"
#include "cvclient/link/tests/pty_line.h"
#include "platform/dosdevices/com_names.h"

namespace corvane::link {
namespace {

// Settings that ComOpen accepts on the pty: port 1, 8 data bits, parity 0, one stop bit, and a
// read limit of 8212, which is above the driver's default of 8192.
PortSettings Settings(uint8_t port = 1, int32_t speed = 115200, uint32_t timeout = 100) {
    PortSettings s;
    s.portNumber = port;
    s.speed = speed;
    s.dataBits = 8;
    s.parity = 0;
    s.stopBits = 1;
    s.readTimeout = timeout;
    s.readLimit = 8212;
    return s;
}

// The first failing check decides the code: port number 1, speed 2, data bits 3, parity 4, stop
// bits 5, device 6. The case with port 0 and speed 110 shows that the port is checked before the
// speed.
TEST(ComOpen, RefusalsInTheirOrder) {
    testing::PtyLine line(1);
    // Port 2 names a path that does not exist and port 3 a file that is not a terminal. Both pass
    // every settings check and fail only at the device, with 6.
    ASSERT_TRUE(platform::SetComLink(2, "/nonexistent/device"));
    ASSERT_TRUE(platform::SetComLink(3, "/etc/hostname"));
    struct Case {
        const char* name;
        PortSettings s;
        int code;
    };
    // Each case differs from an accepted open only in the fields it sets.
    auto with = [](auto f) {
        PortSettings s = Settings();
        f(s);
        return s;
    };
    const Case cases[] = {
        {"port 0", with([](PortSettings& s) { s.portNumber = 0; }), 1},
        {"port 5", with([](PortSettings& s) { s.portNumber = 5; }), 1},
        {"port 0 beats bad speed", with([](PortSettings& s) {
             s.portNumber = 0;
             s.speed = 110;
         }),
         1},
        {"speed 110", with([](PortSettings& s) { s.speed = 110; }), 2},
        {"speed 230400", with([](PortSettings& s) { s.speed = 230400; }), 2},
        {"data bits 6", with([](PortSettings& s) { s.dataBits = 6; }), 3},
        {"parity 5", with([](PortSettings& s) { s.parity = 5; }), 4},
        {"stop bits 3", with([](PortSettings& s) { s.stopBits = 3; }), 5},
        {"missing device", with([](PortSettings& s) { s.portNumber = 2; }), 6},
        {"not a terminal", with([](PortSettings& s) { s.portNumber = 3; }), 6},
        {"the pty", Settings(), 0},
    };
    for (const auto& c : cases) {
        ComPort port;
        EXPECT_EQ(port.ComOpen(c.s), c.code) << c.name;
        // A refused open leaves the port closed.
        EXPECT_EQ(port.IsOpen(), c.code == 0) << c.name;
    }
}

TEST(ComOpen, ClampsTimeoutAndTakesStopBitsFromParity) {
    testing::PtyLine line;
    ComPort port;
    // A timeout of 0 comes back as 2, and 5000 as 1000.
    ASSERT_EQ(port.ComOpen(Settings(1, 115200, 0)), 0);
    EXPECT_EQ(port.ReadTimeout(), 2u);
    EXPECT_EQ(port.Format().stopBits, 0);  // parity 0 -> one stop bit, whatever the field says
    port.ComClose();
    ASSERT_EQ(port.ComOpen(Settings(1, 9600, 5000)), 0);
    EXPECT_EQ(port.ReadTimeout(), 1000u);
    EXPECT_EQ(port.Format().baud, 9600u);
    port.ComClose();
    // A refused open puts every field back to the defaults.
    EXPECT_EQ(port.ComOpen(Settings(1, 110, 500)), 2);
    // The open had asked for 500 and 8212, even though the port had been open with other values
    // before.
    EXPECT_EQ(port.ReadTimeout(), 10u);
    EXPECT_EQ(port.ReadLimit(), 8192u);
}

TEST(ComPort, ClosedPortCodes) {
    ComPort port;
    uint32_t count = 10;
    char buf[16];
    // A port that was never opened answers close with 10, and write and read with 15.
    EXPECT_EQ(port.ComClose(), 10);
    EXPECT_EQ(port.ComWrite("x", 1), 15);
    EXPECT_EQ(port.ComRead(buf, count), 15);
    count = 8193;  // the default read limit is tested before the open test
    EXPECT_EQ(port.ComRead(buf, count), 7);
}

TEST(ComPort, ReadLimitIsTestedBeforeTheOpenTest) {
    testing::PtyLine line;
    ComPort port;
    ASSERT_EQ(port.ComOpen(Settings()), 0);
    ASSERT_EQ(port.ComClose(), 0);
    char buf[8300];
    // The limit of 8212 from the last open survives the close. 8213 is refused with 7, while 8212
    // passes the limit and meets the closed-port 15.
    uint32_t count = 8213;
    EXPECT_EQ(port.ComRead(buf, count), 7);
    count = 8212;
    EXPECT_EQ(port.ComRead(buf, count), 15);
}

TEST(ComPort, ReadCollectsForTheWindowOrUntilCountArrives) {
    testing::PtyLine line;
    ComPort port;
    ASSERT_EQ(port.ComOpen(Settings(1, 115200, 300)), 0);
    char buf[64] = {};
    // With a 300 timeout, a read on a quiet line ends with 17 and zero bytes. A read of 3 ends as
    // soon as 3 bytes arrive, which leaves def queued for the next read.
    uint32_t count = 5;
    EXPECT_EQ(port.ComRead(buf, count), 17);  // quiet line
    EXPECT_EQ(count, 0u);

    line.Write("abcdef");
    count = 3;
    EXPECT_EQ(port.ComRead(buf, count), 0);
    EXPECT_EQ(std::string(buf, count), "abc");
    count = 10;  // fewer bytes than asked: the time-out ends the read with what arrived
    EXPECT_EQ(port.ComRead(buf, count), 0);
    EXPECT_EQ(std::string(buf, count), "def");

    ASSERT_EQ(port.ComWrite("hello", 5), 0);
    EXPECT_EQ(line.Read(5, 1000), "hello");
}

TEST(ComPort, PurgeRxDropsWhatWaits) {
    testing::PtyLine line;
    ComPort port;
    ASSERT_EQ(port.ComOpen(Settings(1, 115200, 50)), 0);
    line.Write("stale");
    for (int i = 0; i < 200 && port.RxQueued() < 5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The polling allows up to 200 times 5 ms for all five bytes to reach the driver's queue.
    // After the purge the read finds nothing and gives 17.
    ASSERT_EQ(port.RxQueued(), 5u);
    port.ComPurgeRx();
    char buf[8];
    uint32_t count = 5;
    EXPECT_EQ(port.ComRead(buf, count), 17);
}

// The peer on the master side: echoes, stays silent, or answers something else.
TEST(ComEchoTest, PeerBehaviours) {
    struct Case {
        const char* name;
        const char* reply;  // nullptr: echo what came
        int code;
    } const cases[] = {{"echo", nullptr, 0},
                       {"silent", "", 17},
                       {"other bytes", "Echo Tesx", 18},
                       {"short", "Echo", 18}};
    for (const auto& c : cases) {
        testing::PtyLine line;
        ComPort port;
        ASSERT_EQ(port.ComOpen(Settings(1, 115200, 300)), 0) << c.name;
        // The peer reads the 9 bytes the echo test writes, then sends back either those bytes or
        // the case's reply.
        std::thread peer([&] {
            const std::string got = line.Read(9, 2000);
            line.Write(c.reply ? c.reply : got);
        });
        // Silence gives 17; a reply that differs or comes short gives 18.
        EXPECT_EQ(port.ComEchoTest(), c.code) << c.name;
        peer.join();
    }
}

// Keeps every log line but only the latest status.
class RecordingSink : public ReportSink {
  public:
    void AppendLog(const std::string& t) override { log.push_back(t); }
    void ShowStatus(const std::string& t) override { status = t; }
    std::vector<std::string> log;
    std::string status;
};

TEST(PortOperations, ReopenAndEchoReportFailures) {
    testing::PtyLine line;
    RecordingSink sink;
    // A fixed clock makes every report begin with 1:2:3:4.
    ErrorReporter reporter(&sink, [] { return ClockTime{1, 2, 3, 4}; });
    PortOperations ops(reporter);
    ops.PortNumber = 0;
    // Port number 0 is refused before any open, and the status carries the bad-port-number text.
    EXPECT_FALSE(ops.ReopenPort());
    EXPECT_FALSE(ops.PortOpen);
    EXPECT_EQ(sink.status, "1:2:3:4 > Неверно указан номер порта");

    ops.PortNumber = 1;
    ops.RxTimeout = 50;
    EXPECT_TRUE(ops.ReopenPort());
    EXPECT_TRUE(ops.PortOpen);
    // ReopenPort closes the open port first, and RxTimeout 50 reaches the driver as its read
    // timeout.
    EXPECT_TRUE(ops.ReopenPort());  // closes and opens again
    EXPECT_TRUE(ops.PortOpen);
    EXPECT_EQ(ops.Port().ReadTimeout(), 50u);

    EXPECT_FALSE(ops.RunEchoTest());  // nobody echoes on the master side
    // The failed echo is logged with the text that the reporter gives code 17.
    EXPECT_EQ(sink.log.back(), "1:2:3:4 > Ошибка при чтении порта");

    EXPECT_EQ(ops.ClosePort(), 0);
    EXPECT_FALSE(ops.PortOpen);
    // A second close returns the closed-port 10 and shows the close-error text in the status.
    EXPECT_EQ(ops.ClosePort(), 10);
    EXPECT_EQ(sink.status, "1:2:3:4 > Ошибка при закрытии порта");
}

}  // namespace
}  // namespace corvane::link
