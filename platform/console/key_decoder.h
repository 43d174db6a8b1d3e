// Turns the bytes a terminal sends into the key codes of a PC console: ordinary bytes pass
// through, escape sequences of cursor and function keys become a prefix (224 or 0) and the
// PC scan code, and so does Alt with a key (Esc and the key's byte at once), so a 27 that comes
// out is always the Esc key itself. Complete sequences of keys without a PC code are dropped;
// an Esc before a byte without an Alt code is dropped and the byte passes.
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

// Decodes the keys of the bytes a terminal sends, read by read. The bytes of an escape sequence
// that the next read may complete are held, so a sequence split across reads gives the same keys
// as in one read.
class KeyDecoder {
  public:
    // Appends the codes of the keys these bytes complete.
    void Feed(std::span<const uint8_t> bytes, std::vector<uint8_t>& codes);
    // No more bytes are coming for now: a held lone Esc is the Esc key, an Esc and one byte are
    // Alt with that key, and a longer start is dropped. The next byte starts afresh.
    void Finish(std::vector<uint8_t>& codes);
    // The start of a sequence is held, waiting for its rest.
    bool Holding() const { return !held_.empty(); }

  private:
    size_t Decode(std::span<const uint8_t> bytes, bool final, std::vector<uint8_t>& codes);

    std::vector<uint8_t> held_;
    // Inside a sequence too long to be a key: its rest is dropped up to its final byte.
    bool skipping_ = false;
};

}  // namespace corvane::platform
