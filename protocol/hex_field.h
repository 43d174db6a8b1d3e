// Upper-case hexadecimal fields of the frames: fixed width, most significant digit first.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// bits 4, 8, 12 or 16 give 1..4 digits of the low bits of value; any other count gives "".
std::string HexDigits(uint32_t value, int bits);
// Eight digits: high half first.
std::string Hex8(uint32_t value);
// Decodes the first bits/4 characters; junk is not rejected, it only decodes to a wrong value.
// Characters missing from text count as zero bytes.
uint32_t ParseHexDigits(std::string_view text, int bits);
uint32_t ParseHex8(std::string_view text);
// Every character is an upper-case hexadecimal digit (the form fields are written in).
bool IsUpperHex(std::string_view text);

}  // namespace corvane
