#pragma once
// Cell texts of the variation grid, made and read without the temporaries of the general
// helpers: the grid writes thousands of numbers in a few patterns of fixed decimals, and
// asks of most cells only whether they are blank.

#include "fieldbook/core/LevellingText.h"

#include "vb/Conversion.h"
#include "vb/FixedFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include <cmath>
#include <string>
#include <string_view>

namespace fieldbook::var {

// Format(x, pattern): the patterns of fixed decimals ("###0.0000", "#0.0", "#0", "##0")
// written directly, every other pattern (and a value that is no finite number) through
// Format itself. The texts are the same.
// The value's 15 significant digits as to_chars gives them (the exact binary value rounded
// half to even), worked out in integers: x = m / 2^k exactly, so x * 10^s is the exact
// fraction m * 10^s / 2^k, rounded at its binary point. For 1e-6 <= x < 1e15 (the double
// 1e-6 lies just below a millionth, so the exponent runs from -7 to 14): digits receives
// the 15 digits (10^14 <= digits < 10^15), exponent the power of ten of the first.
__extension__ typedef unsigned __int128 Wide;

inline Wide wideTenTo(int n) {
    Wide p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

inline void fifteenDigits(double x, std::uint64_t& digits, int& exponent) {
    static const auto tens = [] {
        std::array<Wide, 22> t{};
        for (int i = 0; i < 22; ++i) t[static_cast<std::size_t>(i)] = wideTenTo(i);
        return t;
    }();
    constexpr std::uint64_t low = 100000000000000ULL;  // 10^14
    int e2 = 0;
    const double f = std::frexp(x, &e2);
    const Wide m = static_cast<std::uint64_t>(std::ldexp(f, 53));
    const int k = 53 - e2;  // 3 (x below 2^50) to 72 (x above 2^-20)
    // The logarithm's guess, kept inside the range (where the loop below settles).
    int e = std::clamp(static_cast<int>(std::floor(std::log10(x))), -7, 14);
    Wide scaled = 0, whole = 0;
    for (;;) {
        scaled = m * tens[static_cast<std::size_t>(14 - e)];
        whole = scaled >> k;
        if (whole < low) --e;
        else if (whole >= 10 * low) ++e;
        else break;
    }
    const Wide rest = scaled - (whole << k);
    const Wide half = Wide(1) << (k - 1);
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
    if (whole == 10 * low) {
        whole = low;
        ++e;
    }
    digits = static_cast<std::uint64_t>(whole);
    exponent = e;
}

// formatFixed(value, decimals) made in one small buffer: the value's 15 significant digits
// rounded half away from zero to `decimals`, at least one integer digit, a minus for a
// value below 0. Values from 1e-6 to below 1e15 with up to 8 decimals (every cell of the
// grid); any other through formatFixed itself.
inline std::string fixedText(double value, int decimals) {
    const double x = std::fabs(value);
    if (x == 0) {
        std::string out = "0";
        if (decimals > 0) out.append(1, '.').append(static_cast<std::size_t>(decimals), '0');
        return out;
    }
    if (!(x >= 1e-6 && x < 1e15) || decimals < 0 || decimals > 8) return vb::formatFixed(value, decimals);
    std::uint64_t fifteen = 0;
    int exponent = 0;
    fifteenDigits(x, fifteen, exponent);
    char d[40];
    int n = 0;
    int point = exponent + 1;
    for (; point <= 0; ++point) d[n++] = '0';
    for (int k = 14; k >= 0; --k) {
        d[n + k] = static_cast<char>('0' + fifteen % 10);
        fifteen /= 10;
    }
    n += 15;
    const int keep = point + decimals;
    const bool up = n > keep && d[keep] >= '5';
    for (; n < keep; ++n) d[n] = '0';
    int first = 0;  // the first digit written: leading zeros go, but one before the point
    if (up) {
        int k = keep - 1;
        while (k >= 0 && d[k] == '9') d[k--] = '0';
        if (k >= 0) {
            ++d[k];
        } else {
            // Every digit was a 9: a 1 in front, one more integer digit.
            for (int m = keep; m > 0; --m) d[m] = d[m - 1];
            d[0] = '1';
            ++point;
        }
    }
    const int digitsEnd = point + decimals;
    while (first + 1 < point && d[first] == '0') ++first;
    std::string out;
    out.reserve(static_cast<std::size_t>(digitsEnd - first + 2));
    if (value < 0) out += '-';
    out.append(d + first, static_cast<std::size_t>(point - first));
    if (decimals > 0) out.append(1, '.').append(d + point, static_cast<std::size_t>(decimals));
    return out;
}

inline std::string shown(double x, const std::string& pattern) {
    const int decimals = vb::fixedDecimals(pattern);
    return decimals >= 0 && std::isfinite(x) ? fixedText(x, decimals) : lv::fmt(x, pattern);
}

// Whether a cell holds nothing but blanks (the trimmed text is empty).
inline bool blankCell(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// The text with its surrounding blanks removed.
inline std::string_view trimmedView(std::string_view s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Whether s is a plain decimal: an optional sign, digits with at most one point among or
// after them, nothing else, short enough to be no overflow. `from` receives where the
// digits begin.
inline bool plainDecimal(std::string_view s, std::size_t& from) {
    std::size_t p = !s.empty() && (s[0] == '-' || s[0] == '+') ? 1 : 0;
    from = p;
    std::size_t digits = 0;
    auto digit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    while (digit(p)) ++p, ++digits;
    if (p < s.size() && s[p] == '.') {
        ++p;
        while (digit(p)) ++p, ++digits;
    }
    return p == s.size() && digits > 0 && s.size() <= 24;
}

// The plain decimal s (see plainDecimal) as a number; a minus keeps its sign on zero.
inline double plainValue(std::string_view s, std::size_t from) {
    double d = 0;
    std::from_chars(s.data() + from, s.data() + s.size(), d);
    return s[0] == '-' ? -d : d;
}

// Val(cell): a plain decimal ("-12.3400", "100", ".5") read at once, the same number Val
// reads from it, and 0 for a blank cell, as Val gives; every other text (exponents,
// trailing text, "&H") through Val.
inline double leadNumber(std::string_view s) {
    std::size_t from = 0;
    if (!plainDecimal(s, from)) return blankCell(s) ? 0.0 : vb::Val(s);
    const double d = plainValue(s, from);
    return d == 0 ? 0.0 : d;
}

// lv::cellNumber(cell): 0 for a blank cell, a plain decimal read at once, every other text
// through cellNumber itself (which raises 13 for a text that is no number).
inline double cellValue(const std::string& s) {
    std::size_t from = 0;
    if (plainDecimal(s, from)) return plainValue(s, from);
    return blankCell(s) ? 0 : lv::cellNumber(s);
}

// Val(numberToText(x)): x through its text of 15 significant digits, so that
// 0.0034999999999998 reads as 0.0035; the digits read back at once.
inline double through15Digits(double x) {
    if (x == 0 || !std::isfinite(x)) return vb::Val(vb::numberToText(x));
    const double a = std::fabs(x);
    char buf[48];
    char* p = buf;
    if (x < 0) *p++ = '-';
    if (a >= 1e-6 && a < 1e15) {
        std::uint64_t digits = 0;
        int exponent = 0;
        fifteenDigits(a, digits, exponent);
        for (int k = 14; k >= 0; --k) {
            p[k] = static_cast<char>('0' + digits % 10);
            digits /= 10;
        }
        p += 15;
        *p++ = 'e';
        p = std::to_chars(p, buf + sizeof buf, exponent - 14).ptr;
    } else {
        p = std::to_chars(p, buf + sizeof buf, a, std::chars_format::scientific, 14).ptr;
    }
    double d = 0;
    std::from_chars(buf, p, d);
    return d;
}

}  // namespace fieldbook::var
