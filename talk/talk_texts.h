// Console texts that more than one talk program prints, and the output helper they all use:
// every text goes out at once, even when standard output is a pipe.
#pragma once

namespace corvane::talk {

inline constexpr char kUdpBanner[] = "\nOrvex WinSock Talk_UDP Example\n\n";
inline constexpr char kUdpStartText[] = "Start to talk, any press will be broadcast...\n";
inline constexpr char kTerminatedText[] = "\nProgram terminated\n";

// printf to standard output, flushed.
[[gnu::format(printf, 1, 2)]] void Print(const char* format, ...);

}  // namespace corvane::talk
