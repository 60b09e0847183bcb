#pragma once
// Texts and their blanks: the one trim and the one "blank cell stores Null" rule the programs
// share. Like Trim, these remove the blank (code 32) and nothing else unless told: never the
// full-width blank U+3000, never a tab.

#include "vb/Variant.h"

#include <string>
#include <string_view>

namespace vb {

// The blank of Trim.
inline constexpr std::string_view kBlank = " ";
// Blanks, tabs and line ends: what a line of a settings or script file is trimmed of.
inline constexpr std::string_view kWhiteSpace = " \t\r\n";

// s without the characters of `blanks` at either end, as a view into s ("" when nothing else).
std::string_view trimmedView(std::string_view s, std::string_view blanks = kBlank);

// The same as a text of its own. (The overloads for texts keep a std::string or a literal
// from reading as a Variant.)
std::string trimmed(std::string_view s, std::string_view blanks = kBlank);
std::string trimmed(const std::string& s, std::string_view blanks = kBlank);
std::string trimmed(const char* s, std::string_view blanks = kBlank);
// A value's text without blanks at either end; Null and Empty read as "".
std::string trimmed(const Variant& v);

// Whether s is empty or holds nothing but blanks (code 32).
bool isBlank(std::string_view s);
// What a cell stores: Null for an empty or blank text, else the text as it stands (not trimmed).
Variant emptyToNull(const std::string& s);
// The same for a text made for it (a cell trimmed, say), taken without a copy.
Variant emptyToNull(std::string&& s);

}  // namespace vb
