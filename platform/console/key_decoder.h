// Turns the bytes a terminal sends into the key codes of a PC console: ordinary bytes pass
// through, escape sequences of cursor and function keys become a prefix (224 or 0) and the
// PC scan code, and so does Alt with a key (Esc and the key's byte at once), so a 27 that comes
// out is always the Esc key itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvane::platform {

inline constexpr uint8_t kEscKey = 27;
// Prefix of the grey cursor-block keys and of F11/F12.
inline constexpr uint8_t kExtendedPrefix = 224;
// Prefix of F1 to F10.
inline constexpr uint8_t kFunctionPrefix = 0;

// Decodes keys from the front of bytes and appends their codes to codes. Returns how many bytes
// were used. Without final, decoding stops before a sequence that may still be completed by
// bytes yet to come; with final, a lone Esc is the Esc key, an Esc and one byte are Alt with
// that key, and a longer start is dropped. Complete sequences of keys without a PC code are
// dropped; an Esc before a byte without an Alt code is dropped and the byte passes.
size_t DecodeKeys(std::span<const uint8_t> bytes, bool final, std::vector<uint8_t>& codes);

}  // namespace corvane::platform
