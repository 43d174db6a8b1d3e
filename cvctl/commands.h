// The commands of cvctl, each on the remote operations of the client.
#pragma once

#include <string>

#include "cvclient/remote/session.h"
#include "cvctl/command_line.h"
#include "cvctl/terminal_ui.h"

namespace corvane::cvctl {

// Runs one command; true when it did its job (a transfer may have reported what it recovered
// from; any other command did its job when it reported nothing).
bool RunCommand(remote::Session& s, TerminalUi& ui, const CommandSpec& c);

// The payload of cd: "/" or "\" between components, no leading separator, one trailing "\";
// empty for the root.
std::string RemoteDirPath(const std::string& path);

}  // namespace corvane::cvctl
