#include "update/ftp_client.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <thread>

#include "update/tests/ftp_fixture.h"

namespace corvane::update {
namespace {

using namespace corvane::update::testing;
namespace fs = std::filesystem;

// Records every progress call, so a test can compare the range, the sequence of positions and the
// number of completions with what a transfer should report.
struct ProgressLog : TransferProgress {
    void SetProgressRange(uint64_t size) override { range = size; }
    void SetProgressPosition(uint64_t position) override { positions.push_back(position); }
    void SetProgressComplete() override { ++completes; }
    uint64_t range = 0;
    std::vector<uint64_t> positions;
    int completes = 0;
};

class FtpClientTest : public FtpFixture {
  protected:
    // Connected and logged in as the test server's user.
    void Open(CFtpClient& client) {
        // An ASSERT inside a helper only leaves the helper, so each caller wraps Open in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_EQ(client.Connect(kLoopback, 21), 220) << client.Message();
        ASSERT_EQ(client.Login("board", "s3cret pass"), 230) << client.Message();
        ASSERT_TRUE(client.LoggedIn);
    }
};

// The i / 4096 term makes each 4096-byte block differ from the others; i * 7 alone repeats every
// 256 bytes, so without it a block sent twice or out of order would still compare equal.
std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(i * 7 + i / 4096);
    return s;
}

TEST_F(FtpClientTest, UploadsUseDataPortsInTurnAndFailuresKeepThePort) {
    StartServer();
    // 3 * 4096 + 100 = 12388 bytes: three full blocks and a short one, giving the five positions
    // expected below, 0 and then the end of each block.
    const std::string big = Pattern(3 * 4096 + 100);
    WriteFile(Local() / "one.bin", big);
    WriteFile(Local() / "a" / "nodir" / "x.txt", "x");
    WriteFile(Local() / "two.txt", "second");
    CFtpClient client;
    ASSERT_NO_FATAL_FAILURE(Open(client));

    ProgressLog progress;
    EXPECT_TRUE(client.PutFile("one.bin", &progress));
    // DataPort holds the next port to offer. This upload went out on 12345 (the PORT line's 48,57
    // is 48 * 256 + 57) and left 12346 for the next one.
    EXPECT_EQ(client.DataPort, 12346);
    EXPECT_EQ(progress.range, big.size());
    EXPECT_EQ(progress.positions, (std::vector<uint64_t>{0, 4096, 8192, 12288, big.size()}));
    EXPECT_EQ(progress.completes, 1);

    // The local file is missing, so the upload fails before any command is sent, and no PORT line
    // is logged for it.
    EXPECT_FALSE(client.PutFile("missing.bin", nullptr));
    EXPECT_EQ(client.Message(), "Unable to open missing.bin.\n");
    // The remote name "nodir/x.txt" names a folder the server does not have.
    EXPECT_FALSE(client.PutFile("a/nodir/x.txt", nullptr));
    // This failure came after PORT 12346 was sent, yet DataPort stays at 12346, so the next upload
    // offers the same port again, as the last two PORT lines show.
    EXPECT_EQ(client.Message().substr(0, 4), "550 ");
    EXPECT_EQ(client.DataPort, 12346);

    EXPECT_TRUE(client.PutFile("two.txt", nullptr));
    // Only a successful upload moves DataPort on.
    EXPECT_EQ(client.DataPort, 12347);
    EXPECT_EQ(client.Quit(), 221);
    client.Close();

    EXPECT_EQ(ReadFile(Root() / "one.bin"), big);
    EXPECT_EQ(ReadFile(Root() / "two.txt"), "second");
    std::vector<std::string> ports;
    for (const auto& line : ServerCommands())
        if (line.rfind("PORT", 0) == 0) ports.push_back(line);
    // The address is the local end of the control connection.
    EXPECT_EQ(ports, (std::vector<std::string>{"PORT 127,0,0,1,48,57", "PORT 127,0,0,1,48,58",
                                               "PORT 127,0,0,1,48,58"}));
}

TEST_F(FtpClientTest, EmptyFileOpensAndClosesTheDataConnection) {
    StartServer();
    WriteFile(Local() / "empty.dat", "");
    CFtpClient client;
    ASSERT_NO_FATAL_FAILURE(Open(client));
    ProgressLog progress;
    EXPECT_TRUE(client.PutFile("empty.dat", &progress));
    // The last reply is the 226 that ends the transfer: a data connection was opened and closed
    // even with no bytes to send.
    EXPECT_EQ(client.Message().substr(0, 4), "226 ");
    EXPECT_EQ(progress.range, 0u);
    EXPECT_EQ(progress.completes, 1);
    EXPECT_EQ(client.DataPort, 12346);
    client.Quit();
    ASSERT_TRUE(fs::exists(Root() / "empty.dat"));
    EXPECT_EQ(fs::file_size(Root() / "empty.dat"), 0u);
    const auto commands = ServerCommands();
    EXPECT_TRUE(Contains(commands, "TYPE I"));
    EXPECT_TRUE(Contains(commands, "STOR empty.dat"));
}

TEST_F(FtpClientTest, MultiLineGreetingReturnsAfterItsLastLine) {
    // The server greets with three lines, two continuation lines before the final 220.
    StartServer(GreetingOf(3));
    CFtpClient client;
    EXPECT_EQ(client.Connect(kLoopback, 21), 220);
    EXPECT_EQ(client.Message().substr(0, 4), "220 ");
    // The greeting was read whole: the next reply belongs to USER.
    EXPECT_EQ(client.Login("board", "s3cret pass"), 230);
}

TEST_F(FtpClientTest, NoServerOrNoAddressCannotConnect) {
    // No server is started, so even the well-formed address finds nothing listening on port 21.
    // The name, the address with five parts and the empty string fail the same way, and each
    // message quotes the address as given.
    for (const char* address : {"127.0.0.1", "localhost", "127.0.0.1.5", ""}) {
        CFtpClient client;
        EXPECT_EQ(client.Connect(address, 21), kConnectFailed) << address;
        EXPECT_EQ(client.Message(), "Unable to connect to \"" + std::string(address) + "\".");
        EXPECT_FALSE(client.ControlSocket.Valid());
    }
}

TEST_F(FtpClientTest, LoginOnceQuitOnlyWhenLoggedIn) {
    StartServer();
    CFtpClient rejected;
    ASSERT_EQ(rejected.Connect(kLoopback, 21), 220);
    // The 530 rejection leaves LoggedIn false, so Quit returns 0 and sends nothing; the log below
    // has no QUIT from this client.
    EXPECT_EQ(rejected.Login("board", "wrong"), 530);
    EXPECT_FALSE(rejected.LoggedIn);
    EXPECT_EQ(rejected.Quit(), 0);
    rejected.Close();

    CFtpClient client;
    ASSERT_NO_FATAL_FAILURE(Open(client));
    // A second Login on a logged-in client returns 0 without sending USER. After QUIT, a second
    // Quit returns 0 without sending anything.
    EXPECT_EQ(client.Login("board", "s3cret pass"), 0);
    EXPECT_EQ(client.Quit(), 221);
    EXPECT_FALSE(client.LoggedIn);
    EXPECT_EQ(client.Quit(), 0);

    const std::vector<std::string> expected = {"USER board", "PASS wrong", "USER board",
                                               "PASS s3cret pass", "QUIT"};
    EXPECT_EQ(ServerCommands(), expected);
}

TEST_F(FtpClientTest, ArgumentsWithLineBreaksOrTooLongAreNotSent) {
    StartServer();
    CFtpClient client;
    ASSERT_NO_FATAL_FAILURE(Open(client));
    // "CWD " + 249 characters + CR LF + zero fill the 256 bytes exactly.
    const std::string fits(249, 'd');
    // One character more than fits makes 257 bytes, so ChangeDir refuses it.
    const std::string tooLong(250, 'd');
    struct Case {
        std::string argument;
        bool sent;
    };
    // Any CR or LF in the argument is refused, even a trailing CR alone, so no second command can
    // be slipped onto the line.
    const Case cases[] = {
        {fits, true},           {tooLong, false},      {"a\r\nDELE x", false},
        {"a\nMKD evil", false}, {"trailing\r", false}, {"plain", true},
    };
    for (const auto& c : cases) {
        const int code = client.ChangeDir(c.argument);
        if (c.sent) {
            EXPECT_NE(code, kArgumentRefused) << c.argument;
        } else {
            EXPECT_EQ(code, kArgumentRefused) << c.argument;
            // A refused argument gets a local 501 text naming the command, and kArgumentRefused as
            // the code.
            EXPECT_EQ(client.Message().substr(0, 4), "501 ");
            EXPECT_NE(client.Message().find("CWD"), std::string_view::npos);
        }
    }
    EXPECT_EQ(client.Quit(), 221);

    CFtpClient injected;
    ASSERT_EQ(injected.Connect(kLoopback, 21), 220);
    // Login checks both arguments before sending anything: the log below has no USER from this
    // client, and the refusal text must not echo the password.
    EXPECT_EQ(injected.Login("board", "s3cret pass\r\nDELE x"), kArgumentRefused);
    EXPECT_FALSE(injected.LoggedIn);
    EXPECT_EQ(injected.Message().find("s3cret"), std::string_view::npos);
    injected.Close();

    const std::vector<std::string> expected = {"USER board", "PASS s3cret pass", "CWD " + fits,
                                               "CWD plain", "QUIT"};
    EXPECT_EQ(ServerCommands(), expected);
}

TEST_F(FtpClientTest, ClosedControlConnectionFailsEveryLaterCommandAtOnce) {
    // The server drops the control connection at the command whose argument is "gone".
    StartServer(HangingUpAt("gone"));
    CFtpClient client;
    ASSERT_NO_FATAL_FAILURE(Open(client));
    EXPECT_EQ(client.ChangeDir("gone"), kConnectionLost);
    EXPECT_EQ(client.Message(), "421 Connection closed by the server.\r\n");
    EXPECT_FALSE(client.ControlSocket.Valid());
    // Once the connection is lost, later commands return kConnectionLost without reaching a
    // server. The upload fails without using a data port, and "later" is never created.
    EXPECT_EQ(client.MakeDir("later"), kConnectionLost);
    WriteFile(Local() / "f.txt", "f");
    EXPECT_FALSE(client.PutFile("f.txt", nullptr));
    EXPECT_EQ(client.DataPort, kFirstDataPort);
    EXPECT_EQ(client.Quit(), kConnectionLost);
    EXPECT_FALSE(fs::exists(Root() / "later"));
}

TEST_F(FtpClientTest, MissingDataConnectionEndsWithinTheBound) {
    // The server never opens the data connection the client waits for, so that wait must end at
    // WaitBoundMs.
    StartServer(WithoutDataConnection());
    WriteFile(Local() / "f.txt", "f");
    CFtpClient client;
    client.WaitBoundMs = 1000;
    ASSERT_NO_FATAL_FAILURE(Open(client));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.PutFile("f.txt", nullptr));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(client.Message(), "421 No data connection from the server in time.\r\n");
    // The failed upload leaves DataPort at its first value, as every failed upload in these tests
    // does.
    EXPECT_EQ(client.DataPort, kFirstDataPort);
    // The server's replies can no longer be matched to commands: the connection is given up.
    EXPECT_FALSE(client.ControlSocket.Valid());
    EXPECT_EQ(client.MakeDir("later"), kConnectionLost);
    // Only a missing bound would take this long; the bound itself is one second.
    EXPECT_LT(took, std::chrono::seconds(20));
}

