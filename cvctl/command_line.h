// cvctl's command line: global options, then commands separated by "+".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::cvctl {

struct CommandSpec {
    std::string name;
    std::vector<std::string> args;
    bool direct = false;     // update-server --direct
    bool recursive = false;  // put -r, get -r
};

struct Invocation {
    std::string port = "COM1";
    int32_t baud = 115200;
    int32_t timeoutMs = 100;
    int32_t handshakeTimeoutMs = 30000;
    bool handshake = true;
    bool keepGoing = false;  // run the commands after one that failed
    std::vector<std::string> flash{"A"};
    std::vector<CommandSpec> commands;
    bool help = false;
    bool version = false;
};

// False with a reason for a usage error.
bool ParseCommandLine(const std::vector<std::string>& argv, Invocation& out, std::string& error);
const char* UsageText();

}  // namespace corvane::cvctl
