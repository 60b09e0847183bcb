// Texts, numbers, correction kinds and the two titles of the head.

#include "resultsfile/core/ResultsFile.h"

#include "schema/Rows.h"
#include "vb/NumberText.h"
#include "vb/Conversion.h"
#include "vb/FixedFormat.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

std::string missingCorrectionMessage(const std::string& kind) {
    // The correction's name as the list shows it after its number ("2.楕円" gives 楕円).
    std::string name;
    for (const std::string& item : correctionItems())
        if (correctionKind(item) == kind) name = item.substr(item.find('.') + 1);
    return "この事業番号の" + name + "補正の結果が保存されていません。\r補正計算で" + name +
           "補正の路線を読み込んで保存すれば出力できます。ファイルは作成していません。";
}

namespace {

// The seek of the next project number of a job through the results' project index: the first
// entry above `after` (the job's first entry without it) and its row. Numbers equal without
// regard to case stand together in the index, their rows in stored order, so the entry found is
// the number as its first row spells it, with that row. A database that lacks the index (one
// the main menu has not brought up to date) refuses the statement.
std::string projectSeekSql(bool after) {
    return "SELECT 事業番号, rowid FROM KansokuSeikaData INDEXED BY " + std::string(schema::kResultsProjectIndex) +
           " WHERE JobId = ? AND " + std::string(schema::kResultsProjectIndexWhere) +
           (after ? " AND 事業番号 > ?" : "") + " ORDER BY 事業番号, rowid LIMIT 1";
}

// The numbers by a pass over every row of the job.
std::vector<std::string> projectNumbersByPass(dao::Database& db, const std::string& jobId) {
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

}  // namespace

std::vector<std::string> projectNumbers(dao::Database& db, const std::string& jobId) {
    // The distinct numbers as a pass over the job's rows gives them: each once, without
    // regard to case, as its first row spells it, in the order of the first rows; Null is no
    // number. Through the index: one seek per number instead of a pass over every row.
    static const std::string first = projectSeekSql(false);
    static const std::string next = projectSeekSql(true);
    std::vector<std::pair<double, std::string>> found;  // first row, number
    vb::Variant after;
    for (;;) {
        dao::Recordset rs;
        if (found.empty()) {
            try {
                rs = db.OpenRecordset(first, dao::dbOpenSnapshot, jobId);
            } catch (const vb::Error&) {
                return projectNumbersByPass(db, jobId);  // no index
            }
        } else {
            rs = db.OpenRecordset(next, dao::dbOpenSnapshot, jobId, after);
        }
        if (rs.IsEOF()) {
            rs.Close();
            break;
        }
        after = rs.Fields(0).Value();
        found.emplace_back(rs.Fields(1).Value().toDouble(), vb::CStr(after));
        rs.Close();
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    out.reserve(found.size());
    for (auto& [row, number] : found) out.push_back(std::move(number));
    return out;
}

std::string nvl(const vb::Variant& v) {
    if (v.isNull() || v.isEmpty()) return {};
    if (v.isString()) return vb::Trim(v.str());
    return vb::Trim(vb::CStr(v));
}

double numberOf(const std::string& text) {
    // The runtime's one reading of a stored number column: the value the computations take.
    return vb::numberValue(text);
}

std::string formatNumber(double value, const char* pattern) {
    // The patterns of the file's numbers, fixed decimals, are written here without the
    // general pattern reader; their texts are the same.
    if (const int decimals = vb::fixedDecimals(pattern); decimals >= 0 && std::isfinite(value))
        return vb::formatFixed(value, decimals);
    return vb::Format(vb::Variant(value), pattern);
}

std::string formatText(const std::string& text, const char* pattern) {
    if (text.find_first_not_of(' ') == std::string::npos) return text;
    // A number column of the file holds a number: the one the computations take from the
    // stored text, also from a text an older build stored that is no number ("1-2" is 1).
    return formatNumber(vb::numberValue(text), pattern);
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
