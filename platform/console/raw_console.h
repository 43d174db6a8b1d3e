// Raw, silent keyboard input on a terminal for the lifetime of the object: no echo, no line
// buffering, Enter arrives as 13, output processing stays on. The saved settings come back
// on every way out: destruction, exit(), and the signals that end a program. The terminal
// interface stays in the backend file the build picks (raw_console_termios.cpp).
#pragma once

namespace corvane::platform {

struct RawConsoleOptions {
    // Ctrl+C and Ctrl+\ still raise their signals; off, they arrive as the codes 3 and 28.
    bool keepInterruptKeys = true;
};

class RawConsole {
  public:
    // Does nothing when fd is no terminal.
    explicit RawConsole(int fd, RawConsoleOptions options = {});
    ~RawConsole();
    RawConsole(const RawConsole&) = delete;
    RawConsole& operator=(const RawConsole&) = delete;

    // True while the terminal is in raw mode because of this object.
    bool Active() const { return active_; }

  private:
    bool active_ = false;
};

}  // namespace corvane::platform
