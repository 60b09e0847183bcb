#pragma once
// The data services of the cover-sheet program and the accuracy-control program, apart
// from any window: the texts derived from a project number, the project list and the
// chosen project's district and grade, the observation period from the edited sections,
// and reading and replacing one row of a sheet table.
//
// Every statement binds its values; table and column names come from the tables' row
// types in schema/Rows.h. A row is replaced in one transaction, after every value was
// checked against the width of its column, so a failed save leaves the stored row whole.

#include "dao/Dao.h"
#include "schema/PrintedLengths.h"
#include "vb/Variant.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sheets::core {

// ---- Texts of a value ----

// "" for Null or a text of blanks only, else the value's text without blanks at both ends.
std::string trimOrEmpty(const vb::Variant& v);
// The value's text as stored ("" for Null).
std::string textOf(const vb::Variant& v);

// ---- Texts derived from a project number ----
// Positions count characters from 1: the third is the era code, the fourth and fifth the
// year within the era, the sixth the work-kind code.

// "明治", "大正", "昭和", "平成", "令和" for the era codes "1" to "5"; "" for any other.
std::string eraName(const std::string& code);
// The observation year of the covers: era name, the year without a leading zero in
// full-width digits ("00" gives nothing), then "年度" (平成１５年度, 令和３年度).
std::string coverYearText(const std::string& jigyoNo);
// The year of the preliminary-report attachment: the fourth and fifth characters of the
// trimmed project number as they stand, in full-width characters (０３).
std::string attachmentYearText(const std::string& jigyoNo);
// The work purpose of the results-table cover back from the work-kind code (the sixth
// character of the trimmed project number; no digit reads as 0).
std::string workPurposeText(const std::string& jigyoNo);
// The loop-closure line proposed for the work result, from the stored total distance,
// closure difference and tolerance (Null contributes nothing):
// 環閉合(12.345km)　3.2mm　(許容範囲 7.0mm).
std::string loopClosureLine(const vb::Variant& soukyori, const vb::Variant& heigousa, const vb::Variant& kyoyou);

// ---- The longest texts the cover-sheet boxes take (characters) ----
// A box without a limit of its own (0) is bounded by its column's width, which the save
// checks (replaceRow).
// (named with the frames that print them, in schema/PrintedLengths.h)
inline constexpr int kCoverCostLength = schema::kCoverCostLength;    // 作業経費 of the results-table cover
inline constexpr int kShuboCostLength = schema::kShuboCostLength;    // 作業経費 of the field-book cover
inline constexpr int kFixedPointLength = schema::kFixedPointLength;  // 不動点名 of the attachment (C4:H4)
inline constexpr int kBackScaleLength = schema::kBackScaleLength;    // 縮尺 of the cover back
inline constexpr int kBackCostLength = schema::kBackCostLength;      // 作業経費 of the cover back
inline constexpr int kBackResultLength = schema::kBackResultLength;  // 作業結果 of the cover back

// ---- Project numbers and the observation period ----

// The project numbers of the job in ComJigyoBangoMst, ordered, each once.
std::vector<std::string> projectNumbers(dao::Database& db, const std::string& jobId);

// District (地区名漢字) and grade (等級名) of the chosen project number of the job, as stored
// (either may be Null). found is false when the master has no such row.
struct ProjectNames {
    bool found = false;
    vb::Variant district;
    vb::Variant grade;
};
ProjectNames projectNames(dao::Database& db, const std::string& jobId, const std::string& jigyoNo);

// The first and last observation date of the project's edited sections (texts of 10
// characters as stored); both empty when no section carries a date.
struct Period {
    std::string from;
    std::string to;
};
Period observationPeriod(dao::Database& db, const std::string& jobId, const std::string& jigyoNo);
// A period caption may be registered when it is empty or exactly 10 characters long.
bool periodTextAcceptable(const std::string& text);

// ---- Sheet tables ----

// A sheet table as its row type describes it.
struct SheetTable {
    const char* name;
    std::vector<std::string> columns;  // in the table's order; JobId and 事業番号 first
};
const SheetTable& wShuboHyousi();
const SheetTable& wSeikahyouHyousi();
const SheetTable& wSeikahyouUra();
const SheetTable& wSokuhouBessi();
const SheetTable& wSeidoKanri();

// The stored row of job and project number: each column's value as stored (Null kept),
// keyed by column name; nothing when there is no row.
std::optional<std::map<std::string, vb::Variant>> readRow(dao::Database& db, const SheetTable& table,
                                                          const std::string& jobId, const std::string& jigyoNo);

// Replaces the row of job and project number with `values` (one per column, in the
// table's order; the first two are the job id and the project number). Every value is
// checked against the width of its column first: one that does not fit raises error 3163
// naming the column, before anything is changed. The delete and the insert run in one
// transaction of the default workspace: on any failure nothing is changed.
void replaceRow(dao::Database& db, const SheetTable& table, const std::vector<std::string>& values);

}  // namespace sheets::core
