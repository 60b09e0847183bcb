#pragma once
// String functions of the runtime. Lengths and positions count characters
// (Unicode code points of the UTF-8 text), positions start at 1.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

// StrConv conversion codes.
inline constexpr int vbUpperCase = 1;
inline constexpr int vbLowerCase = 2;
inline constexpr int vbProperCase = 3;
inline constexpr int vbWide = 4;
inline constexpr int vbNarrow = 8;
inline constexpr int vbKatakana = 16;
inline constexpr int vbHiragana = 32;

// Comparison modes of InStr, InStrRev, Replace, Split.
inline constexpr int vbBinaryCompare = 0;
inline constexpr int vbTextCompare = 1;

long Len(std::string_view s);
std::string Left(std::string_view s, long length);             // error 5 when length < 0
std::string Right(std::string_view s, long length);            // error 5 when length < 0
std::string Mid(std::string_view s, long start);               // error 5 when start < 1
std::string Mid(std::string_view s, long start, long length);  // error 5 when start < 1 or length < 0

// Position of find in s from start (1-based), 0 when not found. An empty find
// gives start (0 when start is past the end). Error 5 when start < 1.
long InStr(std::string_view s, std::string_view find, int compare = vbBinaryCompare);
long InStr(long start, std::string_view s, std::string_view find, int compare = vbBinaryCompare);
// Last position of find in s at or before start (-1: from the end); 0 when not found.
long InStrRev(std::string_view s, std::string_view find, long start = -1, int compare = vbBinaryCompare);

// Trimming removes the blank (code 32) only, never the full-width blank U+3000.
std::string Trim(std::string_view s);
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);

std::string UCase(std::string_view s);
std::string LCase(std::string_view s);

// Replaces find with repl from position start (the result begins at start, as in
// the runtime), at most count times (-1: all).
std::string Replace(std::string_view s, std::string_view find, std::string_view repl, long start = 1,
                    long count = -1, int compare = vbBinaryCompare);
// Split of the empty text gives no elements; an empty delimiter gives the whole text.
std::vector<std::string> Split(std::string_view s, std::string_view delimiter = " ", long limit = -1,
                               int compare = vbBinaryCompare);
std::string Join(const std::vector<std::string>& parts, std::string_view delimiter = " ");

std::string Space(long n);                            // error 5 when n < 0
std::string String(long n, std::string_view ch);      // first character of ch repeated; error 5 for "" or n < 0
std::string String(long n, int code);                 // Chr(code) repeated
std::string StrReverse(std::string_view s);

// Code page 932 codes: Asc of a double-byte character is its code as a signed
// 16-bit number (Asc("あ") = -32096); error 5 for the empty text.
int Asc(std::string_view s);
// Chr of a single-byte code (0..255) or a double-byte code (-32768..65535); error 5 otherwise.
std::string Chr(long code);
// UTF-16 code unit as a signed 16-bit number; error 5 for the empty text.
int AscW(std::string_view s);
std::string ChrW(long code);                          // -32768..65535, error 5 otherwise

// StrConv with the conversion codes above (combinable: a case, a width, a kana code).
// Error 5 for contradicting codes (wide with narrow, katakana with hiragana) or unknown bits.
std::string StrConv(std::string_view s, int conversion);

}  // namespace vb
