// Start-up values, data kinds, texts and numbers, the text grid, sets and choosers.

#include "corr/core/Corr.h"
#include "corr/core/Numbers.h"

#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <charconv>
#include <cmath>

namespace corr::core {

// Gives the correction screens their common ground: it turns the texts they show into set keys,
// rounds and formats their numbers, and lists the projects and routes a chooser can offer. A
// chosen project, route and data-kind item go through makeKey, which brings the route to eight
// characters and cuts the item to its code. The chooser queries bind such a code, so every item
// here must begin with its one-character code. Nothing is kept between calls except this constant
// list.
const std::array<std::string, 5>& dataKindItems() {
    static const std::array<std::string, 5> items = {"0:1往復 本作業、検測、取付", "1:2往復 基準水準点取付",
                                                     "2:1往復 電子基準点取付", "3: 片道 検測", "4:1往復 履歴ﾃﾞｰﾀ"};
    return items;
}

std::string kindCode(const std::string& item) { return item.empty() ? std::string() : vb::Left(item, 1); }

// ---- Texts and numbers ----

std::string trimOrEmpty(const vb::Variant& v) {
    if (v.isNull() || v.isEmpty()) return {};
    if (v.isString()) return std::string(vb::trimmedView(v.str()));
    return vb::Trim(vb::CStr(v));
}

double value(const std::string& text) { return detail::plainValue(text); }

double floor15(double x) {
    // The 15 significant digits CStr writes, read back: the same decimal digits whether in
    // CStr's layout or in the exponent form, so the same double.
    if (x == 0) return 0;  // CStr writes -0 as "0"
    if (!std::isfinite(x)) return std::floor(x);
    char buf[40];
    // Precision 14 counts the digits after the point, so with the one before it 15 are written:
    // 101236.99999999999 becomes 1.01237000000000e+05 and floors to 101237, not 101236. The text
    // has no terminating null, so the reading below needs `end`.
    const char* end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14).ptr;
    double back = x;
    if (std::from_chars(buf, end, back, std::chars_format::scientific).ec != std::errc()) {
        // Rounded past the largest double: the runtime's reading decides.
        if (!vb::parseNumber(vb::numberToText(x), back)) back = x;
    }
    return std::floor(back);
}

double meanRound(double sum, double unitsPerMetre) { return floor15(sum / 2 * unitsPerMetre + 0.5) / unitsPerMetre; }

// An empty route becomes eight blanks, and routes that differ only after the eighth character
// become equal.
std::string route8(const std::string& route) { return vb::Left(vb::Trim(route) + std::string(8, ' '), 8); }

std::string routeGroup(const std::string& r8) { return vb::Mid(r8, 3, 4); }

// Any grade other than 1, including the start value 0, gets three decimals. The units must match
// the decimals of `height`, or means would be rounded at a different place from the one shown.
Formats::Formats(std::int16_t tokyu)
    : height(tokyu == 1 ? "###0.0000" : "###0.000"),
      distance("###0.000"),
      correction(tokyu == 1 ? "##0.0" : "##0"),
      unitsPerMetre(tokyu == 1 ? 10000 : 1000) {}

std::string Formats::fmtHeight(double v) const { return detail::formatNumber(v, height); }
std::string Formats::fmtHeightText(const std::string& text) const {
    if (text.empty()) return text;
    return detail::formatText(text, height);
}
std::string Formats::fmtDistance(double v) const { return detail::formatNumber(v, distance); }
std::string Formats::fmtCorrection(double v) const { return detail::formatNumber(v, correction); }


// ---- Sets and choosers ----

SetKey makeKey(const std::string& job, const std::string& project, const std::string& route,
               const std::string& kindItem) {
    return SetKey{job, vb::Trim(project), route8(route), kindCode(kindItem)};
}

namespace {

// A table name cannot be bound as a parameter, so it is joined into the SQL text; taking it from
// these constants keeps caller text out of the statement.
const char* tableName(ChooserTable t) {
    switch (t) {
    case ChooserTable::Results: return tables::KansokuSeikaData;
    case ChooserTable::Orthometric: return tables::KansokuSeikaDataSeihyou;
    case ChooserTable::Ellipse: return tables::KansokuSeikaDataDaen;
    case ChooserTable::Variation: return tables::KansokuSeikaDataHend;
    case ChooserTable::ClosureCorrection: return tables::KansokuSeikaDataTanrosen;
    }
    return tables::KansokuSeikaData;
}

std::vector<std::string> distinctColumn(dao::Database& db, const std::string& sql, const dao::Params& params,
                                        bool raw) {
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant v = rs.Fields(0).Value();
        // DISTINCT compares the stored values before this trimming, so values differing only in
        // outer blanks can appear twice in a trimmed list. Null gives "" in both modes.
        out.push_back(raw ? (v.isNull() ? std::string() : vb::CStr(v)) : trimOrEmpty(v));
    }
    rs.Close();
    return out;
}

}  // namespace

std::vector<std::string> projectNumbers(dao::Database& db, ChooserTable table, const std::string& job,
                                        const std::string& code, bool raw) {
    return distinctColumn(db,
                          std::string("SELECT DISTINCT 事業番号 FROM ") + tableName(table) +
                              " WHERE JobId = ? AND DataKubun = ? ORDER BY 事業番号",
                          {job, code}, raw);
}

std::vector<std::string> routeNumbers(dao::Database& db, ChooserTable table, const std::string& job,
                                      const std::string& project, const std::string& code, bool raw) {
    // The values are bound by position, so their order must follow the question marks. The project
    // is bound as given, without trimming.
    return distinctColumn(db,
                          std::string("SELECT DISTINCT 路線番号 FROM ") + tableName(table) +
                              " WHERE JobId = ? AND 事業番号 = ? AND DataKubun = ? ORDER BY 路線番号",
                          {job, project, code}, raw);
}

}  // namespace corr::core

namespace corr::core {

std::optional<std::string> movedStartsNotice(const std::vector<MovedStart>& moved, bool replaced) {
    if (moved.empty()) return std::nullopt;
    std::string list;
    std::size_t count = 0;
    for (const MovedStart& m : moved) {
        // Counting goes on past ten so that the test below knows entries were left out: twelve
        // moved starts give ten lines and one "…".
        if (++count > 10) continue;
        list += "\r水準点 " + m.bench + "：路線番号 " + m.route + " " + m.stored + " → " + m.levelled;
    }
    if (count > 10) list += "\r…";
    const std::string head =
        "保存されている補正の路線の始点の標高が、水準計算の記録した標高と違う水準点があります（以前のリリースが"
        "別の方法で計算して保存したか、始点に入力された標高です）。";
    return head +
           (replaced ? "この路線の標高は始点から同じだけ変わります。保存すると次の標高に置き換わります（保存前に確かめて"
                       "ください）。"
                     : "保存されている標高のまま表示しています。水準計算の標高にするには、始点の補正結果に入力してください。") +
           list;
}

}  // namespace corr::core
