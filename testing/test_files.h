// Scratch files for the tests: a temporary directory that removes itself, whole-file reads and
// writes, repeatable random contents, and running a check in a child process (without root's
// privileges).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// The whole file; "" when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Replaces path with content, making the folders on the way; sets the mode when one is given.
void WriteFile(const std::filesystem::path& path, std::string_view content,
               std::optional<int> mode = std::nullopt);
// n bytes of repeatable noise.
std::string RandomBytes(size_t n, uint32_t seed);
// Names in dir, sorted.
std::string ListDir(const std::filesystem::path& dir);

// Runs check in a forked child, as user nobody when the tests run as root (root ignores file
// permissions); returns its exit status, or -1 when it died.
int RunInChild(const std::function<int()>& check, bool unprivileged);

}  // namespace corvane::testing
