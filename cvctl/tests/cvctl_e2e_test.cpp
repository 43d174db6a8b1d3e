// cvctl against cvserver over a pseudo-terminal: every command, its output, the files the
// server ends up with, the requests it logged, exit statuses, Ctrl-C and the handshake bound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <thread>

#include "cvclient/link/handshake.h"
#include "testing/server_test_util.h"

namespace corvane::cvctl {
namespace {

namespace fs = std::filesystem;
using corvane::testing::ReadFile;
using corvane::testing::ServerSession;
using corvane::testing::ServerSetup;
using corvane::testing::WriteFile;
using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// The result of one cvctl run. status stays -1 if cvctl was killed at the deadline or ended by a
// signal. out and err hold everything read up to that point.
struct Outcome {
    int status = -1;  // exit status, -1 when it did not end by itself
    std::string out;
    std::string err;
};

// Runs cvctl with args, input on its standard input (then closed). interruptWhen, if given, is
// asked every 20 ms; once it says so, SIGINT goes to cvctl.
Outcome Cvctl(const std::vector<std::string>& args, const std::string& input = "",
              const std::function<bool()>& interruptWhen = {}, bool stderrTerminal = false,
              int timeoutMs = 60000) {
    int in[2], out[2], err[2];
    // An early return gives an Outcome with status -1, which the calling test then reports as a
    // mismatch.
    if (pipe(in) != 0 || pipe(out) != 0) return {};
    // Standard error on a pseudo-terminal: the master end is read like a pipe.
    if (stderrTerminal ? openpty(&err[0], &err[1], nullptr, nullptr, nullptr) != 0 : pipe(err) != 0)
        return {};
    // argv is built before the fork, so the child does no allocation between fork and execv.
    const corvane::testing::ExecArgs argv(corvane::testing::BinPath("cvctl"), args);
    const pid_t pid = fork();
    // The child maps the three ends onto descriptors 0, 1 and 2 and closes every original
    // descriptor. That leaves cvctl as the only writer of out and err, so end of file arrives when
    // it exits.
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        execv(argv.Program(), argv.Argv());
        // Reached only if execv fails. The parent then sees an ordinary exit status of 127.
        _exit(127);
    }
    // The parent closes its copies of the child's ends. Without this, reads of out and err would
    // never reach end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // All input is written before any reading starts, and the pipe is then closed, so cvctl sees
    // end of input. Input larger than the pipe buffer would block here until cvctl reads it.
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) ADD_FAILURE() << "stdin";
    close(in[1]);
    Outcome r;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool interrupted = false;
    // Both outputs are polled until each reaches end of file or the deadline passes. The 20 ms
    // poll timeout also sets how often interruptWhen is asked.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && Clock::now() < deadline) {
        // SIGINT is sent at most once: the first time the predicate holds.
        if (interruptWhen && !interrupted && interruptWhen()) {
            kill(pid, SIGINT);
            interrupted = true;
        }
        if (poll(fds, 2, 20) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP without POLLIN still leads to a read. That read returns 0 or an error, and
            // the stream is then dropped.
            if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? r.out : r.err).append(buf, size_t(n));
            } else {  // end of file, or EIO of a terminal whose other end has gone
                // A negative fd makes poll skip this entry from now on.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Any stream still open at the deadline is treated as a hang. cvctl is killed, waitpid reaps
    // it, and status stays -1.
    if (open > 0) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (open == 0 && WIFEXITED(status)) r.status = WEXITSTATUS(status);
    close(out[0]);
    close(err[0]);
    return r;
}

class CvctlE2E : public ::testing::Test {
  public:
    // Helpers that contain ASSERT only return from themselves on failure, which is why each test
    // wraps Start in ASSERT_NO_FATAL_FAILURE. The local directory lives under the server's root,
    // so each test gets its own.
    void Start(ServerSetup setup = {}) {
        ASSERT_TRUE(server.Start(setup)) << server.Error();
        // cvctl opens COM1 itself: the fixture's own client lets go of it.
        server.Port().ClosePort();
        work = server.Root() / "local";
        fs::create_directories(work);
    }
    // cvctl on COM1 with the fixture's read time-out; the first call makes the handshake.
    Outcome Go(std::vector<std::string> args, const std::string& input = "",
               const std::function<bool()>& when = {}) {
        // Only the first Go of a test performs the handshake. Later calls pass --no-handshake and
        // reuse the session already set up on the server. Tests that need a new session set
        // connected back to false.
        std::vector<std::string> all{"--port", "COM1", "--timeout", "200"};
        if (connected) all.push_back("--no-handshake");
        connected = true;
        all.insert(all.end(), args.begin(), args.end());
        return Cvctl(all, input, when);
    }
    // Returns the IN lines from log index from onward. Paired with LogSize taken beforehand, it
    // shows only the requests of one later run.
    Lines In(size_t from = 0) {
        Lines out;
        const auto log = server.Log();
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].kind == "IN") out.push_back(log[i].rest);
        return out;
    }
    size_t LogSize() { return server.Log().size(); }

    ServerSession server;
    fs::path work;
    bool connected = false;
};

