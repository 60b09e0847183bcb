// Texts, numbers, correction kinds and the two titles of the head.

#include "resultsfile/core/ResultsFile.h"

#include "vb/Conversion.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace resultsfile::core {

const std::array<std::string, 4>& correctionItems() {
    static const std::array<std::string, 4> items = {"1.正標高", "2.楕円", "3.変動", "4.単路線"};
    return items;
}

std::string correctionKind(const std::string& text) {
    // The first character, trimmed: a text that begins with a blank counts as empty.
    return vb::Trim(vb::Left(text, 1));
}

bool knownCorrectionKind(const std::string& kind) {
    return kind == "1" || kind == "2" || kind == "3" || kind == "4";
}

std::vector<std::string> projectNumbers(dao::Database& db, const std::string& jobId) {
    std::vector<std::string> out;
    dao::Recordset rs =
        db.OpenRecordset("SELECT DISTINCT 事業番号 FROM KansokuSeikaData WHERE JobId = ?", dao::dbOpenDynaset, jobId);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant v = rs.Fields(0).Value();
        if (!v.isNull()) out.push_back(vb::CStr(v));
    }
    rs.Close();
    return out;
}

std::string nvl(const vb::Variant& v) {
    if (v.isNull() || v.isEmpty()) return {};
    if (v.isString()) return vb::Trim(v.str());
    return vb::Trim(vb::CStr(v));
}

double numberOf(const std::string& text) { return vb::Val(text); }

namespace {

// The number of zeros of a pattern "#0." followed by zeros only; 0 for any other pattern.
int fixedDecimals(std::string_view pattern) {
    if (pattern.size() < 4 || pattern.substr(0, 3) != "#0.") return 0;
    for (char c : pattern.substr(3))
        if (c != '0') return 0;
    return static_cast<int>(pattern.size() - 3);
}

// A finite value written as the pattern "#0." with `decimals` zeros writes it: a minus for
// a value below 0, then its decimal form of 15 significant digits rounded half away from
// zero to `decimals` places, with at least one integer digit.
std::string fixedText(double value, int decimals) {
    const double x = std::fabs(value);
    std::string digits;  // every digit, the point after the first `point` of them
    long point = 1;
    if (x != 0) {
        char buf[64];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
        for (const char* p = buf; p < end && *p != 'e'; ++p)
            if (*p != '.') digits += *p;
        const char* e = std::find(static_cast<const char*>(buf), static_cast<const char*>(end), 'e');
        point = std::strtol(std::string(e + 1, static_cast<const char*>(end)).c_str(), nullptr, 10) + 1;
    }
    // Bring the point inside the digits, with at least one digit before it.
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
    out += '.';
    out.append(digits, static_cast<std::size_t>(point), std::string::npos);
    return out;
}

}  // namespace

std::string formatNumber(double value, const char* pattern) {
    // The patterns of the file's numbers, fixed decimals, are written here without the
    // general pattern reader; their texts are the same.
    if (const int decimals = fixedDecimals(pattern); decimals > 0 && std::isfinite(value))
        return fixedText(value, decimals);
    return vb::Format(vb::Variant(value), pattern);
}

std::string formatText(const std::string& text, const char* pattern) {
    if (text.empty()) return text;
    double d = 0;
    if (!vb::parseNumber(text, d)) return text;
    return formatNumber(d, pattern);
}

std::string toZenkakuDigits(const std::string& text) {
    static const char* const digits[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += digits[c - '0'];
    return out;
}

Era eraOf(const std::string& code) {
    if (code == "1") return {"明治", 1867};
    if (code == "2") return {"大正", 1911};
    if (code == "3") return {"昭和", 1925};
    if (code == "4") return {"平成", 1988};
    return {"令和", 2018};
}

HeadValues headValues(const vb::Variant& eraCode, const vb::Variant& eraYear, const vb::Variant& districtKanji,
                      const vb::Variant& gradeName) {
    const std::string code = eraCode.isNull() || nvl(eraCode).empty() ? std::string("0") : nvl(eraCode);
    const std::string yearText = nvl(eraYear);
    const Era era = eraOf(code);
    auto unchanged = [](const vb::Variant& v) { return v.isNull() || v.isEmpty() ? std::string() : vb::CStr(v); };
    HeadValues h;
    h.surveyTitle = era.name + toZenkakuDigits(yearText) + "年度" + unchanged(districtKanji) + unchanged(gradeName) +
                    "水準測量";
    const double western = era.offset + numberOf(yearText);
    h.resultsTitle = toZenkakuDigits(vb::numberToText(western)) + "年度観測成果";
    return h;
}

}  // namespace resultsfile::core
