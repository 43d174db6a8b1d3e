// The keyboard as a PC console program sees it: a test whether a key is waiting and a silent
// read of one key code, with cursor and function keys as two codes (prefix, scan code).
// Works on any readable descriptor; put a terminal into raw mode first (RawConsole).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/console/key_decoder.h"

namespace corvane::platform {

// The descriptor of standard input, named here so the interface needs no system header.
inline constexpr int kStandardInput = 0;

class ConsoleKeys {
  public:
    // How long the rest of an escape sequence may take before a 27 counts as the Esc key.
    static constexpr int kDefaultEscWaitMs = 50;

    explicit ConsoleKeys(int fd = kStandardInput, int escWaitMs = kDefaultEscWaitMs);

    // The descriptor to poll() together with others; readable means KeyWaiting() is worth a look.
    int Fd() const { return fd_; }

    // True when a key code can be read at once. Reads what the terminal has sent; waits only
    // (at most the Esc wait) when the input ends in the start of an escape sequence.
    bool KeyWaiting();
    // A code decoded earlier is ready; no input needs to be read or waited for.
    bool KeyBuffered() const { return !codes_.empty(); }
    // The next key code, waiting up to timeoutMs (negative: until a key or the end of input).
    std::optional<uint8_t> ReadKey(int timeoutMs = -1);
    // The input has ended (end of file or a failed read) and every key of it has been read.
    bool AtEnd() const { return ended_ && codes_.empty() && !decoder_.Holding(); }

  private:
    bool Fill(int waitMs);
    bool ReadInput(int waitMs);
    void FinishSequence();
    void Queue(const std::vector<uint8_t>& codes);

    int fd_;
    int escWaitMs_;
    bool ended_ = false;
    KeyDecoder decoder_;
    std::deque<uint8_t> codes_;  // decoded codes not yet read
};

}  // namespace corvane::platform
