// The command line of cvserver.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cvserver/fault_plan.h"

namespace corvane::server {

struct DriveSpec {
    char letter = 0;  // upper case
    std::string dir;
};

struct ServerOptions {
    std::string lineDevice;  // --line
    bool pty = false;        // --pty
    std::vector<DriveSpec> drives;
    std::string flashLetters;
    std::string flashTool = "A:\\FDTOOL\\fdtool.exe";
    uint32_t baud = 115200;
    bool baudGiven = false;  // a --pty without it is not paced by any line
    std::string version;
    uint32_t blockSize = 0;  // --block-size; 0 until parsed: the default for the line
    // Longer than the longest client read time-out (1000 ms) plus its 100 ms pause before it
    // answers and the answer's time on a slow line, so a client reads one offer at a time.
    int burstGapMs = 1500;
    int link = 0;  // n of --link COMn
    bool stay = false;
    std::string logPath;
    FaultPlan faults;
};

inline constexpr size_t kMaxVersionLength = 17;  // with its carriage return, one 18-byte read
inline constexpr uint32_t kMaxBlockSize = 8189;  // one answer area of the client

enum class ParseResult { Run, Help, Version, Error };

// Fills out from argv; on Error, error holds the reason.
ParseResult ParseOptions(int argc, const char* const* argv, ServerOptions& out, std::string& error);

// The --help text.
std::string UsageText();

}  // namespace corvane::server
