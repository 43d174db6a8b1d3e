// The .reg parser: whatever it reads, the text it writes for that hive reads back without errors,
// and writing that again gives the same text. From a file in valid UTF-8 the hive read back is
// the hive first read (a malformed byte in a text is written as U+FFFD).
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/registry/reg_text.h"
#include "protocol/code_pages.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool SameHive(const corvane::platform::Hive& a, const corvane::platform::Hive& b) {
    if (a.keys.size() != b.keys.size()) return false;
    for (size_t k = 0; k < a.keys.size(); ++k) {
        const auto& x = a.keys[k];
        const auto& y = b.keys[k];
        if (x.path != y.path || x.values.size() != y.values.size()) return false;
        for (size_t v = 0; v < x.values.size(); ++v)
            if (x.values[v].name != y.values[v].name || !(x.values[v].value == y.values[v].value))
                return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);
    const corvane::platform::HiveParse first = corvane::platform::ParseHive(input);
    const std::string text = corvane::platform::FormatHive(first.hive);
    const corvane::platform::HiveParse second = corvane::platform::ParseHive(text);
    Check(second.errors.empty());
    if (corvane::EncodeUtf8(corvane::DecodeUtf8(input)) == input)
        Check(SameHive(first.hive, second.hive));
    Check(corvane::platform::FormatHive(second.hive) == text);
    return 0;
}
