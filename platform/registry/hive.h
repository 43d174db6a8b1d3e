// The registry hive in memory: keys with their typed values, found by name the way the Windows
// registry finds them (letter case does not matter).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

// Registry type numbers as Windows stores them.
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;

enum class ValueKind { Text, ExpandText, Dword, Other };

struct RegistryValue {
    ValueKind kind = ValueKind::Text;
    std::string text;                 // Text, ExpandText: UTF-8, no zero byte
    uint32_t dword = 0;               // Dword
    uint32_t otherType = kRegBinary;  // Other: the registry type number
    std::vector<uint8_t> bytes;       // Other: the data as stored

    static RegistryValue Text(std::string_view s) { return Make(ValueKind::Text, s); }
    static RegistryValue ExpandText(std::string_view s) { return Make(ValueKind::ExpandText, s); }
    static RegistryValue Dword(uint32_t d) {
        RegistryValue v = Make(ValueKind::Dword, {});
        v.dword = d;
        return v;
    }
    static RegistryValue Other(uint32_t type, std::vector<uint8_t> data) {
        RegistryValue v = Make(ValueKind::Other, {});
        v.otherType = type;
        v.bytes = std::move(data);
        return v;
    }
    bool operator==(const RegistryValue&) const = default;

  private:
    static RegistryValue Make(ValueKind kind, std::string_view s) {
        RegistryValue v;
        v.kind = kind;
        v.text = s;
        return v;
    }
};

// Name "" is the key's default value.
struct NamedValue {
    std::string name;
    RegistryValue value;
};

// path is the full path including the root ("HKEY_LOCAL_MACHINE\Software\VLX").
struct HiveKey {
    std::string path;
    std::vector<NamedValue> values;

    const RegistryValue* FindValue(std::string_view name) const;
    // Replaces a value in place or appends a new one, so the file keeps its order.
    void SetValue(std::string_view name, const RegistryValue& value);
    bool RemoveValue(std::string_view name);
};

struct Hive {
    std::vector<HiveKey> keys;  // in file order

    HiveKey* FindKey(std::string_view path);
    const HiveKey* FindKey(std::string_view path) const;
    // A key exists once it or a key below it is stored.
    bool KeyExists(std::string_view path) const;
    HiveKey& AddKey(std::string_view path);
    // Removes the key with every key below it; returns how many were stored.
    size_t RemoveKeyTree(std::string_view path);
};

bool SameName(std::string_view a, std::string_view b);

}  // namespace corvane::platform
