/*
 * Runs an FTP session over one control socket. Each command is formatted into CommandBuffer and
 * sent with SendAll, and its reply is read byte by byte through ControlBytes into MessageBuffer by
 * ReadFtpReply. Every wait gets a fresh deadline from WaitBoundMs and calls the idle hook between
 * its slices. A timeout or close on the control connection goes through LoseControl, which drops
 * the socket and leaves code 421 with a reason, so later calls fail at once. An upload listens on
 * DataPort before PORT, sends STOR, accepts the server's connection, streams the file through
 * MessageBuffer and then reads the final reply.
 */
#include "update/ftp_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "update/ftp_reply.h"

namespace corvane::update {
namespace {

// Equal to the size of MessageBuffer, which PutFile reuses as its block buffer; a larger block
// would overrun it.
constexpr size_t kBlockSize = 4096;
// The hook runs every 1024 bytes, so a long reply line does not starve the window for the whole
// wait.
constexpr size_t kIdleEveryBytes = 1024;

// Reads the control connection one byte at a time, so nothing after the reply is taken.
class ControlBytes : public ByteSource {
  public:
    ControlBytes(int fd, Clock::time_point deadline, const IdleFn& idle)
        : fd_(fd), deadline_(deadline), idle_(idle) {}

    // The deadline was fixed at construction, so every byte of one reply, and every wait between
    // bytes, shares a single bound.
    int NextByte() override {
        // A server that never stops sending must not hold the reply past its bound, and the
        // window keeps painting while it sends.
        if (Clock::now() >= deadline_) return kSourceTimedOut;
        // The hook fires on the byte after each LF, or on every 1024th counted call. The || skips
        // the increment after a line end, so taken_ counts only the other calls.
        if (idle_ && (lineEnded_ || ++taken_ % kIdleEveryBytes == 0)) idle_();
        for (;;) {
            unsigned char c = 0;
            const ssize_t n = recv(fd_, &c, 1, 0);
            if (n == 1) {
                lineEnded_ = c == '\n';
                return c;
            }
            if (n == 0) return kSourceClosed;
            // On the nonblocking socket, EAGAIN, EWOULDBLOCK and EINTR mean only that no byte is
            // there yet; any other error counts as a closed connection.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return kSourceClosed;
            ReadWait wait{fd_};
            const int ready = WaitReadable({&wait, 1}, deadline_, idle_);
            if (ready == 0) return kSourceTimedOut;
            if (ready < 0) return kSourceClosed;
        }
    }

