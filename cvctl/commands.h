// The commands of cvctl, each on the remote operations of the client.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cvclient/remote/session.h"
#include "cvctl/command_line.h"
#include "cvctl/terminal_ui.h"

namespace corvane::cvctl {

// How a command tells whether it did its job: by itself, or (Reports) by having reported
// nothing. A transfer judges by itself, so that what it recovered from (a block sent again, an
// answer asked again) stays a warning.
enum class Verdict { Done, Failed, Reports };

// What the command line does with a command's words before the arity check.
enum class ArgForm {
    Plain,
    JoinRest,         // one argument: the words joined with single spaces
    AttribChanges,    // a name, then changes such as +R or -H
    DirectOption,     // "--direct" anywhere among the words sets CommandSpec::direct
    RecursiveOption,  // "-r" as the first word sets CommandSpec::recursive
};

// One command of cvctl: the parser, the handler and the --help text all read this.
struct CommandInfo {
    const char* name;
    const char* synopsis;  // after the name in --help
    const char* help;      // "\n" between lines
    size_t minArgs;
    size_t maxArgs;  // before JoinRest joins them
    ArgForm form;
    Verdict (*run)(remote::Session&, TerminalUi&, const CommandSpec&);
};

// In the order --help lists them.
const std::vector<CommandInfo>& Commands();
// Null for an unknown name.
const CommandInfo* FindCommand(const std::string& name);

// Runs one command; true when it did its job (a transfer may have reported what it recovered
// from; any other command did its job when it reported nothing).
bool RunCommand(remote::Session& s, TerminalUi& ui, const CommandSpec& c);

// The payload of cd: "/" or "\" between components, no leading separator, one trailing "\";
// empty for the root.
std::string RemoteDirPath(const std::string& path);

}  // namespace corvane::cvctl