// A socket listening on 127.0.0.1:21 of the test's network; empty when that failed.
Socket ListenOnFtpPort() {
    Socket listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(21);
    inet_pton(AF_INET, kLoopback, &address.sin_addr);
    const int on = 1;
    // SO_REUSEADDR lets port 21 be bound again while connections of an earlier test on it still
    // linger after closing.
    setsockopt(listener.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A bind or listen failure returns an empty Socket, which callers detect with Valid.
    if (bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener.Get(), 1) != 0)
        return {};
    return listener;
}

TEST_F(FtpClientTest, SilentServerEndsTheReplyWaitWithinTheBound) {
    // Takes the connection into its backlog and never says a word.
    const Socket silent = ListenOnFtpPort();
    ASSERT_TRUE(silent.Valid());

    CFtpClient client;
    client.WaitBoundMs = 500;
    int idleCalls = 0;
    client.SetIdleHook([&idleCalls] { ++idleCalls; });
    // The TCP connect succeeds through the listener's backlog, so the failure comes from the
    // greeting wait. Connect ends at WaitBoundMs with kConnectionLost, drops the socket, and has
    // called the idle hook meanwhile.
    EXPECT_EQ(client.Connect(kLoopback, 21), kConnectionLost);
    EXPECT_EQ(client.Message(), "421 No reply from the server in time.\r\n");
    EXPECT_FALSE(client.ControlSocket.Valid());
    EXPECT_GT(idleCalls, 0);
}

