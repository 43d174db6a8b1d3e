// The server's one thread: waits on the line (and the console of a traced program) and on the
// timers of the handshake, of incomplete frames and of the end of a trace, and serves requests.
#pragma once

#include <signal.h>

#include <atomic>
#include <chrono>

#include "cvserver/drive_table.h"
#include "cvserver/frame_log.h"
#include "cvserver/handshake.h"
#include "cvserver/options.h"
#include "cvserver/plus_guard.h"
#include "cvserver/request_dispatch.h"
#include "cvserver/request_reader.h"
#include "cvserver/server_line.h"
#include "cvserver/trace_session.h"

namespace corvane::server {

// A traced program's output waits until the client's console has taken the trace answer off
// the line (500 ms, then one read of up to 1000 ms); after the program "+++" comes alone, a
// console poll (40 ms) plus a read time-out after the last output has left the line and before
// anything else.
inline constexpr auto kTraceSettle = std::chrono::milliseconds(1700);
inline constexpr auto kTraceGap = std::chrono::milliseconds(1200);
// The console is read only while the line has less than this ahead of it, and only as much as
// the line carries in this time: a program that prints a lot waits for a slow line.
inline constexpr auto kLineAhead = std::chrono::milliseconds(200);
// An incomplete frame is given up this long after its tag.
inline constexpr auto kPartialFrameLimit = std::chrono::milliseconds(2000);

class ServerLoop {
  public:
    ServerLoop(ServerOptions& options, DriveTable& drives, ServerLine& line, FrameLog& log);

    // Serves until the stop request (without --stay), until stop is set, or until a serial
    // device hangs up (exit code 1). The signals that set stop are blocked and let through only
    // while waiting, with waitMask. Returns the exit code.
    int Run(const std::atomic<bool>& stop, const sigset_t* waitMask);

  private:
    using Clock = std::chrono::steady_clock;
    enum class Mode { Frames, Tracing, TraceEnding, TraceEnded };

    void ServeInput(Clock::time_point now);
    void HandleFrame(const RequestFrame& frame, Clock::time_point now);
    void Send(uint8_t fn, uint8_t sub, const Answer& answer);
    std::string ReadRaw(size_t n);
    void EnterTrace(bool running, Clock::time_point now);
    void PumpTrace(Clock::time_point now);
    void RelayOutput(const std::string& text, Clock::time_point now);
    bool LineHasRoom(Clock::time_point now) const;
    Clock::time_point QuietAt(Clock::time_point now) const;
    void LineInput(const uint8_t* bytes, size_t n, Clock::time_point now);
    void BackToFrames(Clock::time_point now);
    Clock::time_point NextWake(Clock::time_point now) const;

    ServerOptions& options_;
    DriveTable& drives_;
    ServerLine& line_;
    FrameLog& log_;
    Handshake handshake_;
    RequestReader reader_;
    RequestReader watch_;  // frames that arrive while a trace owns the line
    RequestDispatcher dispatcher_;
    TraceSession trace_;
    PlusGuard guard_;
    Clock::time_point releaseAt_{};  // held plus signs may go alone from then on
    Mode mode_ = Mode::Frames;
    Clock::time_point traceAt_{};  // Tracing: output relayed from; ending: next step
    bool lineUp_ = false;
    bool stopRequested_ = false;
};

}  // namespace corvane::server
