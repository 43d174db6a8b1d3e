/*
 * Builds time-stamped report lines from a replaceable clock, which by default gives the local time
 * of day. Each report is stamped once, so its log entry and its status text carry the same time.
 * ReportError and ReportText return the line even when there is no sink.
 */
#include "cvclient/link/error_report.h"

#include <chrono>
#include <ctime>

#include "protocol/result_codes.h"

namespace corvane::link {

void GetClock(int& hour, int& minute, int& second, int& millisecond) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    // localtime_r is the POSIX reentrant form. Milliseconds come separately from the epoch count,
    // because time_t holds whole seconds.
    localtime_r(&t, &local);
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;
    millisecond =
        int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
            1000);
}

ClockTime Now() {
    ClockTime c;
    GetClock(c.hour, c.minute, c.second, c.millisecond);
    return c;
}

ErrorReporter::ErrorReporter(ReportSink* sink, ClockFn clock)
    : sink_(sink), clock_(clock ? std::move(clock) : ClockFn(Now)) {}

std::string ErrorReporter::Stamped(const std::string& text) const {
    const ClockTime c = clock_();
    // No padding is added: 9:05:07.042 becomes "9:5:7:42 > text".
    return std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" +
           std::to_string(c.second) + ":" + std::to_string(c.millisecond) + " > " + text;
}

std::string ErrorReporter::FormatReport(int code) const {
    return Stamped(ResultText(code));
}

void ErrorReporter::LogDetail(const std::string& text) {
    if (sink_) sink_->AppendLog(Stamped(text));
}

std::string ErrorReporter::ReportError(int code) {
    return ReportText(ResultText(code));
}

std::string ErrorReporter::ReportText(const std::string& message) {
    const std::string text = Stamped(message);
    if (sink_) {
        sink_->AppendLog(text);
        sink_->ShowStatus(text);
    }
    return text;
}

}  // namespace corvane::link
