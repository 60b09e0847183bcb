#pragma once
// Small text helpers shared by the report sources of the trend core.
#include "shared/CoreTypes.h"

#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/FixedFormat.h"
#include "vb/NumberText.h"
#include "vb/Format.h"
#include "vb/Variant.h"

#include <cmath>
#include <string>
#include <string_view>

namespace trend::text {

inline std::string trimBlanks(const std::string& s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}
// A stored text that must be a number, read as every reader of a stored number column reads
// it (vb::readStoredNumberText): error 13 for a text that is none ("1-2"), 6 for one beyond
// the range of a double.
inline double cdbl(std::string_view t) {
    double d = 0;
    if (vb::readStoredNumberText(t, d)) return d;
    // A number of the stored form too large for a double.
    if (vb::parseNumber(t, d) && std::isinf(d) && t.find_first_not_of("0123456789+-.eE ") == std::string_view::npos)
        vb::raise(6);
    vb::raise(13);
}
inline std::string asText(const vb::Variant& v) { return v.isNull() ? std::string() : vb::CStr(v); }
using vb::trimmed;
inline std::string fmt(double d, const std::string& pattern) {
    // The report's patterns are fixed decimals: written without reading the pattern each time.
    if (const int decimals = vb::fixedDecimals(pattern); decimals >= 0 && std::isfinite(d))
        return vb::formatFixed(d, decimals);
    return vb::Format(vb::Variant(d), pattern);
}
// A text through a display format: blank gives blank, a text that is not a number keeps
// its text, otherwise the number formatted.
inline std::string fmtCell(const std::string& cell, const std::string& pattern) {
    const std::string t = trimBlanks(cell);
    double v = 0;
    if (t.empty() || !vb::readStoredNumberText(t, v)) return t;
    return fmt(v, pattern);
}
// As fmtCell, an empty text formatted as 0.
inline std::string fmtOr0(const std::string& cell, const std::string& pattern) {
    const std::string t = trimBlanks(cell);
    return fmtCell(t.empty() ? std::string("0") : t, pattern);
}
// A stored date (yyyymmdd) as the report shows it (yyyy/mm/dd); a shorter text as it is.
inline std::string dateText(const std::string& d) {
    if (d.size() < 8) return d;
    return d.substr(0, 4) + "/" + d.substr(4, 2) + "/" + d.substr(d.size() - 2);
}
inline Common::Outcome fail(const std::string& text, const std::string& title,
                            Common::Icon icon = Common::Icon::Critical) {
    return Common::Outcome::failed(text, title, icon);
}

}  // namespace trend::text
