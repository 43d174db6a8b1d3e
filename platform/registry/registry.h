// The registry of the settings: keys and typed values of one root (HKEY_LOCAL_MACHINE), kept in
// a ".reg" file. Nothing is cached: every open and every write reads the file again, since
// another program may have changed it, and every write replaces the file in one step.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/hive.h"

namespace corvane::platform {

inline constexpr std::string_view kLocalMachine = "HKEY_LOCAL_MACHINE";

// The hive file of one root. A missing file is an empty hive.
class HiveFile {
  public:
    HiveFile(std::string path, std::string root) : path_(std::move(path)), root_(std::move(root)) {}

    const std::string& Path() const { return path_; }
    // "Software\VLX" (a leading backslash is allowed) -> "HKEY_LOCAL_MACHINE\Software\VLX";
    // nothing for a path with an empty part or a line break.
    std::optional<std::string> FullPath(std::string_view keyPath) const;
    // Reads the hive as far as it parses; error describes what was skipped or why the file
    // could not be read, and is empty when all is well.
    Hive Load(std::string& error) const;
    // Reads the hive, lets change edit it and stores the result; change returns false to store
    // nothing. A hive that did not parse completely is first copied beside the file (".bad"),
    // so nothing of it is lost by the rewrite.
    bool Update(const std::function<bool(Hive&)>& change, Hive& result, std::string& error) const;
    // The file and its directory may be written (the key may be opened with full access).
    bool Writable() const;

  private:
    bool Store(const Hive& hive, bool keepOld, std::string& error) const;

    std::string path_;
    std::string root_;
};

// An open key: a copy of its values as the file held them at the open, refreshed by each write.
class RegistryKey {
  public:
    const std::string& FullPath() const { return path_; }
    bool ValueExists(std::string_view name) const;
    std::optional<RegistryValue> ReadValue(std::string_view name) const;
    std::vector<std::string> ValueNames() const;

    // False (with ErrorText) when the file cannot be written or the name cannot be stored.
    bool WriteValue(std::string_view name, const RegistryValue& value);
    bool WriteText(std::string_view name, std::string_view text);
    bool WriteDword(std::string_view name, uint32_t value);
    // False when the value does not exist or the file cannot be written.
    bool DeleteValue(std::string_view name);

    // What went wrong last: a corrupt file (read as far as it parsed) or a failed write.
    const std::string& ErrorText() const { return error_; }

  private:
    friend class Registry;
    RegistryKey(HiveFile file, std::string path, std::vector<NamedValue> values, std::string error)
        : file_(std::move(file)),
          path_(std::move(path)),
          values_(std::move(values)),
          error_(std::move(error)) {}
    void Refresh(const Hive& hive);

    HiveFile file_;
    std::string path_;
    std::vector<NamedValue> values_;
    std::string error_;
};

class Registry {
  public:
    explicit Registry(std::string hivePath = DefaultHivePath(),
                      std::string root = std::string(kLocalMachine))
        : file_(std::move(hivePath), std::move(root)) {}

    // $CORVANE_REGISTRY, else $XDG_CONFIG_HOME/corvane/HKLM.reg (~/.config by default).
    static std::string DefaultHivePath();

    const std::string& HivePath() const { return file_.Path(); }
    bool KeyExists(std::string_view keyPath);
    // Opens the key with full access. Without create, a missing key fails; with it, the key is
    // stored at once. A file that cannot be written also fails: the key cannot be opened or
    // created.
    std::optional<RegistryKey> OpenKey(std::string_view keyPath, bool create);
    // Deletes the key with all keys below it; false when it does not exist or the file cannot
    // be written.
    bool DeleteKey(std::string_view keyPath);

    // What went wrong last: a corrupt file (read as far as it parsed), a failed write, a bad path.
    const std::string& ErrorText() const { return error_; }

  private:
    HiveFile file_;
    std::string error_;
};

}  // namespace corvane::platform
