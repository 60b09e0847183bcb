#pragma once
// Number texts of the correction grids made without the general runtime paths where the text
// is plain: Val of a plain decimal, Format with a fixed-decimals pattern ("###0.0000",
// "##0.0", "##0"). Every other text or pattern goes the general way, so the results are
// always those of vb::Val and vb::Format.

#include "vb/Conversion.h"
#include "vb/FixedFormat.h"
#include "vb/Format.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace corr::core::detail {

// The text without blanks at both ends, as Trim gives it, without a copy.
inline std::string_view trimmed(std::string_view s) {
    const std::size_t a = s.find_first_not_of(' ');
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Val(text): a text of an optional minus, digits and optional point with digits is read at
// once; any other goes through Val.
inline double plainValue(std::string_view t) {
    std::size_t p = t.size() > 0 && t[0] == '-' ? 1 : 0;
    const std::size_t start = p, n = t.size();
    std::size_t digits = 0;
    while (p < n && t[p] >= '0' && t[p] <= '9') ++p, ++digits;
    if (digits > 0 && p < n && t[p] == '.') {
        ++p;
        std::size_t frac = 0;
        while (p < n && t[p] >= '0' && t[p] <= '9') ++p, ++frac;
        if (frac == 0) p = 0;  // "12." goes the general way
        digits += frac;
    }
    if (digits == 0 || digits > 30 || p != n) return vb::Val(t);
    double d = 0;
    std::from_chars(t.data() + start, t.data() + n, d, std::chars_format::fixed);
    if (start == 1) d = -d;
    return d == 0 ? 0.0 : d;
}

// Format(v, pattern) for a number.
inline std::string formatNumber(double v, const std::string& pattern) {
    if (std::isfinite(v))
        if (const int decimals = vb::fixedDecimals(pattern); decimals >= 0) return vb::formatFixed(v, decimals);
    return vb::Format(v, pattern);
}

// Format(text, pattern): a text that reads as a number is formatted as that number.
inline std::string formatText(const std::string& text, const std::string& pattern) {
    if (const int decimals = vb::fixedDecimals(pattern); decimals >= 0) {
        double d = 0;
        if (!vb::parseNumber(text, d)) return text;  // a numeric pattern leaves other texts as they are
        if (std::isfinite(d)) return vb::formatFixed(d, decimals);
    }
    return vb::Format(vb::Variant(text), pattern);
}

}  // namespace corr::core::detail
