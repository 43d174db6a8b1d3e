// The console of a traced program on the terminal: its output (code page 866) decoded to
// standard output, standard input relayed to the line, until the server sends "+++" on its own.
#pragma once

#include <cstdio>

#include "cvclient/remote/session.h"

namespace corvane::cvctl {

// True when the program ended, false when Ctrl-C ended the relay first. When input is a
// terminal it is read without line buffering and echo; after the end of the input the relay
// goes on waiting for the end of the program.
bool RelayConsole(remote::Session& s, int inputFd, std::FILE* output);

// Ends a trace that is still running: a valid request makes the server end the program and
// serve frames again. Its answer and the output still on its way are taken off the line. False
// when no answer came.
bool LeaveConsole(remote::Session& s);

}  // namespace corvane::cvctl
