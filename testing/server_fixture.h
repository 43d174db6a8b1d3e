// A cvserver on a pseudo-terminal (optionally behind linesim) with a temporary drive tree, and a
// link session on it: the client's PortOperations open COMn through a private device-link
// directory. For the end-to-end tests of the server and of everything built on the link.
//
//   corvane::testing::ServerSession s;
//   ASSERT_TRUE(s.Start(ServerSetup().Args({"--flash", "A"})));
//   ASSERT_EQ(s.Handshake(), "cvserver 1.4.0");
//   auto r = s.Exchange(5, 7, "04", 50);  // r.receive == 0, r.status == 0x80, r.data == "..."
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cvclient/link/error_report.h"
#include "cvclient/link/port_operations.h"
#include "testing/child_process.h"
#include "testing/test_files.h"

namespace corvane::testing {

struct ServerSetup {
    // Added to: --pty (or --line PATH behind linesim) --drive C=<root>/c --drive A=<root>/a
    //           --log <root>/server.log --burst-gap <burstGapMs>
    std::vector<std::string> serverArgs;
    // Longer than the client's read time-out plus its 100 ms pause before it answers, so that
    // its answer never crosses the next offer.
    int burstGapMs = 500;
    // Put linesim between client and server with these arguments ("--baud", "1000000", ...).
    std::vector<std::string> linesimArgs;
    int comNumber = 1;
    int32_t rxTimeout = 200;  // the client's read time-out, ms
    int32_t baud = 115200;    // the client's line speed

    ServerSetup& Args(std::vector<std::string> args) {
        serverArgs = std::move(args);
        return *this;
    }
    ServerSetup& Linesim(std::vector<std::string> args) {
        linesimArgs = std::move(args);
        return *this;
    }
    ServerSetup& Gap(int ms) {
        burstGapMs = ms;
        return *this;
    }
    ServerSetup& Timeout(int32_t ms) {
        rxTimeout = ms;
        return *this;
    }
    // The line at a real rate: linesim at this speed (with extra arguments), the client at the
    // same speed with the read time-out given.
    ServerSetup& RealLine(int32_t speed, int32_t timeoutMs, std::vector<std::string> extra = {}) {
        linesimArgs = {"--baud", std::to_string(speed)};
        linesimArgs.insert(linesimArgs.end(), extra.begin(), extra.end());
        baud = speed;
        rxTimeout = timeoutMs;
        return *this;
    }
};

// One line of the server's --log: "HH:MM:SS.mmm KIND REST".
struct LogLine {
    int64_t ms = 0;  // since midnight
    std::string kind;
    std::string rest;
};
std::vector<LogLine> ParseServerLog(const std::string& text);

class ServerSession {
  public:
    ServerSession();
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    // Makes the tree (<root>/c and <root>/a), starts the server (and linesim), opens the port.
    // False with a reason in Error().
    bool Start(const ServerSetup& setup = {});
    const std::string& Error() const { return error_; }

    // The client's side of the handshake: the link's blocking loop, answering again when the
    // done token or the version does not come within 3 s (lost on a noisy line). Nothing on
    // time-out.
    std::optional<std::string> Handshake(int timeoutMs = 10000);

    struct Reply {
        int send = -1;
        int receive = -1;
        uint8_t status = 0xFF;
        std::string data;
    };
    // SendRequest, the pause, ReceiveAnswer.
    Reply Exchange(uint8_t fn, uint8_t sub, std::string_view payload, int waitMs = 0);
    // SendRequest alone (requests without an answer, or those followed by raw bytes).
    int Send(uint8_t fn, uint8_t sub, std::string_view payload);
    Reply Receive(uint8_t fn, uint8_t sub);
    // Raw bytes both ways.
    int WriteRaw(std::string_view bytes);
    std::string ReadRaw(size_t n);  // one port read (ends at n bytes or the read time-out)

    link::PortOperations& Port() { return *port_; }
    link::ErrorReporter& Reporter() { return reporter_; }
    ChildProcess& Server() { return server_; }
    ChildProcess& Linesim() { return linesim_; }

    const std::filesystem::path& Root() const { return root_.Path(); }
    std::filesystem::path Drive(char letter) const;  // <root>/c for 'C'
    std::filesystem::path LogPath() const { return Root() / "server.log"; }
    std::string LogText() const;
    std::vector<LogLine> Log() const { return ParseServerLog(LogText()); }

    // Closes and opens the client's port again.
    bool ReopenPort();

  private:
    std::string error_;
    TempDir root_;
    ChildProcess linesim_;
    ChildProcess server_;
    link::ErrorReporter reporter_;
    std::unique_ptr<link::PortOperations> port_;
};

}  // namespace corvane::testing
