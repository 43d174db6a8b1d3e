/*
 * Sends run and trace requests, with the window's text recoded to Windows-1251, and reads the
 * console stream a trace leaves on the port. Each entry point takes the session's busy guard, so a
 * call made from inside another operation's event processing does nothing. Run waits for the
 * answer and reports its status. Trace only sends; ConsoleStart later discards that answer before
 * polling begins.
 */
#include "cvclient/remote/run_trace.h"

#include <cstring>
#include <vector>

#include "cvclient/remote/exchange_steps.h"
#include "cvclient/remote/listing.h"
#include "protocol/code_pages.h"
#include "protocol/command_catalogue.h"

namespace corvane::remote {

void SerExecute(Session& s, const std::string& text) {
    // Empty text returns before the guard, so nothing is sent and nothing reported.
    if (text.empty()) return;
    Session::Guard guard(s);
    if (!guard) return;
    const Reply r = Exchange(s, cmd::kRun, cmd::kRunProgram, ToWin1251(text));
    ReportResult(s, r.status);
}

void SerTrace(Session& s, const std::string& text) {
    Session::Guard guard(s);
    if (!guard) return;
    SendStep(s, cmd::kRun, cmd::kTraceProgram, ToWin1251(text));
}

void RunSelectedFile(Session& s) {
    if (PlaceKnown(s)) SerExecute(s, s.SelectedSerItem);
}

void TraceSelectedFile(Session& s) {
    if (s.SelectedSerItem.empty()) return;
    Session::Guard guard(s);
    if (!guard || !PlaceKnown(s)) return;
    SerTrace(s, s.SelectedSerItem);
    // The console window opens only after the request has been sent under the guard.
    s.ui.ShowConsole();
}

void ConsoleStart(Session& s) {
    Session::Guard guard(s);
    if (!guard) return;
    s.Sleep(500);
    std::vector<uint8_t> area(kConsoleChunk, 0);
    uint32_t count = kConsoleChunk;
    // Whatever this read brings is thrown away, and so is its result.
    s.port.ReadPort(area.data(), count);
}

std::string ConsolePoll(Session& s) {
    Session::Guard guard(s);
    if (!guard) return {};
    // The buffer is twice the read size and zero-filled, so strnlen, capped at kConsoleChunk,
    // always stays inside it. A chunk with no zero byte yields all 1024 bytes.
    std::vector<char> area(2 * kConsoleChunk, 0);
    uint32_t count = kConsoleChunk;
    s.port.ReadPort(area.data(), count);
    return std::string(area.data(), strnlen(area.data(), kConsoleChunk));
}

bool IsEndOfProgram(std::string_view chunk) {
    return chunk == kEndOfProgram;
}

void SendKeys(Session& s, std::string_view bytes) {
    if (!bytes.empty()) s.port.WritePort(bytes.data(), uint32_t(bytes.size()));
}

}  // namespace corvane::remote
