/*
 * Cuts, trims, aligns and reads the text fields of printed lines. Line keeps the UTF-8 text and
 * decodes it on the first call that needs character positions; mid, find and length then share
 * that decoded copy, and field trims what mid cuts. The free functions keep no state.
 */
#include "fieldbook/core/Text.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/NumberText.h"
#include "vb/Sjis.h"
#include "vb/Strings.h"
#include "vb/Unicode.h"
#include "vb/Variant.h"

#include <algorithm>

namespace fieldbook::text {

Line::Line(std::string_view utf8) : utf8_(utf8) {}

std::string asText(const vb::Variant& v) { return v.isNull() ? std::string() : vb::CStr(v); }
std::string trimOrEmpty(const vb::Variant& v) { return trim(asText(v)); }

// While the first n bytes are ASCII, bytes and characters coincide and a plain substr is enough; a
// byte from 0x80 up in that range hands the cut to vb::Left.
std::string leftChars(const std::string& s, std::size_t n) {
    const std::size_t k = std::min(n, s.size());
    for (std::size_t i = 0; i < k; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return vb::Left(s, static_cast<long>(std::min(n, s.size())));
    return s.substr(0, k);
}

std::string_view printedLine(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && line[i] == '\f') ++i;
    return line.substr(i);
}

const std::u32string& Line::chars() const {
    if (!decoded_) {
        cps_ = vb::toCodePoints(utf8_);
        decoded_ = true;
    }
    return cps_;
}

std::string Line::mid(long start, long length) const {
    if (start < 1 || length < 0) vb::raise(5);
    const std::u32string& cps = chars();
    const auto n = static_cast<long>(cps.size());
    if (start > n) return {};
    // Cuts the length at the line's end: 10 characters, start 8, length 5 give min(5, 3) = 3.
    const long take = std::min(length, n - start + 1);
    return vb::fromCodePoints(std::u32string_view(cps).substr(static_cast<std::size_t>(start - 1),
                                                               static_cast<std::size_t>(take)));
}

std::string Line::field(long start, long length) const { return trim(mid(start, length)); }

long Line::find(std::string_view key) const {
    const std::u32string k = vb::toCodePoints(key);
    const auto p = chars().find(k);
    return p == std::u32string::npos ? 0 : static_cast<long>(p) + 1;
}

std::string trim(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

std::string rightAlign(const std::string& s, long n) {
    // The n leading blanks guarantee at least n characters, so the subtraction below cannot wrap.
    // With n = 3, "7" gives "  7" and "12345" gives "345".
    const std::u32string cps = vb::toCodePoints(std::string(static_cast<std::size_t>(n), ' ') + s);
    return vb::fromCodePoints(std::u32string_view(cps).substr(cps.size() - static_cast<std::size_t>(n)));
}

bool isNumber(const std::string& s) { return vb::isNumberText(s); }

double numberOr0(const std::string& s) {
    double d = 0;
    return vb::readNumberText(s, d) ? d : 0.0;
}

bool isNonZeroNumber(const std::string& s) { return isNumber(s) && numberOr0(s) != 0.0; }

// Full-width characters before key count two bytes each, so "A" in "あA" is at 3.
long sjisBytePos(std::string_view s, std::string_view key) {
    const std::string bytes = vb::toSjis(s);
    const auto p = bytes.find(key);
    return p == std::string::npos ? 0 : static_cast<long>(p) + 1;
}

}  // namespace fieldbook::text
