// The three talk programs run for real: keys typed on pseudo-terminals, traffic in network
// namespaces made by the tests.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "talk/tests/pty_process.h"
#include "talk/tests/test_network.h"

namespace corvane::talk::testing {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Expected texts are written with LF line ends, because PtyProcess::Output turns the terminal's
// CR+LF back into LF.
const std::string kUdpBanner = "\nOrvex WinSock Talk_UDP Example\n\n";
const std::string kUdpStart = "Start to talk, any press will be broadcast...\n";
const std::string kTcpBanner = "\nOrvex Talk-TCP Example\n\n";
const std::string kListening = "Talk server mode, listening...\n";
const std::string kTerminated = "\nProgram terminated\n";
const std::string kEsc = "\x1b";
const std::string kUpArrow = "\x1b[A";  // as xterm sends it
// kF1 and kAltX are the byte sequences a terminal sends for F1 and for Alt+X.
const std::string kF1 = "\x1bOP";
const std::string kAltX = "\x1bx";

// The talk port, as the other side (a plain socket) knows it.
constexpr uint16_t kPort = 1234;

// True only when echo, canonical input and CR-to-NL input translation are all set again on the
// program's terminal.
bool TerminalRestored(const PtyProcess& p) {
    const termios t = p.TerminalSettings();
    return (t.c_lflag & ECHO) && (t.c_lflag & ICANON) && (t.c_iflag & ICRNL);
}

class TalkPrograms : public ::testing::Test {
  protected:
    // Starts a program; the test fails (and the caller should stop) when it cannot.
    PtyProcess& Run(const std::string& program, const std::vector<std::string>& args,
                    const std::string& netns, bool stdinIsPipe = false, bool stdoutIsPipe = false) {
        // unique_ptr keeps each PtyProcess at a fixed address while the vector grows, so
        // references handed out earlier stay valid. Destroying the fixture destroys them, which
        // kills any program still running.
        processes_.push_back(std::make_unique<PtyProcess>());
        PtyProcess& p = *processes_.back();
        // A failed start is an EXPECT, not an ASSERT, so Run still returns the process; callers
        // stop through HasFailure or through a later assertion.
        EXPECT_TRUE(
            p.Start(program, args,
                    {.netns = netns, .stdinIsPipe = stdinIsPipe, .stdoutIsPipe = stdoutIsPipe}))
            << p.Error();
        return p;
    }

    // Two UDPTALKs in the test network, each sending to the other, both past their banner.
    std::pair<PtyProcess*, PtyProcess*> StartUdptalkPair(TestNetwork& net) {
        // Each UDPTALK runs in its own host's namespace and is given the other host's address.
        PtyProcess& a = Run("UDPTALK", {net.Address(1)}, net.Name(0));
        PtyProcess& b = Run("UDPTALK", {net.Address(0)}, net.Name(1));
        EXPECT_TRUE(a.WaitForOutput(kUdpStart, kGenerousWait)) << a.Output();
        EXPECT_TRUE(b.WaitForOutput(kUdpStart, kGenerousWait)) << b.Output();
        return {&a, &b};
    }

    // An ASSERT here returns only from this helper, so the calling test carries on after a process
    // that did not end.
    static void ExpectExit(PtyProcess& p, int code, const char* who) {
        const auto status = p.WaitExit(kGenerousWait);
        ASSERT_TRUE(status.has_value()) << who << " did not end; output: " << p.Output();
        EXPECT_TRUE(status->exited) << who << " ended by signal " << status->code;
        EXPECT_EQ(status->code, code) << who << "; output: " << p.Output();
        EXPECT_TRUE(TerminalRestored(p)) << who << " left the terminal raw";
    }

    std::vector<std::unique_ptr<PtyProcess>> processes_;
};

// As in ExpectExit, a failed ASSERT returns only from this helper and the caller continues.
void SendDatagram(int fd, const std::string& payload, const char* to) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(kPort);
    inet_pton(AF_INET, to, &sa.sin_addr);
    ASSERT_EQ(
        sendto(fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa),
        ssize_t(payload.size()));
}

