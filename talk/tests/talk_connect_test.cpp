// The bounded connect of the TCP talk client, against hosts in network namespaces of the test:
// one that takes the connection, one that refuses it, one that never answers.
#include "talk/talk_connect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "talk/talk_socket.h"
#include "talk/tests/test_network.h"

namespace corvane::talk::testing {
namespace {

// kUnanswered is handed to UnansweredPort and kListening gets the listener below. Nothing binds
// kRefusing, so a connect there is expected to fail with ECONNREFUSED.
constexpr uint16_t kUnanswered = 1234;
constexpr uint16_t kListening = 1235;
constexpr uint16_t kRefusing = 1236;

sockaddr_in AddressOf(const TestNetwork& net, int host, uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    inet_pton(AF_INET, net.Address(host).c_str(), &address.sin_addr);
    return address;
}

TEST(TalkConnect, BoundEscAndOutcomes) {
    TestNetwork net(2);
    ASSERT_TRUE(net.Ok()) << net.Error();
    UnansweredPort unanswered(net, kUnanswered);
    ASSERT_TRUE(unanswered.Ok());
    const int listener = net.SocketIn(0, SOCK_STREAM);
    ASSERT_GE(listener, 0);
    sockaddr_in bound = AddressOf(net, 0, kListening);
    // The listener, made in host 0's namespace, binds the wildcard address rather than host 0's
    // own address.
    bound.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&bound), sizeof bound), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    const auto server = ParseIpv4(net.Address(0).c_str());
    ASSERT_TRUE(server.has_value());

    const struct {
        const char* name;
        uint16_t port;
        std::string keys;
        int boundMs;
        ConnectEnd end;
        int error;
    } cases[] = {
        {"server takes it", kListening, "", 60000, ConnectEnd::Connected, 0},
        {"nothing listens", kRefusing, "", 60000, ConnectEnd::Failed, ECONNREFUSED},
        {"no answer within the bound", kUnanswered, "", 300, ConnectEnd::Failed, ETIMEDOUT},
        {"other keys do not end the wait", kUnanswered, "ab\r", 300, ConnectEnd::Failed, ETIMEDOUT},
        {"alt+x is no esc", kUnanswered, "\x1bx", 300, ConnectEnd::Failed, ETIMEDOUT},
        {"esc ends the wait", kUnanswered, "a\x1b", 60000, ConnectEnd::EscPressed, 0},
    };
    // Each case writes its keys into a fresh pipe before connecting, so ConnectWatchingKeys finds
    // them already waiting. Only a lone Esc may end the wait: "ab\r" and Alt+X must not, while
    // "a\x1b" shows that an Esc after other keys still does.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int keyboard[2];
        ASSERT_EQ(pipe(keyboard), 0);
        ASSERT_EQ(write(keyboard[1], c.keys.data(), c.keys.size()), ssize_t(c.keys.size()));
        platform::ConsoleKeys keys(keyboard[0], 20);
        // Each case uses a new client socket in host 1's namespace, closed at the end of the case.
        const int client = net.SocketIn(1, SOCK_STREAM);
        ASSERT_GE(client, 0);
        const ConnectResult result = ConnectWatchingKeys(client, *server, c.port, keys, c.boundMs);
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.error, c.error);
        // Whatever the outcome, the connect must leave the socket without O_NONBLOCK.
        EXPECT_EQ(fcntl(client, F_GETFL) & O_NONBLOCK, 0) << "the socket stays blocking";
        close(client);
        close(keyboard[0]);
        close(keyboard[1]);
    }
    close(listener);
}

}  // namespace
}  // namespace corvane::talk::testing
