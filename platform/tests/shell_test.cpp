/*
 * Tests the shell helpers. ParseDesktopEntry and ExecArguments turn a desktop entry's Exec line
 * into arguments, FindAssociatedProgram and FindTextEditor pick a program through xdg-mime and
 * desktop entries, StartDetached launches a program in its own session, and CaptureOutput runs a
 * program under a time limit. The ShellTest fixture points PATH and the XDG data directories into
 * a temporary directory of shell-script fakes and restores the environment afterwards. Fakes
 * report what they received by writing FAKE_OUT through a ".part" file and mv, so a reader never
 * sees a half-written file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "platform/shell/desktop_entry.h"
#include "platform/shell/open_file.h"
#include "platform/shell/spawn.h"
#include "testing/test_files.h"

namespace corvane::platform {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
using Args = std::vector<std::string>;
using namespace std::chrono_literals;

// Waits (bounded) for a file that a started program writes in one step.
std::string WaitForFile(const std::string& path) {
    // After 20 seconds it stops waiting and returns whatever ReadFile gives, so a program that
    // never writes fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (access(path.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    return ReadFile(path);
}

// A desktop of scripts: PATH holds only the fake tools the test writes, applications come
// from the test's own data directory.
class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name :
             {"PATH", "XDG_DATA_HOME", "XDG_DATA_DIRS", "EDITOR", "VISUAL", "FAKE_OUT"}) {
            const char* v = std::getenv(name);
            // An unset variable is saved as nullopt so TearDown unsets it instead of setting it
            // empty.
            saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
        std::filesystem::create_directories(dir_.Path() / "bin");
        std::filesystem::create_directories(dir_.Path() / "data/applications");
        setenv("PATH", (dir_ / "bin").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        // XDG_DATA_DIRS points at a directory that does not exist, so no installed application can
        // be chosen.
        setenv("XDG_DATA_DIRS", (dir_ / "nowhere").c_str(), 1);
        setenv("FAKE_OUT", Out().c_str(), 1);
        // The fake application writes its arguments, one per line, in one step.
        Tool("fooview",
             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$FAKE_OUT.part\"\n"
             "/bin/mv \"$FAKE_OUT.part\" \"$FAKE_OUT\"\n");
        // Working default entry; tests overwrite it to break one thing at a time.
        Entry("fooview.desktop", "Exec=fooview --open %f\n");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    void Tool(const std::string& name, const std::string& body) {
        // Mode 0755 lets the script run when found on PATH.
        WriteFile(dir_ / ("bin/" + name), "#!/bin/sh\n" + body, 0755);
    }
    void Entry(const std::string& id, const std::string& keys) {
        WriteFile(dir_ / ("data/applications/" + id),
                  "[Desktop Entry]\nType=Application\nName=Foo\n" + keys);
    }
    // xdg-mime answering from two tables: extension -> type, type -> desktop id.
    void Mime(const std::string& types, const std::string& defaults) {
        // types and defaults are shell case branches. Any argument they do not match makes the
        // fake exit nonzero with no output. For example, "*.foo) echo application/x-foo;;" makes
        // "xdg-mime query filetype x.foo" print application/x-foo.
        Tool("xdg-mime",
             "case \"$1 $2\" in\n"
             "'query filetype') case \"$3\" in " +
                 types +
                 " *) exit 4;; esac;;\n"
                 "'query default') case \"$3\" in " +
                 defaults +
                 " *) exit 4;; esac;;\n"
                 "esac\n");
    }
    std::string Out() const { return dir_ / "out.txt"; }

    TempDir dir_;
    std::map<std::string, std::optional<std::string>> saved_;
};

// %f and %U become the file as one argument, and without a file code the file is appended. %c
// gives the unlocalized Name, %k the entry path, and %i gives "--icon" plus the Icon value. %%
// gives %, and the other listed codes are dropped.
TEST(DesktopEntry, ExecArgumentsTable) {
    struct Case {
        const char* name;
        std::string exec;
        std::optional<Args> args;
    } const cases[] = {
        {"file code", "Exec=view --open %f", Args{"view", "--open", "/d/a b.txt"}},
        {"url list code", "Exec=view %U", Args{"view", "/d/a b.txt"}},
        {"no code appends the file", "Exec=view -n", Args{"view", "-n", "/d/a b.txt"}},
        {"name, entry, icon", "Exec=\"/opt/my app/run\" --title=%c %k %i",
         Args{"/opt/my app/run", "--title=Foo", "/apps/foo.desktop", "--icon", "foo-icon",
              "/d/a b.txt"}},
        {"quoting", R"(Exec=run "a \\"q\\" \\$x \\\\" 'b')",
         Args{"run", R"(a "q" $x \)", "'b'", "/d/a b.txt"}},
        {"key-file escapes", R"(Exec=run\sx a\\sb)", Args{"run", "x", "a\\sb", "/d/a b.txt"}},
        {"percent", "Exec=run 100%% %d %D %n %N %v %m", Args{"run", "100%", "/d/a b.txt"}},
        {"unclosed quote", "Exec=run \"a", std::nullopt},
        {"empty", "Exec=", std::nullopt},
        {"no Exec", "TryExec=run", std::nullopt},
    };
    // Only the Exec of the [Desktop Entry] group is used, not the one in the action group that
    // follows it.
    for (const auto& c : cases) {
        const DesktopEntry entry =
            ParseDesktopEntry("# comment\n[Desktop Entry]\nName=Foo\nName[ru]=Фу\nIcon=foo-icon\n" +
                                  c.exec + "\n[Desktop Action New]\nExec=other %f\n",
                              "/apps/foo.desktop");
        EXPECT_EQ(ExecArguments(entry, "/d/a b.txt"), c.args) << c.name;
    }
}

TEST_F(ShellTest, FindsAndStartsTheAssociatedProgram) {
    Mime("*.foo) echo application/x-foo;;", "application/x-foo) echo fooview.desktop;;");
    // Every character a shell would act on stays part of the one file argument.
    const std::string file = dir_ / "a b; touch pwned $(touch pwned2) `x` \"q' >out.foo";
    WriteFile(file, "data");
    const auto command = FindAssociatedProgram(file);
    ASSERT_TRUE(command);
    EXPECT_EQ(*command, (Args{"fooview", "--open", file}));
    std::string error;
    ASSERT_TRUE(StartDetached(*command, error)) << error;
    EXPECT_EQ(WaitForFile(Out()), "--open\n" + file + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "pwned2"));
    // A relative name is passed as an absolute path, so it never reads as an option.
    // A program that needs a terminal gets one.
    Tool("x-terminal-emulator", "exit 0\n");
    Entry("fooview.desktop", "Exec=fooview %f\nTerminal=true\n");
    // With Terminal=true the command is prefixed with x-terminal-emulator -e.
    EXPECT_EQ(FindAssociatedProgram(file), (Args{"x-terminal-emulator", "-e", "fooview", file}));
    const auto relative = FindAssociatedProgram("-rf.foo");
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative->back(), (std::filesystem::current_path() / "-rf.foo").string());
}

// Each case breaks one step of the lookup: no type, no default, a type without a slash, a missing
// entry, an entry id with a path, a hidden entry, a missing TryExec program, a terminal program
// with no terminal emulator on PATH, and an Exec program not on PATH.
TEST_F(ShellTest, NoAssociatedProgram) {
    struct Case {
        const char* name;
        std::string types;
        std::string defaults;
        std::string entry;  // fooview.desktop keys; empty keeps the working one
    } const cases[] = {
        {"type unknown", "", "application/x-foo) echo fooview.desktop;;", ""},
        {"no default for the type", "*.foo) echo application/x-foo;;", "", ""},
        {"type without a slash", "*.foo) echo garbage;;", "garbage) echo fooview.desktop;;", ""},
        {"entry not installed", "*.foo) echo application/x-foo;;",
         "application/x-foo) echo gone.desktop;;", ""},
        {"entry id with a path", "*.foo) echo application/x-foo;;",
         "application/x-foo) echo ../applications/fooview.desktop;;", ""},
        {"entry hidden", "*.foo) echo application/x-foo;;",
         "application/x-foo) echo fooview.desktop;;", "Exec=fooview %f\nHidden=true\n"},
        {"TryExec missing", "*.foo) echo application/x-foo;;",
         "application/x-foo) echo fooview.desktop;;", "Exec=fooview %f\nTryExec=fooview-helper\n"},
        {"terminal program without a terminal", "*.foo) echo application/x-foo;;",
         "application/x-foo) echo fooview.desktop;;", "Exec=fooview %f\nTerminal=true\n"},
        {"program missing", "*.foo) echo application/x-foo;;",
         "application/x-foo) echo fooview.desktop;;", "Exec=barview %f\n"},
    };
    for (const auto& c : cases) {
        Mime(c.types, c.defaults);
        // An empty entry restores the working one, so each case fails only for its own reason.
        Entry("fooview.desktop", c.entry.empty() ? "Exec=fooview --open %f\n" : c.entry);
        EXPECT_FALSE(FindAssociatedProgram(dir_ / "x.foo")) << c.name;
    }
    std::filesystem::remove(dir_ / "bin/xdg-mime");
    EXPECT_FALSE(FindAssociatedProgram(dir_ / "x.foo")) << "without xdg-mime";
}

// The order is the text/plain application first, then a known graphical editor on PATH. EDITOR and
// VISUAL name a program that exists and still are not used.
TEST_F(ShellTest, TextEditorFallback) {
    setenv("EDITOR", "fooview", 1);
    setenv("VISUAL", "fooview", 1);
    const std::string file = dir_ / "notes.xyz";
    // The text/plain application comes first.
    Mime("", "text/plain) echo fooview.desktop;;");
    Tool("gedit", "exit 0\n");
    EXPECT_EQ(FindTextEditor(file), (Args{"fooview", "--open", file}));
    // Then a known graphical editor on PATH.
    Mime("", "");
    EXPECT_EQ(FindTextEditor(file), (Args{"gedit", file}));
    // A terminal editor from $EDITOR or $VISUAL is never chosen.
    std::filesystem::remove(dir_ / "bin/gedit");
    EXPECT_FALSE(FindTextEditor(file));
}

// Not found, an empty argument list, and a file without execute permission all fail. The error
// names the program where one was given.
TEST_F(ShellTest, StartFailures) {
    std::string error;
    EXPECT_FALSE(StartDetached({"nosuchprogram", "x"}, error));
    EXPECT_NE(error.find("nosuchprogram"), std::string::npos);
    EXPECT_FALSE(StartDetached({}, error));
    WriteFile(dir_ / "bin/plainfile", "not a program", 0644);
    EXPECT_FALSE(StartDetached({"plainfile"}, error));
    // Found and executable, but the system cannot run it: the failure of exec is reported.
    WriteFile(dir_ / "bin/broken", "#!/nonexistent/interpreter\n", 0755);
    error.clear();
    EXPECT_FALSE(StartDetached({"broken", "x"}, error));
    EXPECT_NE(error.find("broken"), std::string::npos) << error;
}

// The probe records its own /proc/self/stat, so the started program's session and parent can be
// compared with this process's.
TEST_F(ShellTest, StartedProgramIsDetached) {
    Tool("probe",
         "/bin/cat /proc/self/stat > \"$FAKE_OUT.part\"\n/bin/mv \"$FAKE_OUT.part\" "
         "\"$FAKE_OUT\"\n");
    std::string error;
    ASSERT_TRUE(StartDetached({"probe"}, error)) << error;
    const std::string stat = WaitForFile(Out());
    // Fields after "(comm)": state ppid pgrp session.
    const auto close = stat.rfind(')');
    ASSERT_NE(close, std::string::npos) << stat;
    char state = 0;
    int ppid = 0, pgrp = 0, session = 0;
    ASSERT_EQ(sscanf(stat.c_str() + close + 1, " %c %d %d %d", &state, &ppid, &pgrp, &session), 4);
    EXPECT_NE(session, getsid(0));
    // A parent other than this process shows the program was started through a child that has
    // already exited.
    EXPECT_NE(ppid, getpid());
    // Nothing is left for us to reap: the intermediate child was waited for.
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    // ECHILD means this process has no children left at all, not just none that have finished.
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ShellTest, CaptureOutputIsBounded) {
    Tool("hang", "/bin/sleep 60 &\necho $! > \"$FAKE_OUT\"\nwait\n");
    Tool("fails", "echo partial\nexit 3\n");
    Tool("talks", "echo \"$1\"\n");
    // Arguments reach the program unexpanded: "$(x) y" comes back literally. The output is
    // returned only when the program exits with status 0.
    EXPECT_EQ(CaptureOutput({"talks", "$(x) y"}, 5000), "$(x) y\n");
    EXPECT_FALSE(CaptureOutput({"fails"}, 5000));
    EXPECT_FALSE(CaptureOutput({"missing"}, 5000));
    const auto start = std::chrono::steady_clock::now();
    // The hang script starts a background sleep, writes its pid to FAKE_OUT, and waits. The 300 ms
    // limit must end the capture well before the sleep would finish.
    EXPECT_FALSE(CaptureOutput({"hang"}, 300));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    // The program's own children went with it.
    const pid_t sleeper = std::stoi(ReadFile(Out()));
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // kill with signal 0 only checks that the process exists; the loop waits up to 20 s for the
    // sleeper to disappear.
    while (kill(sleeper, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_NE(kill(sleeper, 0), 0);
}

}  // namespace
}  // namespace corvane::platform
