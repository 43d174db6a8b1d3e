// Ctrl-C: the handler only sets a flag; transfers read it as their cancel button, the trace
// relay and the command loop stop on it. A second Ctrl-C ends the program at once.
#pragma once

namespace corvane::cvctl {

void InstallInterruptHandler();
bool Interrupted();

}  // namespace corvane::cvctl
