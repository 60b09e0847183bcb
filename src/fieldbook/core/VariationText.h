#pragma once
// Cell texts of the variation grid, made and read without the temporaries of the general
// helpers: the grid writes thousands of numbers in a few patterns of fixed decimals, and
// asks of most cells only whether they are blank.

#include "fieldbook/core/LevellingText.h"

#include "vb/FixedFormat.h"

#include <cmath>
#include <string>
#include <string_view>

namespace fieldbook::var {

// Format(x, pattern): the patterns of fixed decimals ("###0.0000", "#0.0", "#0", "##0")
// written directly, every other pattern (and a value that is no finite number) through
// Format itself. The texts are the same.
inline std::string shown(double x, const std::string& pattern) {
    const int decimals = vb::fixedDecimals(pattern);
    return decimals >= 0 && std::isfinite(x) ? vb::formatFixed(x, decimals) : lv::fmt(x, pattern);
}

// Whether a cell holds nothing but blanks (the trimmed text is empty).
inline bool blankCell(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The text with its surrounding blanks removed.
inline std::string_view trimmedView(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace fieldbook::var
