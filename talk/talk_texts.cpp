/*
 * Formats a printf-style text to standard output and flushes after every call, so no text waits in
 * the buffer.
 */
#include "talk/talk_texts.h"

#include <cstdarg>
#include <cstdio>

namespace corvane::talk {

void Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

}  // namespace corvane::talk
