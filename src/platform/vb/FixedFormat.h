#pragma once
// The text Format gives a number with a pattern of fixed decimals ("#0.000", "###0.0000",
// "#0": hashes, one zero, then a point and zeros or nothing), made without reading the
// pattern's sections and tokens on every call: for writers that format many numbers with
// one such pattern. The texts are Format's: a minus for a value below 0, the value's decimal
// form of 15 significant digits rounded half away from zero, at least one integer digit.

#include "vb/Conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace vb {

namespace detail {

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
    // x is a normal double here: its 53-bit significand and binary exponent straight from
    // its bits (what frexp and ldexp give, without the calls): x = m / 2^k.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const Wide m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int k = 1075 - biased;  // 3 (x below 2^50) to 72 (x above 2^-20)
    // The guess from the binary exponent (2^(e2-1) <= x < 2^e2: at most one off the
    // decimal exponent), kept inside the range (where the loop below settles). 78913 / 2^18
    // stands for log10(2): the shift gives floor((e2 - 1) * log10(2)) for every exponent a
    // double has, without a call to floor.
    const int e2 = biased - 1022;
    int e = std::clamp(((e2 - 1) * 78913) >> 18, -7, 14);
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

// formatFixed made in one small buffer, for values from 1e-6 to below 1e15 with up to 8
// decimals, from the value's 15 significant digits.
inline std::string formatFixedExact(double value, int decimals) {
    const double x = std::fabs(value);
    if (x == 0) {
        std::string out = "0";
        if (decimals > 0) out.append(1, '.').append(static_cast<std::size_t>(decimals), '0');
        return out;
    }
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

// The same text, for values whose last kept decimal is plain in the double itself: below 10^9
// units of the last decimal, the value times 10^decimals is the exact product within 1.2e-7,
// and 15 significant digits move it by 5e-6 at most, so where it lies more than 1e-5 off a half
// its rounding half away from zero is the one Format makes; nearer a half the exact digits
// decide. (Every cell of the grids and tables: one multiplication instead of the digits.)
inline std::string formatFixedShort(double value, int decimals) {
    static constexpr double tens[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    static constexpr std::uint64_t wholeTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    const double scaled = std::fabs(value) * tens[decimals];
    if (!(scaled < 1e9)) return formatFixedExact(value, decimals);
    const double below = std::floor(scaled);
    const double rest = scaled - below;
    if (std::fabs(rest - 0.5) <= 1e-5) return formatFixedExact(value, decimals);
    const std::uint64_t units = static_cast<std::uint64_t>(below) + (rest > 0.5 ? 1 : 0);
    char buf[32];
    char* p = buf;
    if (value < 0) *p++ = '-';
    p = std::to_chars(p, buf + sizeof buf, units / wholeTens[decimals]).ptr;
    if (decimals > 0) {
        *p++ = '.';
        std::uint64_t fraction = units % wholeTens[decimals];
        for (int k = decimals - 1; k >= 0; --k) {
            p[k] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        p += decimals;
    }
    return std::string(buf, static_cast<std::size_t>(p - buf));
}

}  // namespace detail

// The decimals of a fixed pattern; -1 for any other pattern.
inline int fixedDecimals(std::string_view pattern) {
    std::size_t i = 0;
    while (i < pattern.size() && pattern[i] == '#') ++i;
    if (i >= pattern.size() || pattern[i] != '0') return -1;
    ++i;
    if (i == pattern.size()) return 0;
    if (pattern[i] != '.' || i + 1 == pattern.size()) return -1;
    for (std::size_t k = i + 1; k < pattern.size(); ++k)
        if (pattern[k] != '0') return -1;
    return static_cast<int>(pattern.size() - i - 1);
}

// Format(value, pattern) for a finite value and a fixed pattern of `decimals` decimals.
inline std::string formatFixed(double value, int decimals) {
    const double x = std::fabs(value);
    if (x >= 1e-6 && x < 1e15 && decimals >= 0 && decimals <= 8) return detail::formatFixedShort(value, decimals);
    std::string digits;  // every digit, the point after the first `point` of them
    long point = 1;
    if (x != 0) {
        char buf[64];
        const char* end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14).ptr;
        const char* e = std::find(static_cast<const char*>(buf), end, 'e');
        for (const char* p = buf; p < e; ++p)
            if (*p != '.') digits += *p;
        point = std::strtol(std::string(e + 1, end).c_str(), nullptr, 10) + 1;
    }
    // The point inside the digits, with at least one digit before it.
    while (point <= 0) {
        digits.insert(digits.begin(), '0');
        ++point;
    }
    while (static_cast<long>(digits.size()) < point) digits += '0';
    const std::size_t keep = static_cast<std::size_t>(point + decimals);
    const bool up = digits.size() > keep && digits[keep] >= '5';
    digits.resize(keep, '0');
    if (up) {
        long k = static_cast<long>(keep) - 1;
        while (k >= 0 && digits[static_cast<std::size_t>(k)] == '9') digits[static_cast<std::size_t>(k--)] = '0';
        if (k >= 0) {
            ++digits[static_cast<std::size_t>(k)];
        } else {
            digits.insert(digits.begin(), '1');
            ++point;
        }
    }
    std::size_t lead = 0;  // zeros before the integer digits
    while (lead + 1 < static_cast<std::size_t>(point) && digits[lead] == '0') ++lead;
    std::string out = value < 0 ? "-" : "";
    out.append(digits, lead, static_cast<std::size_t>(point) - lead);
    if (decimals > 0) {
        out += '.';
        out.append(digits, static_cast<std::size_t>(point), std::string::npos);
    }
    return out;
}

// A plain decimal "[-]digits[.digits]" (as formatFixed writes them) read straight, with
// the value CDbl and Val give it; false for any other text and for one out of range.
inline bool plainDecimal(std::string_view s, double& out) {
    std::size_t p = 0;
    const bool negative = !s.empty() && s[0] == '-';
    if (negative) ++p;
    std::size_t digits = 0;
    bool point = false;
    for (std::size_t k = p; k < s.size(); ++k) {
        const char c = s[k];
        if (c >= '0' && c <= '9') ++digits;
        else if (c == '.' && !point) point = true;
        else return false;
    }
    if (digits == 0) return false;
    double d = 0;
    const auto r = std::from_chars(s.data() + p, s.data() + s.size(), d, std::chars_format::fixed);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    out = negative ? -d : d;
    return true;
}

// Val(text): a plain decimal read at once (a minus zero as 0, as Val gives it), blanks as 0,
// every other text (exponents, trailing text, "&H") through Val itself.
inline double readDecimal(std::string_view text) {
    double d = 0;
    if (plainDecimal(text, d)) return d == 0 ? 0.0 : d;
    if (text.find_first_not_of(' ') == std::string_view::npos) return 0;
    return Val(text);
}

}  // namespace vb
