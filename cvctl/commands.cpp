/*
 * Carries out each cvctl command on a remote::Session and describes all of them in one table.
 * Commands() holds each command's name, help, argument limits, ArgForm and handler; FindCommand
 * looks a name up there, and RunCommand calls the handler and turns its Verdict into success. Most
 * handlers call one remote operation and return Reports, so success means no report was added
 * through TerminalUi during the call. Transfers, tree copies, trace and update-server judge by
 * their own results instead. Handlers share state through the Session: get -r and put -r refuse to
 * run while SerRootPath is empty.
 */
#include "cvctl/commands.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "cvclient/remote/attributes.h"
#include "cvclient/remote/connection.h"
#include "cvclient/remote/download.h"
#include "cvclient/remote/drives.h"
#include "cvclient/remote/exchange_steps.h"
#include "cvclient/remote/file_ops.h"
#include "cvclient/remote/flash.h"
#include "cvclient/remote/listing.h"
#include "cvclient/remote/local_path.h"
#include "cvclient/remote/run_trace.h"
#include "cvclient/remote/server_update.h"
#include "cvclient/remote/tree_copy.h"
#include "cvclient/remote/upload.h"
#include "cvctl/trace_relay.h"
#include "protocol/command_catalogue.h"
#include "protocol/result_codes.h"

