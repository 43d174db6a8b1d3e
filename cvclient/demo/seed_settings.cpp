/*
 * Turns NAME=TEXT arguments into values and writes each one the client's key lacks. SeedSettings
 * probes the key first, so a read error stops it before anything is written. It then opens or
 * creates the key and writes the missing values in order, stopping at the first failure.
 */
#include "cvclient/demo/seed_settings.h"

#include "cvclient/forms/settings_store.h"
#include "platform/registry/registry.h"

namespace corvane::client {

std::optional<SeedValue> ParseSeedValue(std::string_view argument) {
    const size_t equals = argument.find('=');
    // "=x" has its '=' at index 0 and is refused; "A=" gives the name A with empty text.
    if (equals == std::string_view::npos || equals == 0) return std::nullopt;
    return SeedValue{std::string(argument.substr(0, equals)),
                     std::string(argument.substr(equals + 1))};
}

bool SeedSettings(const std::vector<SeedValue>& values, std::string& error) {
    platform::Registry registry;
    // A damaged file is left for the client, which reports it and keeps a copy.
    registry.KeyExists(RegistryKeyPath);
    if (!registry.ErrorText().empty()) {
        error = registry.ErrorText();
        return false;
    }
    auto key = registry.OpenKey(RegistryKeyPath, true);
    if (!key) {
        error = "cannot open or create the key in " + registry.HivePath();
        return false;
    }
    for (const SeedValue& v : values) {
        if (key->ValueExists(v.name)) continue;
        if (!key->WriteText(v.name, v.text)) {
            error = key->ErrorText();
            return false;
        }
    }
    return true;
}

}  // namespace corvane::client
