// Code-page conversion between Unicode texts (UTF-8 in std::string) and the single-byte wire
// texts: DOS code page 866 for names and paths, Windows-1251 for texts sent as the window holds
// them. A character that the target code page lacks becomes '_'.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

std::string Win2Dos(std::string_view utf8);    // UTF-8 -> code page 866
std::string Dos2Win(std::string_view cp866);   // code page 866 -> UTF-8
std::string ToWin1251(std::string_view utf8);  // UTF-8 -> Windows-1251
std::string FromWin1251(std::string_view cp1251);

// Decodes UTF-8; each malformed byte yields U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);
std::string EncodeUtf8(std::u32string_view text);

}  // namespace corvane
