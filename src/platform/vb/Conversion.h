#pragma once
// Conversions with the original language's rules.

#include "vb/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vb {

// Number to text with at most 15 significant digits, as CStr and Str do
// (Str puts a blank before a number that is not negative).
std::string CStr(const Variant& v);
std::string Str(const Variant& v);
std::string numberToText(double d);  // the shared CStr rule for a double

double CDbl(const Variant& v);
std::int32_t CLng(const Variant& v);   // half to even; error 6 past 32 bits
std::int16_t CInt(const Variant& v);   // half to even; error 6 past 16 bits
bool CBool(const Variant& v);
Variant CDate(const Variant& v);       // error 13 when the value reads as no date

// Val: the leading number of a text, ignoring blanks, tabs and line feeds; &H and &O prefixes.
double Val(std::string_view s);
double Val(const Variant& v);          // Null raises 94
inline double Val(const std::string& s) { return Val(std::string_view(s)); }
inline double Val(const char* s) { return Val(std::string_view(s)); }

double Int(double d);                  // toward minus infinity
double Fix(double d);                  // toward zero
double Round(double d, int digits = 0);  // half to even
bool IsNumeric(const Variant& v);
bool IsDate(const Variant& v);
bool IsNull(const Variant& v);
bool IsEmpty(const Variant& v);

// Parses a text as the runtime's CDbl does (blanks, sign, decimal point, exponent,
// thousands commas); returns false when the text is no number.
bool parseNumber(std::string_view s, double& out);

}  // namespace vb