// A control connection on 127.0.0.1:21 whose server side the test scripts: it accepts one
// client and hands the connection to talk, on a thread of its own.
class ScriptedServer {
  public:
    // listener_ is set before the thread starts, since the thread reads it through this. When
    // listening fails, no thread runs and Ok reports false.
    explicit ScriptedServer(std::function<void(int fd)> talk) {
        listener_ = ListenOnFtpPort();
        ok_ = listener_.Valid();
        if (ok_)
            thread_ = std::thread([this, talk = std::move(talk)] {
                // Only one connection is accepted; it is handed to talk and closed when talk
                // returns.
                Socket connection(accept(listener_.Get(), nullptr, nullptr));
                if (connection.Valid()) talk(connection.Get());
            });
    }
    ~ScriptedServer() {
        if (thread_.joinable()) {
            // Shutting the listener down makes an accept that is still waiting for a client
            // return, so join cannot hang when the test never connected.
            shutdown(listener_.Get(), SHUT_RDWR);
            thread_.join();
        }
    }
    bool Ok() const { return ok_; }

  private:
    Socket listener_;
    std::thread thread_;
    bool ok_ = false;
};

bool SendText(int fd, const std::string& text) {
    // MSG_NOSIGNAL turns a send to a closed client into a failed return instead of SIGPIPE; a
    // short send also counts as failure.
    return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
}

