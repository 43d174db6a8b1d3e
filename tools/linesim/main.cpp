// linesim: a null-modem line between two pseudo-terminals, at a given rate, with optional
// latency, byte damage and byte loss, for benchmarks and noise tests.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "corvane_version.h"
#include "platform/dosdevices/com_names.h"
#include "platform/posix/termination_signals.h"
#include "tools/linesim/relay.h"

namespace {

// Set by the termination handler and read by Relay::Run between waits.
std::atomic<bool> gStop{false};

// Only stores the flag; the interrupted wait returns and Run sees it.
void OnSignal(int) {
    gStop = true;
}

const char kUsage[] =
    "Usage: linesim --baud N [--latency-ms N] [--corrupt P] [--drop P] [--seed S]\n"
    "               [--rx-trigger N] [--link COMn]\n"
    "  or:  linesim --help | --version\n"
    "\n"
    "Makes two pseudo-terminals and prints their paths as the first two lines of standard\n"
    "output: the client side first, then the server side. Bytes cross at N/10 bytes per second\n"
    "each way (8N1), arrive --latency-ms later, and are damaged or lost with probability P each\n"
    "(decided by a generator seeded with S, default 1, so a run repeats). A side that nobody has\n"
    "open loses what reaches it; either side may close and open again. --rx-trigger N hands\n"
    "bytes over as a UART's receive FIFO does: N at a time as they arrive, fewer after four byte\n"
    "times without a byte (default: each byte when it arrives). --link COMn points the\n"
    "device link COMn at the client side. Ends on SIGINT or SIGTERM.\n";

// The whole text must be a number within [lo, hi]; the negated range test also refuses NaN, and
// empty text fails because nothing was parsed.
bool ParseNumber(const char* text, double lo, double hi, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= lo && v <= hi)) return false;
    out = v;
    return true;
}

// Help goes to standard output with status 0, while a problem goes to standard error with status
// 2.
int Usage(const char* problem) {
    if (problem) std::fprintf(stderr, "linesim: %s\n", problem);
    std::fputs(kUsage, problem ? stderr : stdout);
    return problem ? 2 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane;
    linesim::RelaySettings settings;
    bool haveBaud = false;
    int link = 0;
    // Every option other than help and version takes one value, which the loop steps over.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return Usage(nullptr);
        if (arg == "--version") {
            PrintVersion("linesim");
            return 0;
        }
        // "linesim --baud" ends here with status 2.
        if (i + 1 >= argc) return Usage(("missing value after " + arg).c_str());
        const char* value = argv[++i];
        double v = 0;
        // Fractions are cut off, so 9600.7 gives 9600; "0" is refused by the range.
        if (arg == "--baud" && ParseNumber(value, 1, 100'000'000, v)) {
            settings.baud = uint32_t(v);
            haveBaud = true;
        } else if (arg == "--latency-ms" && ParseNumber(value, 0, 60'000, v)) {
            // Fractional milliseconds are kept: 0.5 becomes 500 microseconds.
            settings.latency = std::chrono::microseconds(int64_t(v * 1000));
        } else if (arg == "--corrupt" && ParseNumber(value, 0, 1, v)) {
            settings.noise.corrupt = v;
        } else if (arg == "--drop" && ParseNumber(value, 0, 1, v)) {
            settings.noise.drop = v;
        } else if (arg == "--rx-trigger" && ParseNumber(value, 1, 4096, v)) {
            settings.rxTrigger = size_t(v);
        } else if (arg == "--seed") {
            char* end = nullptr;
            // Base 0 also takes hexadecimal "0x" and octal leading-zero forms.
            settings.seed = std::strtoull(value, &end, 0);
            if (end == value || *end != '\0') return Usage("--seed needs a whole number");
        } else if (arg == "--link") {
            // Returns 0 for names that are not COM1 to COM255, such as LPT1.
            link = platform::ComNumber(value);
            if (link == 0) return Usage("--link needs COM1 to COM255");
        } else {
            return Usage(("bad option or value: " + arg + " " + value).c_str());
        }
    }
    // Required even though RelaySettings has its own default rate.
    if (!haveBaud) return Usage("--baud is required");

    linesim::Relay relay(settings);
    std::string error;
    if (!relay.Open(&error)) {
        std::fprintf(stderr, "linesim: %s\n", error.c_str());
        return 1;
    }
    // Only after Open, because the link points at the client side's slave path.
    if (link && !platform::SetComLink(link, relay.ClientPath(), &error)) {
        std::fprintf(stderr, "linesim: %s\n", error.c_str());
        return 1;
    }

    // Installed before the paths are printed, and the mask is handed to Run, so a signal arriving
    // at any moment after this ends the loop.
    const sigset_t waitMask = platform::InstallTerminationHandler(OnSignal);

    // Flushed at once so a reader on a pipe gets both paths before Run blocks.
    std::printf("%s\n%s\n", relay.ClientPath().c_str(), relay.ServerPath().c_str());
    std::fflush(stdout);
    relay.Run(gStop, &waitMask);

    // The counts are printed only when some damage or loss was asked for.
    const bool noisy = settings.noise.corrupt > 0 || settings.noise.drop > 0;
    for (int from = 0; noisy && from < 2; ++from) {
        const auto& d = relay.Direction(from);
        std::fprintf(stderr, "linesim: %s: %llu lost, %llu damaged\n",
                     from == 0 ? "client->server" : "server->client",
                     (unsigned long long)d.Dropped(), (unsigned long long)d.Corrupted());
    }
    return 0;
}
