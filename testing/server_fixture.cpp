/*
 * Runs cvserver, with linesim in front when linesim arguments are given, on a temporary drive
 * tree, and opens the client's port to it through PortOperations. Start has to come before the
 * port calls, as only Start makes port_. The device-link directory reaches both children through
 * their environment and the client through CORVANE_DOSDEVICES in this process, which the
 * destructor removes again. Exchange, Send and Receive wrap the link's request functions; the log
 * helpers read the server's --log file.
 */
#include "testing/server_fixture.h"

#include <stdlib.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "cvclient/link/exchange.h"
#include "cvclient/link/handshake.h"
#include "platform/serial/serial_device.h"

namespace corvane::testing {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Lines shorter than 14 characters or without four leading numbers are skipped. The kind starts at
// column 13 and runs to the next space: "01:02:03.004 IN 05 07" gives ms 3723004, kind "IN" and
// rest "05 07".
std::vector<LogLine> ParseServerLog(const std::string& text) {
    std::vector<LogLine> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        int h = 0, m = 0, s = 0, ms = 0;
        if (line.size() < 14 || std::sscanf(line.c_str(), "%d:%d:%d.%d", &h, &m, &s, &ms) != 4)
            continue;
        LogLine l;
        l.ms = ((int64_t(h) * 60 + m) * 60 + s) * 1000 + ms;
        const size_t kindEnd = line.find(' ', 13);
        l.kind = line.substr(13, kindEnd == std::string::npos ? std::string::npos : kindEnd - 13);
        if (kindEnd != std::string::npos) l.rest = line.substr(kindEnd + 1);
        lines.push_back(std::move(l));
    }
    return lines;
}

ServerSession::ServerSession() = default;

// The port closes before the children stop, and the server stops before linesim, which stands
// between the two.
ServerSession::~ServerSession() {
    port_.reset();
    server_.Stop();
    linesim_.Stop();
    unsetenv("CORVANE_DOSDEVICES");
}

fs::path ServerSession::Drive(char letter) const {
    // The letter is lower-cased, so 'C' and 'c' give the same directory.
    return Root() / std::string(1, char(std::tolower(letter)));
}

namespace {

// linesim's --baud, 0 without linesim.
uint32_t LinesimBaud(const ServerSetup& setup) {
    // The value after the first "--baud" is taken, and stoul throws on one that is not a number;
    // with no --baud, or one as the last argument, the result is 0.
    const auto& a = setup.linesimArgs;
    for (size_t i = 0; i + 1 < a.size(); ++i)
        if (a[i] == "--baud") return uint32_t(std::stoul(a[i + 1]));
    return 0;
}

}  // namespace

bool ServerSession::Start(const ServerSetup& setup) {
    fs::create_directories(Drive('C'));
    fs::create_directories(Drive('A'));
    const fs::path links = Root() / "dosdevices";
    fs::create_directories(links);
    const std::string com = "COM" + std::to_string(setup.comNumber);
    const std::vector<std::pair<std::string, std::string>> env = {
        {"CORVANE_DOSDEVICES", links.string()}};

    std::vector<std::string> args;
    // Without linesim the server makes its own pseudo-terminal; with linesim, linesim prints two
    // paths, the client's first and the server's second, and the server gets the second through
    // --line.
    if (setup.linesimArgs.empty()) {
        args = {"--pty", "--link", com};
    } else {
        std::vector<std::string> simArgs = setup.linesimArgs;
        simArgs.insert(simArgs.end(), {"--link", com});
        if (!linesim_.Start(BinPath("linesim"), simArgs, env)) {
            error_ = "linesim did not start";
            return false;
        }
        const auto clientSide = linesim_.ReadLine(10000);
        const auto serverSide = linesim_.ReadLine(10000);
        if (!clientSide || !serverSide) {
            error_ = "linesim printed no paths";
            return false;
        }
        args = {"--line", *serverSide};
        // The server learns the line's rate as on a board: from its own --baud.
        const uint32_t baud = LinesimBaud(setup);
        // A rate the serial device does not support is not passed to the server.
        if (platform::SerialDevice::IsSupportedBaud(baud))
            args.insert(args.end(), {"--baud", std::to_string(baud)});
    }
    args.insert(args.end(),
                {"--drive", "C=" + Drive('C').string(), "--drive", "A=" + Drive('A').string(),
                 "--log", LogPath().string(), "--burst-gap", std::to_string(setup.burstGapMs)});
    args.insert(args.end(), setup.serverArgs.begin(), setup.serverArgs.end());
    if (!server_.Start(BinPath("cvserver"), args, env)) {
        error_ = "cvserver did not start";
        return false;
    }
    // The printed path is only awaited, as a sign that the server has its line.
    if (setup.linesimArgs.empty() && !server_.ReadLine(10000)) {
        error_ = "cvserver printed no path";
        return false;
    }
    // Set only once both children run, so the port opened below resolves COMn through the same
    // directory.
    setenv("CORVANE_DOSDEVICES", links.c_str(), 1);
    port_ = std::make_unique<link::PortOperations>(reporter_);
    port_->PortNumber = uint8_t(setup.comNumber);
    port_->RxTimeout = setup.rxTimeout;
    port_->CurrentBaud = setup.baud;
    // A simulated line faster than the client's speed would be slowed down to it.
    port_->PaceWrites = LinesimBaud(setup) <= uint32_t(setup.baud);
    if (!port_->ReopenPort()) {
        error_ = "the client could not open " + com;
        return false;
    }
    return true;
}

bool ServerSession::ReopenPort() {
    return port_->ReopenPort();
}

std::optional<std::string> ServerSession::Handshake(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    link::HandshakeHooks hooks;
    hooks.delay = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    hooks.cancelled = [deadline] { return Clock::now() >= deadline; };
    // Old bytes on the line are dropped so they are not taken for the server's answer.
    port_->PurgeRx();
    std::string version;
    if (!link::HandshakeLoop(*port_, hooks, version, link::kHandshakeReanswerMs))
        return std::nullopt;
    return version;
}

int ServerSession::Send(uint8_t fn, uint8_t sub, std::string_view payload) {
    return link::SendRequest(*port_, fn, sub, payload);
}

ServerSession::Reply ServerSession::Receive(uint8_t fn, uint8_t sub) {
    Reply r;
    // Answers up to 8192 bytes fit; data is kept only when the receive gave 0 and status has bit
    // 0x80, so status 0x80 with length 12 keeps 12 bytes.
    std::vector<char> data(8192, '\0');
    uint32_t length = 0;
    r.receive = link::ReceiveAnswer(*port_, fn, sub, data.data(), data.size(), length, r.status);
    if (r.receive == 0 && (r.status & 0x80)) r.data.assign(data.data(), length);
    return r;
}

ServerSession::Reply ServerSession::Exchange(uint8_t fn, uint8_t sub, std::string_view payload,
                                             int waitMs) {
    const int sent = Send(fn, sub, payload);
    if (waitMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    Reply r = Receive(fn, sub);
    r.send = sent;
    return r;
}

int ServerSession::WriteRaw(std::string_view bytes) {
    return port_->WritePort(bytes.data(), uint32_t(bytes.size()));
}

std::string ServerSession::ReadRaw(size_t n) {
    std::string buf(n, '\0');
    uint32_t count = uint32_t(n);
    // count goes in as the most to read and comes back as how many came; a failing read gives an
    // empty string.
    if (port_->ReadPort(buf.data(), count) != 0) return {};
    buf.resize(count);
    return buf;
}

std::string ServerSession::LogText() const {
    return ReadFile(LogPath());
}

}  // namespace corvane::testing
