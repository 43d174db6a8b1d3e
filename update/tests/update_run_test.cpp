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
        boxes.push_back((kind == MessageKind::Error ? "error|" : "info|") + caption + "|" + text);
    }
    void Repaint() override { ++repaints; }
    void Idle() override {}
    void SetProgressRange(uint64_t size) override { ranges.push_back(size); }
    void SetProgressPosition(uint64_t position) override { positions.push_back(position); }

    bool Untouched() const {
        return log.empty() && status.empty() && captions.empty() && boxes.empty() &&
               repaints == 0 && ranges.empty() && positions.empty();
    }

    std::vector<std::string> log, status, captions, boxes;
    std::vector<uint64_t> ranges, positions;
    int repaints = 0;
};

const std::vector<std::string> kDone = {"info|Done|Update completed."};

class UpdateRunTest : public FtpFixture {
  protected:
    void WriteScript(const std::string& text) { WriteFile(Local() / "update.dat", text); }
    UpdateFields Fields(const std::string& password = "s3cret pass") const {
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
        "put\r\n"
        "del old.cfg\r\n"
        "cd ..\r\n"
        "rd old\r\n"
        "Bye\r\n"
        "md never\r\n");
    RecordingView view;
    RunUpdate(Fields(), view, {.scriptPath = "update.dat"});

    const std::vector<std::string> log = {
        "Connecting to 127.0.0.1...",
        "Connected.",
        "Change directory to \"/bin\"",
        "Make directory \"lib\"",
        "Update app.exe",
        "Update src/lib/two.bin",
        "Update ./empty.dat",
        "Update ",
        "Delete old.cfg",
        "Change directory to \"..\"",
        "Remove directory \"old\"",
        "Disconnectd from server.",
    };
    EXPECT_EQ(view.log, log);
    const std::vector<std::string> status = {"Sending app.exe",     "Sending src/lib/two.bin",
                                             "Sending ./empty.dat", "Sending ",
                                             "Deleting old.cfg",    "OK!"};
    EXPECT_EQ(view.status, status);
    EXPECT_EQ(view.boxes, kDone);
    EXPECT_EQ(view.repaints, 5);
    EXPECT_TRUE(view.captions.empty());
    EXPECT_EQ(view.positions.back(), 0u);

    const std::vector<std::string> tree = {"bin/", "bin/app.exe", "bin/empty.dat", "bin/lib/",
                                           "bin/lib/two.bin"};
    EXPECT_EQ(TreeOf(Root()), tree);
    EXPECT_EQ(ReadFile(Root() / "bin" / "lib" / "two.bin"), "two separators");
    const auto commands = ServerCommands();
    EXPECT_EQ(commands.front(), "USER board");
    EXPECT_EQ(commands.at(1), "PASS s3cret pass");
    EXPECT_EQ(commands.back(), "QUIT");
    EXPECT_FALSE(Contains(commands, "MKD never"));
}

TEST_F(UpdateRunTest, RejectedLoginIsLoggedAndTheRunGoesOn) {
    StartServer();
    WriteScript("md refused\n");
    RecordingView view;
    RunUpdate(Fields("wrong"), view);
    const std::vector<std::string> log = {"Connecting to 127.0.0.1...",
                                          "Authentication failed.\r\n", "Connected.",
                                          "Make directory \"refused\"", "Disconnectd from server."};
    EXPECT_EQ(view.log, log);
    EXPECT_EQ(view.boxes, kDone);
    EXPECT_FALSE(fs::exists(Root() / "refused"));
    EXPECT_FALSE(Contains(ServerCommands(), "QUIT"));
}

TEST_F(UpdateRunTest, NoServerEndsAfterOneLine) {
    WriteScript("md x\n");
    RecordingView view;
    RunUpdate(Fields(), view);
    const std::vector<std::string> log = {"Connecting to 127.0.0.1...",
                                          "Unable to connect to \"127.0.0.1\"."};
    EXPECT_EQ(view.log, log);
    EXPECT_TRUE(view.boxes.empty());
    EXPECT_TRUE(view.status.empty());
}

TEST_F(UpdateRunTest, EmptyAddressDoesNothingAtAll) {
    StartServer();
    WriteScript("md x\n");
    RecordingView view;
    RunUpdate({"", "board", "s3cret pass"}, view);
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
    EXPECT_EQ(view.status, std::vector<std::string>{"OK!"});
    EXPECT_EQ(view.boxes, kDone);
    EXPECT_EQ(ServerCommands().back(), "QUIT");
}

TEST_F(UpdateRunTest, ScriptGoneAtRunTimeShowsTheErrorAndSendsNoQuit) {
    StartServer();
    RecordingView view;
    RunUpdate(Fields(), view);
    EXPECT_EQ(view.log.back(), "Connected.");
    EXPECT_EQ(view.boxes, std::vector<std::string>{
                              "error|Update Shell|Unable to open update information file."});
    EXPECT_FALSE(Contains(ServerCommands(), "QUIT"));
}

TEST_F(UpdateRunTest, ServerHangingUpMidRunEndsTheRun) {
    StartServer(HangingUpAt("gone"));
    WriteFile(Local() / "f.txt", "f");
    WriteScript("md a\ncd gone\nmd b\nput f.txt\ndel a\nbye\n");
    RecordingView view;
    RunUpdate(Fields(), view);
    EXPECT_EQ(view.log.back(), "Disconnectd from server.");
    EXPECT_EQ(view.boxes, kDone);
    EXPECT_EQ(TreeOf(Root()), std::vector<std::string>{"a/"});
}

TEST_F(UpdateRunTest, MissingDataConnectionEndsTheRunWithinTheBound) {
    StartServer(WithoutDataConnection());
    WriteFile(Local() / "f.txt", "f");
    WriteScript("put f.txt\nmd after\nput f.txt\n");
    RecordingView view;
    const auto start = std::chrono::steady_clock::now();
    RunUpdate(Fields(), view, {.waitBoundMs = 1000});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(view.boxes, kDone);
    EXPECT_FALSE(fs::exists(Root() / "after"));
    // One bound of one second for the missing connection, none for the rest.
    EXPECT_LT(took, std::chrono::seconds(20));
}

TEST_F(UpdateRunTest, HeaderShowsCommentsAndTitlesInFileOrder) {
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
