// Start and stop of the socket library around a talk program. BSD sockets need neither, so
// both succeed at once here; the failure path and its text stay for systems that do.
#pragma once

namespace corvane::talk {

// Starts the socket library (version 1.1); on failure prints the one text for it and
// returns false.
bool StartSocketLibrary();
void StopSocketLibrary();

}  // namespace corvane::talk
