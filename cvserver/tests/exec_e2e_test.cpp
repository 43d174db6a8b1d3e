// Run and trace with cvserver: program lookup, detached start, the console relay and its end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "protocol/code_pages.h"
#include "testing/server_test_util.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

void WriteScript(const fs::path& path, const std::string& body) {
    WriteFile(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

// Children of a process that are zombies.
int Zombies(pid_t parent) {
    int n = 0;
    for (const auto& e : fs::directory_iterator("/proc")) {
        std::ifstream stat(e.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent &&
            state == 'Z')
            ++n;
    }
    return n;
}

TEST(ServerRun, StartsProgramsAsDosLooksThemUp) {
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(s));
    fs::create_directories(s.Drive('C') / "BIN");
    WriteScript(s.Drive('C') / "BIN/WRITE.SH", "echo \"$1 $PWD\" > \"$2\"\n");
    WriteFile(s.Drive('C') / "BIN/PLAIN.TXT", "not a program");
    ASSERT_EQ(s.Exchange(5, 12, "BIN\\").status, 0);

    // A program of the current directory, with arguments, run there.
    EXPECT_EQ(s.Exchange(10, 27, "WRITE.SH hello OUT1.TXT").status, 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(s.Drive('C') / "BIN/OUT1.TXT"); }, 10000));
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(s.Drive('C') / "BIN/OUT1.TXT").empty(); }, 10000));
    EXPECT_EQ(ReadFile(s.Drive('C') / "BIN/OUT1.TXT"),
              "hello " + fs::canonical(s.Drive('C') / "BIN").string() + "\n");
    // A path on a drive; the name in Windows-1251.
    WriteScript(s.Drive('A') / "Пуск.SH", "touch \"$1\"\n");
    EXPECT_EQ(s.Exchange(10, 27, ToWin1251("A:\\Пуск.SH FROMA.TXT")).status, 0);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(s.Drive('C') / "BIN/FROMA.TXT"); }, 10000));
    // The search path after the current directory.
    EXPECT_EQ(s.Exchange(10, 27, "true").status, 0);
    // No such program; a file that is no program; nothing at all.
    EXPECT_EQ(s.Exchange(10, 27, "NOSUCH.EXE /x").status, 59);
    EXPECT_EQ(s.Exchange(10, 27, "PLAIN.TXT").status, 42);
    EXPECT_EQ(s.Exchange(10, 27, "C:\\..\\x").status, 42);
    EXPECT_EQ(s.Exchange(10, 27, "   ").status, 20);

    // Started programs are not left as zombies of the server.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(s.Exchange(10, 27, "true").status, 0);
    EXPECT_TRUE(WaitFor([&] { return Zombies(s.Server().Pid()) == 0; }, 5000));
}

// What arrives on the line until the console has been quiet for quietMs.
std::string ReadConsole(ServerSession& s, int quietMs, int maxMs) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    auto lastByte = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string chunk = s.ReadRaw(1024);
        if (!chunk.empty()) {
            got += chunk;
            lastByte = std::chrono::steady_clock::now();
        } else if (!got.empty() && std::chrono::steady_clock::now() - lastByte >
                                       std::chrono::milliseconds(quietMs)) {
            break;
        }
    }
    return got;
}

// What the console window shows of a trace: it polls every 40 ms with one read of up to 1024
// bytes, until a poll is exactly "+++".
struct ConsoleRun {
    std::string text;
    bool ended = false;
};
ConsoleRun WatchConsole(ServerSession& s, int maxMs) {
    ConsoleRun run;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
    while (!run.ended && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        const std::string chunk = s.ReadRaw(1024);
        run.ended = chunk == "+++";
        if (!run.ended) run.text += chunk;
    }
    return run;
}

// Starts a trace of name and checks the request's answer.
void StartTrace(ServerSession& s, const std::string& name) {
    ASSERT_EQ(s.Send(10, 28, name), 0);
    ASSERT_EQ(s.Receive(10, 28).status, 0);
}

