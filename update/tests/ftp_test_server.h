// Runs tests/ftp_test_server.py (pyftpdlib) as a child process on 127.0.0.1:21 of the test's
// own network namespace, and stops it again.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/test_files.h"

namespace corvane::update::testing {

struct FtpServerOptions {
    std::string user = "board";
    std::string password = "s3cret pass";
    int greetingLines = 1;
    std::string hangupAt;         // drop the control connection at a command with this argument
    bool noData = false;          // never open a data connection
    double stallDataSeconds = 0;  // stop reading an upload after its first block this long
    bool storeFails = false;      // refuse every upload once it was received
};

inline FtpServerOptions GreetingOf(int lines) {
    FtpServerOptions o;
    o.greetingLines = lines;
    return o;
}
inline FtpServerOptions HangingUpAt(const std::string& argument) {
    FtpServerOptions o;
    o.hangupAt = argument;
    return o;
}
inline FtpServerOptions WithoutDataConnection() {
    FtpServerOptions o;
    o.noData = true;
    return o;
}

class FtpTestServer {
  public:
    FtpTestServer() = default;
    ~FtpTestServer() { Stop(); }
    FtpTestServer(const FtpTestServer&) = delete;
    FtpTestServer& operator=(const FtpTestServer&) = delete;

    // Serves root; work holds the command log and the server's own messages. Returns once the
    // server listens; false with the reason otherwise.
    bool Start(const std::filesystem::path& root, const std::filesystem::path& work,
               const FtpServerOptions& options, std::string& why);
    void Stop();
    // Every command line the server received, in order (complete once the server stopped).
    std::vector<std::string> Commands() const;
    // "complete NAME" or "incomplete NAME" for each upload, as the server judged it.
    std::vector<std::string> Transfers() const;

  private:
    pid_t pid_ = -1;
    std::filesystem::path log_;
    std::filesystem::path transfers_;
};

using corvane::testing::ReadFile;
using corvane::testing::TempDir;
using corvane::testing::WriteFile;

// Every entry under root as a relative path, directories with a trailing '/', sorted.
std::vector<std::string> TreeOf(const std::filesystem::path& root);

}  // namespace corvane::update::testing
