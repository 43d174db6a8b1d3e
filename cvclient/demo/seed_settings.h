// Settings that a prepared board brings along (the demo board's flash tool), written into the
// client's key before it starts, without touching what the user has set there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::client {

struct SeedValue {
    std::string name;
    std::string text;
};

// "NAME=TEXT" (the text may be empty or hold '='); nothing without a name or '='.
std::optional<SeedValue> ParseSeedValue(std::string_view argument);

// Writes each value the key lacks as text, creating the key when needed. A value that exists
// stays as it is, whatever it holds: the user may have set it. False, with error, when the
// settings file cannot be read whole or written.
bool SeedSettings(const std::vector<SeedValue>& values, std::string& error);

}  // namespace corvane::client
