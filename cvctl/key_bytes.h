// What cvctl sends for the bytes it reads from standard input during a trace: text in
// Windows-1251 as the console window sends it, Enter as 13, the terminal's erase (127) as the
// backspace code 8. A character split across two reads is held back until it is whole.
#pragma once

#include <string>
#include <string_view>

namespace corvane::cvctl {

class KeyBytes {
public:
    std::string Feed(std::string_view input);

private:
    std::string pending_;
};

}  // namespace corvane::cvctl
