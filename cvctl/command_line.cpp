#include "cvctl/command_line.h"

#include <charconv>
#include <map>

namespace corvane::cvctl {
namespace {

struct Arity {
    size_t min;
    size_t max;  // SIZE_MAX: the rest joined
};

const std::map<std::string, Arity>& Commands() {
    static const std::map<std::string, Arity> table = {
        {"drives", {0, 0}},
        {"drive", {1, 1}},
        {"cd", {1, 1}},
        {"ls", {0, 0}},
        {"get", {1, 2}},
        {"put", {1, 2}},
        {"rm", {1, 1}},
        {"rmdir", {1, 1}},
        {"mkdir", {1, 1}},
        {"mv", {2, 2}},
        {"mvdir", {2, 2}},
        {"cp", {2, 2}},
        {"cut", {2, 2}},
        {"attrib", {1, SIZE_MAX}},
        {"run", {1, SIZE_MAX}},
        {"trace", {1, SIZE_MAX}},
        {"protect", {0, 0}},
        {"unprotect", {0, 0}},
        {"update-server", {1, 2}},
        {"stop", {0, 0}},
    };
    return table;
}

bool ParseNumber(const std::string& text, int32_t& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool IsAttribChange(const std::string& a) {
    if (a.size() != 2 || (a[0] != '+' && a[0] != '-')) return false;
    const char c = char(a[1] & ~0x20);
    return c == 'R' || c == 'H' || c == 'S' || c == 'A';
}

bool CheckCommand(CommandSpec& c, std::string& error) {
    const auto it = Commands().find(c.name);
    if (it == Commands().end()) {
        error = "unknown command: " + c.name;
        return false;
    }
    if (c.name == "update-server") {
        std::vector<std::string> rest;
        for (const auto& a : c.args) {
            if (a == "--direct")
                c.direct = true;
            else
                rest.push_back(a);
        }
        c.args = rest;
    }
    const Arity arity = it->second;
    if (c.args.size() < arity.min || c.args.size() > arity.max) {
        error = "wrong number of arguments for " + c.name;
        return false;
    }
    if (c.name == "attrib") {
        for (size_t i = 1; i < c.args.size(); ++i) {
            if (!IsAttribChange(c.args[i])) {
                error = "attrib: not a change: " + c.args[i];
                return false;
            }
        }
    }
    if ((c.name == "run" || c.name == "trace") && c.args.size() > 1) {
        std::string joined = c.args[0];
        for (size_t i = 1; i < c.args.size(); ++i) joined += " " + c.args[i];
        c.args = {joined};
    }
    return true;
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& argv, Invocation& out, std::string& error) {
    size_t i = 0;
    bool flashGiven = false;
    auto value = [&](const std::string& option, std::string& v) {
        if (i + 1 >= argv.size()) {
            error = option + " needs a value";
            return false;
        }
        v = argv[++i];
        return true;
    };
    for (; i < argv.size() && argv[i].rfind("--", 0) == 0; ++i) {
        const std::string& o = argv[i];
        std::string v;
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
            if (!ParseNumber(v, n) || n < 0) {
                error = o + ": not a number: " + v;
                return false;
            }
            (o == "--baud"      ? out.baud
             : o == "--timeout" ? out.timeoutMs
                                : out.handshakeTimeoutMs) = n;
        } else if (o == "--flash") {
            if (!value(o, v)) return false;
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
    return "Usage: cvctl [OPTION]... COMMAND [ARG...] [+ COMMAND [ARG...]]...\n"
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
           "Commands:\n"
           "  drives                      drive letters; the current one with its free bytes\n"
           "  drive L                     make L the current drive, at its root\n"
           "  cd PATH                     change directory (relative to the drive root; cd \\ is "
           "the root)\n"
           "  ls                          directories (NAME\\) then files (NAME<TAB>SIZE)\n"
           "  get REMOTE [LOCAL]          download\n"
           "  put LOCAL [REMOTE]          upload\n"
           "  rm NAME                     delete a file\n"
           "  rmdir NAME                  delete a directory\n"
           "  mkdir NAME                  make a directory\n"
           "  mv OLD NEW                  rename a file\n"
           "  mvdir OLD NEW               rename a directory\n"
           "  cp SRC DST                  copy on the server (full paths, C:\\DOS\\A.TXT; the size\n"
           "                              comes from the last ls)\n"
           "  cut SRC DST                 move on the server (as cp)\n"
           "  attrib NAME [+R|-R|+H|-H|+S|-S|+A|-A]...\n"
           "                              show or change the attributes\n"
           "  run COMMANDLINE             run a program on the server\n"
           "  trace PROGRAM               run it with its console relayed here, until it ends\n"
           "  protect                     switch the flash-disk write protection on\n"
           "  unprotect                   switch it off\n"
           "  update-server FILE [DEST] [--direct]\n"
           "                              replace the server program\n"
           "  stop                        stop the server program\n"
           "\n"
           "The commands stop at the first one that fails (exit status 1) unless --keep-going is\n"
           "given; 0 when every command did its job, 2 for a usage error.\n";
}

}  // namespace corvane::cvctl
