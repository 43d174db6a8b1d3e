#include "cvctl/commands.h"

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>

#include "cvclient/remote/attributes.h"
#include "cvclient/remote/connection.h"
#include "cvclient/remote/download.h"
#include "cvclient/remote/drives.h"
#include "cvclient/remote/file_ops.h"
#include "cvclient/remote/flash.h"
#include "cvclient/remote/listing.h"
#include "cvclient/remote/run_trace.h"
#include "cvclient/remote/server_update.h"
#include "cvclient/remote/upload.h"
#include "cvctl/trace_relay.h"
#include "protocol/result_codes.h"

namespace corvane::cvctl {
namespace {

using Args = std::vector<std::string>;

// After "+++" a server keeps the line to itself for longer than a console poll and a read
// time-out, so that the marker stays a burst of its own; a request sent earlier gets no answer.
constexpr int kAfterTraceMs = 1500;

bool Fail(const std::string& what) {
    std::fprintf(stderr, "cvctl: %s\n", what.c_str());
    return false;
}

// The free bytes shown in a drive caption, as the unsigned number they were.
uint32_t CaptionFree(const std::string& caption) {
    const size_t at = caption.find("(Free: ");
    if (at == std::string::npos) return 0;
    return uint32_t(std::strtol(caption.c_str() + at + 7, nullptr, 10));
}

bool Drives(remote::Session& s, TerminalUi& ui, const Args&) {
    remote::FillSerDiskListBox(s);
    const std::string current = ui.driveText.substr(0, 1);
    for (const auto& letter : ui.driveItems) {
        if (letter == current)
            std::printf("%s: *  free %u\n", letter.c_str(), CaptionFree(ui.driveText));
        else
            std::printf("%s:\n", letter.c_str());
    }
    return true;
}

bool Drive(remote::Session& s, TerminalUi& ui, const Args& a) {
    if (remote::SetSerSetDisk(s, a[0]) != 0) return true;
    ui.driveText = a[0].substr(0, 1);
    remote::ShowRootPath(s);
    remote::SerChDir(s, "");
    return true;
}

bool Cd(remote::Session& s, TerminalUi& ui, const Args& a) {
    const std::string path = RemoteDirPath(a[0]);
    if (remote::SerChDir(s, path) == 0)
        ui.pathLabel = s.SerRootPath + (path.empty() ? path : path.substr(0, path.size() - 1));
    return true;
}

bool Ls(remote::Session& s, TerminalUi&, const Args&) {
    int32_t n = 0;
    if (remote::GetSerFileDirList(s, remote::kListDirectories, n) == 0)
        for (int32_t i = 0; i < n; ++i)
            if (!s.ListingNames[size_t(i)].empty())
                std::printf("%s\\\n", s.ListingNames[size_t(i)].c_str());
    if (remote::GetSerFileDirList(s, remote::kListFiles, n) == 0)
        for (int32_t i = 0; i < n; ++i)
            if (!s.ListingNames[size_t(i)].empty())
                std::printf("%s\t%u\n", s.ListingNames[size_t(i)].c_str(),
                            s.ListingSizes[size_t(i)]);
    return true;
}

bool Get(remote::Session& s, TerminalUi&, const Args& a) {
    std::string local;
    if (a.size() > 1) {
        local = a[1];
    } else {
        const std::string name = remote::LocalFileName(a[0]);
        if (!remote::IsSafeLocalName(name)) return Fail("get: give a local name for " + a[0]);
        local = "./" + name;
    }
    s.ui.SetMultiFile(false);
    return remote::GetFileFromSer(s, a[0], local) == 0;
}

bool Put(remote::Session& s, TerminalUi&, const Args& a) {
    s.ui.SetMultiFile(false);
    remote::SendFileToSer(s, a[0], a.size() > 1 ? a[1] : remote::LocalFileName(a[0]));
    return true;
}

bool Paste(remote::Session& s, const Args& a, int32_t mode) {
    const size_t slash = a[0].rfind('\\');
    s.ClipName = slash == std::string::npos ? a[0] : a[0].substr(slash + 1);
    s.ClipSize = remote::FindSerFileSize(s, s.ClipName);
    s.ClipSource = a[0];
    s.ClipDest = a[1];
    s.ClipMode = mode;
    remote::SerPaste(s);
    return true;
}

bool Attrib(remote::Session& s, TerminalUi& ui, const Args& a) {
    s.SelectedSerItem = a[0];
    ui.attribChanges.assign(a.begin() + 1, a.end());
    remote::N10Click(s);
    return true;
}

bool Trace(remote::Session& s, TerminalUi&, const Args& a) {
    remote::SerTrace(s, a[0]);
    remote::ConsoleStart(s);
    if (!RelayConsole(s, STDIN_FILENO, stdout)) {
        if (!LeaveConsole(s)) return Fail("trace: interrupted; the server did not answer");
        return Fail("trace: interrupted");
    }
    s.Sleep(kAfterTraceMs);
    return true;
}

bool UpdateServer(remote::Session& s, TerminalUi& ui, const CommandSpec& c) {
    ui.disableCache = c.direct;
    const int r = remote::UpdateSerFile(s, c.args[0], c.args.size() > 1 ? c.args[1] : "C:\\");
    switch (r) {
        case 0:
            return true;
        case -1:
            return Fail("update-server: the file name is longer than 12 characters");
        case rc::kPortNotOpen:
            return Fail("update-server: the port is not open");
        case rc::kCannotOpenForRead:
            return Fail("update-server: cannot read " + c.args[0]);
        default:
            return true;  // reported
    }
}

}  // namespace

std::string RemoteDirPath(const std::string& path) {
    std::string p;
    for (char c : path) p += c == '/' ? '\\' : c;
    while (!p.empty() && p.front() == '\\') p.erase(0, 1);
    while (!p.empty() && p.back() == '\\') p.pop_back();
    return p.empty() ? p : p + "\\";
}

bool RunCommand(remote::Session& session, TerminalUi& ui, const CommandSpec& c) {
    using Handler = std::function<bool(remote::Session&, TerminalUi&, const Args&)>;
    static const std::map<std::string, Handler> handlers = {
        {"drives", Drives},
        {"drive", Drive},
        {"cd", Cd},
        {"ls", Ls},
        {"get", Get},
        {"put", Put},
        {"rm",
         [](auto& s, auto&, const Args& a) {
             remote::SerDeleteFile(s, a[0]);
             return true;
         }},
        {"rmdir",
         [](auto& s, auto&, const Args& a) {
             remote::SerDeleteDir(s, a[0]);
             return true;
         }},
        {"mkdir",
         [](auto& s, auto&, const Args& a) {
             remote::SerCreate(s, a[0]);
             return true;
         }},
        {"mv",
         [](auto& s, auto&, const Args& a) {
             remote::SerFileRename(s, a[0], a[1]);
             return true;
         }},
        {"mvdir",
         [](auto& s, auto&, const Args& a) {
             remote::SerDirRename(s, a[0], a[1]);
             return true;
         }},
        {"cp", [](auto& s, auto&, const Args& a) { return Paste(s, a, remote::kClipCopy); }},
        {"cut", [](auto& s, auto&, const Args& a) { return Paste(s, a, remote::kClipCut); }},
        {"attrib", Attrib},
        {"run",
         [](auto& s, auto&, const Args& a) {
             remote::SerExecute(s, a[0]);
             return true;
         }},
        {"trace", Trace},
        {"protect",
         [](auto& s, auto&, const Args&) {
             remote::SerFlashProtect(s);
             return true;
         }},
        {"unprotect",
         [](auto& s, auto&, const Args&) {
             remote::SerFlashUnprotect(s);
             return true;
         }},
        {"stop",
         [](auto& s, auto&, const Args&) {
             remote::StopServer(s);
             return true;
         }},
    };
    if (c.name == "update-server") return UpdateServer(session, ui, c);
    return handlers.at(c.name)(session, ui, c.args);
}

}  // namespace corvane::cvctl
