#pragma once
// Number texts of the correction grids made without the general runtime paths where the text
// is plain: Val of a plain decimal, Format with a fixed-decimals pattern ("###0.0000",
// "##0.0", "##0") or with an exponent pattern ("0.00E+00"). Every other text or pattern goes the general way, so the results are
// always those of vb::Val and vb::Format.

#include "vb/Conversion.h"
#include "vb/FixedFormat.h"
#include "vb/Format.h"
#include "vb/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace corr::core::detail {

// Val(text), plain decimals read at once.
inline double plainValue(std::string_view t) { return vb::readDecimal(t); }

// The decimals and exponent digits of a pattern "0.00E+00" (one integer zero, a point with
// zeros, E+ and zeros); false for any other pattern.
inline bool exponentPattern(std::string_view p, int& decimals, int& expDigits) {
    if (p.size() < 5 || p[0] != '0' || p[1] != '.') return false;
    std::size_t i = 2;
    while (i < p.size() && p[i] == '0') ++i;
    decimals = static_cast<int>(i - 2);
    if (decimals == 0 || i + 2 >= p.size() || p[i] != 'E' || p[i + 1] != '+') return false;
    for (std::size_t k = i + 2; k < p.size(); ++k)
        if (p[k] != '0') return false;
    expDigits = static_cast<int>(p.size() - i - 2);
    return true;
}

// Format(v, "0.00E+00") as the runtime makes it: the mantissa is x / 10^e of the exponent of
// x's 15-digit form, rounded as a fixed pattern rounds, and one exponent up when that
// rounding carries into a second integer digit. nullopt where the runtime's general way is
// needed (a value or mantissa that is no finite number).
inline std::optional<std::string> formatExponent(double v, int decimals, int expDigits) {
    if (!std::isfinite(v)) return std::nullopt;
    const double x = std::fabs(v);
    int shown = 0;
    if (x != 0) {
        char buf[40];
        const char* end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14).ptr;
        const char* e = std::find(static_cast<const char*>(buf), end, 'e');
        std::from_chars(e + (e[1] == '+' ? 2 : 1), end, shown);
    }
    double m = x / std::pow(10.0, shown);
    if (!std::isfinite(m)) return std::nullopt;
    std::string mant = vb::formatFixed(m, decimals);
    if (mant.find('.') > 1) {
        ++shown;
        m = x / std::pow(10.0, shown);
        if (!std::isfinite(m)) return std::nullopt;
        mant = vb::formatFixed(m, decimals);
    }
    std::string exp = std::to_string(shown < 0 ? -shown : shown);
    if (static_cast<int>(exp.size()) < expDigits) exp.insert(0, static_cast<std::size_t>(expDigits) - exp.size(), '0');
    std::string out = v < 0 ? "-" : "";
    out += mant;
    out += shown < 0 ? "E-" : "E+";
    out += exp;
    return out;
}

// Format(v, pattern) for a number.
inline std::string formatNumber(double v, const std::string& pattern) {
    if (std::isfinite(v))
        if (const int decimals = vb::fixedDecimals(pattern); decimals >= 0) return vb::formatFixed(v, decimals);
    int decimals = 0, expDigits = 0;
    if (exponentPattern(pattern, decimals, expDigits))
        if (auto text = formatExponent(v, decimals, expDigits)) return *text;
    return vb::Format(v, pattern);
}

// Whether a text is one that formatFixed writes with `decimals` decimals (1 to 6): a minus only
// before a number that is not 0, one to nine integer digits without a leading 0 but the only
// one, a point and the decimals. Such a number has at most 15 digits, so it reads as the
// double that gives back those digits: formatted, it is the text itself.
inline bool writtenFixed(std::string_view t, int decimals) {
    if (decimals < 1 || decimals > 6) return false;
    const std::size_t p = !t.empty() && t[0] == '-' ? 1 : 0;
    const std::size_t point = t.find('.', p);
    if (point == std::string_view::npos || t.size() - point - 1 != static_cast<std::size_t>(decimals)) return false;
    const std::size_t whole = point - p;
    if (whole < 1 || whole > 9 || (whole > 1 && t[p] == '0')) return false;
    bool nonzero = false;
    for (std::size_t k = p; k < t.size(); ++k) {
        if (k == point) continue;
        if (t[k] < '0' || t[k] > '9') return false;
        nonzero = nonzero || t[k] != '0';
    }
    return p == 0 || nonzero;
}

// Format(text, pattern): a text that is a stored number by the runtime's one rule
// (vb::readStoredNumberText) is formatted as that number; a numeric pattern leaves every other
// text as it is stored.
inline std::string formatText(const std::string& text, const std::string& pattern) {
    if (const int decimals = vb::fixedDecimals(pattern); decimals >= 0) {
        if (writtenFixed(text, decimals)) return text;
        double d = 0;
        if (!vb::readStoredNumberText(text, d)) return text;
        if (std::isfinite(d)) return vb::formatFixed(d, decimals);
    }
    return vb::Format(vb::Variant(text), pattern);
}

}  // namespace corr::core::detail