// The speeds and read time-outs that the settings window proposes, and a program that prints a
// lot at the highest. The output lasts longer on the line than the server's quiet gap.
struct LineCase {
    const char* name;
    uint32_t baud;
    int32_t timeoutMs;
    size_t bytes;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class TraceOverLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(TraceOverLine, EndsOnceTheOutputHasLeftTheLine) {
    const LineCase& c = GetParam();
    const std::string baud = std::to_string(c.baud);
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(
        s, ServerSetup().Linesim({"--baud", baud}).Args({"--baud", baud}).Timeout(c.timeoutMs)));
    std::string text, shown;
    for (size_t i = 0; text.size() < c.bytes; ++i) {
        const std::string line = std::to_string(100000 + i) + std::string(56, char('a' + i % 26));
        text += line + "\n";
        shown += line + "\r\n";
    }
    WriteFile(s.Drive('C') / "DATA.TXT", text);
    WriteScript(s.Drive('C') / "LOTS.SH", "cat DATA.TXT\n");
    ASSERT_NO_FATAL_FAILURE(StartTrace(s, "LOTS.SH"));
    const ConsoleRun run = WatchConsole(s, 30000);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.text.size(), shown.size());
    EXPECT_TRUE(run.text == shown);
    // Frames again after the pause that follows the marker.
    ASSERT_TRUE(WaitFor([&] { return LogHas(s, "TRACE DONE"); }, 10000));
    EXPECT_EQ(s.Exchange(5, 5, "").data, "C");
}

INSTANTIATE_TEST_SUITE_P(Speeds, TraceOverLine,
                         ::testing::Values(LineCase{"B9600", 9600, 400, 1500},
                                           LineCase{"B19200", 19200, 200, 3000},
                                           LineCase{"B38400", 38400, 100, 6000},
                                           LineCase{"B57600", 57600, 100, 9000},
                                           LineCase{"B115200", 115200, 100, 18000},
                                           LineCase{"LotsAt115200", 115200, 100, 45000}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST(ServerTrace, ProgramsOwnPlusSignsDoNotEndTheConsole) {
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(s, ServerSetup().Timeout(100)));
    struct Case {
        const char* script;
        const char* shown;
    };
    // Each program first waits for the console to settle, so that its output is relayed as
    // it comes.
    const Case cases[] = {
        // On a line of its own, its line end written a moment later.
        {"sleep 2; printf '+++'; sleep 0.3; echo; echo after\n", "+++\r\nafter\r\n"},
        // Followed by a pause longer than a poll and a read.
        {"sleep 2; echo x; printf '+++'; sleep 1.5; echo after\n", "x\r\n+++after\r\n"},
    };
    size_t traces = 0;
    for (const Case& c : cases) {
        WriteScript(s.Drive('C') / "PLUS.SH", c.script);
        ASSERT_NO_FATAL_FAILURE(StartTrace(s, "PLUS.SH"));
        const ConsoleRun run = WatchConsole(s, 20000);
        EXPECT_TRUE(run.ended) << c.script;
        EXPECT_EQ(run.text, c.shown) << c.script;
        ++traces;
        ASSERT_TRUE(WaitFor(
            [&] {
                const auto log = s.Log();
                return size_t(std::count_if(log.begin(), log.end(), [](const LogLine& l) {
                           return l.kind == "TRACE" && l.rest == "DONE";
                       })) == traces;
            },
            10000));
    }
}

TEST(ServerTrace, BackspaceErasesAWholeCyrillicLetter) {
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(s, ServerSetup().Timeout(100)));
    WriteScript(s.Drive('C') / "ASK.SH", "read line\necho \"got $line\"\n");
    ASSERT_NO_FATAL_FAILURE(StartTrace(s, "ASK.SH"));
    ASSERT_EQ(s.WriteRaw(ToWin1251("Боб") + "\b" + "x\r"), 0);
    const ConsoleRun run = WatchConsole(s, 10000);
    EXPECT_TRUE(run.ended);
    EXPECT_NE(Dos2Win(run.text).find("got Боx\r\n"), std::string::npos) << Dos2Win(run.text);
}

