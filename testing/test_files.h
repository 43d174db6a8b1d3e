// Scratch files for the tests: a temporary directory that removes itself, whole-file
// reads and writes, and running a check in a child process (without root's privileges).
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace corvane::testing {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text, int mode = 0644);
// Names in dir, sorted.
std::string ListDir(const std::filesystem::path& dir);

// Runs check in a forked child, as user nobody when the tests run as root (root ignores file
// permissions); returns its exit status, or -1 when it died.
int RunInChild(const std::function<int()>& check, bool unprivileged);

}  // namespace corvane::testing