// Sends the lines at each pause until the client goes away or the stop time passes, then a
// final line, which a client without a bound for the whole reply would take.
void SendUntilGoneThenFinal(int fd, const std::string& lines, std::chrono::milliseconds pause) {
    const auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < stop) {
        // A failed send means the client closed the connection, which ends the loop before the
        // final line.
        if (!SendText(fd, lines)) return;
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    // This is reached only if the client kept reading for all 10 seconds. Its "220 " would end the
    // reply, so the test's kConnectionLost shows the client did not get this far.
    SendText(fd, "220 Finally.\r\n");
}

std::string Repeated(const std::string& line, int times) {
    std::string lines;
    for (int i = 0; i < times; ++i) lines += line;
    return lines;
}

TEST_F(FtpClientTest, EndlessMultiLineReplyEndsWithinTheBound) {
    // The flood keeps the client's receive buffer full, so that it never has to wait.
    const struct {
        const char* name;
        int linesPerSend;
        std::chrono::milliseconds pause;
    } cases[] = {{"flood", 8000, std::chrono::milliseconds(0)},
                 {"trickle", 1, std::chrono::milliseconds(20)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string lines = Repeated("220-More.\r\n", c.linesPerSend);
        // The lambda holds lines and c by reference. scripted is declared after lines, so it is
        // destroyed first and its thread is joined before lines goes away.
        ScriptedServer scripted([&](int fd) { SendUntilGoneThenFinal(fd, lines, c.pause); });
        ASSERT_TRUE(scripted.Ok());
        CFtpClient client;
        client.WaitBoundMs = 500;
        int idleCalls = 0;
        client.SetIdleHook([&idleCalls] { ++idleCalls; });
        EXPECT_EQ(client.Connect(kLoopback, 21), kConnectionLost);
        EXPECT_EQ(client.Message(), "421 No reply from the server in time.\r\n");
        EXPECT_FALSE(client.Connected());
        // In the flood the socket is always readable, so this checks that the idle hook runs even
        // when no wait is needed.
        EXPECT_GT(idleCalls, 0) << "the window could not paint meanwhile";
    }
}

// A connection lost at USER keeps its reason; the password step must not replace it.
TEST_F(FtpClientTest, LoginKeepsTheReasonOfALostConnection) {
    {
        // The connection is dropped at the USER command, whose argument is "board".
        StartServer(HangingUpAt("board"));
        CFtpClient client;
        ASSERT_EQ(client.Connect(kLoopback, 21), 220);
        EXPECT_EQ(client.Login("board", "s3cret pass"), kConnectionLost);
        EXPECT_EQ(client.Message(), "421 Connection closed by the server.\r\n");
        EXPECT_FALSE(client.LoggedIn);
        // ServerCommands also stops the fixture server, which frees port 21 for the scripted
        // server below.
        EXPECT_FALSE(Contains(ServerCommands(), "PASS s3cret pass"));
    }
    // Greets, then reads and discards every command without replying until the client closes.
    ScriptedServer silent([](int fd) {
        SendText(fd, "220 Hello.\r\n");
        char byte;
        while (recv(fd, &byte, 1, 0) > 0) {
        }
    });
    ASSERT_TRUE(silent.Ok());
    CFtpClient client;
    client.WaitBoundMs = 500;
    ASSERT_EQ(client.Connect(kLoopback, 21), 220);
    EXPECT_EQ(client.Login("board", "s3cret pass"), kConnectionLost);
    // The message is the timeout of the USER reply.
    EXPECT_EQ(client.Message(), "421 No reply from the server in time.\r\n");
}

// The separator is the first '/' or '\', whichever comes first. A name without one is kept whole,
// a leading separator is dropped, and a trailing one leaves an empty name.
TEST(RemoteNameOf, PartAfterTheFirstSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"app.exe", "app.exe"},
        {"bin/app.exe", "app.exe"},
        {"bin\\app.exe", "app.exe"},
        {"src/sub/two.bin", "sub/two.bin"},
        {"a\\b/c", "b/c"},
        {"/abs/file", "abs/file"},
        {"dir/", ""},
        {"", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(RemoteNameOf(path), name) << path;
}

}  // namespace
}  // namespace corvane::update
