// Running programs on the server: run with its answer check, trace with the console stream that
// follows it (start, poll, keys), and the command line.
#pragma once

#include <string>
#include <string_view>

#include "cvclient/remote/session.h"

namespace corvane::remote {

// The run request; the text goes in Windows-1251 as the window holds it.
void SerExecute(Session& s, const std::string& text);
// The trace request; no answer is read here (the console start discards it).
void SerTrace(Session& s, const std::string& text);

void RunSelectedFile(Session& s);  // "Выполнить" on the selected file
void TraceSelectedFile(Session& s);  // "Трассировать": trace request, then the console window

// The console stream after a trace request.
inline constexpr int kConsolePollMs = 40;
inline constexpr uint32_t kConsoleChunk = 1024;
inline constexpr char kEndOfProgram[] = "+++";

// Waits 500 ms and discards one read: the trace request's answer, if it came.
void ConsoleStart(Session& s);
// One poll: up to 1024 bytes, cut at the first zero byte (code page 866, not converted).
std::string ConsolePoll(Session& s);
// "+++" as the whole of one poll marks the end of the program.
bool IsEndOfProgram(std::string_view chunk);
// Sends key bytes as they are; write errors are ignored.
void SendKeys(Session& s, std::string_view bytes);

}  // namespace corvane::remote
