// A test in its own network namespace, with a server folder, a local folder as the current
// directory, and the FTP test server on 127.0.0.1:21 when the test starts it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "update/tests/ftp_test_server.h"
#include "update/tests/private_network.h"

namespace corvane::update::testing {

inline constexpr const char* kLoopback = "127.0.0.1";

class FtpFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string why;
        if (!EnterPrivateNetwork(why)) GTEST_SKIP() << "no network namespace here: " << why;
        std::filesystem::create_directories(Root());
        std::filesystem::create_directories(Local());
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(Local());
    }
    void TearDown() override {
        server.Stop();
        if (!previous_.empty()) std::filesystem::current_path(previous_);
    }
    void StartServer(const FtpServerOptions& options = {}) {
        std::string why;
        ASSERT_TRUE(server.Start(Root(), dir.Path(), options, why)) << why;
    }
    std::filesystem::path Root() const { return dir.Path() / "server"; }
    std::filesystem::path Local() const { return dir.Path() / "local"; }
    // The command lines the server received; stops it so that the log is complete.
    std::vector<std::string> ServerCommands() {
        server.Stop();
        return server.Commands();
    }
    static bool Contains(const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    TempDir dir;
    FtpTestServer server;

  private:
    std::filesystem::path previous_;
};

}  // namespace corvane::update::testing
