// Run and trace with cvserver: program lookup, detached start, the console relay and its end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "cvserver/tests/server_test_util.h"
#include "protocol/code_pages.h"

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
