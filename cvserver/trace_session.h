// A program run under trace: on a console (pseudo-terminal) of its own, its output converted to
// code page 866 for the line, the line's bytes (Windows-1251) converted to UTF-8 as its input.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "platform/serial/pseudo_terminal.h"

namespace corvane::server {

// The length of the longest prefix of text that does not end inside a UTF-8 sequence.
size_t CompleteUtf8Prefix(std::string_view text);

class TraceSession {
  public:
    TraceSession() = default;
    ~TraceSession() { Stop(); }
    TraceSession(const TraceSession&) = delete;
    TraceSession& operator=(const TraceSession&) = delete;

    // Starts the shell command in dirFd on a new 80 x 25 console whose erase key is Backspace
    // (0x08), as the client sends it, and erases whole UTF-8 characters. The program leads a
    // process group of its own. Returns 0, or 21 when no console or process can be made.
    int Start(const std::string& command, int dirFd);
    bool Active() const { return console_.master.Valid(); }
    int ConsoleFd() const { return console_.master.Get(); }

    // What the program wrote since the last call, in code page 866: at most about max bytes, so
    // that a program is held up by its console rather than outrunning a slow line.
    std::string TakeOutput(size_t max);
    // Key bytes from the line, in Windows-1251 (CR is Enter).
    void Input(std::string_view bytes);
    // True once the program has ended; it is reaped, and whatever it left running in its
    // process group (background children) is ended with it.
    bool Ended();
    // Hangs up the console and ends the program's process group.
    void Stop();

  private:
    void EndProgram();

    platform::PseudoTerminal console_;
    pid_t pid_ = -1;       // the program, and its process group while it is not reaped
    std::string partial_;  // UTF-8 bytes of a character not yet complete
};

}  // namespace corvane::server