// Cases with readyText have their keys typed only after that text appears. Cases without it must
// end on their own, such as usage errors and failed connects. Every case runs in the namespace of
// the single test host.
TEST_F(TalkPrograms, TextsOrderAndExitCodes) {
    TestNetwork net(1);
    ASSERT_TRUE(net.Ok()) << net.Error();
    const struct {
        const char* name;
        const char* program;
        std::vector<std::string> args;
        std::string readyText;  // typed only once this is shown
        std::string keys;
        std::string output;
        int exitCode;
    } cases[] = {
        {"UDPTALK without address", "UDPTALK", {}, "", "", kUdpBanner + "Usage: UDPTALK <IP>\n", 0},
        {"UDPTALK with two arguments",
         "UDPTALK",
         {"192.0.2.7", "x"},
         "",
         "",
         kUdpBanner + "Usage: UDPTALK <IP>\n",
         0},
        {"udpbcast ended by Esc",
         "udpbcast",
         {"ignored"},
         kUdpStart,
         kEsc,
         kUdpBanner + kUdpStart + kTerminated,
         0},
        {"UDPTALK ended by Esc",
         "UDPTALK",
         {"192.0.2.7"},
         kUdpStart,
         kEsc,
         kUdpBanner + kUdpStart + kTerminated,
         0},
        {"tcptalk server broken by a key",
         "tcptalk",
         {},
         kListening,
         "x",
         kTcpBanner + kListening + "Break by user\n",
         0},
        {"tcptalk client refused",
         "tcptalk",
         {"127.0.0.1", "extra"},
         "",
         "",
         kTcpBanner + "Talk client mode, connecting to 127.0.0.1\n"
                      "(111) Unable to connect to server\n",
         0},
        {"tcptalk client given a name",
         "tcptalk",
         {"board.example"},
         "",
         "",
         kTcpBanner + "Talk client mode, connecting to board.example\n"
                      "(99) Unable to connect to server\n",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyProcess& p = Run(c.program, c.args, net.Name(0));
        if (!c.readyText.empty()) {
            ASSERT_TRUE(p.WaitForOutput(c.readyText, kGenerousWait)) << p.Output();
            ASSERT_TRUE(p.Type(c.keys));
        }
        ExpectExit(p, c.exitCode, c.program);
        // The whole output is compared exactly, so any extra line or change of order fails the
        // case.
        EXPECT_EQ(p.Output(), c.output);
    }
}

TEST_F(TalkPrograms, TwoUdptalksNameEachOther) {
    TestNetwork net(2);
    ASSERT_TRUE(net.Ok()) << net.Error();
    auto [pa, pb] = StartUdptalkPair(net);
    // StartUdptalkPair records start failures with EXPECT only; stopping here keeps the test from
    // typing to programs that never started.
    if (HasFailure()) return;
    PtyProcess& a = *pa;
    PtyProcess& b = *pb;

    ASSERT_TRUE(a.Type("h"));
    EXPECT_TRUE(b.WaitForOutput("From 192.0.2.1, h\n", kGenerousWait)) << b.Output();
    ASSERT_TRUE(b.Type("i\r"));
    // Enter arrives as a CR, and the program prints that byte as it came before its own line end.
    // The terminal gives "\r\r\n", which Output turns into "\r\n" because only the second CR is
    // followed by LF.
    EXPECT_TRUE(a.WaitForOutput("From 192.0.2.2, i\nFrom 192.0.2.2, \r\n", kGenerousWait))
        << a.Output();
    // A cursor key goes as the PC pair: prefix 224, then the scan code 72.
    ASSERT_TRUE(a.Type(kUpArrow));
    EXPECT_TRUE(b.WaitForOutput("From 192.0.2.1, \xe0\nFrom 192.0.2.1, H\n", kGenerousWait))
        << b.Output();

    ASSERT_TRUE(a.Type(kEsc));
    ExpectExit(a, 0, "the side that pressed Esc");
    // UDPTALK exits 0 on the side that pressed Esc and 1 on the side that received it.
    ExpectExit(b, 1, "the other side");
    // Keys that a typed itself are not shown on a; its output holds only what arrived from b.
    EXPECT_EQ(a.Output(),
              kUdpBanner + kUdpStart + "From 192.0.2.2, i\nFrom 192.0.2.2, \r\n" + kTerminated);
    EXPECT_EQ(b.Output(), kUdpBanner + kUdpStart +
                              "From 192.0.2.1, h\nFrom 192.0.2.1, \xe0\nFrom 192.0.2.1, H\n" +
                              kTerminated);
}

TEST_F(TalkPrograms, UdpbcastBetweenTwoHosts) {
    TestNetwork net(2);
    ASSERT_TRUE(net.Ok()) << net.Error();
    PtyProcess& a = Run("udpbcast", {}, net.Name(0));
    PtyProcess& b = Run("udpbcast", {}, net.Name(1));
    ASSERT_TRUE(a.WaitForOutput(kUdpStart, kGenerousWait)) << a.Output();
    ASSERT_TRUE(b.WaitForOutput(kUdpStart, kGenerousWait)) << b.Output();

    ASSERT_TRUE(a.Type("k"));
    // udpbcast prints a received byte bare, with no "From" prefix or line end, unlike UDPTALK.
    EXPECT_TRUE(b.WaitForOutput(kUdpStart + "k", kGenerousWait)) << b.Output();
    ASSERT_TRUE(b.Type(kF1));  // a function key: prefix 0, then the scan code 59
    // The s suffix keeps the leading NUL inside the std::string. F1 arrives as NUL followed by
    // ';', which is byte 59.
    EXPECT_TRUE(a.WaitForOutput("\0;"s, kGenerousWait)) << a.Output();

    ASSERT_TRUE(b.Type(kEsc));
    ExpectExit(b, 0, "the side that pressed Esc");
    ExpectExit(a, 1, "the other side");
    for (PtyProcess* p : {&a, &b}) {
        const std::string out = p->Output();
        EXPECT_EQ(out.rfind(kTerminated), out.size() - kTerminated.size()) << out;
        // Neither side printed a raw Esc byte, not even the one that received it.
        EXPECT_EQ(out.find(kEsc), std::string::npos) << "a received Esc was shown";
    }
}

TEST_F(TalkPrograms, UdpbcastReachesUdptalk) {
    TestNetwork net(2);
    ASSERT_TRUE(net.Ok()) << net.Error();
    PtyProcess& broadcaster = Run("udpbcast", {}, net.Name(0));
    // UDPTALK on host 1 is given host 0's address, where udpbcast runs; the broadcast letter shows
    // with host 0's address in its From prefix.
    PtyProcess& listener = Run("UDPTALK", {net.Address(0)}, net.Name(1));
    ASSERT_TRUE(broadcaster.WaitForOutput(kUdpStart, kGenerousWait)) << broadcaster.Output();
    ASSERT_TRUE(listener.WaitForOutput(kUdpStart, kGenerousWait)) << listener.Output();
    ASSERT_TRUE(broadcaster.Type("z"));
    EXPECT_TRUE(listener.WaitForOutput("From 192.0.2.1, z\n", kGenerousWait)) << listener.Output();
    ASSERT_TRUE(broadcaster.Type(kEsc));
    ExpectExit(broadcaster, 0, "udpbcast");
    ExpectExit(listener, 1, "UDPTALK");
}

// Datagrams from any program: a longer one gives its first byte and does not hold up the
// ones behind it, an empty one shows nothing, a lone 27 ends the talk as the other side's Esc.
TEST_F(TalkPrograms, DatagramsFromAPlainSocket) {
    const struct {
        const char* program;
        std::vector<std::string> args;
        std::string shown;
    } cases[] = {
        {"udpbcast", {}, "xq"},
        {"UDPTALK", {"192.0.2.2"}, "From 192.0.2.2, x\nFrom 192.0.2.2, q\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        // Each case builds its own two-host network, and its program is started in host 0's
        // namespace.
        TestNetwork net(2);
        ASSERT_TRUE(net.Ok()) << net.Error();
        PtyProcess& p = Run(c.program, c.args, net.Name(0));
        ASSERT_TRUE(p.WaitForOutput(kUdpStart, kGenerousWait)) << p.Output();
        const int sender = net.SocketIn(1, SOCK_DGRAM);
        ASSERT_GE(sender, 0);
        // Of "xyz" only 'x' shows, the empty datagram adds nothing, and 'q' follows: "xq" on
        // udpbcast, and two From lines on UDPTALK.
        SendDatagram(sender, "xyz", "192.0.2.1");
        SendDatagram(sender, "", "192.0.2.1");
        SendDatagram(sender, "q", "192.0.2.1");
        EXPECT_TRUE(p.WaitForOutput(kUdpStart + c.shown, kGenerousWait)) << p.Output();
        // A datagram holding only the Esc byte ends the program as the other side's Esc would,
        // with exit code 1.
        SendDatagram(sender, kEsc, "192.0.2.1");
        close(sender);
        ExpectExit(p, 1, c.program);
        EXPECT_EQ(p.Output(), kUdpBanner + kUdpStart + c.shown + kTerminated);
    }
}

// Both pointers point into the fixture's processes_ and stay valid until the test ends.
struct TcpPair {
    PtyProcess* server;
    PtyProcess* client;
};

class TcpTalk : public TalkPrograms {
  protected:
    // Server on host 0, client on host 1, connected and greeted.
    TcpPair Connect(const TestNetwork& net, bool serverOutputIsPipe = false) {
        // The server runs on host 0, with its standard output on a pipe when requested; the client
        // on host 1 is started only once the server is listening.
        PtyProcess& server = Run("tcptalk", {}, net.Name(0), false, serverOutputIsPipe);
        EXPECT_TRUE(server.WaitForOutput(kListening, kGenerousWait)) << server.Output();
        PtyProcess& client = Run("tcptalk", {net.Address(0)}, net.Name(1));
        EXPECT_TRUE(client.WaitForOutput("Connected to 192.0.2.1:1234\n", kGenerousWait))
            << client.Output();
        // The server prints its talk prompt only after accepting, so both sides are past their
        // greetings when Connect returns.
        EXPECT_TRUE(server.WaitForOutput("Start to talk...\n", kGenerousWait)) << server.Output();
        return {&server, &client};
    }
};

TEST_F(TcpTalk, BothTalkAndEscOnEitherSideEndsBoth) {
    // The received Esc is shown before the end text: as "^[" on a terminal, where the raw
    // byte would swallow the text after it, and as the byte itself anywhere else.
    const struct {
        const char* name;
        bool serverEnds;
        bool receiverOutputIsPipe;
        std::string shownEsc;
    } cases[] = {
        {"Esc on the server", true, false, "^["},
        {"Esc on the client", false, false, "^["},
        {"Esc on the client, server output to a pipe", false, true, kEsc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestNetwork net(2);
        ASSERT_TRUE(net.Ok()) << net.Error();
        const TcpPair pair = Connect(net, c.receiverOutputIsPipe);
        // This return leaves the whole test, not just the current case, once any earlier
        // expectation has failed.
        if (HasFailure()) return;
        ASSERT_TRUE(pair.client->Type("a"));
        EXPECT_TRUE(pair.server->WaitForOutput("Start to talk...\na", kGenerousWait))
            << pair.server->Output();
        // The up arrow goes out as the pair 224, 'H' (72), and the client shows those two bytes
        // right after 'b'.
        ASSERT_TRUE(pair.server->Type("b" + kUpArrow));
        // The expected text starts with the end of the client's connect line, so the received keys
        // must follow the greeting directly.
        EXPECT_TRUE(pair.client->WaitForOutput("1234\nb\xe0H", kGenerousWait))
            << pair.client->Output();

        PtyProcess& ender = c.serverEnds ? *pair.server : *pair.client;
        PtyProcess& other = c.serverEnds ? *pair.client : *pair.server;
        ASSERT_TRUE(ender.Type(kEsc));
        ExpectExit(ender, 0, "the side that pressed Esc");
        // Over TCP both sides exit 0, unlike UDPTALK, where the receiving side exits 1.
        ExpectExit(other, 0, "the other side");
        // Only the receiving side shows the Esc. When the client ends, the server's talk is "a^["
        // on a terminal and "a" followed by the raw byte when its output is a pipe.
        const std::string serverTalk = c.serverEnds ? "a" : "a" + c.shownEsc;
        const std::string clientTalk = c.serverEnds ? "b\xe0H" + c.shownEsc : "b\xe0H";
        EXPECT_EQ(pair.server->Output(), kTcpBanner + kListening +
                                             "Connected with 192.0.2.2:1234\nStart to talk...\n" +
                                             serverTalk + kTerminated);
        EXPECT_EQ(pair.client->Output(), kTcpBanner +
                                             "Talk client mode, connecting to 192.0.2.1\n"
                                             "Connected to 192.0.2.1:1234\n" +
                                             clientTalk + kTerminated);
    }
}

TEST_F(TcpTalk, AltLetterGoesAsAPairAndEndsNoSide) {
    TestNetwork net(2);
    ASSERT_TRUE(net.Ok()) << net.Error();
    const TcpPair pair = Connect(net);
    if (HasFailure()) return;
    ASSERT_TRUE(pair.client->Type(kAltX));
    ASSERT_TRUE(pair.server->Type(kAltX));
    ASSERT_TRUE(pair.client->Type("c"));
    ASSERT_TRUE(pair.server->Type("s"));
    // Alt+X arrives as NUL then '-' (45), with the next letter after it; neither side ends.
    EXPECT_TRUE(pair.server->WaitForOutput("Start to talk...\n\0-c"s, kGenerousWait))
        << pair.server->Output();
    EXPECT_TRUE(pair.client->WaitForOutput("1234\n\0-s"s, kGenerousWait)) << pair.client->Output();
    ASSERT_TRUE(pair.client->Type(kEsc));
    ExpectExit(*pair.client, 0, "client");
    ExpectExit(*pair.server, 0, "server");
}

// A server that never answers: the client's wait ends at the user's Esc, long before the
// system would give up the connection.
TEST_F(TcpTalk, EscEndsTheWaitForAServerThatDoesNotAnswer) {
    TestNetwork net(2);
    ASSERT_TRUE(net.Ok()) << net.Error();
    // The talk port on the server host gets an UnansweredPort, so the client stays in its connect
    // until Esc.
    UnansweredPort unanswered(net, kPort);
    ASSERT_TRUE(unanswered.Ok());
    PtyProcess& client = Run("tcptalk", {net.Address(0)}, net.Name(1));
    const std::string connecting = "Talk client mode, connecting to 192.0.2.1\n";
    ASSERT_TRUE(client.WaitForOutput(connecting, kGenerousWait)) << client.Output();
    // A plain key and Alt+X typed during the connect do not break the wait; only the lone Esc
    // after them does, giving exit 0 and "Break by user".
    ASSERT_TRUE(client.Type("a" + kAltX));
    ASSERT_TRUE(client.Type(kEsc));
    ExpectExit(client, 0, "client");
    EXPECT_EQ(client.Output(), kTcpBanner + connecting + "Break by user\n");
}

TEST_F(TcpTalk, KilledPeerEndsTheOtherSideCleanly) {
    // Each direction gets a fresh network and a fresh pair of programs.
    for (const bool killServer : {false, true}) {
        SCOPED_TRACE(killServer ? "server killed" : "client killed");
        TestNetwork net(2);
        ASSERT_TRUE(net.Ok()) << net.Error();
        const TcpPair pair = Connect(net);
        if (HasFailure()) return;
        PtyProcess& victim = killServer ? *pair.server : *pair.client;
        PtyProcess& survivor = killServer ? *pair.client : *pair.server;
        // The survivor's output is saved here, so the check below proves that the end text is the
        // only thing printed after the kill.
        const std::string before = survivor.Output();
        victim.Signal(SIGKILL);
        // The victim is reaped before the survivor is judged, so the connection is already gone.
        ASSERT_TRUE(victim.WaitExit(kGenerousWait).has_value());
        ExpectExit(survivor, 0, "the surviving side");
        EXPECT_EQ(survivor.Output(), before + kTerminated);
    }
}

TEST_F(TcpTalk, SecondClientWaitsUnserved) {
    TestNetwork net(2);
    ASSERT_TRUE(net.Ok()) << net.Error();
    const TcpPair pair = Connect(net);
    if (HasFailure()) return;
    // The second client runs on the same host as the first and connects to the server that is
    // already talking.
    PtyProcess& second = Run("tcptalk", {net.Address(0)}, net.Name(1));
    // The backlog takes the connection, so the second client thinks it is connected.
    ASSERT_TRUE(second.WaitForOutput("Connected to 192.0.2.1:1234\n", kGenerousWait))
        << second.Output();
    // The second client's key never reaches the server: the server's output below holds only the
    // first client's 'c'.
    ASSERT_TRUE(second.Type("s"));
    ASSERT_TRUE(pair.client->Type("c"));
    ASSERT_TRUE(pair.server->WaitForOutput("Start to talk...\nc", kGenerousWait))
        << pair.server->Output();
    ASSERT_TRUE(pair.server->Type(kEsc));
    ExpectExit(*pair.server, 0, "server");
    ExpectExit(*pair.client, 0, "served client");
    EXPECT_EQ(pair.server->Output(), kTcpBanner + kListening +
                                         "Connected with 192.0.2.2:1234\nStart to talk...\nc" +
                                         kTerminated)
        << "only the first client is served";
    // The server is gone without serving it: the second client ends through the closed path.
    ExpectExit(second, 0, "unserved client");
}

// Alt+X arrives from a terminal as Esc and the letter at once: it goes as the PC pair (0, 45)
// and ends neither side.
TEST_F(TalkPrograms, AltLetterGoesAsAPairAndEndsNoSide) {
    TestNetwork net(2);
    ASSERT_TRUE(net.Ok()) << net.Error();
    auto [pa, pb] = StartUdptalkPair(net);
    if (HasFailure()) return;
    PtyProcess& a = *pa;
    PtyProcess& b = *pb;
    ASSERT_TRUE(a.Type(kAltX));
    ASSERT_TRUE(a.Type("k"));
    // The three bytes arrive as separate datagrams, each printed on its own From line: NUL, '-'
    // and 'k'.
    EXPECT_TRUE(b.WaitForOutput("From 192.0.2.1, \0\nFrom 192.0.2.1, -\nFrom 192.0.2.1, k\n"s,
                                kGenerousWait))
        << b.Output();
    ASSERT_TRUE(b.Type("j"));
    EXPECT_TRUE(a.WaitForOutput("From 192.0.2.2, j\n", kGenerousWait)) << a.Output();
    ASSERT_TRUE(a.Type(kEsc));
    ExpectExit(a, 0, "the side that pressed Alt+X, then Esc");
    ExpectExit(b, 1, "the other side");
}

TEST_F(TalkPrograms, SignalRestoresTheTerminal) {
    TestNetwork net(1);
    ASSERT_TRUE(net.Ok()) << net.Error();
    // For each signal the program must end by that signal, not through exit, and must still leave
    // echo, canonical input and CR translation set on the terminal.
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        PtyProcess& p = Run("UDPTALK", {"192.0.2.7"}, net.Name(0));
        ASSERT_TRUE(p.WaitForOutput(kUdpStart, kGenerousWait)) << p.Output();
        // While the talk runs, echo is off on the program's terminal.
        EXPECT_FALSE(p.TerminalSettings().c_lflag & ECHO) << "keyboard not raw while talking";
        p.Signal(sig);
        const auto status = p.WaitExit(kGenerousWait);
        ASSERT_TRUE(status.has_value());
        EXPECT_FALSE(status->exited);
        EXPECT_EQ(status->code, sig);
        EXPECT_TRUE(TerminalRestored(p));
    }
}

// Keys from a pipe: they go out as typed; the end of input stops the keyboard but not the
// talk, which then idles without spinning until the other side's Esc.
TEST_F(TalkPrograms, KeyboardFromAPipe) {
    TestNetwork net(2);
    ASSERT_TRUE(net.Ok()) << net.Error();
    // Only this UDPTALK reads its keys from a pipe; the other one reads them from its terminal.
    PtyProcess& piped = Run("UDPTALK", {net.Address(1)}, net.Name(0), true);
    PtyProcess& other = Run("UDPTALK", {net.Address(0)}, net.Name(1));
    ASSERT_TRUE(piped.WaitForOutput(kUdpStart, kGenerousWait)) << piped.Output();
    ASSERT_TRUE(other.WaitForOutput(kUdpStart, kGenerousWait)) << other.Output();
    ASSERT_TRUE(piped.Type("p" + kUpArrow));
    // Closing the pipe gives the program end of input; the keys written before still go out, as
    // the next check shows.
    piped.CloseKeyboard();
    EXPECT_TRUE(other.WaitForOutput("From 192.0.2.1, p\nFrom 192.0.2.1, \xe0\nFrom 192.0.2.1, H\n",
                                    kGenerousWait))
        << other.Output();
    ASSERT_TRUE(other.Type("o"));
    ASSERT_TRUE(piped.WaitForOutput("From 192.0.2.2, o\n", kGenerousWait)) << piped.Output();

    // A loop left spinning on the ended input would use the processor for the whole second.
    const long ticksBefore = piped.CpuTicks();
    std::this_thread::sleep_for(1s);
    const long ticksUsed = piped.CpuTicks() - ticksBefore;
    // The limit is a quarter of a second of processor time: at 100 ticks per second, fewer than 25
    // ticks.
    EXPECT_LT(ticksUsed, sysconf(_SC_CLK_TCK) / 4) << "busy after the end of input";

    ASSERT_TRUE(other.Type(kEsc));
    ExpectExit(other, 0, "the side that pressed Esc");
    const auto status = piped.WaitExit(kGenerousWait);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exited);
    // The piped side, having received the Esc, exits 1 like any receiving UDPTALK.
    EXPECT_EQ(status->code, 1);
    // The piped side's own keys are not shown; its output holds only the 'o' it received.
    EXPECT_EQ(piped.Output(), kUdpBanner + kUdpStart + "From 192.0.2.2, o\n" + kTerminated);
}

}  // namespace
}  // namespace corvane::talk::testing
