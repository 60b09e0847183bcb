// Names, texts, formats and the text grid shared by both deviation screens.

#include "deviation/core/Deviation.h"
#include "schema/Rows.h"

#include "vb/FixedFormat.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace deviation::core {

std::array<std::string, 8> TableNames;

bool FcKansokuReadIni() {
    TableNames = {"",
                  std::string(schema::EditTextDataRow::table),
                  std::string(schema::ComKansokushameiMstRow::table),
                  std::string(schema::HensaKansokuDetRow::table),
                  std::string(schema::HensaKansokuFootRow::table),
                  std::string(schema::HensaKansokuHeadRow::table),
                  std::string(schema::ComShiyouKIkaimeiMstRow::table),
                  std::string(schema::ComShiyouHyoushakuMeiMstRow::table)};
    return true;
}

bool FcZenReadIni() {
    // The whole-line screen sets only the first three; the rest keep what they held.
    TableNames[1] = std::string(schema::EditTextDataRow::table);
    TableNames[2] = std::string(schema::HensaZensenDetRow::table);
    TableNames[3] = std::string(schema::HensaZensenFootRow::table);
    return true;
}

dao::Database openJob(const std::string& path) { return dao::DBEngine::Workspaces(0).OpenDatabase(path); }

std::string trimOrEmpty(const vb::Variant& v) {
    if (v.isNull() || v.isEmpty()) return {};
    return vb::Trim(vb::CStr(v));
}

bool blankOrNull(const vb::Variant& v) {
    if (v.isNull() || v.isEmpty()) return true;
    // Every other kind of value has a text of its own (a number, True or False, a date).
    return v.isString() && v.str().find_first_not_of(' ') == std::string::npos;
}

double valOf(const vb::Variant& v) {
    switch (v.type()) {
    case vb::VarType::Integer: return std::get<std::int16_t>(v.storage());
    case vb::VarType::Long: return std::get<std::int32_t>(v.storage());
    case vb::VarType::Double: {
        // Val(CStr(x)) is x itself when x's shortest decimal form has at most the 15
        // significant digits CStr writes (0 reads back as 0, never as minus 0).
        const double x = std::get<double>(v.storage());
        if (x == 0) return 0.0;
        if (!std::isfinite(x)) break;
        char text[40];
        const auto r = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific);
        int digits = 0;
        for (const char* p = text; p < r.ptr && *p != 'e'; ++p) digits += *p >= '0' && *p <= '9';
        if (digits <= 15) return x;
        break;
    }
    case vb::VarType::String: return vb::Val(std::string_view(v.str()));  // Val passes over blanks
    default: break;
    }
    return vb::Val(trimOrEmpty(v));
}

std::string nullToSpace(const vb::Variant& v) {
    if (v.isNull() || v.isEmpty()) return " ";
    std::string s = vb::CStr(v);
    return s.empty() ? " " : s;
}

int recnoOf(const vb::Variant& v) {
    // A whole number stored as such reads back unchanged through its text.
    if (v.type() == vb::VarType::Long) return std::get<std::int32_t>(v.storage());
    if (v.type() == vb::VarType::Integer) return std::get<std::int16_t>(v.storage());
    return vb::CLng(vb::Variant(trimOrEmpty(v)));
}

std::string blankIfEmpty(const std::string& s) { return s.empty() ? " " : s; }

std::string kindCode(const std::string& item) { return item.empty() ? std::string() : vb::Left(item, 1); }

std::string itemForKind(const std::vector<std::string>& items, const std::string& code) {
    for (const std::string& it : items)
        if (kindCode(it) == code) return it;
    return {};
}

std::string route8(const std::string& route) { return vb::Left(route + std::string(8, ' '), 8); }

namespace {

constexpr double kTens[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
constexpr std::uint64_t kWholeTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// fixedText(v, decimals, decimals) and the number its text reads as, made straight from the
// value where it lies clearly away from a rounding edge: the 15-digit decimal form differs
// from the value by at most 5e-15 of it, so a value scaled to its last decimal that is
// farther than that from a half rounds the same either way. The quotient of the rounded
// whole number and the power of ten is the number the text reads as (both are the double
// nearest to that decimal). False, and nothing written, for any other value.
bool fixedFast(double v, int decimals, std::string& text, double& number) {
    if (decimals < 0 || decimals > 8) return false;
    const double scaled = std::fabs(v) * kTens[decimals];
    if (!(scaled < 1e14)) return false;  // and not a number
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) <= 1e-14 * scaled) return false;
    const std::uint64_t rounded = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    char buf[48];
    char* p = buf;
    if (v < 0) *p++ = '-';
    const std::uint64_t ten = kWholeTens[decimals];
    p = std::to_chars(p, buf + sizeof buf, rounded / ten).ptr;
    if (decimals > 0) {
        *p++ = '.';
        std::uint64_t rest = rounded % ten;
        for (int k = decimals - 1; k >= 0; --k) {
            p[k] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        p += decimals;
    }
    text.assign(buf, p);
    const double shown = static_cast<double>(rounded) / kTens[decimals];
    number = rounded == 0 ? 0.0 : v < 0 ? -shown : shown;
    return true;
}

// fixedText(v, decimals, decimals) and numberOfText of it.
double fixedWithNumber(double v, int decimals, std::string& text) {
    double number = 0;
    if (fixedFast(v, decimals, text, number)) return number;
    text = fixedText(v, decimals, decimals);
    return numberOfText(text);
}

}  // namespace

std::string fixedText(double v, int decimals, int minDecimals) {
    // As Format does it: one section, so a negative value is "-" and the text of its size,
    // the digits of the value's 15-digit decimal form rounded half away from zero.
    std::string out;
    double number = 0;
    if (!fixedFast(v, decimals, out, number)) {
        if (!std::isfinite(v)) vb::raise(6);
        out = vb::formatFixed(v, decimals);
    }
    // Fraction digits past the first `minDecimals` are shown only when not a trailing zero.
    if (decimals > minDecimals) {
        const std::size_t keep = out.size() - static_cast<std::size_t>(decimals - minDecimals);
        std::size_t end = out.size();
        while (end > keep && out[end - 1] == '0') --end;
        out.resize(end);
    }
    return out;
}

double numberOfText(std::string_view text) { return vb::readDecimal(text); }

std::string fmtKm(double v) { return fixedText(v, 3, 3); }
std::string fmtU(double v, std::int16_t tokyu) { return tokyu == 1 ? fixedText(v, 1, 1) : fixedText(v, 0, 0); }
std::string fmtUSum(double v, std::int16_t tokyu) { return tokyu == 1 ? fixedText(v, 2, 1) : fixedText(v, 0, 0); }

SectionValues sectionValues(double metres, double run1, double run2, std::int16_t tokyu) {
    SectionValues out;
    out.s = fixedWithNumber(metres / 1000, 3, out.sText);                       // fmtKm
    out.u = fixedWithNumber(run1 * 1000 + run2 * 1000, tokyu == 1 ? 1 : 0, out.uText);  // fmtU
    const double q = out.s != 0 ? out.u * out.u / out.s : 0;
    out.q = fixedWithNumber(q, 3, out.qText);  // fmtKm
    return out;
}


}  // namespace deviation::core
