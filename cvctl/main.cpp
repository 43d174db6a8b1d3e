// cvctl: the remote operations of the client from the command line, in one session per call.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "corvane_version.h"
#include "cvclient/link/error_report.h"
#include "cvclient/link/handshake.h"
#include "cvclient/link/port_operations.h"
#include "cvclient/remote/session.h"
#include "cvctl/command_line.h"
#include "cvctl/commands.h"
#include "cvctl/interrupt.h"
#include "cvctl/port_target.h"
#include "cvctl/terminal_ui.h"

namespace {

using namespace corvane;

// The handshake stops at a deadline or at Ctrl-C, whichever comes first. Input is purged before it
// so stale bytes are not taken as an answer, and both directions after it so the first command
// starts on an empty line.
bool Handshake(link::PortOperations& port, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    link::HandshakeHooks hooks;
    hooks.delay = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    hooks.cancelled = [deadline] {
        return cvctl::Interrupted() || std::chrono::steady_clock::now() > deadline;
    };
    port.PurgeRx();
    std::string version;
    if (!link::HandshakeLoop(port, hooks, version, link::kHandshakeReanswerMs)) return false;
    port.PurgeTx();
    port.PurgeRx();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    cvctl::Invocation inv;
    std::string error;
    // argv[0] is left out. A usage error prints the reason and the usage text, then exits with 2.
    if (!cvctl::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), inv, error)) {
        std::fprintf(stderr, "cvctl: %s\n%s", error.c_str(), cvctl::UsageText());
        return 2;
    }
    if (inv.help) {
        std::fputs(cvctl::UsageText(), stdout);
        return 0;
    }
    if (inv.version) {
        corvane::PrintVersion("cvctl");
        return 0;
    }
    if (inv.commandNames) {
        std::fputs(cvctl::CommandNames().c_str(), stdout);
        return 0;
    }
    cvctl::InstallInterruptHandler();

    cvctl::PortTarget target;
    // Resolve gives 0, with a reason in error, for a port it cannot use.
    const uint8_t portNumber = target.Resolve(inv.port, error);
    if (portNumber == 0) {
        std::fprintf(stderr, "cvctl: %s: %s\n", inv.port.c_str(), error.c_str());
        return 1;
    }
    cvctl::TerminalUi ui(isatty(STDERR_FILENO) != 0);
    link::ErrorReporter reporter(&ui);
    link::PortOperations port(reporter);
    port.PortNumber = portNumber;
    port.CurrentBaud = inv.baud;
    port.RxTimeout = inv.timeoutMs;
    // A port that cannot be opened ends the run with status 1.
    if (!port.ReopenPort()) return 1;

    remote::Session session(port, ui);
    ui.Attach(&session);
    // The first two --flash letters become the session's flash disks; the parser allows no more
    // than two.
    session.FlashDisk1 = inv.flash.size() > 0 ? inv.flash[0] : "";
    session.FlashDisk2 = inv.flash.size() > 1 ? inv.flash[1] : "";
    if (inv.handshake && !Handshake(port, inv.handshakeTimeoutMs)) {
        std::fprintf(stderr, "cvctl: no handshake with the server within %d ms\n",
                     inv.handshakeTimeoutMs);
        return 1;
    }
    // The session is marked connected even under --no-handshake, where no answer has been seen.
    session.Connected = true;

    // A command that failed leaves the server where the next one must not act blindly.
    bool ok = true;
    for (const auto& c : inv.commands) {
        // Ctrl-C between commands stops the loop, and the exit status is then 1 even if every
        // finished command succeeded.
        if (cvctl::Interrupted()) break;
        if (cvctl::RunCommand(session, ui, c)) continue;
        ok = false;
        if (!inv.keepGoing) break;
    }
    return ok && !cvctl::Interrupted() ? 0 : 1;
}
