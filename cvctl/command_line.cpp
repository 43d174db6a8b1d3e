/*
 * Turns cvctl's argument words into an Invocation and builds the --help text from the command
 * table. ParseCommandLine reads the leading "--" options, then splits the remaining words at "+"
 * into commands. It hands each command to CheckCommand, which finds it with FindCommand and
 * reshapes its words by the command's ArgForm before counting them. CommandList walks Commands()
 * in table order, and UsageText builds its text once.
 */
#include "cvctl/command_line.h"

#include <charconv>

#include "cvctl/commands.h"

namespace corvane::cvctl {
namespace {

// Accepts only a whole decimal number that fits int32_t. "12x" leaves end short and "99999999999"
// gives result_out_of_range, so both fail; from_chars also does not parse a leading "+".
bool ParseNumber(const std::string& text, int32_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool IsAttribChange(const std::string& a) {
    if (a.size() != 2 || (a[0] != '+' && a[0] != '-')) return false;
    // Clearing bit 0x20 upper-cases an ASCII letter, so "+r" passes like "+R", while "-x" becomes
    // 'X' and fails.
    const char c = char(a[1] & ~0x20);
    return c == 'R' || c == 'H' || c == 'S' || c == 'A';
}

bool CheckCommand(CommandSpec& c, std::string& error) {
    const CommandInfo* info = FindCommand(c.name);
    if (info == nullptr) {
        error = "unknown command: " + c.name;
        return false;
    }
    // Every "--direct" is removed wherever it stands, before the count, so "update-server F
    // --direct" counts as one argument.
    if (info->form == ArgForm::DirectOption) {
        std::vector<std::string> rest;
        for (const auto& a : c.args) {
            if (a == "--direct")
                c.direct = true;
            else
                rest.push_back(a);
        }
        c.args = rest;
    }
    // Only a leading "-r" counts: "get -r D L" keeps two arguments, while in "get D -r" the "-r"
    // stays as the local name.
    if (info->form == ArgForm::RecursiveOption && !c.args.empty() && c.args[0] == "-r") {
        c.recursive = true;
        c.args.erase(c.args.begin());
    }
    if (c.args.size() < info->minArgs || c.args.size() > info->maxArgs) {
        error = "wrong number of arguments for " + c.name;
        return false;
    }
    if (info->form == ArgForm::AttribChanges) {
        for (size_t i = 1; i < c.args.size(); ++i) {
            if (!IsAttribChange(c.args[i])) {
                error = "attrib: not a change: " + c.args[i];
                return false;
            }
        }
    }
    // Joining comes after the count check, so maxArgs limits the words: "run echo a b" passes as
    // three and becomes the single argument "echo a b".
    if (info->form == ArgForm::JoinRest && c.args.size() > 1) {
        std::string joined = c.args[0];
        for (size_t i = 1; i < c.args.size(); ++i) joined += " " + c.args[i];
        c.args = {joined};
    }
    return true;
}

// "  NAME SYNOPSIS" with its help from column 30; a longer one has its help on the next line.
std::string CommandList() {
    // Example: "  drive L" is 9 characters and gets 21 spaces. A head of 30 or more moves its help
    // to the next line, and each "\n" in the help also starts a line at this column.
    constexpr size_t kHelpColumn = 30;
    const std::string indent(kHelpColumn, ' ');
    std::string out;
    for (const CommandInfo& c : Commands()) {
        std::string head = std::string("  ") + c.name;
        if (*c.synopsis != '\0') head += std::string(" ") + c.synopsis;
        out += head;
        if (head.size() < kHelpColumn)
            out += std::string(kHelpColumn - head.size(), ' ');
        else
            out += "\n" + indent;
        for (const char* p = c.help; *p != '\0'; ++p)
            out += *p == '\n' ? "\n" + indent : std::string(1, *p);
        out += "\n";
    }
    return out;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& argv, Invocation& out, std::string& error) {
    size_t i = 0;
    bool flashGiven = false;
    // Moves i onto the option's value, so the loop's ++i then steps past it; a missing value is a
    // usage error.
    auto value = [&](const std::string& option, std::string& v) {
        if (i + 1 >= argv.size()) {
            error = option + " needs a value";
            return false;
        }
        v = argv[++i];
        return true;
    };
    // Options count only before the first word not starting with "--"; later ones, such as
    // --direct, belong to commands.
    for (; i < argv.size() && argv[i].rfind("--", 0) == 0; ++i) {
        const std::string& o = argv[i];
        std::string v;
        // Parsing ends here, so words after --help or --version are not checked.
        if (o == "--help" || o == "--version") {
            (o == "--help" ? out.help : out.version) = true;
            return true;
        }
        if (o == "--no-handshake") {
            out.handshake = false;
        } else if (o == "--keep-going") {
            out.keepGoing = true;
        } else if (o == "--port") {
            if (!value(o, out.port)) return false;
        } else if (o == "--baud" || o == "--timeout" || o == "--handshake-timeout") {
            int32_t n = 0;
            if (!value(o, v)) return false;
            // A negative number parses but is refused.
            if (!ParseNumber(v, n) || n < 0) {
                error = o + ": not a number: " + v;
                return false;
            }
            (o == "--baud"      ? out.baud
             : o == "--timeout" ? out.timeoutMs
                                : out.handshakeTimeoutMs) = n;
        } else if (o == "--flash") {
            if (!value(o, v)) return false;
            // The first --flash replaces the default "A"; a third is refused.
            if (!flashGiven) out.flash.clear();
            flashGiven = true;
            if (out.flash.size() == 2) {
                error = "--flash: at most two flash disks";
                return false;
            }
            out.flash.push_back(v);
        } else {
            error = "unknown option: " + o;
            return false;
        }
    }
    out.commands.clear();
    while (i < argv.size()) {
        CommandSpec c;
        c.name = argv[i++];
        while (i < argv.size() && argv[i] != "+") c.args.push_back(argv[i++]);
        if (i < argv.size()) ++i;  // the "+"
        if (!CheckCommand(c, error)) return false;
        out.commands.push_back(c);
    }
    if (out.commands.empty()) {
        error = "no command";
        return false;
    }
    return true;
}

const char* UsageText() {
    // Built on the first call; the string is static, so the returned pointer stays valid until the
    // program ends.
    static const std::string text =
        "Usage: cvctl [OPTION]... COMMAND [ARG...] [+ COMMAND [ARG...]]...\n"
        "  or:  cvctl --help | --version\n"
        "\n"
        "Opens the port, makes the handshake with the server and runs the commands in order.\n"
        "\n"
        "Options:\n"
        "  --port COMn|DEVICE          the port (default COM1) or a device path\n"
        "  --baud N                    line speed (default 115200)\n"
        "  --timeout MS                read time-out of the port (default 100)\n"
        "  --no-handshake              for a server that already serves requests\n"
        "  --handshake-timeout MS      give up the handshake after MS (default 30000)\n"
        "  --flash LETTER              a flash disk of the server (at most two; default A)\n"
        "  --keep-going                run the commands after one that failed\n"
        "  --help                      show this text and exit\n"
        "  --version                   show the program's version and exit\n"
        "\n"
        "Commands:\n" +
        CommandList() +
        "\n"
        "The commands stop at the first one that fails (exit status 1) unless --keep-going is\n"
        "given; 0 when every command did its job, 2 for a usage error. A put -r or get -r\n"
        "needs a drive (and cd) before it in the same call; it copies everything it can\n"
        "and fails when any file failed or was skipped.\n";
    return text.c_str();
}

}  // namespace corvane::cvctl
