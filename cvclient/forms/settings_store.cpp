/*
 * Each static helper makes a fresh platform::Registry, and Open wraps an opened key, together with
 * an optional error callback, in a SettingsKey. The typed reads share one pattern: a missing value
 * quietly yields nothing, while a value of the wrong kind is reported through the callback and
 * also yields nothing.
 */
#include "cvclient/forms/settings_store.h"

#include <charconv>

namespace corvane::client {

bool SettingsKey::Exists() {
    return platform::Registry().KeyExists(RegistryKeyPath);
}

std::string SettingsKey::Damage() {
    platform::Registry registry;
    // The existence check runs only for the error text it leaves on the registry object; its
    // answer is dropped.
    registry.KeyExists(RegistryKeyPath);
    return registry.ErrorText();
}

std::string SettingsKey::FilePath() {
    return platform::Registry().HivePath();
}

std::optional<SettingsKey> SettingsKey::Open(bool create, SettingsErrorFn onError) {
    auto key = platform::Registry().OpenKey(RegistryKeyPath, create);
    if (!key) return std::nullopt;
    return SettingsKey(std::move(*key), std::move(onError));
}

void SettingsKey::TypeError(std::string_view name) const {
    if (onError_) onError_(WrongTypeText(name));
}

std::optional<bool> SettingsKey::ReadBool(std::string_view name) const {
    const auto v = key_.ReadValue(name);
    if (!v) return std::nullopt;
    if (v->kind != platform::ValueKind::Dword) {
        TypeError(name);
        return std::nullopt;
    }
    return v->dword != 0;
}

std::optional<int32_t> SettingsKey::ReadInt(std::string_view name) const {
    const auto v = key_.ReadValue(name);
    if (!v) return std::nullopt;
    if (v->kind != platform::ValueKind::Dword) {
        TypeError(name);
        return std::nullopt;
    }
    // The dword is read back as signed, so 0xFFFFFFFF reads as -1, the reverse of WriteInt's cast.
    return int32_t(v->dword);
}

std::optional<std::string> SettingsKey::ReadText(std::string_view name) const {
    const auto v = key_.ReadValue(name);
    if (!v) return std::nullopt;
    if (v->kind != platform::ValueKind::Text && v->kind != platform::ValueKind::ExpandText) {
        TypeError(name);
        return std::nullopt;
    }
    return v->text;
}

bool SettingsKey::DeleteIfExists(std::string_view name) {
    // A missing value counts as success without any delete call.
    return !Has(name) || key_.DeleteValue(name);
}

std::string WrongTypeText(std::string_view name) {
    return "Неверный тип данных для '" + std::string(name) + "'";
}

std::string NotANumberText(std::string_view text) {
    return "'" + std::string(text) + "' - неверное целое число";
}

std::optional<int32_t> ParseDecimal(std::string_view text) {
    // from_chars takes a minus sign itself; a plus sign is allowed as well, but only one sign.
    if (text.starts_with('+')) {
        // '+7' parses as 7, while '+-7' is refused.
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, trailing characters as in '12abc', and values outside int32_t such as 3000000000
    // all give nothing.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace corvane::client
