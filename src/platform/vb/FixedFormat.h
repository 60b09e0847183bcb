#pragma once
// The text Format gives a number with a pattern of fixed decimals ("#0.000", "###0.0000",
// "#0": hashes, one zero, then a point and zeros or nothing), made without reading the
// pattern's sections and tokens on every call: for writers that format many numbers with
// one such pattern. The texts are Format's: a minus for a value below 0, the value's decimal
// form of 15 significant digits rounded half away from zero, at least one integer digit.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace vb {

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

}  // namespace vb
