// Byte-wise Shift-JIS cuts and the Null/blank value helpers of Common.

#include "shared/CommonCore.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/Strings.h"

#include <algorithm>
#include <cmath>

namespace Common {

namespace {

void checkCount(std::int32_t n) {
    if (n < 0) vb::raise(5);
}

}  // namespace

std::string CutLeftBytes(const std::string& s, std::int32_t n) {
    checkCount(n);
    const std::string bytes = vb::toSjis(s);
    return vb::fromSjis(std::string_view(bytes).substr(0, static_cast<std::size_t>(n)));
}

std::string CutRightBytes(const std::string& s, std::int32_t n) {
    checkCount(n);
    const std::string bytes = vb::toSjis(s);
    const std::size_t take = std::min(bytes.size(), static_cast<std::size_t>(n));
    return vb::fromSjis(std::string_view(bytes).substr(bytes.size() - take));
}

std::string CutMidBytes(const std::string& s, std::int32_t start, std::optional<std::int32_t> length) {
    if (start < 1) vb::raise(5);
    if (length) checkCount(*length);
    const std::string bytes = vb::toSjis(s);
    const auto from = static_cast<std::size_t>(start - 1);
    if (from >= bytes.size()) return {};
    const std::size_t count = length ? static_cast<std::size_t>(*length) : std::string::npos;
    return vb::fromSjis(std::string_view(bytes).substr(from, count));
}

std::int32_t ByteLength(const std::string& s) {
    return static_cast<std::int32_t>(vb::sjisLength(s));
}

vb::Variant EmptyToNull(const vb::Variant& v) {
    if (v.isNull() || vb::Trim(vb::CStr(v)).empty()) return vb::Null;
    return v;
}

std::string NullToSpace(const vb::Variant& v) {
    if (v.isNull() || v.isEmpty()) return " ";
    // Only a text can equal the empty text; a number never does.
    if (v.isString() && v.str().empty()) return " ";
    return vb::CStr(v);
}

std::string TrimOrEmpty(const vb::Variant& v) {
    if (v.isNull()) return {};
    return vb::Trim(vb::CStr(v));
}

std::string TrimOrZero(const vb::Variant& v) {
    std::string t = TrimOrEmpty(v);
    return t.empty() ? std::string("0") : t;
}

double IntOfString(double x) {
    // Going through the 15-digit text removes the noise of the last binary digits:
    // 0.00015 * 10000 + 0.5 is 1.9999999999999998 but reads back as 2.
    double back = 0;
    if (!vb::parseNumber(vb::numberToText(x), back)) back = x;
    return std::floor(back);
}

}  // namespace Common
