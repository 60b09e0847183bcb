#pragma once
// Format of the runtime: numbers, dates and texts through a pattern.

#include "vb/Variant.h"

#include <string>
#include <string_view>

namespace vb {

// Numeric patterns: digit placeholders 0 and #, decimal point, thousands comma
// (a comma right before the point divides by 1000), %, E+/E- exponents,
// literals (quoted, backslash-escaped or any other character), up to three
// sections positive;negative;zero. Rounds half away from zero on the value's
// 15-digit decimal form. A negative value without its own section gets a leading
// "-", also when it rounds to zero ("-0.000", as the runtime shows it).
// Date patterns: yyyy yy y mm m mmm mmmm dd d ddd dddd ddddd dddddd w ww q
// hh h nn n ss s c, era ggg gg g with e ee, and the / and : separators; m right
// after an hour is the minute.
// Text patterns: @ (a character or a blank), & (a character or nothing), filled
// from the right unless ! is given; < and > change the letter case.
// A text value that reads as a number is formatted as that number, one that
// reads as a date as that date; any other text comes back unchanged. Null gives "".
// Without a pattern a value shows as CStr shows it (Null and Empty give "").
// Each thread keeps the patterns it has parsed (a bounded set), so formatting a
// column of values through one pattern parses it once.
std::string Format(const Variant& value, std::string_view pattern = {});

}  // namespace vb
