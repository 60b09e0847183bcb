#pragma once
// Cell texts of the variation grid looked at without copies: most cells are only asked
// whether they are blank. Numbers are read and written through the levelling helpers
// (fieldbook/core/LevellingText.h).

#include "fieldbook/core/LevellingText.h"

#include "vb/FixedFormat.h"

#include <cmath>
#include <string>
#include <string_view>

namespace fieldbook::var {

// A display format with its decimals read once: the texts of lv::fmt for passes that
// write many cells in one format.
struct CellFormat {
    const std::string& pattern;
    int decimals;
    explicit CellFormat(const std::string& p) : pattern(p), decimals(vb::fixedDecimals(p)) {}
    std::string operator()(double x) const {
        return decimals >= 0 && std::isfinite(x) ? vb::formatFixed(x, decimals) : lv::fmt(x, pattern);
    }
};

// Whether a cell holds nothing but blanks (the trimmed text is empty).
inline bool blankCell(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The text with its surrounding blanks removed.
inline std::string_view trimmedView(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace fieldbook::var
