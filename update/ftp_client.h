// The minimal FTP client of the update run (RFC 959, active mode): control connection, login,
// single-line commands, binary uploads over a data connection that the server opens to us,
// logout. Every operation blocks the caller until the server answered or the wait bound passed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "update/socket_io.h"

namespace corvane::update {

// Where an upload reports its progress (the window's progress bar).
class TransferProgress {
  public:
    virtual ~TransferProgress() = default;
    virtual void SetProgressRange(uint64_t size) = 0;
    virtual void SetProgressPosition(uint64_t position) = 0;
    // The whole file went out, an empty one included.
    virtual void SetProgressComplete() = 0;
};

inline constexpr int kConnectFailed = 500;    // no TCP connection could be made
inline constexpr int kConnectionLost = 421;   // closed, failed or silent control connection
inline constexpr int kArgumentRefused = 501;  // the command was not sent
inline constexpr uint16_t kFirstDataPort = 12345;
inline constexpr int kDefaultWaitBoundMs = 30000;

// The remote name of an upload: the part of the local path after its first '/' or '\', or the
// whole path when it has none.
std::string RemoteNameOf(std::string_view localPath);

class CFtpClient {
  public:
    CFtpClient() = default;
    CFtpClient(const CFtpClient&) = delete;
    CFtpClient& operator=(const CFtpClient&) = delete;

    // address is dotted decimal IPv4 text; no name is looked up. Returns the greeting's code,
    // or kConnectFailed with "Unable to connect to ..." in MessageBuffer.
    int Connect(const std::string& address, uint16_t port);
    // 0 at once when already logged in; otherwise the code of the PASS reply.
    int Login(const std::string& user, const std::string& password);
    int ChangeDir(const std::string& directory);
    int MakeDir(const std::string& directory);
    int RemoveDir(const std::string& directory);
    int DeleteRemote(const std::string& name);
    // 0 at once when not logged in.
    int Quit();
    // PORT with the local address of the control connection and DataPort.
    int SendPort();
    // True when the whole file was sent and the server confirmed it; DataPort moves on by one
    // once the data connection was used. On failure the reason is left in MessageBuffer; a data
    // connection that stalls or fails is reset, so the server cannot take the cut-off file for a
    // whole one. progress may be null.
    bool PutFile(const std::string& localPath, TransferProgress* progress);
    // Closes the control connection without a word to the server.
    void Close();
    // The code of the next final reply line, or kConnectionLost (the connection is then closed).
    // The wait bound holds for the whole reply, however many lines come before its final one.
    int ReadReply();
    // False once the control connection was closed, lost or given up.
    bool Connected() const { return ControlSocket.Valid(); }

    // The zero-terminated text in MessageBuffer.
    std::string_view Message() const;
    // Called between the slices of every wait, e.g. to let a window paint.
    void SetIdleHook(IdleFn idle) { idle_ = std::move(idle); }

    Socket ControlSocket;
    uint16_t DataPort = kFirstDataPort;
    std::array<char, 256> CommandBuffer{};
    bool LoggedIn = false;
    // The last reply line, or the reason of the last failure; PutFile also sends its blocks from
    // here.
    std::array<char, 4096> MessageBuffer{};
    // Bound of every single wait: connect, each whole reply, the data connection, each block
    // sent.
    int WaitBoundMs = kDefaultWaitBoundMs;

  private:
    Clock::time_point NextDeadline() const;
    void SetMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int LoseControl(const char* reason);
    // Formats head + argument + CR LF into CommandBuffer; refuses line breaks in the argument
    // and lines that do not fit.
    bool FormatCommand(std::string_view head, std::string_view argument);
    // Sends CommandBuffer; 0, or the failure code with its reason in MessageBuffer.
    int SendCommandBuffer();
    // Formats, sends and reads the reply.
    int Command(std::string_view head, std::string_view argument);
    Socket AcceptDataConnection(Socket& listener);
    // Resets the data connection and reads the server's answer to the cut-off transfer.
    bool AbortUpload(Socket& data, const std::string& reason);

    IdleFn idle_;
};

}  // namespace corvane::update
