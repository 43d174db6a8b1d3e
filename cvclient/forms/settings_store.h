// Typed access to the client's one registry key. The key is opened for each access and closed
// after it; reads tell a missing value from one of the wrong type, which is reported.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/registry.h"

namespace corvane::client {

inline constexpr std::string_view RegistryKeyPath = "\\Software\\VLX\\Corvane";

// Receives the text of a read that failed: a value of the wrong type, or a number that is not one.
using SettingsErrorFn = std::function<void(const std::string& text)>;

class SettingsKey {
  public:
    static bool Exists();
    // Why the settings file could not be read completely (damaged, or unreadable); empty when
    // it is sound or missing.
    static std::string Damage();
    // The settings file's path.
    static std::string FilePath();
    // Opens the key with full access; with create, a missing key is created. Nothing when the
    // key cannot be opened (or created).
    static std::optional<SettingsKey> Open(bool create, SettingsErrorFn onError = {});

    bool Has(std::string_view name) const { return key_.ValueExists(name); }
    // Nothing when the value is missing; a value of another type is reported and counts as
    // missing. Booleans and integers are dwords, texts REG_SZ or REG_EXPAND_SZ.
    std::optional<bool> ReadBool(std::string_view name) const;
    std::optional<int32_t> ReadInt(std::string_view name) const;
    std::optional<std::string> ReadText(std::string_view name) const;

    bool WriteBool(std::string_view name, bool value) {
        return key_.WriteDword(name, value ? 1 : 0);
    }
    bool WriteInt(std::string_view name, int32_t value) {
        return key_.WriteDword(name, uint32_t(value));
    }
    bool WriteText(std::string_view name, std::string_view text) {
        return key_.WriteText(name, text);
    }
    // Deletes the value when it exists; false only when an existing value could not be deleted.
    bool DeleteIfExists(std::string_view name);

  private:
    SettingsKey(platform::RegistryKey key, SettingsErrorFn onError)
        : key_(std::move(key)), onError_(std::move(onError)) {}
    void TypeError(std::string_view name) const;

    platform::RegistryKey key_;
    SettingsErrorFn onError_;
};

// The text reported for a wrong type, and for a text that is not a decimal number.
std::string WrongTypeText(std::string_view name);
std::string NotANumberText(std::string_view text);

// A signed 32-bit decimal number with an optional sign and nothing else; nothing otherwise.
std::optional<int32_t> ParseDecimal(std::string_view text);

}  // namespace corvane::client
