#pragma once
// Code page 932 (Shift-JIS with the NEC and IBM extensions), the encoding of every
// file and fixed-width field the suite exchanges.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vb {

// UTF-8 text to Shift-JIS bytes. A character that code page 932 cannot hold
// becomes "?" (one byte), as the runtime's conversion did; the JIS forms of the few
// characters the code page holds under another code point (wave dash U+301C, minus sign
// U+2212, …) take that code, as the runtime's best-fit conversion did.
std::string toSjis(std::string_view utf8);

// Shift-JIS bytes to UTF-8 text. Never fails: a lead byte without a valid trail
// byte (also one cut off at the end) and an unassigned double-byte code become
// U+30FB "・", the code page's default character; the bytes 0x80, 0xA0 and
// 0xFD to 0xFF map as the system's table maps them (U+0080, U+F8F0 to U+F8F3).
std::string fromSjis(std::string_view bytes);

// Byte length of the Shift-JIS form of a UTF-8 text (LenB of the ANSI form).
std::size_t sjisLength(std::string_view utf8);

// The code page 932 code of one character: 0..255 for a single byte,
// lead * 256 + trail for a double-byte character; -1 when it cannot be encoded.
int sjisCode(char32_t cp);
// The character of a code page 932 code; 0 when the code is no character.
char32_t sjisChar(int code);

}  // namespace vb
