// Turns a result code into its time-stamped message and hands it to the status bar and the
// error log, whatever shows them (main window, command line, tests).
#pragma once

#include <functional>
#include <string>

namespace corvane::link {

struct ClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Local time of day.
void GetClock(int& hour, int& minute, int& second, int& millisecond);
ClockTime Now();

// Where reports go. The log is appended first, then the status text is replaced.
class ReportSink {
  public:
    virtual ~ReportSink() = default;
    virtual void AppendLog(const std::string& text) = 0;
    virtual void ShowStatus(const std::string& text) = 0;
};

class ErrorReporter {
  public:
    using ClockFn = std::function<ClockTime()>;
    explicit ErrorReporter(ReportSink* sink = nullptr, ClockFn clock = {});

    void SetSink(ReportSink* sink) { sink_ = sink; }
    // "h:m:s:ms > message", numbers without leading zeros; unknown codes as two hex digits.
    std::string ReportError(int code);
    // A time-stamped line for the log alone, for the detail behind a code just reported.
    void LogDetail(const std::string& text);
    std::string FormatReport(int code) const;
    // The same for a message of the client's own that has no code.
    std::string ReportText(const std::string& message);

  private:
    std::string Stamped(const std::string& text) const;

    ReportSink* sink_;
    ClockFn clock_;
};

}  // namespace corvane::link
