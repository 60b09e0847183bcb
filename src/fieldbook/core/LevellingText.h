#pragma once
// Small helpers shared by the levelling sources: cell texts read as numbers, formats,
// and the case-blind keys the database compares by.

#include "fieldbook/core/Fieldbook.h"
#include "fieldbook/core/Text.h"

#include "vb/Variant.h"

#include <exception>
#include <string>
#include <string_view>

namespace fieldbook::lv {

using text::asText;
// Text without surrounding blanks; "" (or "0") for Null and blanks.
using text::trimOrEmpty;
std::string trimOrZero(const vb::Variant& v);
bool blank(std::string_view s);
// The number a cell holds: 0 when blank; a text that is no number raises 13.
double cellNumber(std::string_view cell);
std::string fmt(double x, const std::string& pattern);
// A plain decimal "[-]digits[.digits]" (as the grid's formats write them) read straight,
// with the value CDbl gives it; false for any other text and for one out of range.
bool plainDecimal(std::string_view s, double& out);
// vb::Val of a cell, plain decimals read without the general scan.
double val(std::string_view cell);
// A value as its 15-digit decimal text reads back, Val(numberToText(x)) (the text's digits
// whatever the process locale's decimal sign): 0.0034999999999998 reads as 0.0035.
double decimal15(double x);
// Lower-cased ASCII letters: text keys as the database compares them.
std::string fold(const std::string& s);
// Fills the message from the error; false.
Outcome fail(const std::exception& e, const char* title);

}  // namespace fieldbook::lv
