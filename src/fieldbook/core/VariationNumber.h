#pragma once
// Number texts of the variation grid made without the digit-by-digit formatter where the
// binary value settles them (var::CellFormat, fieldbook/core/VariationText.h). The texts are
// lv::fmt's.

#include "fieldbook/core/LevellingText.h"

#include "vb/FixedFormat.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace fieldbook::var {

namespace detail {

// The text of |x| rounded at `scale` decimals (x * 10^scale below 10^12), written with
// `shown` of those decimals after the point (the point moved scale − shown places right),
// with a minus for x below 0; false when x lies too near a rounding half for the binary
// value to decide it. Format rounds x's 15-digit decimal value half away from zero; that
// value is within 0.5 * 10^(e − 14) of x (10^e <= |x|), under 0.0005 of a unit at the last
// kept decimal here, and x * 10^scale is within 0.0002 of a unit of its exact product, so a
// fraction of the unit more than 0.01 away from one half is rounded alike either way.
inline bool quickFixed(double x, int scale, int shown, std::string& out) {
    static constexpr double tens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    static constexpr std::uint64_t itens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                              1000000000};
    if (scale < 0 || scale > 9 || shown < 0 || shown > scale || !std::isfinite(x)) return false;
    const double y = std::fabs(x) * tens[scale];
    if (!(y < 1e12)) return false;
    const double whole = std::floor(y);
    const double frac = y - whole;
    if (std::fabs(frac - 0.5) <= 0.01) return false;
    const std::uint64_t n = static_cast<std::uint64_t>(whole) + (frac > 0.5 ? 1 : 0);
    // n as digits: the integer part (at least one digit), then `shown` decimals (n counts
    // units of the last kept decimal; showing fewer moves the point right).
    std::uint64_t integer = n / itens[shown];
    char buf[40];
    char* end = buf + sizeof buf;
    char* p = end;
    std::uint64_t rest = n;
    for (int k = 0; k < shown; ++k) {
        *--p = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    if (shown > 0) *--p = '.';
    do {
        *--p = static_cast<char>('0' + integer % 10);
        integer /= 10;
    } while (integer != 0);
    if (x < 0) *--p = '-';
    out.assign(p, static_cast<std::size_t>(end - p));
    return true;
}

}  // namespace detail

}  // namespace fieldbook::var
