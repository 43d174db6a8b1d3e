#include "cvctl/trace_relay.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "cvclient/link/exchange.h"
#include "cvclient/remote/run_trace.h"
#include "cvctl/interrupt.h"
#include "cvctl/key_bytes.h"
#include "platform/console/console_keys.h"
#include "platform/console/raw_console.h"
#include "protocol/code_pages.h"
#include "protocol/command_catalogue.h"

namespace corvane::cvctl {
namespace {

constexpr int kLeaveTries = 3;
// A server that has just sent "+++" answers after its pause.
constexpr auto kLeaveWait = std::chrono::seconds(5);

// Relays what the input offers within one poll interval; false once it has ended.
bool RelayInput(remote::Session& s, int inputFd, platform::ConsoleKeys* keys, KeyBytes& bytes) {
    pollfd p{inputFd, POLLIN, 0};
    if (!(keys && keys->KeyBuffered()) && poll(&p, 1, remote::kConsolePollMs) <= 0) return true;
    if (keys) {
        std::string out;
        while (keys->KeyWaiting())
            if (const auto code = keys->ReadKey(0)) out += bytes.Key(*code);
        remote::SendKeys(s, out);
        return !keys->AtEnd();
    }
    char buf[256];
    const ssize_t n = ::read(inputFd, buf, sizeof buf);
    if (n > 0) remote::SendKeys(s, bytes.Feed(std::string_view(buf, size_t(n))));
    return n > 0 || (n < 0 && errno == EINTR);
}

}  // namespace

bool RelayConsole(remote::Session& s, int inputFd, std::FILE* output) {
    // A terminal gives keys, raw and unechoed (Ctrl-C still interrupts); anything else bytes.
    const platform::RawConsole raw(inputFd);
    std::optional<platform::ConsoleKeys> terminalKeys;
    if (raw.Active()) terminalKeys.emplace(inputFd);
    KeyBytes bytes;
    bool inputOpen = true;
    while (!Interrupted()) {
        if (inputOpen) {
            inputOpen = RelayInput(s, inputFd, terminalKeys ? &*terminalKeys : nullptr, bytes);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(remote::kConsolePollMs));
        }
        const std::string chunk = remote::ConsolePoll(s);
        if (remote::IsEndOfProgram(chunk)) return true;
        if (!chunk.empty()) {
            std::fputs(Dos2Win(chunk).c_str(), output);
            std::fflush(output);
        }
    }
    return false;
}

bool LeaveConsole(remote::Session& s) {
    for (int attempt = 0; attempt < kLeaveTries; ++attempt) {
        // The current-drive query: answered in every state of a server, and changes nothing.
        if (link::SendRequest(s.port, cmd::kDrives, cmd::kCurrentDrive, "") != 0) return false;
        // Read until the answer has come and a whole read stays empty after it.
        std::string seen;
        const auto deadline = std::chrono::steady_clock::now() + kLeaveWait;
        while (std::chrono::steady_clock::now() < deadline) {
            char area[remote::kConsoleChunk];
            uint32_t count = sizeof area;
            if (s.port.ReadPort(area, count) != 0) count = 0;
            if (count == 0 && seen.find("ATANS") != std::string::npos) return true;
            seen.append(area, count);
        }
    }
    return false;
}

}  // namespace corvane::cvctl