namespace corvane::cvctl {
namespace {

using Args = std::vector<std::string>;

// After "+++" a server keeps the line to itself for longer than a console poll and a read
// time-out, so that the marker stays a burst of its own; a request sent earlier gets no answer.
constexpr int kAfterTraceMs = 1500;

// Prints the reason on standard error and returns Failed, so callers can write return Fail(...).
Verdict Fail(const std::string& what) {
    std::fprintf(stderr, "cvctl: %s\n", what.c_str());
    return Verdict::Failed;
}

// A complete transfer with repeated blocks.
Verdict Transferred(remote::Session& s, const std::string& name) {
    // Blocks sent again after errors only give a warning; the transfer still counts as done.
    if (s.CrcErrors != 0)
        std::fprintf(stderr, "cvctl: warning: %s: blocks sent again: %d\n", name.c_str(),
                     s.CrcErrors);
    return Verdict::Done;
}

// The free bytes shown in a drive caption, as the unsigned number they were.
uint32_t CaptionFree(const std::string& caption) {
    // "(Free: " is 7 characters, so the number starts at at + 7. Example: "(Free: 4096)" gives
    // 4096, and a caption without the marker gives 0. The text is parsed as a signed long and then
    // cast, so "-1" becomes 4294967295.
    const size_t at = caption.find("(Free: ");
    if (at == std::string::npos) return 0;
    return uint32_t(std::strtol(caption.c_str() + at + 7, nullptr, 10));
}

Verdict Drives(remote::Session& s, TerminalUi& ui, const CommandSpec&) {
    remote::FillSerDiskListBox(s);
    // Only the first character of driveText is compared with each letter, to mark the current
    // drive.
    const std::string current = ui.driveText.substr(0, 1);
    for (const auto& letter : ui.driveItems) {
        if (letter == current)
            std::printf("%s: *  free %u\n", letter.c_str(), CaptionFree(ui.driveText));
        else
            std::printf("%s:\n", letter.c_str());
    }
    // The listing counts as done when nothing was reported while it was filled.
    return Verdict::Reports;
}

Verdict Drive(remote::Session& s, TerminalUi& ui, const CommandSpec& c) {
    const Args& a = c.args;
    // A refused drive change returns before driveText is set or the directory is changed.
    if (remote::SetSerSetDisk(s, a[0]) != 0) return Verdict::Failed;
    ui.driveText = a[0].substr(0, 1);
    remote::ShowRootPath(s);
    // An empty path moves the session to the drive root.
    remote::SerChDir(s, "");
    return Verdict::Reports;
}

Verdict Cd(remote::Session& s, TerminalUi& ui, const CommandSpec& c) {
    const Args& a = c.args;
    const std::string path = RemoteDirPath(a[0]);
    if (remote::SerChDirAccepted(s, path) != 0) return Verdict::Failed;
    ui.pathLabel = s.SerRootPath + (path.empty() ? path : path.substr(0, path.size() - 1));
    return Verdict::Reports;
}

Verdict Ls(remote::Session& s, TerminalUi&, const CommandSpec&) {
    int32_t n = 0;
    // n is reused for both listings. A failed listing prints nothing for its half, and empty names
    // are skipped.
    if (remote::GetSerFileDirList(s, remote::kListDirectories, n) == 0)
        for (int32_t i = 0; i < n; ++i)
            if (!s.ListingNames[size_t(i)].empty())
                std::printf("%s\\\n", s.ListingNames[size_t(i)].c_str());
    if (remote::GetSerFileDirList(s, remote::kListFiles, n) == 0)
        for (int32_t i = 0; i < n; ++i)
            if (!s.ListingNames[size_t(i)].empty())
                std::printf("%s\t%u\n", s.ListingNames[size_t(i)].c_str(),
                            s.ListingSizes[size_t(i)]);
    return Verdict::Reports;
}

// A tree copy walks directories relative to the server's place, which a session learns from
// drive and cd.
bool PlaceGiven(const remote::Session& s, const char* command) {
    if (!s.SerRootPath.empty()) return true;
    Fail(std::string(command) + ": give drive (and cd) first: the server's directory is not known");
    return false;
}

// A tree copy: what it did on standard error; failed when anything did not arrive.
Verdict TreeCopied(remote::Session& s, int result) {
    // A busy or bad-parameter result fails without printing the outcome. Any other result prints
    // LastTransfer's outcome, and only 0 counts as Done.
    if (result == remote::kRefusedBusy || result == rc::kBadParameters) return Verdict::Failed;
    std::fprintf(stderr, "%s\n", remote::OutcomeText(s.LastTransfer).c_str());
    return result == 0 ? Verdict::Done : Verdict::Failed;
}

// A local directory argument without the slashes at its end.
std::string WithoutEndSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

Verdict GetTree(remote::Session& s, const Args& a) {
    if (!PlaceGiven(s, "get -r")) return Verdict::Failed;
    const std::string remote = RemoteDirPath(a[0]);
    // "/" or "\" names the root, which RemoteDirPath turns into an empty path, and the root cannot
    // be fetched whole.
    if (remote.empty()) return Fail("get -r: give a directory below the current one");
    // The trailing backslash is dropped: "sub\" is fetched as "sub", by default into "./" plus its
    // local name.
    const std::string dir = remote.substr(0, remote.size() - 1);
    const std::string local =
        a.size() > 1 ? WithoutEndSlashes(a[1]) : "./" + remote::LocalFileName(dir);
    return TreeCopied(s, remote::GetTree(s, dir, local));
}

Verdict PutTree(remote::Session& s, const Args& a) {
    if (!PlaceGiven(s, "put -r")) return Verdict::Failed;
    // End slashes are removed first, so "dir/" and "dir" name the same directory.
    const std::string local = WithoutEndSlashes(a[0]);
    const std::string name = a.size() > 1 ? a[1] : remote::LocalFileName(local);
    return TreeCopied(s, remote::PutTree(s, local, name));
}

Verdict Get(remote::Session& s, TerminalUi&, const CommandSpec& c) {
    const Args& a = c.args;
    if (c.recursive) return GetTree(s, a);
    std::string local;
    if (a.size() > 1) {
        local = a[1];
    } else {
        const std::string name = remote::LocalFileName(a[0]);
        // A remote name whose local form IsSafeLocalName refuses needs an explicit LOCAL argument.
        if (!remote::IsSafeLocalName(name)) return Fail("get: give a local name for " + a[0]);
        local = "./" + name;
    }
    s.ui.SetMultiFile(false);
    if (remote::FetchFile(s, a[0], local) != 0) return Verdict::Failed;
    return Transferred(s, a[0]);
}

Verdict Put(remote::Session& s, TerminalUi&, const CommandSpec& c) {
    const Args& a = c.args;
    if (c.recursive) return PutTree(s, a);
    s.ui.SetMultiFile(false);
    // REMOTE defaults to the local file's name.
    if (remote::SendFileToSer(s, a[0], a.size() > 1 ? a[1] : remote::LocalFileName(a[0])) != 0)
        return Verdict::Failed;
    return Transferred(s, a[0]);
}

Verdict Paste(remote::Session& s, const Args& a, int32_t mode) {
    // ClipName is the part after the last backslash, so "C:\DOS\A.TXT" gives "A.TXT". Its size is
    // looked up by that name, and every clip field is set before SerPaste is called.
    const size_t slash = a[0].rfind('\\');
    s.ClipName = slash == std::string::npos ? a[0] : a[0].substr(slash + 1);
    s.ClipSize = remote::FindSerFileSize(s, s.ClipName);
    s.ClipSource = a[0];
    s.ClipDest = a[1];
    s.ClipMode = mode;
    remote::SerPaste(s);
    return Verdict::Reports;
}

// A failed read of the attributes is reported and sets nothing.
Verdict Attrib(remote::Session& s, TerminalUi& ui, const CommandSpec& c) {
    const Args& a = c.args;
    s.SelectedSerItem = a[0];
    // attribChanges gets every word after the name, possibly none.
    ui.attribChanges.assign(a.begin() + 1, a.end());
    remote::EditSelectedAttributes(s);
    return Verdict::Reports;
}

// The trace request's answer says whether the program started (its console comes later).
int TraceAnswer(remote::Session& s) {
    remote::Reply r;
    // When the step is read, its read value is the start result; otherwise the status is reported
    // and its code is returned.
    if (remote::ReadStep(s, cmd::kRun, cmd::kTraceProgram, r)) return r.read;
    remote::ReportResult(s, r.status);
    return r.Code();
}

Verdict Trace(remote::Session& s, TerminalUi&, const CommandSpec& c) {
    const Args& a = c.args;
    remote::SerTrace(s, a[0]);
    const int started = TraceAnswer(s);
    // Even a program that did not start ends with the server's end marker.
    if (!RelayConsole(s, STDIN_FILENO, stdout)) {
        // LeaveConsole is tried so the server leaves its console mode; if that also fails, the
        // message says so.
        if (!LeaveConsole(s)) return Fail("trace: interrupted; the server did not answer");
        return Fail("trace: interrupted");
    }
    // Waits out the server's quiet time after its end marker, so the next command's request is not
    // lost.
    s.Sleep(kAfterTraceMs);
    // Success needs the program to have started; what it printed does not count.
    return started == 0 ? Verdict::Done : Verdict::Failed;
}

Verdict UpdateServer(remote::Session& s, TerminalUi& ui, const CommandSpec& c) {
    ui.disableCache = c.direct;
    // DEST defaults to C:\. A result of -1 and the next two codes get a message here.
    const int r = remote::UpdateSerFile(s, c.args[0], c.args.size() > 1 ? c.args[1] : "C:\\");
    switch (r) {
        case 0:
            return Verdict::Done;
        case -1:
            return Fail("update-server: the file name is longer than 12 characters");
        case rc::kPortNotOpen:
            return Fail("update-server: the port is not open");
        case rc::kCannotOpenForRead:
            return Fail("update-server: cannot read " + c.args[0]);
        default:
            return Verdict::Failed;  // reported
    }
}

// Commands that only send their request and report what went wrong.
template <void (*Op)(remote::Session&, const std::string&)>
Verdict OneName(remote::Session& s, TerminalUi&, const CommandSpec& c) {
    Op(s, c.args[0]);
    return Verdict::Reports;
}

template <void (*Op)(remote::Session&, const std::string&, const std::string&)>
Verdict TwoNames(remote::Session& s, TerminalUi&, const CommandSpec& c) {
    Op(s, c.args[0], c.args[1]);
    return Verdict::Reports;
}

// Op is any callable that takes only the session.
template <auto Op>
Verdict NoName(remote::Session& s, TerminalUi&, const CommandSpec&) {
    Op(s);
    return Verdict::Reports;
}

// Mode picks copy or cut for Paste, so cp and cut share one handler.
template <int32_t Mode>
Verdict PasteAs(remote::Session& s, TerminalUi&, const CommandSpec& c) {
    return Paste(s, c.args, Mode);
}

}  // namespace

std::string RemoteDirPath(const std::string& path) {
    std::string p;
    for (char c : path) p += c == '/' ? '\\' : c;
    while (!p.empty() && p.front() == '\\') p.erase(0, 1);
    while (!p.empty() && p.back() == '\\') p.pop_back();
    return p.empty() ? p : p + "\\";
}

const std::vector<CommandInfo>& Commands() {
    // SIZE_MAX as maxArgs leaves the word count unlimited.
    constexpr size_t kRest = SIZE_MAX;
    using F = ArgForm;
    // Built on the first call and never changed, so the pointers FindCommand returns into it stay
    // valid.
    static const std::vector<CommandInfo> table = {
        {"drives", "", "drive letters; the current one with its free bytes", 0, 0, F::Plain,
         Drives},
        {"drive", "L", "make L the current drive, at its root", 1, 1, F::Plain, Drive},
        {"cd", "PATH", "change directory (relative to the drive root; cd \\ is the root)", 1, 1,
         F::Plain, Cd},
        {"ls", "", "directories (NAME\\) then files (NAME<TAB>SIZE)", 0, 0, F::Plain, Ls},
        {"get", "[-r] REMOTE [LOCAL]",
         "download; -r: a directory below the current one, whole,\nas LOCAL (default: its name "
         "here)",
         1, 2, F::RecursiveOption, Get},
        {"put", "[-r] LOCAL [REMOTE]",
         "upload; -r: a local directory, whole, into the current\ndirectory (as REMOTE)", 1, 2,
         F::RecursiveOption, Put},
        {"rm", "NAME", "delete a file", 1, 1, F::Plain, OneName<remote::SerDeleteFile>},
        {"rmdir", "NAME", "delete a directory", 1, 1, F::Plain, OneName<remote::SerDeleteDir>},
        {"mkdir", "NAME", "make a directory", 1, 1, F::Plain, OneName<remote::SerCreate>},
        {"mv", "OLD NEW", "rename a file", 2, 2, F::Plain, TwoNames<remote::SerFileRename>},
        {"mvdir", "OLD NEW", "rename a directory", 2, 2, F::Plain, TwoNames<remote::SerDirRename>},
        {"cp", "SRC DST",
         "copy on the server (full paths, C:\\DOS\\A.TXT; the size\ncomes from the last ls)", 2, 2,
         F::Plain, PasteAs<remote::kClipCopy>},
        {"cut", "SRC DST", "move on the server (as cp)", 2, 2, F::Plain, PasteAs<remote::kClipCut>},
        {"attrib", "NAME [+R|-R|+H|-H|+S|-S|+A|-A]...", "show or change the attributes", 1, kRest,
         F::AttribChanges, Attrib},
        {"run", "COMMANDLINE", "run a program on the server", 1, kRest, F::JoinRest,
         OneName<remote::SerExecute>},
        {"trace", "PROGRAM", "run it with its console relayed here, until it ends", 1, kRest,
         F::JoinRest, Trace},
        {"protect", "", "switch the flash-disk write protection on", 0, 0, F::Plain,
         NoName<remote::SerFlashProtect>},
        {"unprotect", "", "switch it off", 0, 0, F::Plain, NoName<remote::SerFlashUnprotect>},
        {"update-server", "FILE [DEST] [--direct]", "replace the server program", 1, 2,
         F::DirectOption, UpdateServer},
        {"stop", "", "stop the server program", 0, 0, F::Plain, NoName<remote::StopServer>},
    };
    return table;
}

const CommandInfo* FindCommand(const std::string& name) {
    for (const CommandInfo& c : Commands())
        if (name == c.name) return &c;
    return nullptr;
}

bool RunCommand(remote::Session& session, TerminalUi& ui, const CommandSpec& c) {
    // Taken before the handler runs, so a Reports verdict is judged by whether any report was
    // added.
    const int reportsBefore = ui.ReportCount();
    const CommandInfo* info = FindCommand(c.name);
    // An unknown name counts as a failure.
    if (info == nullptr) return false;
    const Verdict v = info->run(session, ui, c);
    // Done succeeds and Failed fails; Reports succeeds only when the report count is unchanged.
    return v == Verdict::Done || (v == Verdict::Reports && ui.ReportCount() == reportsBefore);
}

}  // namespace corvane::cvctl
