// cvserver: the board side of the serial link. Serves local directories as drives over a serial
// device or a pseudo-terminal.
#include <signal.h>

#include <atomic>
#include <cstdio>

#include "corvane_version.h"
#include "cvserver/drive_table.h"
#include "cvserver/frame_log.h"
#include "cvserver/open_beneath.h"
#include "cvserver/options.h"
#include "cvserver/replacing_writer.h"
#include "cvserver/server_line.h"
#include "cvserver/server_loop.h"
#include "platform/dosdevices/com_names.h"
#include "platform/posix/termination_signals.h"

namespace {

// Written from the signal handler, so it is atomic; the server loop receives it through Run.
std::atomic<bool> gStop{false};

void OnSignal(int) {
    gStop = true;
}

// Prints the reason and gives exit status 1, the status of each start-up failure after option
// parsing.
int Fail(const std::string& why) {
    std::fprintf(stderr, "cvserver: %s\n", why.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane;
    using namespace corvane::server;
    ServerOptions options;
    std::string error;
    // Help and version exit with 0, a bad command line with 2.
    switch (ParseOptions(argc, argv, options, error)) {
        case ParseResult::Help:
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        case ParseResult::Version:
            corvane::PrintVersion("cvserver");
            return 0;
        case ParseResult::Error:
            std::fprintf(stderr, "cvserver: %s\nTry 'cvserver --help'.\n", error.c_str());
            return 2;
        case ParseResult::Run:
            break;
    }
    // Checked before the drives are set up, so the server never runs where OpenBeneath cannot
    // confine a walk.
    if (!OpenBeneathAvailable())
        return Fail("this system cannot confine paths to the drives (openat2 is missing)");

    DriveTable drives;
    for (const DriveSpec& d : options.drives)
        if (!drives.Add(d.letter, d.dir, error)) return Fail(error);
    // ParseOptions already checked that each flash letter names a given drive.
    for (char f : options.flashLetters) drives.MarkFlash(f);
    // No upload is under way yet: a temporary on the drives is from one that was cut off.
    RemoveStaleTemporaries(drives);

    FrameLog log;
    if (!log.Open(options.logPath, error)) return Fail(error);

    ServerLine line;
    // A pseudo-terminal gets the baud only when --baud was given; 0 leaves its output unpaced.
    const bool opened = options.pty ? line.OpenPty(options.baudGiven ? options.baud : 0, error)
                                    : line.OpenDevice(options.lineDevice, options.baud, error);
    if (!opened) return Fail(error);
    if (options.link && !platform::SetComLink(options.link, line.PeerPath(), &error))
        return Fail(error);

    // The returned mask is handed to the loop, which uses it while it waits.
    const sigset_t waitMask = platform::InstallTerminationHandler(OnSignal);

    // The peer path is flushed at once, so a parent reading standard output through a pipe gets it
    // before the server starts serving.
    if (options.pty) {
        std::printf("%s\n", line.PeerPath().c_str());
        std::fflush(stdout);
    }
    ServerLoop loop(options, drives, line, log);
    return loop.Run(gStop, &waitMask);
}
