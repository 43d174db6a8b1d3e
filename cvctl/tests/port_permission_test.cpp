// A port that exists but may not be opened: cvctl reports the catalogue's open failure and,
// beside it, the system's reason with the dialout group; other open failures get no such hint.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "testing/child_process.h"

namespace corvane::cvctl {
namespace {

constexpr uid_t kNobody = 65534;

struct Outcome {
    int status = -1;
    std::string err;
};

// Runs cvctl as a user that may not open a root-owned terminal: nobody when the test is root
// (root opens any device), else the test's own user.
Outcome CvctlUnprivileged(const std::vector<std::string>& args) {
    int err[2];
    if (pipe(err) != 0) return {};
    const corvane::testing::ExecArgs argv(corvane::testing::BinPath("cvctl"), args);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(err[1], 2);
        close(err[0]);
        close(err[1]);
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(126);
        execv(argv.Program(), argv.Argv());
        _exit(127);
    }
    close(err[1]);
    Outcome o;
    char buf[4096];
    for (;;) {
        pollfd pfd{err[0], POLLIN, 0};
        if (poll(&pfd, 1, 30000) <= 0) break;  // bounded: a hung cvctl fails the test below
        const ssize_t n = read(err[0], buf, sizeof buf);
        if (n <= 0) break;
        o.err.append(buf, size_t(n));
    }
    close(err[0]);
    int ws = 0;
    if (waitpid(pid, &ws, WNOHANG) == 0) kill(pid, SIGKILL);
    waitpid(pid, &ws, 0);
    o.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    return o;
}

TEST(PortPermission, ReasonBesideTheCatalogueTextOnlyWhenDenied) {
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    close(slave);
    // Nobody but root may open it; the test's own user is kept out too.
    ASSERT_EQ(chmod(name, geteuid() == 0 ? 0600 : 0000), 0);

    const std::regex catalogueLine(R"((^|\n)\d+:\d+:\d+:\d+ > Ошибка при открытии порта\n)");
    struct Case {
        const char* what;
        std::string device;
        bool hint;
    } const cases[] = {
        {"unreadable terminal", name, true},
        {"missing device", "/dev/corvane-no-such-tty", false},
    };
    for (const auto& c : cases) {
        const Outcome o = CvctlUnprivileged({"--port", c.device, "--no-handshake", "drives"});
        ASSERT_NE(o.status, 126) << "could not drop to user nobody";
        EXPECT_EQ(o.status, 1) << c.what << "\n" << o.err;
        EXPECT_TRUE(std::regex_search(o.err, catalogueLine)) << c.what << "\n" << o.err;
        const bool hinted = o.err.find("dialout") != std::string::npos;
        EXPECT_EQ(hinted, c.hint) << c.what << "\n" << o.err;
        if (c.hint) {
            EXPECT_NE(o.err.find("Permission denied"), std::string::npos) << o.err;
        }
    }
    close(master);
}

}  // namespace
}  // namespace corvane::cvctl