TEST(ServerTrace, BackgroundChildrenEndWithTheTraceAndWithTheServer) {
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(s, ServerSetup().Timeout(100)));
    // A child that ignores the hang-up of the console, left running by the program.
    const std::string child = "( trap '' HUP; while true; do sleep 0.1; done ) &\necho $! > ";
    WriteScript(s.Drive('C') / "LEAVE.SH", child + "LEAVE.PID\necho started\n");
    ASSERT_NO_FATAL_FAILURE(StartTrace(s, "LEAVE.SH"));
    EXPECT_TRUE(WatchConsole(s, 10000).ended);
    EXPECT_TRUE(WaitFor([&] { return ProcessEnded(s.Drive('C') / "LEAVE.PID"); }, 5000));
    ASSERT_TRUE(WaitFor([&] { return LogHas(s, "TRACE DONE"); }, 10000));

    // A program still running when the server is stopped.
    WriteScript(s.Drive('C') / "STAY.SH", child + "STAY.PID\nwhile true; do sleep 0.1; done\n");
    ASSERT_NO_FATAL_FAILURE(StartTrace(s, "STAY.SH"));
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(s.Drive('C') / "STAY.PID").empty(); }, 10000));
    EXPECT_FALSE(ProcessEnded(s.Drive('C') / "STAY.PID"));
    s.Server().Stop();
    EXPECT_TRUE(WaitFor([&] { return ProcessEnded(s.Drive('C') / "STAY.PID"); }, 5000));
}

TEST(ServerTrace, RelaysTheConsoleAndEndsWithPlusPlusPlus) {
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(s, ServerSetup().Timeout(100)));
    WriteScript(s.Drive('C') / "ASK.SH", "echo 'Привет'\nread line\necho \"got $line\"\n");
    ASSERT_EQ(s.Send(10, 28, "ASK.SH"), 0);
    auto answer = s.Receive(10, 28);
    EXPECT_EQ(answer.receive, 0);
    EXPECT_EQ(answer.status, 0);
    // The program's greeting, in code page 866, once the console had time to settle.
    std::string out = ReadConsole(s, 300, 10000);
    EXPECT_EQ(Dos2Win(out), "Привет\r\n");
    // Keys in Windows-1251, Enter as CR; the console echoes them.
    ASSERT_EQ(s.WriteRaw(ToWin1251("да") + "\r"), 0);
    out = ReadConsole(s, 300, 10000);
    EXPECT_EQ(Dos2Win(out), "да\r\ngot да\r\n");
    // Then "+++" alone, after a pause longer than a console poll and a read.
    EXPECT_EQ(ReadConsole(s, 100, 10000), "+++");
    // Frames again, after another pause.
    ASSERT_TRUE(WaitFor([&] { return LogHas(s, "TRACE DONE"); }, 10000));
    EXPECT_EQ(s.Exchange(5, 5, "").data, "C");

    const auto log = s.Log();
    int64_t end = -1, plus = -1;
    for (const auto& l : log) {
        if (l.kind == "TRACE" && l.rest == "END") end = l.ms;
        if (l.kind == "TRACE" && l.rest == "OUT \"+++\"") plus = l.ms;
    }
    ASSERT_GE(end, 0);
    ASSERT_GE(plus, 0);
    EXPECT_GE(plus - end, 1100);
}

TEST(ServerTrace, MissingProgramAndAClientThatLeavesTheConsole) {
    ServerSession s;
    ASSERT_NO_FATAL_FAILURE(StartConnected(s, ServerSetup().Timeout(100)));
    ASSERT_EQ(s.Send(10, 28, "NOSUCH.SH"), 0);
    EXPECT_EQ(s.Receive(10, 28).status, 59);
    EXPECT_EQ(ReadConsole(s, 100, 10000), "+++");
    ASSERT_TRUE(WaitFor([&] { return LogHas(s, "TRACE DONE"); }, 10000));

    // A program that never ends: the next request from the client ends the trace.
    WriteScript(s.Drive('C') / "FOREVER.SH", "while true; do sleep 1; done\n");
    ASSERT_EQ(s.Send(10, 28, "FOREVER.SH"), 0);
    EXPECT_EQ(s.Receive(10, 28).status, 0);
    auto r = s.Exchange(5, 6, "");
    EXPECT_EQ(r.data, "CA");
    EXPECT_TRUE(WaitFor([&] { return Zombies(s.Server().Pid()) == 0; }, 5000));
    bool left = false;
    for (const auto& l : s.Log()) left |= l.kind == "TRACE" && l.rest == "LEFT";
    EXPECT_TRUE(left);
}

}  // namespace
}  // namespace corvane::testing
