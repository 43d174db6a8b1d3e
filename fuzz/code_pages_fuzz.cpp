// The code-page conversions: every wire byte of code page 866 comes back from its Unicode form,
// and so does every assigned byte of Windows-1251; Unicode text keeps one wire byte per
// character, each either the character itself or '_'; UTF-8 decoding and encoding agree.
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/code_pages.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

constexpr char32_t kReplacement = 0xFFFD;
constexpr unsigned char kUnassigned1251 = 0x98;

// text -> wire -> text: each character survives or becomes '_'.
void CheckEncoded(const std::u32string& text, std::string_view wire, const std::string& back) {
    Check(wire.size() == text.size());
    const std::u32string decoded = corvane::DecodeUtf8(back);
    Check(decoded.size() == text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        Check(decoded[i] == text[i] || decoded[i] == U'_');
        if (text[i] < 0x80) Check(decoded[i] == text[i]);
    }
}

// Longer texts add nothing that a kilobyte does not show, and each encoding searches a table.
constexpr size_t kMaxInput = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size > kMaxInput) return 0;
    const std::string_view input(reinterpret_cast<const char*>(bytes), size);

    // Wire bytes first.
    const std::string dos = corvane::Dos2Win(input);
    Check(corvane::DecodeUtf8(dos).size() == size);
    Check(corvane::Win2Dos(dos) == input);
    std::string expected1251(input);
    for (char& c : expected1251)
        if (static_cast<unsigned char>(c) == kUnassigned1251) c = '_';
    Check(corvane::ToWin1251(corvane::FromWin1251(input)) == expected1251);

    // The same bytes as UTF-8.
    const std::u32string text = corvane::DecodeUtf8(input);
    Check(text.size() <= size);
    const std::string reencoded = corvane::EncodeUtf8(text);
    Check(corvane::DecodeUtf8(reencoded) == text);
    if (text.find(kReplacement) == std::u32string::npos) Check(reencoded == input);

    const std::string toDos = corvane::Win2Dos(input);
    CheckEncoded(text, toDos, corvane::Dos2Win(toDos));
    const std::string to1251 = corvane::ToWin1251(input);
    CheckEncoded(text, to1251, corvane::FromWin1251(to1251));
    return 0;
}
