/*
 * Tests ErrorReporter with a fixed clock. The cases cover each code's text after an h:m:s:ms
 * prefix written without zero padding, and the order of log and status calls on a sink. They also
 * cover details that go to the log only, and the ranges of the real clock.
 */
#include "cvclient/link/error_report.h"

#include <gtest/gtest.h>

#include <vector>

namespace corvane::link {
namespace {

class Sink : public ReportSink {
  public:
    void AppendLog(const std::string& t) override { calls.push_back("log:" + t); }
    void ShowStatus(const std::string& t) override { calls.push_back("status:" + t); }
    std::vector<std::string> calls;
};

TEST(ReportError, FormatsTable) {
    // With a null sink, ReportError still returns the formatted text.
    ErrorReporter r(nullptr, [] { return ClockTime{14, 7, 5, 9}; });
    struct Case {
        int code;
        const char* text;
    } const cases[] = {
        {17, "14:7:5:9 > Ошибка при чтении порта"},
        {63, "14:7:5:9 > 3F"},
        {300, "14:7:5:9 > 2C"},
        {15, "14:7:5:9 > Порт не открыт "},
        {-1, "14:7:5:9 > Запрос не выполнен или не поддерживается сервером!"},
        {0x26, "14:7:5:9 > 26"},
    };
    // Codes without a table text come out as two hex digits. For example, 63 gives 3F, and 300,
    // which is 0x12C, keeps only its low byte 2C.
    for (const auto& c : cases) EXPECT_EQ(r.ReportError(c.code), c.text) << c.code;
}

TEST(ReportError, LogsThenShowsAndKeepsOrder) {
    Sink sink;
    ErrorReporter r(&sink, [] { return ClockTime{0, 0, 0, 0}; });
    // Each report goes to the log first and then to the status, one pair per call.
    r.ReportError(17);
    r.ReportError(63);
    const std::vector<std::string> want = {"log:0:0:0:0 > Ошибка при чтении порта",
                                           "status:0:0:0:0 > Ошибка при чтении порта",
                                           "log:0:0:0:0 > 3F", "status:0:0:0:0 > 3F"};
    EXPECT_EQ(sink.calls, want);
}

TEST(ReportError, DetailGoesToTheLogAloneAfterItsCode) {
    Sink sink;
    ErrorReporter r(&sink, [] { return ClockTime{9, 5, 0, 12}; });
    r.ReportError(6);
    r.LogDetail("/dev/ttyS0: Permission denied");
    const std::vector<std::string> want = {"log:9:5:0:12 > Ошибка при открытии порта",
                                           "status:9:5:0:12 > Ошибка при открытии порта",
                                           "log:9:5:0:12 > /dev/ttyS0: Permission denied"};
    EXPECT_EQ(sink.calls, want);
}

TEST(GetClock, RangesOfTheRealClock) {
    int h = -1, m = -1, s = -1, ms = -1;
    GetClock(h, m, s, ms);
    // Seconds may reach 60, which allows for a leap second.
    EXPECT_TRUE(h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 60 && ms >= 0 &&
                ms <= 999);
}

}  // namespace
}  // namespace corvane::link
