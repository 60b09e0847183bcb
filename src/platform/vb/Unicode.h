#pragma once
// UTF-8 <-> code points, used by the string functions that count characters.

#include <string>
#include <string_view>

namespace vb {

// Decodes UTF-8; a byte that starts no valid sequence becomes U+FFFD.
std::u32string toCodePoints(std::string_view utf8);
std::string fromCodePoints(std::u32string_view cps);
void appendUtf8(std::string& out, char32_t cp);

}  // namespace vb
