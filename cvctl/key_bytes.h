// What cvctl sends for what it reads from standard input during a trace, as the console window
// sends keys: text in Windows-1251, Enter as 13, the terminal's erase (127) as the backspace
// code 8, the arrow keys as 37 to 40; other cursor and function keys send nothing. A character
// split across two reads is held back until it is whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::cvctl {

class KeyBytes {
  public:
    // Bytes of a pipe or file.
    std::string Feed(std::string_view input);
    // One PC key code of a terminal (a prefix 224 or 0, then the scan code, for cursor and
    // function keys).
    std::string Key(uint8_t code);

  private:
    std::string pending_;
    bool scanCodeNext_ = false;
};

}  // namespace corvane::cvctl
