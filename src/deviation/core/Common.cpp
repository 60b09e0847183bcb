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

std::string fixedText(double v, int decimals, int minDecimals) {
    // As Format does it: one section, so a negative value is "-" and the text of its size.
    const bool minus = v < 0;
    const double x = std::fabs(v);
    if (!std::isfinite(x)) vb::raise(6);
    // The digits rounded half away from zero to `decimals` places, taken from the value's
    // decimal form with 15 significant digits: `all` holds the whole digits then the
    // fraction digits, without the point.
    char all[400];
    std::size_t wholeCount = 0;
    std::size_t count = 0;
    if (x != 0) {
        char sci[64];
        const auto r = std::to_chars(sci, sci + sizeof sci - 1, x, std::chars_format::scientific, 14);
        *r.ptr = '\0';
        char digits[20];
        std::size_t n = 0;
        const char* p = sci;
        for (; *p && *p != 'e'; ++p)
            if (*p >= '0' && *p <= '9') digits[n++] = *p;
        const int pointPos = std::atoi(p + 1) + 1;  // digits before the point (0 or less: zeros after it)
        wholeCount = pointPos > 0 ? static_cast<std::size_t>(pointPos) : 0;
        // Place j of `all` holds digits[j + shift]; places outside the 15 digits are '0'.
        const long shift = pointPos > 0 ? 0 : pointPos;
        const auto digitAt = [&](long j) {
            const long i = j + shift;
            return i >= 0 && i < static_cast<long>(n) ? digits[i] : '0';
        };
        const long places = static_cast<long>(wholeCount) + decimals;
        for (long j = 0; j < places; ++j) all[count++] = digitAt(j);
        if (digitAt(places) >= '5') {
            long k = static_cast<long>(count) - 1;
            while (k >= 0 && all[k] == '9') all[k--] = '0';
            if (k >= 0) {
                ++all[k];
            } else {
                std::memmove(all + 1, all, count);
                all[0] = '1';
                ++count;
                ++wholeCount;
            }
        }
    } else {
        for (int k = 0; k < decimals; ++k) all[count++] = '0';
    }
    // Leading zeros of the whole part go; at least one whole digit is shown.
    std::size_t lead = 0;
    while (lead < wholeCount && all[lead] == '0') ++lead;
    std::size_t fracEnd = count;
    while (fracEnd > wholeCount + static_cast<std::size_t>(minDecimals) && all[fracEnd - 1] == '0') --fracEnd;
    std::string out;
    out.reserve(count + 3);
    if (minus) out += '-';
    if (lead == wholeCount) out += '0';
    else out.append(all + lead, wholeCount - lead);
    if (decimals > 0) {
        out += '.';
        out.append(all + wholeCount, fracEnd - wholeCount);
    }
    return out;
}

double numberOfText(std::string_view text) { return vb::readDecimal(text); }

std::string fmtKm(double v) { return fixedText(v, 3, 3); }
std::string fmtU(double v, std::int16_t tokyu) { return tokyu == 1 ? fixedText(v, 1, 1) : fixedText(v, 0, 0); }
std::string fmtUSum(double v, std::int16_t tokyu) { return tokyu == 1 ? fixedText(v, 2, 1) : fixedText(v, 0, 0); }

SectionValues sectionValues(double metres, double run1, double run2, std::int16_t tokyu) {
    SectionValues out;
    out.sText = fmtKm(metres / 1000);
    out.s = numberOfText(out.sText);
    out.uText = fmtU(run1 * 1000 + run2 * 1000, tokyu);
    out.u = numberOfText(out.uText);
    const double q = out.s != 0 ? out.u * out.u / out.s : 0;
    out.qText = fmtKm(q);
    out.q = numberOfText(out.qText);
    return out;
}


}  // namespace deviation::core
