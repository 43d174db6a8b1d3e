// The served drives, the current drive and directory, and the resolution of the names that
// requests carry into places below a drive's directory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/unique_fd.h"

namespace corvane::server {

struct Drive {
    char letter = 0;
    std::string dir;        // the directory as given
    platform::UniqueFd fd;  // that directory, opened once
    bool flash = false;
    bool writeProtected = false;  // switched by the flash tool
    bool marker = false;          // "READONLY" shown in file listings
};

// A place below a drive's directory: the names of the steps from its root, none of them "." or
// "..". No parts means the root itself.
struct Location {
    size_t drive = 0;
    std::vector<std::string> parts;
};

class DriveTable {
  public:
    // Opens dir as drive letter. False with a reason.
    bool Add(char letter, const std::string& dir, std::string& error);
    bool MarkFlash(char letter);

    const std::vector<Drive>& Drives() const { return drives_; }
    Drive& At(size_t i) { return drives_[i]; }
    const Drive& At(size_t i) const { return drives_[i]; }
    size_t CurrentDrive() const { return cwd_.drive; }
    const Location& Cwd() const { return cwd_; }
    void SetCwd(Location where) { cwd_ = std::move(where); }

    // The index of the drive with that letter (any case), or nothing.
    const Drive* Find(char letter, size_t* index = nullptr) const;

    // Resolves a name (UTF-8): "X:" starts at the root of drive X, a leading backslash at the root
    // of base's drive; otherwise the name continues base. "\" and "/" separate steps; ".." goes up
    // one step. Returns 0, or 42 for an unknown drive or a step above the root.
    int Resolve(std::string_view name, const Location& base, Location& out) const;
    // From the current directory.
    int Resolve(std::string_view name, Location& out) const { return Resolve(name, cwd_, out); }
    Location Root(size_t drive) const { return Location{drive, {}}; }

    // The path of a place relative to its drive's directory: "a/b", or "." for the root.
    static std::string Relative(const Location& where);
    int RootFd(const Location& where) const { return drives_[where.drive].fd.Get(); }
    // The host path (for programs that are started there).
    std::string HostPath(const Location& where) const;

  private:
    std::vector<Drive> drives_;
    Location cwd_;
};

}  // namespace corvane::server
