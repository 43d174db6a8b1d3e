/*
 * Keeps a registry of one root in a .reg file. HiveFile maps key paths under the root to full
 * paths and reads and rewrites the file, and Registry and RegistryKey build on it. Reads use Load.
 * Each change goes through Update, which reads the file afresh, applies an edit callback and
 * writes the whole hive back. It then returns the written hive, which RegistryKey::Refresh uses to
 * keep the key's copy of its values equal to the file. Errors are kept as text in each object's
 * error field.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/registry/atomic_file.h"
#include "platform/registry/reg_text.h"

namespace corvane::platform {
namespace {

// At most this many parse errors are quoted; the rest are only counted.
constexpr size_t kErrorsShown = 3;

// With five errors, the first three are quoted, each followed by ';', and then " 2 more" is added.
// With three or fewer, the last ';' is dropped. No errors give an empty text, which is read as no
// error.
std::string Describe(const std::string& path, const std::vector<std::string>& errors) {
    if (errors.empty()) return {};
    std::string text = path + " is damaged, read as far as it could be:";
    for (size_t i = 0; i < errors.size() && i < kErrorsShown; ++i) text += " " + errors[i] + ";";
    if (errors.size() > kErrorsShown)
        text += " " + std::to_string(errors.size() - kErrorsShown) + " more";
    if (text.back() == ';') text.pop_back();
    return text;
}

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string HomeDir() {
    // Uses HOME first, else the home directory from the password database; the result is empty
    // when neither is known.
    std::string home = Env("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid())) home = pw->pw_dir;
    }
    return home;
}

}  // namespace

std::optional<std::string> HiveFile::FullPath(std::string_view keyPath) const {
    // One leading backslash is dropped, so "\Software" and "Software" name the same key, and the
    // empty path names the root itself.
    if (keyPath.starts_with('\\')) keyPath.remove_prefix(1);
    if (!IsStorableName(keyPath)) return std::nullopt;
    if (keyPath.empty()) return root_;
    // Every backslash-separated part must be non-empty, so a doubled backslash or a trailing one,
    // as in Software\, gives nothing.
    size_t start = 0;
    for (;;) {
        const size_t sep = keyPath.find('\\', start);
        const size_t end = sep == std::string_view::npos ? keyPath.size() : sep;
        if (end == start) return std::nullopt;
        if (sep == std::string_view::npos) break;
        start = sep + 1;
    }
    return root_ + '\\' + std::string(keyPath);
}

Hive HiveFile::Load(std::string& error) const {
    error.clear();
    std::string text;
    // A missing file loads as an empty hive. A failed read also gives an empty hive, with whatever
    // error ReadWholeFile set.
    switch (ReadWholeFile(path_, text, error)) {
        case ReadResult::Missing:
            return {};
        case ReadResult::Failed:
            return {};
        case ReadResult::Ok:
            break;
    }
    HiveParse parsed = ParseHive(text);
    // Parse errors replace error, so a damaged file is reported while its readable part is
    // returned.
    error = Describe(path_, parsed.errors);
    return std::move(parsed.hive);
}

bool HiveFile::Update(const std::function<bool(Hive&)>& change, Hive& result,
                      std::string& error) const {
    std::string text;
    // A missing file reads as empty text, so it is edited as an empty hive and then written.
    const ReadResult read = ReadWholeFile(path_, text, error);
    if (read == ReadResult::Failed) return false;
    HiveParse parsed = ParseHive(text);
    // A change that declines leaves the file untouched and error empty, so callers get false with
    // no message.
    if (!change(parsed.hive)) {
        error.clear();
        return false;
    }
    // The unparsed text is saved to the .bad file before the rewrite, and a failure there stops
    // before the file itself is touched.
    if (!parsed.errors.empty() && !ReplaceFileAtomically(path_ + ".bad", text, error)) return false;
    if (!ReplaceFileAtomically(path_, FormatHive(parsed.hive), error)) return false;
    error.clear();
    // result gets the hive exactly as written, so callers can refresh without reading again.
    result = std::move(parsed.hive);
    return true;
}

bool HiveFile::Writable() const {
    const std::filesystem::path p(path_);
    auto dir = p.parent_path().empty() ? std::filesystem::path(".") : p.parent_path();
    std::error_code ec;
    // The directory is created at the first write; what decides is the nearest one that exists.
    while (!std::filesystem::exists(dir, ec) && dir.has_parent_path() && dir != dir.parent_path())
        dir = dir.parent_path();
    // Putting a new file in a directory needs write and search permission there, checked against
    // the effective ids. A file that already exists must also be writable itself.
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
    return !std::filesystem::exists(p, ec) || faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) == 0;
}

void RegistryKey::Refresh(const Hive& hive) {
    const HiveKey* key = hive.FindKey(path_);
    // A key that is gone from the hive leaves no values.
    values_ = key ? key->values : std::vector<NamedValue>{};
}

bool RegistryKey::ValueExists(std::string_view name) const {
    return ReadValue(name).has_value();
}

std::optional<RegistryValue> RegistryKey::ReadValue(std::string_view name) const {
    for (const auto& v : values_)
        if (SameName(v.name, name)) return v.value;
    return std::nullopt;
}

std::vector<std::string> RegistryKey::ValueNames() const {
    std::vector<std::string> names;
    // Names keep their stored spelling and order.
    for (const auto& v : values_) names.push_back(v.name);
    return names;
}

bool RegistryKey::WriteValue(std::string_view name, const RegistryValue& value) {
    if (!IsStorableName(name)) {
        error_ = "a value name cannot hold a line break or a zero byte";
        return false;
    }
    RegistryValue stored = value;
    // Registry texts end at their first zero.
    stored.text = stored.text.substr(0, stored.text.find('\0'));
    Hive hive;
    const bool ok = file_.Update(
        [&](Hive& h) {
            // The key is added to the freshly read hive before the value is set.
            h.AddKey(path_).SetValue(name, stored);
            return true;
        },
        hive, error_);
    if (ok) Refresh(hive);
    return ok;
}

bool RegistryKey::WriteText(std::string_view name, std::string_view text) {
    return WriteValue(name, RegistryValue::Text(text));
}

bool RegistryKey::WriteDword(std::string_view name, uint32_t value) {
    return WriteValue(name, RegistryValue::Dword(value));
}

bool RegistryKey::DeleteValue(std::string_view name) {
    Hive hive;
    const bool ok = file_.Update(
        [&](Hive& h) {
            HiveKey* key = h.FindKey(path_);
            // A missing key or value makes the change decline, so nothing is written and false
            // comes back with an empty error.
            return key && key->RemoveValue(name);
        },
        hive, error_);
    if (ok) Refresh(hive);
    return ok;
}

std::string Registry::DefaultHivePath() {
    if (std::string path = Env("CORVANE_REGISTRY"); !path.empty()) return path;
    std::string config = Env("XDG_CONFIG_HOME");
    // Relative values are invalid by the XDG rules and ignored.
    if (config.empty() || config.front() != '/') config = HomeDir() + "/.config";
    return config + "/corvane/HKLM.reg";
}

bool Registry::KeyExists(std::string_view keyPath) {
    const auto full = file_.FullPath(keyPath);
    if (!full) {
        error_ = "not a key path: " + std::string(keyPath);
        return false;
    }
    // A damaged file still answers from its readable part, with the damage left in error_.
    return file_.Load(error_).KeyExists(*full);
}

std::optional<RegistryKey> Registry::OpenKey(std::string_view keyPath, bool create) {
    const auto full = file_.FullPath(keyPath);
    if (!full) {
        error_ = "not a key path: " + std::string(keyPath);
        return std::nullopt;
    }
    Hive hive = file_.Load(error_);
    // Saved because Update overwrites error_, and restored after a successful create so that a
    // damaged file is still reported.
    const std::string loadError = error_;
    if (!hive.KeyExists(*full)) {
        if (!create) return std::nullopt;
        if (!file_.Update(
                [&](Hive& h) {
                    h.AddKey(*full);
                    return true;
                },
                hive, error_))
            return std::nullopt;
        error_ = loadError;
    } else if (!file_.Writable()) {
        error_ = file_.Path() + ": cannot be written";
        return std::nullopt;
    }
    RegistryKey key(file_, *full, {}, error_);
    // hive is the loaded one, or the one just written when the key was created.
    key.Refresh(hive);
    return key;
}

bool Registry::DeleteKey(std::string_view keyPath) {
    const auto full = file_.FullPath(keyPath);
    // The root itself is refused. Beyond that, Update returns false when no stored key was
    // removed.
    if (!full || *full == file_.FullPath("")) {
        error_ = "not a key that can be deleted: " + std::string(keyPath);
        return false;
    }
    Hive hive;
    return file_.Update([&](Hive& h) { return h.RemoveKeyTree(*full) > 0; }, hive, error_);
}

}  // namespace corvane::platform