TEST_F(CvctlE2E, BrowsingAndFileCommands) {
    ASSERT_NO_FATAL_FAILURE(Start());
    fs::create_directories(server.Drive('C') / "DOS");
    WriteFile(server.Drive('C') / "DOS" / "README.TXT", std::string(500, 'r'));
    const std::string content = corvane::testing::RandomBytes(3000, 1);
    WriteFile(work / "Отчет.BIN", content);

    Outcome r = Go(
        {"drives", "+", "drive", "A", "+", "drive", "C", "+", "ls", "+", "cd", "DOS", "+", "ls"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Free space varies with the host, so the number is cut from the first line. 11 is the length
    // of "C: *  free ", and the number runs up to the first newline.
    const std::string free = r.out.substr(11, r.out.find('\n') - 11);
    EXPECT_GT(std::stoull(free), 0u);
    // drives prints C marked * and then A. Neither drive command prints anything. The first ls
    // shows the directory DOS with a trailing backslash; the second shows the file name, a tab and
    // its size.
    EXPECT_EQ(r.out, "C: *  free " + free + "\nA:\nDOS\\\nREADME.TXT\t500\n");
    // The full request sequence, in order. Each drive command contributes two requests and each ls
    // four.
    EXPECT_EQ(In(), (Lines{"05 06 \"\"", "05 05 \"\"", "05 04 \"\"", "05 0B \"A\"", "05 0C \"\"",
                           "05 0B \"C\"", "05 0C \"\"", "05 07 \"02\"", "05 07 \"0F\"",
                           "05 07 \"04\"", "05 07 \"0F\"", "05 0C \"DOS\\\\\"", "05 07 \"02\"",
                           "05 07 \"0F\"", "05 07 \"04\"", "05 07 \"0F\""}));

    // put names no target, yet the file is expected in C:\DOS, where the previous run's cd left
    // the server. The Cyrillic names must survive the upload, the rename and the download
    // unchanged.
    r = Go({"put", (work / "Отчет.BIN").string(), "+", "mkdir", "SUB", "+", "mv", "Отчет.BIN",
            "Итог.BIN", "+", "get", "Итог.BIN", (work / "back.bin").string(), "+", "mvdir", "SUB",
            "SUB2", "+", "ls"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(server.Drive('C') / "DOS" / "Итог.BIN"), content);
    EXPECT_EQ(ReadFile(work / "back.bin"), content);
    EXPECT_TRUE(fs::is_directory(server.Drive('C') / "DOS" / "SUB2"));
    EXPECT_EQ(r.out, "SUB2\\\nREADME.TXT\t500\nИтог.BIN\t3000\n");

    r = Go({"rm", "Итог.BIN", "+", "rmdir", "SUB2", "+", "ls"});
    EXPECT_EQ(r.out, "README.TXT\t500\n");
    EXPECT_FALSE(fs::exists(server.Drive('C') / "DOS" / "Итог.BIN"));
    EXPECT_FALSE(fs::exists(server.Drive('C') / "DOS" / "SUB2"));
}

TEST_F(CvctlE2E, CopyAndCutWithTheSizeOfTheLastListing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    fs::create_directories(server.Drive('C') / "DOS");
    WriteFile(server.Drive('C') / "DOS" / "A.TXT", std::string(2000, 'a'));
    size_t mark = LogSize();
    // The ls in DOS is what gives cp and cut the size of A.TXT. Each then sends one request
    // joining source and destination with a semicolon.
    Outcome r = Go({"cd", "DOS", "+", "ls", "+", "cp", "C:\\DOS\\A.TXT", "C:\\A.TXT", "+", "cut",
                    "C:\\DOS\\A.TXT", "C:\\B.TXT"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(server.Drive('C') / "A.TXT"), std::string(2000, 'a'));
    EXPECT_EQ(ReadFile(server.Drive('C') / "B.TXT"), std::string(2000, 'a'));
    EXPECT_FALSE(fs::exists(server.Drive('C') / "DOS" / "A.TXT"));
    const Lines in = In(mark);
    EXPECT_NE(std::find(in.begin(), in.end(), "09 13 \"C:\\\\DOS\\\\A.TXT;C:\\\\A.TXT\""),
              in.end());
    EXPECT_NE(std::find(in.begin(), in.end(), "09 14 \"C:\\\\DOS\\\\A.TXT;C:\\\\B.TXT\""),
              in.end());

    // Without a listing of its directory the size is unknown: refused, exit status 1.
    r = Go({"cp", "C:\\A.TXT", "C:\\C.TXT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Хм. Размер файла не определен."), std::string::npos);
    EXPECT_NE(r.err.find("Ошибка. Нет места на диске для выполнения операции copy-cut-paste!"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(server.Drive('C') / "C.TXT"));
}

TEST_F(CvctlE2E, AttribRunAndTrace) {
    ASSERT_NO_FATAL_FAILURE(Start());
    WriteFile(server.Drive('C') / "F.TXT", "f");
    // The first attrib prints the flags as they were before its changes; the bare attrib after it
    // prints them as they are now. A lowercase letter such as +a is accepted.
    Outcome r = Go({"drive", "C", "+", "attrib", "F.TXT", "+H", "+a", "+", "attrib", "F.TXT", "+",
                    "run", "true"});
    EXPECT_EQ(r.status, 0) << r.err;
    // A new file carries the archive bit.
    EXPECT_EQ(r.out, "---A  F.TXT\n-H-A  F.TXT\n");
    const Lines in = In();
    EXPECT_NE(std::find(in.begin(), in.end(), "05 21 \"00000022F.TXT\""), in.end());
    // run is the last request of the run, and it carries the command text as it stands.
    EXPECT_EQ(in.back(), "0A 1B \"true\"");

    r = Go({"trace", "echo", "Привет", "+", "ls"});
    EXPECT_EQ(r.status, 0) << r.err;
    // trace output passes through with the CRLF line end the server sent, while ls output uses
    // plain newlines.
    EXPECT_EQ(r.out, "Привет\r\nF.TXT\t1\n");

    // Standard input reaches the program: it reads a line and ends.
    r = Go({"trace", "head", "-n", "1"}, "Ввод\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Ввод\r\n"), std::string::npos) << r.out;
}

TEST_F(CvctlE2E, ProtectAndUnprotect) {
    ASSERT_NO_FATAL_FAILURE(Start(ServerSetup().Args({"--flash", "A"})));
    const size_t mark = LogSize();
    // The ls in between sees READONLY, a file of size 0.
    Outcome r = Go({"drive", "A", "+", "protect", "+", "ls", "+", "unprotect", "+", "ls"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "READONLY\t0\n");
    Lines requests;
    // Keeps every request that does not begin with 05.
    for (const auto& l : In(mark))
        if (l.rfind("05", 0) != 0) requests.push_back(l);
    // One READONLY request comes before the protect run, and one comes after the unprotect run.
    EXPECT_EQ(requests,
              (Lines{"0B 23 \"READONLY\"", "0A 1B \"A:\\\\FDTOOL\\\\fdtool.exe PROTECT\"",
                     "0A 1B \"A:\\\\FDTOOL\\\\fdtool.exe UNPROTECT\"", "0B 24 \"READONLY\""}));
}

TEST_F(CvctlE2E, UpdateServerThenStop) {
    ASSERT_NO_FATAL_FAILURE(Start(ServerSetup().Args({"--stay"})));
    fs::create_directories(server.Drive('C') / "SRV");
    WriteFile(server.Drive('C') / "SRV" / "CV.EXE", "old");
    WriteFile(work / "CV.EXE", "new server");
    Outcome r = Go({"update-server", (work / "CV.EXE").string(), "C:\\SRV"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(server.Drive('C') / "SRV" / "CV.EXE"), "new server");
    // Without --direct the file is replaced, and cvctl asks on standard error for the server to be
    // restarted.
    EXPECT_NE(r.err.find("Перезапустите сервер!"), std::string::npos);

    // After the stop the server offers the handshake again (--stay): a new session makes it.
    connected = false;
    WriteFile(work / "CV.EXE", "direct");
    r = Go({"update-server", (work / "CV.EXE").string(), "C:\\SRV", "--direct"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(server.Drive('C') / "SRV" / "CV.EXE"), "direct");
    // The request before the last one must contain 03.
    EXPECT_NE(In().end()[-2].find("03"), std::string::npos);

    connected = false;
    r = Go({"stop"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The server's last request must become 02 00 with empty text. This is polled for up to 5 s,
    // because it can be logged after cvctl has already exited.
    ASSERT_TRUE(corvane::testing::WaitFor([&] { return In().back() == "02 00 \"\""; }, 5000));
}

TEST_F(CvctlE2E, ExitStatusesAndReports) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Outcome r = Go({"drive", "C", "+", "rm", "NOSUCH.TXT"});
    // A command the server refuses gives exit status 1, with the server's message on standard
    // error.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(" > Файл не существует!"), std::string::npos) << r.err;

    // A usage error gives status 2 and the usage text. This call goes around Go, so connected is
    // left as it was.
    r = Cvctl({"--port", "COM1", "frobnicate"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage: cvctl"), std::string::npos);

    r = Go({"put", (work / "missing.bin").string()});
    // A local file that cannot be opened also gives status 1.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Не могу открыть указанный файл на чтение!"), std::string::npos);
}

TEST_F(CvctlE2E, ProgressBarOnlyOnATerminal) {
    // With this fault option one block is sent again, as the expected warning shows.
    ASSERT_NO_FATAL_FAILURE(Start(ServerSetup().Args({"--fault", "upload-crc=2:1"})));
    WriteFile(work / "F.BIN", corvane::testing::RandomBytes(4000, 3));
    Outcome r = Go({"drive", "C", "+", "put", (work / "F.BIN").string()});
    // The block sent again is a warning: the file arrived whole.
    EXPECT_EQ(r.status, 0);
    // With standard error on a pipe no bar is drawn: the warning line is all that appears.
    EXPECT_EQ(r.err, "cvctl: warning: " + (work / "F.BIN").string() + ": blocks sent again: 1\n");
    // The same upload again, this time with standard error on a pseudo-terminal, and stored as
    // G.BIN. Of its 4 blocks, 1 done fills 1*30/4 = 7 cells, matching the expected text.
    r = Cvctl({"--port", "COM1", "--no-handshake", "--timeout", "200", "put",
               (work / "F.BIN").string(), "G.BIN"},
              "", {}, true);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("\r" + (work / "F.BIN").string() +
                         " [#######.......................] 1/4 blocks"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("4/4 blocks"), std::string::npos);
}

TEST_F(CvctlE2E, CtrlCEndsTheCurrentFile) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // 200 KiB keeps the upload running long enough for SIGINT to arrive in the middle of the file.
    WriteFile(work / "BIG.BIN", corvane::testing::RandomBytes(200 * 1024, 2));
    Go({"drive", "C"});
    const size_t mark = LogSize();
    // SIGINT is sent once the server has logged three RAWIN entries since mark.
    const Outcome r = Go({"put", (work / "BIG.BIN").string(), "+", "ls"}, "", [&] {
        size_t raw = 0;
        const auto log = server.Log();
        for (size_t i = mark; i < log.size(); ++i) raw += log[i].kind == "RAWIN";
        return raw >= 3;
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Передача файла прервана!"), std::string::npos) << r.err;
    // The rest of the command line does not run, and the server keeps no partial file.
    for (const auto& l : In(mark)) EXPECT_NE(l.substr(0, 5), "05 07");
    EXPECT_FALSE(fs::exists(server.Drive('C') / "BIG.BIN"));
}

TEST_F(CvctlE2E, CtrlCEndsATreeCopy) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Three files of 200 KiB each, so the interrupt arrives during the first of them.
    for (const char* name : {"A.BIN", "B.BIN", "C.BIN"})
        WriteFile(work / "TREE" / name, corvane::testing::RandomBytes(200 * 1024, 2));
    const size_t mark = LogSize();
    const Outcome r = Go({"drive", "C", "+", "put", "-r", (work / "TREE").string()}, "", [&] {
        size_t raw = 0;
        const auto log = server.Log();
        for (size_t i = mark; i < log.size(); ++i) raw += log[i].kind == "RAWIN";
        return raw >= 3;
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("не передано файлов: 3"), std::string::npos) << r.err;
    // The files after the interrupted one are not started.
    size_t opens = 0;
    // Counts requests beginning 03 01; the expectation is exactly one.
    for (const auto& l : In(mark)) opens += l.rfind("03 01", 0) == 0;
    EXPECT_EQ(opens, 1u);
    // No file arrived (the cut one stays the server's hidden temporary until it starts again).
    for (const auto& e : fs::directory_iterator(server.Drive('C') / "TREE"))
        if (e.path().filename().string()[0] != '.') ADD_FAILURE() << e.path();
}

TEST_F(CvctlE2E, CtrlCEndsATraceAndLeavesTheLineReady) {
    ASSERT_NO_FATAL_FAILURE(Start());
    WriteFile(server.Drive('C') / "F.TXT", "f");
    // The script writes its process id and then prints forever. The predicate waits until the pid
    // file holds more than one byte, which shows the script has started.
    WriteFile(server.Drive('C') / "LOOP.SH",
              "#!/bin/sh\necho $$ > LOOP.PID\nwhile true; do echo tick; sleep 0.1; done\n");
    // Without execute permission the server could not start the script.
    fs::permissions(server.Drive('C') / "LOOP.SH", fs::perms::owner_all);
    Go({"drive", "C"});
    const Outcome r = Go({"trace", "LOOP.SH"}, "",
                         [&] { return ReadFile(server.Drive('C') / "LOOP.PID").size() > 1; });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("trace: interrupted"), std::string::npos) << r.err;
    // No time-out message may appear: the interrupt has to end trace without cvctl waiting for an
    // answer.
    EXPECT_EQ(r.err.find("did not answer"), std::string::npos) << r.err;
    // The program has ended on the server (gone, or a zombie of a parent that does not reap),
    // and the next cvctl is served at once.
    EXPECT_TRUE(corvane::testing::WaitFor(
        [&] { return corvane::testing::ProcessEnded(server.Drive('C') / "LOOP.PID"); }, 5000))
        << server.LogText();
    // The next run uses --no-handshake and must be served at once on the same session.
    const Outcome next = Go({"ls"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out.find("F.TXT\t1\n"), std::string::npos) << next.out;
}

TEST_F(CvctlE2E, HandshakeIsBounded) {
    // A line on which nobody offers the handshake: cvctl gives up in time.
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // The slave end is closed straight away, so nobody on the line will answer. The master stays
    // open until cvctl has returned.
    close(slave);
    const auto start = Clock::now();
    // --handshake-timeout 700 bounds the wait. The 10 s limit below leaves room for starting the
    // process.
    const Outcome r = Cvctl({"--port", name, "--handshake-timeout", "700", "ls"});
    close(master);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no handshake"), std::string::npos);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
}

using Files = std::map<std::string, std::string>;  // relative path -> content; "D/" a directory

// Snapshots a directory tree. Each file maps to its content, and each directory maps to an empty
// string under its path plus a slash, so empty directories are compared too.
Files Tree(const fs::path& root) {
    Files out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        if (e.is_directory())
            out[rel + "/"] = "";
        else
            out[rel] = ReadFile(e.path());
    }
    return out;
}

// Does the reverse of Tree. Keys ending in a slash become directories and other keys become files,
// with parent directories created first.
void Put(const fs::path& root, const Files& files) {
    for (const auto& [rel, content] : files) {
        if (rel.back() == '/') {
            fs::create_directories(root / rel);
            continue;
        }
        fs::create_directories((root / rel).parent_path());
        WriteFile(root / rel, content);
    }
}

// Each scenario on a server of its own: the command line, its exit status, what it printed, and
// the files on the board (drive C) and in the local directory afterwards.
TEST(CvctlScenarios, NoLostOrMisdirectedData) {
    const std::string fresh = corvane::testing::RandomBytes(3000, 7);
    // On this host a backslash, colon, asterisk, question mark or tab is an ordinary file-name
    // character, so these files really exist. Of them, only OK.TXT is expected in the listing.
    const Files dosNames = {{"DOS/OK.TXT", "ok"},       {"DOS/..\\VICTIM.TXT", "v"},
                            {"DOS/C:VICTIM2.TXT", "v"}, {"DOS/.hidden", "h"},
                            {"DOS/a*b.TXT", "w"},       {"DOS/q?.TXT", "w"},
                            {"DOS/tab\tx.TXT", "c"},    {"DOS/DOS\\KEEP.TXT", "s"}};
    struct Case {
        const char* name;
        std::vector<std::string> serverArgs;
        Files board, local;             // before
        std::vector<std::string> args;  // "{L}" is the local directory
        int status;
        std::vector<std::string> err;                 // each appears on standard error
        const char* out;                              // standard output, nullptr: not looked at
        std::optional<Files> boardAfter, localAfter;  // nothing: as before
        std::vector<std::string> requests;            // lines the server logged (IN ...)
        std::string neverSent;                        // no request starts so
    } const cases[] = {
        {"a download the server refuses leaves the local file",
         {},
         {{"KEEP.TXT", "keep"}},
         {{"precious.txt", "precious"}},
         {"drive", "C", "+", "get", "NOSUCH.TXT", "{L}/precious.txt"},
         1,
         {"Файл не существует!"},
         "",
         {},
         {},
         {},
         ""},
        {"a complete download replaces the local file; its repeated block is a warning",
         {"--fault", "download-crc=2:1"},
         {{"F.BIN", fresh}},
         {{"F.BIN", "old"}},
         {"drive", "C", "+", "get", "F.BIN", "{L}/F.BIN"},
         0,
         {"F.BIN: blocks sent again: 1"},
         "",
         {},
         Files{{"F.BIN", fresh}},
         {},
         ""},
        {"a refused cd stops the command line",
         {},
         {{"KEEP.TXT", "keep"}, {"DOS/", ""}},
         {},
         {"drive", "C", "+", "cd", "NOSUCH", "+", "rm", "KEEP.TXT"},
         1,
         {},
         "",
         {},
         {},
         {},
         "08 12"},
        {"a refused drive stops the command line",
         {},
         {{"KEEP.TXT", "keep"}},
         {},
         {"drive", "Q", "+", "rm", "KEEP.TXT"},
         1,
         {},
         "",
         {},
         {},
         {},
         "08 12"},
        {"--keep-going runs the rest and still fails",
         {},
         {{"KEEP.TXT", "keep"}, {"GO.TXT", "go"}},
         {},
         {"--keep-going", "drive", "C", "+", "rm", "NOSUCH.TXT", "+", "rm", "GO.TXT"},
         1,
         {"Файл не существует!"},
         "",
         Files{{"KEEP.TXT", "keep"}},
         {},
         {},
         ""},
        {"update-server into a missing directory replaces nothing",
         {},
         {{"CV.EXE", "old"}},
         {{"CV.EXE", "new"}},
         {"update-server", "{L}/CV.EXE", "C:\\NOSUCH"},
         1,
         {},
         "",
         {},
         {},
         {},
         "01 19"},
        {"update-server names its temporary by characters",
         {},
         {{"ПРОГ.ЕХЕ", "old"}},
         {{"ПРОГ.ЕХЕ", "new"}},
         {"update-server", "{L}/ПРОГ.ЕХЕ", "C:\\"},
         0,
         {"Перезапустите сервер!"},
         "",
         Files{{"ПРОГ.ЕХЕ", "new"}},
         {},
         {"03 01 \"\\x8F\\x90\\x8E\\x83.new\""},
         ""},
        {"an empty file uploads",
         {},
         {},
         {{"EMPTY.TXT", ""}},
         {"drive", "C", "+", "put", "{L}/EMPTY.TXT"},
         0,
         {},
         "",
         Files{{"EMPTY.TXT", ""}},
         {},
         {},
         ""},
        {"attrib of a missing name",
         {},
         {},
         {},
         {"drive", "C", "+", "attrib", "NOSUCH.TXT", "+H"},
         1,
         {"Файл не существует!"},
         "",
         {},
         {},
         {},
         "05 21"},
        {"attrib sets nothing after a read without an answer",
         {"--fault", "silent=05/22:1"},
         {{"F.TXT", "f"}},
         {},
         {"drive", "C", "+", "attrib", "F.TXT", "+H"},
         1,
         {},
         "",
         {},
         {},
         {},
         "05 21"},
        {"trace of a missing program reports the server's code",
         {},
         {{"KEEP.TXT", "keep"}},
         {},
         {"drive", "C", "+", "trace", "NOSUCH.EXE", "+", "rm", "KEEP.TXT"},
         1,
         {"Файл не существует!"},
         "",
         {},
         {},
         {},
         "08 12"},
        {"listings leave out names a client cannot address",
         {},
         dosNames,
         {},
         {"drive", "C", "+", "cd", "DOS", "+", "ls"},
         0,
         {},
         "OK.TXT\t2\n",
         {},
         {},
         {},
         ""},
        {"put -r copies a tree with Cyrillic names, a nested and an empty directory",
         {},
         {},
         {{"Папка/", ""},
          {"Папка/Отчет.txt", "отчет"},
          {"Папка/Вложенная/", ""},
          {"Папка/Вложенная/Глубже/", ""},
          {"Папка/Вложенная/Глубже/три.bin", fresh},
          {"Папка/Пустая/", ""}},
         {"drive", "C", "+", "put", "-r", "{L}/Папка/", "+", "put", "-r", "{L}/Папка", "Копия", "+",
          "ls"},
         0,
         {"Передано файлов: 2, 3 010 байт за "},
         "Копия\\\nПапка\\\n",
         Files{{"Папка/", ""},
               {"Папка/Отчет.txt", "отчет"},
               {"Папка/Вложенная/", ""},
               {"Папка/Вложенная/Глубже/", ""},
               {"Папка/Вложенная/Глубже/три.bin", fresh},
               {"Папка/Пустая/", ""},
               {"Копия/", ""},
               {"Копия/Отчет.txt", "отчет"},
               {"Копия/Вложенная/", ""},
               {"Копия/Вложенная/Глубже/", ""},
               {"Копия/Вложенная/Глубже/три.bin", fresh},
               {"Копия/Пустая/", ""}},
         {},
         {"07 0F \"\\x8F\\xA0\\xAF\\xAA\\xA0\""},
         ""},
        {"get -r copies a tree, entering a local directory it finds and keeping its files",
         {},
         {{"DOS/A.TXT", "a"}, {"DOS/SUB/Б.TXT", fresh}, {"DOS/EMPTY/", ""}, {"OTHER.TXT", "o"}},
         {{"out/", ""}, {"out/SUB/", ""}, {"out/SUB/mine.txt", "mine"}},
         {"drive", "C", "+", "get", "-r", "DOS/", "{L}/out/"},
         0,
         {},
         "",
         {},
         Files{{"out/", ""},
               {"out/A.TXT", "a"},
               {"out/EMPTY/", ""},
               {"out/SUB/", ""},
               {"out/SUB/Б.TXT", fresh},
               {"out/SUB/mine.txt", "mine"}},
         {},
         ""},
        {"put -r goes on after a refused file and fails",
         {},
         {{"Папка/b.txt/", ""}},
         {{"Папка/", ""}, {"Папка/a.txt", "a"}, {"Папка/b.txt", "b"}, {"Папка/c.txt", "c"}},
         {"drive", "C", "+", "put", "-r", "{L}/Папка", "+", "ls"},
         1,
         {"Ошибка передачи, не передано файлов: 1. Передано файлов: 2, 2 байт"},
         "",
         Files{{"Папка/", ""}, {"Папка/a.txt", "a"}, {"Папка/b.txt/", ""}, {"Папка/c.txt", "c"}},
         {},
         {},
         ""},
        {"put -r skips a name the server cannot hold instead of writing another file",
         {},
         {{"Папка/звезда_.txt", "keep"}},
         {{"Папка/", ""}, {"Папка/звезда★.txt", "new"}, {"Папка/ok.txt", "ok"}},
         {"drive", "C", "+", "put", "-r", "{L}/Папка"},
         1,
         {"пропущено: ", "Ошибка передачи, пропущено имен: 1. Передано файлов: 1, 2 байт"},
         "",
         Files{{"Папка/", ""}, {"Папка/звезда_.txt", "keep"}, {"Папка/ok.txt", "ok"}},
         {},
         {},
         ""},
        {"put -r enters a directory with a dot in its name that the server has",
         {},
         {{"Папка/v1.2/old.txt", "old"}},
         {{"Папка/", ""}, {"Папка/v1.2/", ""}, {"Папка/v1.2/new.txt", "new"}},
         {"drive", "C", "+", "put", "-r", "{L}/Папка"},
         0,
         {},
         "",
         Files{{"Папка/", ""},
               {"Папка/v1.2/", ""},
               {"Папка/v1.2/old.txt", "old"},
               {"Папка/v1.2/new.txt", "new"}},
         {},
         {},
         "07 0F"},
        {"get -r of a directory the server does not have makes nothing here",
         {},
         {{"KEEP.TXT", "keep"}},
         {},
         {"drive", "C", "+", "get", "-r", "NOSUCH", "{L}/out"},
         1,
         {"Ошибка передачи, не передано файлов: 1."},
         "",
         {},
         {},
         {},
         "04 15"},
        {"temporaries of an interrupted upload go when the server starts",
         {},
         {{"DOS/F.TXT", "old"}, {"DOS/.F.TXT.cvpart", "half"}, {"DOS/.profile", "mine"}},
         {},
         {"drive", "C", "+", "cd", "DOS", "+", "ls"},
         0,
         {},
         "F.TXT\t3\n",
         Files{{"DOS/", ""}, {"DOS/F.TXT", "old"}, {"DOS/.profile", "mine"}},
         {},
         {},
         ""},
    };
    // Every case gets a fresh ServerSession, so no state carries over between scenarios.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerSession server;
        const fs::path local = server.Root() / "local";
        fs::create_directories(local);
        fs::create_directories(server.Drive('C'));
        Put(server.Drive('C'), c.board);
        Put(local, c.local);
        // Taken before the server starts. Anything the server removes at start-up therefore counts
        // as a change, which is why the .cvpart case gives boardAfter.
        const Files boardBefore = Tree(server.Drive('C'));
        ASSERT_TRUE(server.Start(ServerSetup().Args(c.serverArgs))) << server.Error();
        server.Port().ClosePort();

        // Every scenario's server is new, so no --no-handshake is passed and each run makes the
        // handshake.
        std::vector<std::string> args{"--port", "COM1", "--timeout", "200"};
        // a is a copy, so the case stays unchanged. Only the first {L} in each word is replaced.
        for (std::string a : c.args) {
            if (const size_t at = a.find("{L}"); at != std::string::npos)
                a.replace(at, 3, local.string());
            args.push_back(a);
        }
        const Outcome r = Cvctl(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const auto& e : c.err) EXPECT_NE(r.err.find(e), std::string::npos) << r.err;
        if (c.out) {
            EXPECT_EQ(r.out, c.out);
        }
        // An empty optional means the tree must match its state before the run.
        EXPECT_EQ(Tree(server.Drive('C')), c.boardAfter.value_or(boardBefore));
        EXPECT_EQ(Tree(local), c.localAfter.value_or(c.local));

        Lines in;
        for (const auto& l : server.Log())
            if (l.kind == "IN") in.push_back(l.rest);
        // Each wanted request may appear anywhere in the log, in any order.
        for (const auto& want : c.requests)
            EXPECT_NE(std::find(in.begin(), in.end(), want), in.end()) << want;
        // An empty neverSent turns this check off.
        for (const auto& l : in)
            if (!c.neverSent.empty() && l.rfind(c.neverSent, 0) == 0) ADD_FAILURE() << l;
    }
}

// A tree up and back down over a line at 38400 baud, each cvctl at the line's speed.
TEST(CvctlTrees, UpAndDownAtARealRate) {
    ServerSession server;
    ASSERT_TRUE(server.Start(ServerSetup().RealLine(38400, 100))) << server.Error();
    server.Port().ClosePort();
    const fs::path local = server.Root() / "local";
    const Files tree{{"Дерево/", ""},
                     {"Дерево/один.bin", corvane::testing::RandomBytes(700, 8)},
                     {"Дерево/Ветка/", ""},
                     {"Дерево/Ветка/два.bin", corvane::testing::RandomBytes(1500, 9)},
                     {"Дерево/Пусто/", ""}};
    Put(local, tree);
    // Each cvctl runs at the line's rate and with its time-out.
    const std::vector<std::string> line{"--port", "COM1", "--baud", "38400", "--timeout", "100"};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin(), line.begin(), line.end());
        return Cvctl(args);
    };
    // This first run makes the handshake; the two after it pass --no-handshake.
    Outcome r = run({"drive", "C", "+", "put", "-r", (local / "Дерево").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Tree(server.Drive('C')), tree);
    // A new session knows the server's directory only from drive or cd.
    r = run({"--no-handshake", "get", "-r", "Дерево", (local / "back").string()});
    EXPECT_EQ(r.status, 1);
    // The refused get -r must also leave no local directory behind.
    EXPECT_NE(r.err.find("give drive"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(local / "back"));
    r = run(
        {"--no-handshake", "drive", "C", "+", "get", "-r", "Дерево", (local / "back").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    Files back;
    // get -r put the contents of Дерево straight into back. Each key is therefore prefixed again,
    // and the root entry is added back before comparing.
    for (const auto& [rel, content] : Tree(local / "back")) back["Дерево/" + rel] = content;
    back["Дерево/"] = "";
    EXPECT_EQ(back, tree);
}

// A download over a local file, on a line at a real rate, ended in the middle: by Ctrl-C, or by
// the server going away (then Ctrl-C ends the waiting). The old file stays as it was and the
// blocks received lie beside it.
TEST(CvctlDownload, EndedInTheMiddleKeepsTheLocalFile) {
    const std::string big = corvane::testing::RandomBytes(100 * 1024, 3);
    for (const bool killServer : {false, true}) {
        SCOPED_TRACE(killServer ? "server killed" : "Ctrl-C");
        ServerSession server;
        fs::create_directories(server.Drive('C'));
        WriteFile(server.Drive('C') / "BIG.BIN", big);
        // The local file sits beside drive C under the server's root, so its .part file is looked
        // for there as well.
        const fs::path local = server.Root() / "BIG.BIN";
        WriteFile(local, "old");
        ASSERT_TRUE(server.Start(ServerSetup().Linesim({"--baud", "115200"}).Timeout(100)))
            << server.Error();
        server.Port().ClosePort();
        bool killed = false;
        // Three RAWOUT entries mean the download is under way. In the Ctrl-C pass the predicate
        // then asks for SIGINT. In the kill pass it stops the server once and answers false from
        // then on, so no SIGINT is sent.
        const Outcome r = Cvctl({"--port", "COM1", "--timeout", "100", "drive", "C", "+", "get",
                                 "BIG.BIN", local.string(), "+", "ls"},
                                "", [&] {
                                    // A dead line ends the download by itself.
                                    if (killed) return false;
                                    size_t raw = 0;
                                    for (const auto& l : server.Log()) raw += l.kind == "RAWOUT";
                                    if (raw < 3) return false;
                                    if (!killServer) return true;
                                    server.Server().Stop();
                                    killed = true;
                                    return false;
                                });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(killServer ? "Ошибка при чтении порта" : "Передача файла прервана!"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.out, "");  // ls did not run
        EXPECT_EQ(ReadFile(local), "old");
        // The part file holds the blocks received so far: at least 2048 bytes, fewer than the
        // whole file, and equal to the start of it.
        const std::string part = ReadFile(server.Root() / "BIG.BIN.part");
        EXPECT_GE(part.size(), 2048u);
        EXPECT_LT(part.size(), big.size());
        EXPECT_TRUE(part == big.substr(0, part.size()));
        // Nothing else was left beside it.
        size_t beside = 0;
        // Exactly two entries may begin with BIG.BIN or .BIG.BIN: the old file and BIG.BIN.part.
        for (const auto& e : fs::directory_iterator(server.Root()))
            beside += e.path().filename().string().rfind("BIG.BIN", 0) == 0 ||
                      e.path().filename().string().rfind(".BIG.BIN", 0) == 0;
        EXPECT_EQ(beside, 2u);
    }
}

// At the five speeds of the settings window with the time-out it proposes for each, over a line
// that hands bytes over as a UART does: one cvctl after the other, then a client that connects
// twice on one open port, each time as a user would after the previous session, and downloads
// with the server's default block.
struct LineRate {
    // Both fields are kept as strings because they go straight into argument lists; std::stoi
    // converts them where a number is needed.
    const char* baud;
    const char* timeoutMs;
};

// gtest calls PrintTo to show a parameter in failure messages, so a failure names only the baud
// rate.
void PrintTo(const LineRate& r, std::ostream* os) {
    *os << r.baud << " baud";
}

// Reuses Start and server from CvctlE2E and adds the rate parameter.
class CvctlAtLineRate : public CvctlE2E, public ::testing::WithParamInterface<LineRate> {};

TEST_P(CvctlAtLineRate, SessionsInARowAndTheDefaultBlock) {
    const LineRate rate = GetParam();
    // The version set here is checked after each direct handshake further down.
    ASSERT_NO_FATAL_FAILURE(Start(ServerSetup()
                                      .Args({"--version", "BOARD 9"})
                                      .Linesim({"--baud", rate.baud, "--rx-trigger", "8"})
                                      .Gap(1500)
                                      .Timeout(std::stoi(rate.timeoutMs))));
    // Two cvctl runs in a row, each making its own handshake, with an 8 s bound.
    for (int call = 1; call <= 2; ++call) {
        const Outcome r = Cvctl({"--port", "COM1", "--baud", rate.baud, "--timeout", rate.timeoutMs,
                                 "--handshake-timeout", "8000", "drives"});
        EXPECT_EQ(r.status, 0) << "call " << call << ": " << r.err;
        EXPECT_EQ(r.out.rfind("C: *  free ", 0), 0u) << "call " << call << ": " << r.out << r.err;
        EXPECT_NE(r.out.find("\nA:\n"), std::string::npos) << "call " << call;
    }

    // After cvctl has finished, the fixture's own port is reopened at the rate under test.
    link::PortOperations& port = server.Port();
    port.CurrentBaud = std::stoi(rate.baud);
    ASSERT_TRUE(server.ReopenPort());
    const auto deadline = Clock::now() + std::chrono::seconds(8);
    link::HandshakeHooks hooks;
    hooks.delay = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    // One deadline covers both HandshakeLoop calls, so together they get 8 s.
    hooks.cancelled = [&] { return Clock::now() > deadline; };
    for (int connect = 1; connect <= 2; ++connect) {
        // Each handshake starts with nothing pending in the receive buffer.
        port.PurgeRx();
        std::string version;
        ASSERT_TRUE(link::HandshakeLoop(port, hooks, version)) << "connect " << connect;
        EXPECT_EQ(version, "BOARD 9") << "connect " << connect;
        port.PurgeTx();
        port.PurgeRx();
        // Sends the 05 06 request that drives sends first. The answer CA lists the same drives
        // cvctl printed.
        const auto drives = server.Exchange(5, 6, "");
        EXPECT_EQ(drives.receive, 0) << "connect " << connect;
        EXPECT_EQ(drives.data, "CA") << "connect " << connect;
    }

    // The server's default blocks reach a client that reads each within its plain time-out.
    const std::string content = corvane::testing::RandomBytes(1000, 4);
    WriteFile(server.Drive('C') / "RATE.BIN", content);
    int crcErrors = -1;
    // Ten bit periods per byte, in microseconds. At 9600 baud that is 10'000'000 / 9600 = 1041 µs,
    // and at 115200 it is 86 µs.
    const auto byteTime = std::chrono::microseconds(10'000'000 / std::stoi(rate.baud));
    // crcErrors starts at -1, so a Download that never sets it fails the check below.
    EXPECT_TRUE(corvane::testing::Download(server, "RATE.BIN", &crcErrors, byteTime) == content);
    EXPECT_EQ(crcErrors, 0);
}

// Each rate is paired with its time-out, and the test names become B9600 through B115200.
INSTANTIATE_TEST_SUITE_P(SettingsWindowRates, CvctlAtLineRate,
                         ::testing::Values(LineRate{"9600", "400"}, LineRate{"19200", "200"},
                                           LineRate{"38400", "100"}, LineRate{"57600", "100"},
                                           LineRate{"115200", "100"}),
                         [](const auto& rate) { return std::string("B") + rate.param.baud; });

}  // namespace
}  // namespace corvane::cvctl
