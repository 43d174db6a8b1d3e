// Pseudo-terminal pairs: the program keeps the master end and hands the slave path to a peer
// (the test line of cvserver and linesim, the console of a traced program).
#pragma once

#include <string>

#include "platform/posix/unique_fd.h"

namespace corvane::platform {

struct PseudoTerminal {
    UniqueFd master;        // non-blocking, close-on-exec
    std::string slavePath;  // /dev/pts/N
};

enum class PtyUse {
    // A serial line stand-in: raw 8-bit settings on the slave side, and the master reports a
    // hang-up until a peer opens the slave, so a program can tell that nobody listens yet.
    Line,
    // A console for a child program: the usual terminal settings, left to the caller.
    Console,
};

// Opens a master and unlocks its slave. False with a reason.
bool OpenPseudoTerminal(PseudoTerminal& out, PtyUse use, std::string* error = nullptr);

// True while the slave side has no opener (after PtyUse::Line, or after the last opener closed
// it): reads of the master then fail with EIO and poll reports a hang-up.
bool PeerHungUp(int masterFd);

}  // namespace corvane::platform
