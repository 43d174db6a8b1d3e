/*
 * Runs the server. Each pass checks the line, advances the trace state machine, serves buffered
 * requests, and sends a due handshake burst. It then sleeps in ppoll until input arrives or the
 * next deadline. In Frames mode, line bytes go to reader_. During a trace they go to the program's
 * console and to watch_, where a good request means the client has left the console. A trace moves
 * through Tracing (skipped when no program started), TraceEnding and TraceEnded back to Frames,
 * each step timed by traceAt_ and by when the pacer says the line empties. The dispatcher turns
 * requests into outcomes, and fault plans can corrupt or silence the replies.
 */
#include "cvserver/server_loop.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>

#include "cvserver/speed_defaults.h"
#include "platform/serial/line_timing.h"
#include "platform/serial/pseudo_terminal.h"
#include "protocol/hex_field.h"

namespace corvane::server {
namespace {

// Write bounds: answers and raw blocks, handshake bursts and the end marker, and console relays
// (plus their line time).
constexpr int kAnswerBoundMs = 10000;
constexpr int kBurstBoundMs = 200;
constexpr int kConsoleBoundMs = 2000;
constexpr auto kDownPoll = std::chrono::milliseconds(50);
constexpr auto kTracePoll = std::chrono::milliseconds(50);
constexpr auto kIdlePoll = std::chrono::milliseconds(1000);
// kHeldInputLimit caps input kept while a trace is ending.
constexpr size_t kHeldInputLimit = 64 * 1024;
constexpr size_t kUnpacedOutput = 64 * 1024;  // console output taken at once off an unpaced line
// The client's pause between a data request and the block's bytes.
constexpr auto kClientRawPause = std::chrono::milliseconds(15);
// However the bytes trickle in, a raw block ends within twice its line time and this.
constexpr auto kRawBound = std::chrono::milliseconds(2000);

}  // namespace

ServerLoop::ServerLoop(ServerOptions& options, DriveTable& drives, ServerLine& line, FrameLog& log)
    : options_(options),
      drives_(drives),
      line_(line),
      log_(log),
      handshake_(options.version, std::chrono::milliseconds(options.burstGapMs)),
      reader_(kMaxPayload, kPartialFrameLimit),
      watch_(kMaxPayload, kPartialFrameLimit),
      dispatcher_(drives, {options.flashTool, options.blockSize}, options.faults, log) {}

// When the fault plan asks, the frame's last character becomes '1' if it was '0' and '0'
// otherwise, so the client sees a bad checksum. The log still records the intended answer. Each
// send counts as line activity for the handshake.
void ServerLoop::Send(uint8_t fn, uint8_t sub, const Answer& answer) {
    std::string frame = BuildAnswerFrame(fn, sub, answer.status, answer.data);
    if (options_.faults.TakeBadCrc(fn, sub)) {
        frame.back() = frame.back() == '0' ? '1' : '0';
        log_.Event("FAULT", "bad-crc " + HexDigits(fn, 8) + " " + HexDigits(sub, 8));
    }
    log_.FrameOut(fn, sub, answer.status, answer.data);
    line_.Write(frame, kAnswerBoundMs);
    handshake_.LineActive(Clock::now());
}

// Takes what has already arrived, then waits for the rest. If the missing bytes' line time is 105
// ms, the first byte is awaited for 15 ms plus 105 ms plus the silence, and the whole read is
// bounded by 2000 plus 210 ms. Baud is the default 115200 on a pseudo-terminal even when nothing
// paces it.
std::string ServerLoop::ReadRaw(size_t n) {
    std::string raw = reader_.TakeRaw(n);
    if (raw.size() < n) {
        // The client pauses before the block; a block that stops short is answered while the
        // client still waits for the answer, a silence after its last byte.
        const size_t missing = n - raw.size();
        const auto lineTime = std::chrono::ceil<std::chrono::milliseconds>(
            platform::LineTime(missing, {line_.Baud()}));
        const auto silence = RawSilence(line_.Baud());
        const auto first = kClientRawPause + lineTime + silence;
        raw += line_.ReadBurst(missing, int(first.count()), int(silence.count()),
                               int((kRawBound + 2 * lineTime).count()));
    }
    return raw;
}

void ServerLoop::HandleFrame(const RequestFrame& frame, Clock::time_point now) {
    log_.FrameIn(frame.function, frame.subfunction, frame.payload, frame.crcOk);
    // Only a frame with a good checksum counts as a request for the handshake.
    if (frame.crcOk) handshake_.RequestSeen(now);
    Outcome outcome = dispatcher_.Handle(frame, [this](size_t n) { return ReadRaw(n); });
    // The silent fault is asked for only for outcomes that would send something, so Stop and
    // Nothing never use one.
    const bool silent =
        (outcome.kind == Outcome::Kind::Answer || outcome.kind == Outcome::Kind::Trace ||
         outcome.kind == Outcome::Kind::Raw) &&
        options_.faults.TakeSilent(frame.function, frame.subfunction);
    if (silent)
        log_.Event("FAULT", "silent " + HexDigits(frame.function, 8) + " " +
                                HexDigits(frame.subfunction, 8));
    switch (outcome.kind) {
        case Outcome::Kind::Answer:
            if (!silent) Send(frame.function, frame.subfunction, outcome.answer);
            break;
        case Outcome::Kind::Raw:
            if (silent) break;
            log_.RawOut(outcome.raw.size(), outcome.rawDamaged);
            line_.Write(outcome.raw, kAnswerBoundMs);
            handshake_.LineActive(Clock::now());
            break;
        case Outcome::Kind::Nothing:
            break;
        case Outcome::Kind::Stop:
            log_.Event("STOP");
            stopRequested_ = true;
            break;
        case Outcome::Kind::Trace:
            // When the start fails, its code replaces the answer and the command is cleared, so
            // EnterTrace gets false and the trace ends at once.
            if (!outcome.command.empty()) {
                log_.Event("TRACE", "START " + QuoteBytes(outcome.command));
                if (const int r = trace_.Start(outcome.command, outcome.dir.Get())) {
                    outcome.answer = Answer::Code(r);
                    outcome.command.clear();
                }
            }
            // The answer goes out before the trace begins, so the console's output follows it on
            // the line.
            if (!silent) Send(frame.function, frame.subfunction, outcome.answer);
            EnterTrace(!outcome.command.empty(), now);
            break;
    }
}

// Runs until the reader needs more bytes, a frame stops the server, or a frame leaves Frames mode.
// Skipped runs and client tokens are logged, and the loop goes on.
void ServerLoop::ServeInput(Clock::time_point now) {
    while (mode_ == Mode::Frames && !stopRequested_) {
        RequestReader::Item item = reader_.Next(now);
        switch (item.kind) {
            case RequestReader::Item::Kind::None:
                return;
            case RequestReader::Item::Kind::Skipped:
                log_.Event("SKIP", std::to_string(item.skipped));
                break;
            case RequestReader::Item::Kind::ClientToken:
                log_.Event("HS", "IN ATHANDSHAKECLIENT");
                handshake_.ClientAnswered(now);
                break;
            case RequestReader::Item::Kind::Frame:
                HandleFrame(item.frame, now);
                break;
        }
    }
}

// watch_ and guard_ start empty for each trace, and traceAt_ holds the console back by
// kTraceSettle.
void ServerLoop::EnterTrace(bool running, Clock::time_point now) {
    watch_.Clear();
    guard_.Clear();
    // Without a program the trace ends before it begins, and the console learns so as usual.
    if (!running) log_.Event("TRACE", "NONE");
    mode_ = running ? Mode::Tracing : Mode::TraceEnding;
    traceAt_ = now + kTraceSettle;
    // Whatever followed the request is the console's input.
    const std::string rest = reader_.TakeRaw(reader_.Buffered());
    LineInput(reinterpret_cast<const uint8_t*>(rest.data()), rest.size(), now);
}

// guard_ may hold part of the text back. Held bytes are released only once releaseAt_ passes,
// which is the quiet point after the last write. Text that comes while the line is down is
// discarded.
void ServerLoop::RelayOutput(const std::string& text, Clock::time_point now) {
    std::string out = guard_.Pass(text);
    if (out.empty() && guard_.Holding() && now >= releaseAt_) out = guard_.ReleaseAfterGap();
    if (out.empty() || !lineUp_) return;
    // The write bound grows with the line time, so a long relay at a slow rate is not cut short.
    const auto lineMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(line_.LineTime(out.size()));
    line_.Write(out, kConsoleBoundMs + int(lineMs.count()));
    releaseAt_ = QuietAt(now);
}

// True while everything queued leaves the line within kLineAhead.
bool ServerLoop::LineHasRoom(Clock::time_point now) const {
    return line_.ClearAt() <= now + kLineAhead;
}

// kTraceGap after the line empties, or after now when it is already empty.
ServerLoop::Clock::time_point ServerLoop::QuietAt(Clock::time_point now) const {
    return std::max(now, line_.ClearAt()) + kTraceGap;
}

void ServerLoop::PumpTrace(Clock::time_point now) {
    switch (mode_) {
        case Mode::Frames:
            return;
        case Mode::Tracing: {
            // Waiting for the settle time and for room keeps output from being queued faster than
            // the line carries it.
            if (now < traceAt_ || !LineHasRoom(now)) return;
            // Looked at before the output is taken, so that what the program wrote before it
            // ended is relayed before the end.
            const bool ended = trace_.Ended();
            const size_t room = line_.BytesWithin(kLineAhead);
            // Without a rate BytesWithin is 0, so up to kUnpacedOutput is taken at once.
            const std::string text = trace_.TakeOutput(room > 0 ? room : kUnpacedOutput);
            RelayOutput(text, now);
            // The trace ends only after an ended program's output comes back empty, so every chunk
            // is relayed first.
            if (!ended || !text.empty()) return;
            trace_.Stop();
            log_.Event("TRACE", "END");
            mode_ = Mode::TraceEnding;
            traceAt_ = QuietAt(now);
            return;
        }
        case Mode::TraceEnding:
            if (now < traceAt_) return;
            if (guard_.Holding()) {
                // The program's last plus signs, each pair after a gap, before the marker.
                RelayOutput({}, now);
                traceAt_ = QuietAt(now);
                return;
            }
            // The "+++" marker is written only after the guard has emptied and the gap has passed.
            // It is logged even while the line is down.
            log_.Event("TRACE", "OUT \"+++\"");
            if (lineUp_) line_.Write("+++", kBurstBoundMs);
            mode_ = Mode::TraceEnded;
            traceAt_ = QuietAt(now);
            return;
        case Mode::TraceEnded:
            if (now >= traceAt_) BackToFrames(now);
            return;
    }
}

// Input kept during TraceEnded is already in reader_ and is served here at once.
void ServerLoop::BackToFrames(Clock::time_point now) {
    trace_.Stop();
    watch_.Clear();
    mode_ = Mode::Frames;
    handshake_.LineActive(now);
    log_.Event("TRACE", "DONE");
    ServeInput(now);
}

void ServerLoop::LineInput(const uint8_t* bytes, size_t n, Clock::time_point now) {
    handshake_.LineActive(now);
    if (mode_ == Mode::Frames) {
        reader_.Feed(bytes, n);
        return;
    }
    if (mode_ == Mode::TraceEnded) {
        // Kept for after the pause, up to a bound; a client sends a request or two here.
        const size_t room =
            kHeldInputLimit > reader_.Buffered() ? kHeldInputLimit - reader_.Buffered() : 0;
        reader_.Feed(bytes, std::min(n, room));
        return;
    }
    // A trace owns the line; a whole good request in the stream means the client has left the
    // console, and is served at once.
    if (mode_ == Mode::Tracing) trace_.Input({reinterpret_cast<const char*>(bytes), n});
    watch_.Feed(bytes, n);
    for (;;) {
        RequestReader::Item item = watch_.Next(now);
        if (item.kind == RequestReader::Item::Kind::None) return;
        // Skipped bytes, tokens and damaged frames are passed over; only a good frame ends the
        // trace.
        if (item.kind != RequestReader::Item::Kind::Frame || !item.frame.crcOk) continue;
        log_.Event("TRACE", "LEFT");
        // The bytes behind that frame move into a cleared reader_, then the frame is handled and
        // whatever follows it is served.
        const std::string rest = watch_.TakeRaw(watch_.Buffered());
        trace_.Stop();
        watch_.Clear();
        mode_ = Mode::Frames;
        reader_.Clear();
        reader_.Feed(reinterpret_cast<const uint8_t*>(rest.data()), rest.size());
        HandleFrame(item.frame, now);
        ServeInput(now);
        return;
    }
}

// The wake time is the earliest of: the idle poll, the down poll, a handshake deadline (only while
// up), the partial-frame deadline, or traceAt_ in a trace mode. While tracing past the settle
// time, it is a short poll when the line has room, otherwise the moment room returns, and never
// later than the guard's release. The result is never before now.
ServerLoop::Clock::time_point ServerLoop::NextWake(Clock::time_point now) const {
    Clock::time_point wake = now + kIdlePoll;
    if (!lineUp_) wake = std::min(wake, now + kDownPoll);
    if (mode_ == Mode::Frames) {
        if (auto at = handshake_.NextAt(); at && lineUp_) wake = std::min(wake, *at);
        if (auto at = reader_.PartialDeadline()) wake = std::min(wake, *at);
    } else {
        Clock::time_point at = traceAt_;
        if (mode_ == Mode::Tracing && now >= traceAt_) {
            at = LineHasRoom(now) ? now + kTracePoll : line_.ClearAt() - kLineAhead;
            if (guard_.Holding()) at = std::min(at, releaseAt_);
        }
        wake = std::min(wake, at);
    }
    return std::max(wake, now);
}

// Returns 1 once a device is gone, and 0 on a stop request without stay or when the stop flag is
// set.
int ServerLoop::Run(const std::atomic<bool>& stop, const sigset_t* waitMask) {
    uint8_t buf[4096];
    while (!stop) {
        auto now = Clock::now();
        if (line_.Gone()) {
            log_.Event("LINE", "GONE");
            std::fprintf(stderr, "cvserver: %s hung up\n", line_.PeerPath().c_str());
            return 1;
        }
        const bool up = line_.CheckUp();
        if (up != lineUp_) log_.Event("LINE", up ? "UP" : "DOWN");
        // A client that opens the line looks for the handshake.
        if (up && !lineUp_) handshake_.Offer(now);
        lineUp_ = up;

        // Input first: a client token that came in answers the handshake before any offer.
        PumpTrace(now);
        if (mode_ == Mode::Frames) ServeInput(now);
        if (up && mode_ == Mode::Frames) {
            if (auto burst = handshake_.Due(now)) {
                // The burst's last byte is left out of the log only; the line gets the whole
                // burst.
                std::string shown = *burst;
                shown.pop_back();
                log_.Event("HS", "OUT " + QuoteBytes(shown));
                line_.Write(*burst, kBurstBoundMs);
            }
        }
        // With stay set, a stop resets the current directory to the first root, drops buffered
        // input and offers the handshake again instead of exiting.
        if (stopRequested_) {
            stopRequested_ = false;
            if (!options_.stay) return 0;
            drives_.SetCwd(drives_.Root(0));
            reader_.Clear();
            handshake_.Offer(Clock::now());
            continue;
        }

        pollfd pfds[2];
        nfds_t n = 0;
        // The line is polled only while up; a down line is checked again after kDownPoll.
        if (lineUp_) pfds[n++] = {line_.Fd(), POLLIN, 0};
        // A console whose program closed it but still runs is looked at on the poll interval.
        const bool console = mode_ == Mode::Tracing && now >= traceAt_ && LineHasRoom(now) &&
                             trace_.Active() && !platform::PeerHungUp(trace_.ConsoleFd());
        if (console) pfds[n++] = {trace_.ConsoleFd(), POLLIN, 0};
        const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(NextWake(now) - now);
        const timespec ts{time_t(wait.count() / 1'000'000'000), long(wait.count() % 1'000'000'000)};
        // A timeout, a signal or a failed poll goes back to the top of the loop.
        if (ppoll(pfds, n, &ts, waitMask) <= 0) continue;

        now = Clock::now();
        // When the line is down, a ready console only wakes the loop; PumpTrace takes its output
        // on the next pass.
        if (!lineUp_) continue;
        if (pfds[0].revents & POLLIN) {
            if (const size_t got = line_.ReadAvailable(buf, sizeof buf)) LineInput(buf, got, now);
        } else if (pfds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // A pseudo-terminal shows the next check that its peer left; a device is gone.
            line_.DeviceFailed();
        }
    }
    return 0;
}

}  // namespace corvane::server