  private:
    int fd_;
    Clock::time_point deadline_;
    // A reference: the object must not outlive the IdleFn it was given; ReadReply passes the
    // client's own member.
    const IdleFn& idle_;
    size_t taken_ = 0;
    // True when the byte last returned was LF.
    bool lineEnded_ = false;
};

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Local paths from update files may be written with backslashes.
std::string LocalPathOf(std::string_view path) {
    std::string local(path);
    for (char& c : local)
        if (c == '\\') c = '/';
    return local;
}

// Compares IPv4 addresses only, not ports; false when either lookup fails or either peer is not
// AF_INET.
bool SamePeerAddress(int a, int b) {
    sockaddr_in pa{}, pb{};
    socklen_t la = sizeof pa, lb = sizeof pb;
    if (getpeername(a, reinterpret_cast<sockaddr*>(&pa), &la) != 0) return false;
    if (getpeername(b, reinterpret_cast<sockaddr*>(&pb), &lb) != 0) return false;
    return pa.sin_family == AF_INET && pb.sin_family == AF_INET &&
           pa.sin_addr.s_addr == pb.sin_addr.s_addr;
}

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

// Only the first separator is cut off, so "files/sub/a.bin" gives "sub/a.bin".
std::string RemoteNameOf(std::string_view localPath) {
    const size_t sep = localPath.find_first_of("/\\");
    return std::string(sep == std::string_view::npos ? localPath : localPath.substr(sep + 1));
}

Clock::time_point CFtpClient::NextDeadline() const {
    return Clock::now() + std::chrono::milliseconds(WaitBoundMs);
}

void CFtpClient::SetMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // vsnprintf truncates to the buffer and always zero-terminates it, so Message() stays a valid
    // string.
    std::vsnprintf(MessageBuffer.data(), MessageBuffer.size(), format, args);
    va_end(args);
}

std::string_view CFtpClient::Message() const {
    return MessageBuffer.data();
}

// After the reset, Valid() is false, so later commands return 421 at once without touching the
// network.
int CFtpClient::LoseControl(const char* reason) {
    ControlSocket.Reset();
    SetMessage("%d %s\r\n", kConnectionLost, reason);
    return kConnectionLost;
}

int CFtpClient::Connect(const std::string& address, uint16_t port) {
    // Drops any earlier connection first. If the address text does not parse, the socket stays
    // invalid and the call reports kConnectFailed.
    Close();
    in_addr server{};
    if (inet_pton(AF_INET, address.c_str(), &server) == 1)
        ControlSocket =
            ConnectTcp(platform::Ipv4Address{ntohl(server.s_addr)}, port, NextDeadline(), idle_);
    if (!ControlSocket.Valid()) {
        SetMessage("Unable to connect to \"%s\".", address.c_str());
        return kConnectFailed;
    }
    return ReadReply();
}

int CFtpClient::ReadReply() {
    if (!ControlSocket.Valid()) return LoseControl("Not connected to the server.");
    ControlBytes source(ControlSocket.Get(), NextDeadline(), idle_);
    const int code = ReadFtpReply(source, MessageBuffer);
    if (code == kSourceTimedOut) return LoseControl("No reply from the server in time.");
    if (code == kSourceClosed) return LoseControl("Connection closed by the server.");
    return code;
}

bool CFtpClient::FormatCommand(std::string_view head, std::string_view argument) {
    // The command name without its blank, for messages: "USER " gives "USER".
    const std::string_view word = head.substr(0, head.find(' '));
    if (HasLineBreak(argument)) {
        SetMessage("%d Line break in the argument of %.*s refused.\r\n", kArgumentRefused,
                   static_cast<int>(word.size()), word.data());
        return false;
    }
    const int n = std::snprintf(CommandBuffer.data(), CommandBuffer.size(), "%.*s%.*s\r\n",
                                static_cast<int>(head.size()), head.data(),
                                static_cast<int>(argument.size()), argument.data());
    // snprintf returns the full length it needed. With 256 bytes, "STOR " plus a 250-character
    // name plus CR LF needs 257 and is refused.
    if (n < 0 || static_cast<size_t>(n) >= CommandBuffer.size()) {
        // Empties the buffer so that SendCommandBuffer can never send a truncated line.
        CommandBuffer[0] = '\0';
        SetMessage("%d Argument of %.*s too long for the command buffer.\r\n", kArgumentRefused,
                   static_cast<int>(word.size()), word.data());
        return false;
    }
    return true;
}

int CFtpClient::SendCommandBuffer() {
    if (!ControlSocket.Valid()) return LoseControl("Not connected to the server.");
    const std::string_view line(CommandBuffer.data());
    if (!SendAll(ControlSocket.Get(), line.data(), line.size(), NextDeadline(), idle_))
        return LoseControl("Connection to the server lost.");
    return 0;
}

int CFtpClient::Command(std::string_view head, std::string_view argument) {
    if (!FormatCommand(head, argument)) return kArgumentRefused;
    if (const int failed = SendCommandBuffer()) return failed;
    return ReadReply();
}

int CFtpClient::Login(const std::string& user, const std::string& password) {
    if (LoggedIn) return 0;
    // Check both lines first, so that a refused password never follows a sent USER.
    if (!FormatCommand("PASS ", password) || !FormatCommand("USER ", user)) return kArgumentRefused;
    // Once the connection is gone, the reason why must stay in MessageBuffer.
    if (Command("USER ", user) == kConnectionLost) return kConnectionLost;
    // Any USER reply except a lost connection leads on to PASS; only the PASS reply decides the
    // result.
    const int code = Command("PASS ", password);
    // Only a 2xx PASS reply, such as 230, counts as logged in.
    LoggedIn = code / 100 == 2;
    return code;
}

int CFtpClient::ChangeDir(const std::string& directory) {
    return Command("CWD ", directory);
}
int CFtpClient::MakeDir(const std::string& directory) {
    return Command("MKD ", directory);
}
int CFtpClient::RemoveDir(const std::string& directory) {
    return Command("RMD ", directory);
}
int CFtpClient::DeleteRemote(const std::string& name) {
    return Command("DELE ", name);
}

int CFtpClient::Quit() {
    if (!LoggedIn) return 0;
    // Cleared before sending, so the client counts as logged out even when QUIT fails.
    LoggedIn = false;
    return Command("QUIT", "");
}

int CFtpClient::SendPort() {
    sockaddr_in local{};
    socklen_t len = sizeof local;
    if (!ControlSocket.Valid() ||
        getsockname(ControlSocket.Get(), reinterpret_cast<sockaddr*>(&local), &len) != 0)
        return LoseControl("Not connected to the server.");
    const uint32_t ip = ntohl(local.sin_addr.s_addr);
    char argument[32];
    std::snprintf(argument, sizeof argument, "%u,%u,%u,%u,%u,%u", ip >> 24, (ip >> 16) & 0xFF,
                  (ip >> 8) & 0xFF, ip & 0xFF, DataPort >> 8, DataPort & 0xFF);
    return Command("PORT ", argument);
}

Socket CFtpClient::AcceptDataConnection(Socket& listener) {
    // One deadline covers the whole wait, including connections from other addresses that are
    // passed over.
    const auto deadline = NextDeadline();
    for (;;) {
        ReadWait waits[2] = {{listener.Get()}, {ControlSocket.Get()}};
        const int ready = WaitReadable(waits, deadline, idle_);
        if (ready <= 0) {
            // The server neither connected nor answered: its replies can no longer be matched
            // to our commands.
            LoseControl("No data connection from the server in time.");
            return {};
        }
        if (waits[0].readable) {
            Socket data(accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!data.Valid()) {
                // A transient accept failure just waits again.
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
                SetMessage("accept() error");
                return {};
            }
            // Only the server may fetch the file.
            if (SamePeerAddress(data.Get(), ControlSocket.Get())) return data;
            // A connection from another address is not used, and the wait goes on.
            continue;
        }
        // The server answered before connecting: its refusal, or the connection ended.
        ReadReply();
        return {};
    }
}

bool CFtpClient::PutFile(const std::string& localPath, TransferProgress* progress) {
    const std::string remoteName = RemoteNameOf(localPath);
    File file(std::fopen(LocalPathOf(localPath).c_str(), "rb"));
    struct stat info {};
    // S_ISREG refuses directories and devices, whose size would mean nothing for progress.
    if (!file || fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        SetMessage("Unable to open %s.\n", localPath.c_str());
        return false;
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    if (progress) {
        progress->SetProgressRange(size);
        progress->SetProgressPosition(0);
    }
    // Listen before PORT: a server may connect as soon as it has the address.
    const char* listenError = nullptr;
    Socket listener = ListenTcp(DataPort, listenError);
    if (!listener.Valid()) {
        SetMessage("%s", listenError);
        return false;
    }
    // This also fails on a lost connection, whose code 421 is not 2xx.
    if (SendPort() / 100 != 2) return false;
    // The TYPE reply is not checked; a refusal shows up in the STOR reply or the final one.
    Command("TYPE ", "I");
    // STOR must first give a 1xx preliminary reply, such as 150, before the server opens the data
    // connection.
    if (Command("STOR ", remoteName) / 100 != 1) return false;
    Socket data = AcceptDataConnection(listener);
    // A single connection per upload; the port stops listening as soon as it is taken.
    listener.Reset();
    if (!data.Valid()) return false;

    uint64_t sent = 0;
    for (;;) {
        // Overwrites the last reply text; the final ReadReply fills it again.
        const size_t n = std::fread(MessageBuffer.data(), 1, kBlockSize, file.get());
        if (n > 0 && !SendAll(data.Get(), MessageBuffer.data(), n, NextDeadline(), idle_))
            return AbortUpload(data, "Upload aborted: the data connection stalled or failed.");
        sent += n;
        if (progress && n > 0) progress->SetProgressPosition(sent);
        // A short read means end of file or an error. An empty file gives 0 at once: nothing is
        // sent, and progress still completes.
        if (n == kBlockSize) continue;
        if (std::ferror(file.get())) return AbortUpload(data, "Unable to read " + localPath + ".");
        break;
    }
    file.reset();
    data.Reset();  // the end of the data connection ends the file
    // The next upload listens on the next port.
    ++DataPort;
    if (progress) progress->SetProgressComplete();
    // The server may still refuse to keep what it got, e.g. for want of room.
    return ReadReply() / 100 == 2;
}

bool CFtpClient::AbortUpload(Socket& data, const std::string& reason) {
    // The reset stops the server from taking the part it got for the whole file.
    AbortiveClose(data);
    // The server answers the cut-off transfer; its reply must not be taken for the next one's.
    if (ReadReply() != kConnectionLost) SetMessage("%s", reason.c_str());
    return false;
}

void CFtpClient::Close() {
    ControlSocket.Reset();
}

}  // namespace corvane::update
