/*
 * Drives RunUpdate end to end against the FTP test server from FtpFixture, with RecordingView in
 * place of the dialog so that every log line, status, caption, box, repaint and progress call can
 * be compared exactly. The tests cover a full script and the remote tree it leaves, a rejected
 * login, failing commands that let the run continue, a refused or stalled upload, no server, an
 * empty address, a missing script and loss of the control connection. LoadScriptHeader is also
 * tested on its own. Each test writes update.dat into Local() and checks the server side through
 * Root(), ServerCommands() and TreeOf().
 */
#include "update/update_run.h"

#include <chrono>

#include "update/tests/ftp_fixture.h"

namespace corvane::update {
namespace {

using namespace corvane::update::testing;
namespace fs = std::filesystem;

// Keeps what the run showed, each kind apart.
struct RecordingView : UpdateView {
    void LogLine(const std::string& text) override { log.push_back(text); }
    void SetStatus(const std::string& text) override { status.push_back(text); }
    void SetCaption(const std::string& text) override { captions.push_back(text); }
    void ShowMessage(MessageKind kind, const std::string& caption,
                     const std::string& text) override {
        // Encodes a box as kind|caption|text, the same form the dialog test's hook uses.
        boxes.push_back((kind == MessageKind::Error ? "error|" : "info|") + caption + "|" + text);
    }
    void Repaint() override { ++repaints; }
    // Waiting loops call Idle; it records nothing, so waits leave no trace in the comparisons.
    void Idle() override {}
    void SetProgressRange(uint64_t size) override { ranges.push_back(size); }
    void SetProgressPosition(uint64_t position) override { positions.push_back(position); }
    void SetProgressComplete() override { ++completes; }

    // True when no view method other than Idle has been called.
    bool Untouched() const {
        return log.empty() && status.empty() && captions.empty() && boxes.empty() &&
               repaints == 0 && ranges.empty() && positions.empty() && completes == 0;
    }

