/*
 * Stores registry keys as a flat list of full backslash paths, each with its own list of named
 * values. Paths and names compare without regard to ASCII case. A key exists when it is stored or
 * when any stored key lies below it, so parent keys need no entry of their own. Removing a tree
 * erases the key and everything below it in one pass.
 */
#include "platform/registry/hive.h"

#include <algorithm>

namespace corvane::platform {
namespace {

char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The byte after the parent part must be a backslash, so A\B is below A but AB is not.
bool IsBelow(std::string_view path, std::string_view parent) {
    return path.size() > parent.size() && path[parent.size()] == '\\' &&
           SameName(path.substr(0, parent.size()), parent);
}

// One template serves both FindKey overloads; the pointer is const when keys is.
template <typename Keys>
auto* Find(Keys& keys, std::string_view path) {
    auto it = std::find_if(keys.begin(), keys.end(),
                           [&](const HiveKey& k) { return SameName(k.path, path); });
    return it == keys.end() ? nullptr : &*it;
}

}  // namespace

// Windows folds more than ASCII; the names this system stores are ASCII.
bool SameName(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return Fold(x) == Fold(y); });
}

const RegistryValue* HiveKey::FindValue(std::string_view name) const {
    for (const auto& v : values)
        if (SameName(v.name, name)) return &v.value;
    return nullptr;
}

void HiveKey::SetValue(std::string_view name, const RegistryValue& value) {
    for (auto& v : values) {
        if (SameName(v.name, name)) {
            v.value = value;
            return;
        }
    }
    // A new name keeps the spelling given here, while replacing a value keeps the stored spelling.
    values.push_back({std::string(name), value});
}

bool HiveKey::RemoveValue(std::string_view name) {
    const auto n =
        std::erase_if(values, [&](const NamedValue& v) { return SameName(v.name, name); });
    // True when at least one case-insensitive match was removed.
    return n > 0;
}

HiveKey* Hive::FindKey(std::string_view path) {
    return Find(keys, path);
}

const HiveKey* Hive::FindKey(std::string_view path) const {
    return Find(keys, path);
}

bool Hive::KeyExists(std::string_view path) const {
    return std::any_of(keys.begin(), keys.end(), [&](const HiveKey& k) {
        return SameName(k.path, path) || IsBelow(k.path, path);
    });
}

HiveKey& Hive::AddKey(std::string_view path) {
    // An existing path in any case returns the stored key unchanged; parent keys are never added.
    if (HiveKey* k = FindKey(path)) return *k;
    keys.push_back({std::string(path), {}});
    return keys.back();
}

size_t Hive::RemoveKeyTree(std::string_view path) {
    // Returns how many keys were erased, the key itself plus every key below it.
    return std::erase_if(
        keys, [&](const HiveKey& k) { return SameName(k.path, path) || IsBelow(k.path, path); });
}

}  // namespace corvane::platform