    std::vector<std::string> log, status, captions, boxes;
    std::vector<uint64_t> ranges, positions;
    int repaints = 0;
    int completes = 0;
};

const std::vector<std::string> kDone = {"info|Done|Update completed."};
// The one box a run shows when it loses the control connection.
const std::vector<std::string> kLost = {
    "error|Update Shell|The connection to the server was lost. The update was not completed; "
    "the log shows the last command."};

bool StartsWith(const std::string& text, const std::string& start) {
    // rfind from position 0 can only match at the start, so this is a prefix test.
    return text.rfind(start, 0) == 0;
}

class UpdateRunTest : public FtpFixture {
  protected:
    void WriteScript(const std::string& text) { WriteFile(Local() / "update.dat", text); }
    UpdateFields Fields(const std::string& password = "s3cret pass") const {
        // The default password holds a blank; the server must log it whole after PASS.
        return {kLoopback, "board", password};
    }
};

TEST_F(UpdateRunTest, WholeScriptLeavesTheExpectedTree) {
    StartServer();
    fs::create_directories(Root() / "bin");
    fs::create_directories(Root() / "old");
    WriteFile(Root() / "bin" / "old.cfg", "old");
    WriteFile(Local() / "app.exe", "application");
    WriteFile(Local() / "src" / "lib" / "two.bin", "two separators");
    WriteFile(Local() / "empty.dat", "");
    // Mixed-case keywords and extra words after put, blank and unknown lines that are skipped, and
    // an md after Bye that must never be sent.
    WriteScript(
        "; Server update\r\n"
        "title Board update\r\n"
        "Cd /bin\r\n"
        "md lib\r\n"
        "PUT app.exe extra words\r\n"
        "put src/lib/two.bin\r\n"
        "\r\n"
        "   \r\n"
        "unknown thing\r\n"
        "put ./empty.dat\r\n"
        "del old.cfg\r\n"
        "cd ..\r\n"
        "rd old\r\n"
        "Bye\r\n"
        "md never\r\n");
    RecordingView view;
    // The script path is given relative to the working directory the fixture sets up.
    RunUpdate(Fields(), view, {.scriptPath = "update.dat"});

    const std::vector<std::string> log = {
        "Connecting to 127.0.0.1...",
        "Connected.",
        "Change directory to \"/bin\"",
        "Make directory \"lib\"",
        "Update app.exe",
        "Update src/lib/two.bin",
        "Update ./empty.dat",
        "Delete old.cfg",
        "Change directory to \"..\"",
        "Remove directory \"old\"",
        "Disconnectd from server.",
    };
    EXPECT_EQ(view.log, log);
    const std::vector<std::string> status = {"Sending app.exe", "Sending src/lib/two.bin",
                                             "Sending ./empty.dat", "Deleting old.cfg", "OK!"};
    EXPECT_EQ(view.status, status);
    EXPECT_EQ(view.boxes, kDone);
    // Four repaints, and one SetProgressComplete for each of the three uploads.
    EXPECT_EQ(view.repaints, 4);
    EXPECT_EQ(view.completes, 3);
    EXPECT_TRUE(view.captions.empty());
    // The last progress position resets the bar to 0.
    EXPECT_EQ(view.positions.back(), 0u);

    const std::vector<std::string> tree = {"bin/", "bin/app.exe", "bin/empty.dat", "bin/lib/",
                                           "bin/lib/two.bin"};
    EXPECT_EQ(TreeOf(Root()), tree);
    EXPECT_EQ(ReadFile(Root() / "bin" / "lib" / "two.bin"), "two separators");
    const auto commands = ServerCommands();
    // The login is the first two commands and QUIT the last; nothing after Bye reaches the server.
    EXPECT_EQ(commands.front(), "USER board");
    EXPECT_EQ(commands.at(1), "PASS s3cret pass");
    EXPECT_EQ(commands.back(), "QUIT");
    EXPECT_FALSE(Contains(commands, "MKD never"));
}

TEST_F(UpdateRunTest, RejectedLoginIsLoggedAndTheRunGoesOnToAFailedEnd) {
    StartServer();
    WriteScript("md refused\n");
    RecordingView view;
    RunUpdate(Fields("wrong"), view);
    // The run logs the server's login reply with its CR LF still on; only the dialog trims it. The
    // run still logs Connected. and tries each command, which the server refuses with 530.
    const std::vector<std::string> log = {
        "Connecting to 127.0.0.1...",
        "Authentication failed.\r\n",
        "Connected.",
        "Make directory \"refused\"",
        "Make directory \"refused\" failed: 530 Log in with USER and PASS first.",
        "Disconnectd from server."};
    EXPECT_EQ(view.log, log);
    EXPECT_EQ(view.status, std::vector<std::string>{"Failed!"});
    EXPECT_EQ(view.boxes,
              std::vector<std::string>{"error|Update Shell|The login was rejected. 1 command "
                                       "failed. The update was not completed; the log shows why."});
    EXPECT_FALSE(fs::exists(Root() / "refused"));
    // A run whose login was rejected ends without sending QUIT.
    EXPECT_FALSE(Contains(ServerCommands(), "QUIT"));
}

// Each failing command is logged with the server's reply (or the client's reason) and the run
// goes on to the end, which then says that the update was not completed.
TEST_F(UpdateRunTest, FailingCommandsAreLoggedAndTheRunEndsFailed) {
    StartServer();
    fs::create_directories(Root() / "there");
    WriteFile(Local() / "f.txt", "f");
    WriteScript(
        "cd nowhere\n"
        "md there\n"
        "rd nowhere\n"
        "del nothing.cfg\n"
        "put missing.bin\n"
        "put\n"
        "put a/nodir/f.txt\n"
        "md made\n"
        "put f.txt\n");
    // Written after the script but before the run, so this local file exists and the failure comes
    // from the server.
    WriteFile(Local() / "a" / "nodir" / "f.txt", "f");
    RecordingView view;
    RunUpdate(Fields(), view);

    // Each command's log line, then for a failing one a failure line that is checked by prefix
    // only.
    const struct {
        std::string command;
        std::string failure;  // the start of the failure line; empty: the command succeeds
    } expected[] = {
        {"Change directory to \"nowhere\"", "Change directory to \"nowhere\" failed: 550 "},
        {"Make directory \"there\"", "Make directory \"there\" failed: 550 "},
        {"Remove directory \"nowhere\"", "Remove directory \"nowhere\" failed: 550 "},
        {"Delete nothing.cfg", "Delete nothing.cfg failed: 550 "},
        {"Update missing.bin", "Update missing.bin failed: Unable to open missing.bin."},
        {"Update ", "Update  failed: Unable to open ."},
        {"Update a/nodir/f.txt", "Update a/nodir/f.txt failed: 550 "},
        {"Make directory \"made\"", ""},
        {"Update f.txt", ""},
    };
    ASSERT_GE(view.log.size(), 2u);
    EXPECT_EQ(view.log.front(), "Connecting to 127.0.0.1...");
    size_t at = 2;  // after "Connected."
    for (const auto& e : expected) {
        ASSERT_LT(at, view.log.size()) << e.command;
        EXPECT_EQ(view.log[at++], e.command);
        if (e.failure.empty()) continue;
        ASSERT_LT(at, view.log.size()) << e.command;
        EXPECT_TRUE(StartsWith(view.log[at++], e.failure)) << view.log[at - 1];
    }
    // After the last expected line, only the disconnect line may follow.
    EXPECT_EQ(std::vector<std::string>(view.log.begin() + std::ptrdiff_t(at), view.log.end()),
              std::vector<std::string>{"Disconnectd from server."});
    EXPECT_EQ(view.status.back(), "Failed!");
    // Seven of the nine commands failed, and the count is worded in the plural.
    EXPECT_EQ(view.boxes,
              std::vector<std::string>{"error|Update Shell|7 commands failed. The update was not "
                                       "completed; the log shows why."});
    // The tree holds only what succeeded: there existed already, and made and f.txt were created.
    EXPECT_EQ(TreeOf(Root()), (std::vector<std::string>{"f.txt", "made/", "there/"}));
    EXPECT_EQ(ServerCommands().back(), "QUIT");
}

// A server that answers an upload it received with a refusal has not kept the file.
TEST_F(UpdateRunTest, UploadRefusedAfterItsTransferIsAFailure) {
    FtpServerOptions options;
    options.storeFails = true;
    StartServer(options);
    WriteFile(Local() / "f.txt", "f");
    WriteScript("put f.txt\n");
    RecordingView view;
    RunUpdate(Fields(), view);
    ASSERT_GE(view.log.size(), 2u);
    // The failure line sits just before the disconnect line.
    EXPECT_EQ(view.log[view.log.size() - 2],
              "Update f.txt failed: 452 Insufficient storage space.");
    EXPECT_EQ(view.status.back(), "Failed!");
    EXPECT_EQ(view.boxes.size(), 1u);
    EXPECT_TRUE(StartsWith(view.boxes.at(0), "error|Update Shell|1 command failed."));
}

// An upload whose data connection stops moving is reset, not ended: the server must not take
// the part it got for the whole file. The run goes on and ends failed.
TEST_F(UpdateRunTest, StalledUploadIsAbortedAndReportedFailed) {
    FtpServerOptions options;
    // Longer than the client's bound, shorter than its bound for the reply to the abort.
    options.stallDataSeconds = 3;
    StartServer(options);
    // 8 << 20 = 8 388 608 bytes, large enough that the upload is still under way when the server
    // stalls.
    const std::string big(8 << 20, 'b');
    WriteFile(Local() / "big.bin", big);
    WriteScript("put big.bin\nmd after\n");
    RecordingView view;
    // A 2 s bound, below the server's 3 s stall.
    RunUpdate(Fields(), view, {.waitBoundMs = 2000});

    const std::vector<std::string> log = {
        "Connecting to 127.0.0.1...",
        "Connected.",
        "Update big.bin",
        "Update big.bin failed: Upload aborted: the data connection stalled or failed.",
        "Make directory \"after\"",
        "Disconnectd from server."};
    EXPECT_EQ(view.log, log);
    // An aborted upload never reports completion.
    EXPECT_EQ(view.completes, 0);
    EXPECT_EQ(view.status.back(), "Failed!");
    EXPECT_TRUE(fs::exists(Root() / "after"));
    // Stopping the server first makes its record of transfers final before it is read.
    server.Stop();
    EXPECT_EQ(server.Transfers(), std::vector<std::string>{"incomplete big.bin"});
}

TEST_F(UpdateRunTest, NoServerEndsAfterOneLine) {
    WriteScript("md x\n");
    RecordingView view;
    RunUpdate(Fields(), view);
    const std::vector<std::string> log = {"Connecting to 127.0.0.1...",
                                          "Unable to connect to \"127.0.0.1\"."};
    // No status and no box: the run ends right after the failed connect.
    EXPECT_EQ(view.log, log);
    EXPECT_TRUE(view.boxes.empty());
    EXPECT_TRUE(view.status.empty());
}

TEST_F(UpdateRunTest, EmptyAddressDoesNothingAtAll) {
    StartServer();
    WriteScript("md x\n");
    RecordingView view;
    RunUpdate({"", "board", "s3cret pass"}, view);
    // An empty address returns before even the Connecting line, and the server sees no command.
    EXPECT_TRUE(view.Untouched());
    EXPECT_TRUE(ServerCommands().empty());
}

TEST_F(UpdateRunTest, CommentsOnlyConnectsAndEnds) {
    StartServer();
    WriteScript(";one\n;two\n");
    RecordingView view;
    RunUpdate(Fields(), view);
    const std::vector<std::string> log = {"Connecting to 127.0.0.1...", "Connected.",
                                          "Disconnectd from server."};
    EXPECT_EQ(view.log, log);
    // A script without commands still connects, ends with OK! and sends QUIT.
    EXPECT_EQ(view.status, std::vector<std::string>{"OK!"});
    EXPECT_EQ(view.boxes, kDone);
    EXPECT_EQ(ServerCommands().back(), "QUIT");
}

TEST_F(UpdateRunTest, ScriptGoneAtRunTimeShowsTheErrorAndSendsNoQuit) {
    StartServer();
    RecordingView view;
    // No update.dat was written. The run connects, fails to open the script, shows its box and
    // leaves without QUIT.
    RunUpdate(Fields(), view);
    EXPECT_EQ(view.log.back(), "Connected.");
    EXPECT_EQ(view.boxes, std::vector<std::string>{
                              "error|Update Shell|Unable to open update information file."});
    EXPECT_FALSE(Contains(ServerCommands(), "QUIT"));
}

// Once the control connection is gone nothing more is sent or logged as done; the run ends at
// once with its own message box, and the log names the command that met the loss.
TEST_F(UpdateRunTest, LostControlConnectionEndsTheRunAsFailed) {
    // Each case gives the server's behaviour, the log lines just before the final loss line, and
    // the remote tree that is left.
    const struct {
        const char* name;
        FtpServerOptions server;
        std::vector<std::string> lastLines;
        std::vector<std::string> tree;
    } cases[] = {
        {"hang-up after USER",
         HangingUpAt("board"),
         {"Connecting to 127.0.0.1...", "Connection closed by the server.\r\n"},
         {}},
        {"hang-up at a cd",
         HangingUpAt("gone"),
         {"Change directory to \"gone\"",
          "Change directory to \"gone\" failed: 421 Connection closed by the server."},
         {"a/"}},
        {"hang-up at the STOR",
         HangingUpAt("f.txt"),
         {"Update f.txt", "Update f.txt failed: 421 Connection closed by the server."},
         {"a/"}},
        {"no data connection",
         WithoutDataConnection(),
         {"Update f.txt", "Update f.txt failed: 421 No data connection from the server in time."},
         {"a/", "f.txt"}},  // the server made the file at STOR
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty server root, because the cases share one fixture.
        fs::remove_all(Root());
        fs::create_directories(Root());
        StartServer(c.server);
        WriteFile(Local() / "f.txt", "f");
        // cd gone is added only for the case whose server hangs up at it.
        WriteScript(std::string("md a\n") + (c.server.hangupAt == "gone" ? "cd gone\n" : "") +
                    "put f.txt\nmd b\ndel a\nbye\n");
        RecordingView view;
        // A 1 s bound, so the no-data-connection case ends quickly.
        RunUpdate(Fields(), view, {.waitBoundMs = 1000});
        ASSERT_GE(view.log.size(), c.lastLines.size() + 1);
        // The log lines before the final one, as many as the case lists.
        const std::vector<std::string> tail(view.log.end() - std::ptrdiff_t(c.lastLines.size() + 1),
                                            view.log.end() - 1);
        EXPECT_EQ(tail, c.lastLines);
        EXPECT_EQ(view.log.back(), "Connection to the server lost.");
        EXPECT_EQ(view.status.back(), "Connection lost!");
        EXPECT_EQ(view.boxes, kLost);
        EXPECT_EQ(TreeOf(Root()), c.tree);
        const auto commands = ServerCommands();
        // Nothing after the lost command reaches the server: neither md b nor QUIT.
        EXPECT_FALSE(Contains(commands, "MKD b"));
        EXPECT_FALSE(Contains(commands, "QUIT"));
    }
}

TEST_F(UpdateRunTest, HeaderShowsCommentsAndTitlesInFileOrder) {
    // LoadScriptHeader reads past bye to the end of the file. Comments and titles arrive in file
    // order with their line ends kept, and commands are skipped.
    WriteScript(";Server update\ntitle First\ncd /bin\n; after\nTITLE Board update\nbye\n;late\n");
    ScriptFile file;
    ASSERT_TRUE(file.Open("update.dat"));
    RecordingView view;
    LoadScriptHeader(file, view);
    EXPECT_EQ(view.log, (std::vector<std::string>{"Server update\n", " after\n", "late\n"}));
    EXPECT_EQ(view.captions, (std::vector<std::string>{" First\n", " Board update\n"}));
}

}  // namespace
}  // namespace corvane::update
