#pragma once
// Continuous variation diagram and the grids it shares with the variation calculation
// book: the grid layouts, the benchmark list, the reversal of a block of benchmarks, and
// the diagram series (sources in the stored preliminary reports, reload of a saved
// series, save under a diagram code).
//
// Everything works on plain text grids and lists; the forms copy them into their
// controls. Procedures return a Common::Outcome: one that traps an error fails with the
// notice to show and keeps what it already wrote; the saves run in one transaction and change nothing when
// they fail.

#include "trend/core/Prelim.h"

#include "dao/Dao.h"
#include "vb/TextGrid.h"

#include <string>
#include <vector>

namespace trend {


// ---- Grids ----

// Diagram grid: one row per point.
enum HndzCol : int { hcBench = 0, hcDate = 1, hcHeight = 2, hcDiff = 3 };
inline constexpr int HndzLastCol = 3;

// Book grid: benchmark rows on odd rows, the section row below each one.
enum HksnbCol : int {
    kcJigyo = 0,   // 事業番号, where it changes
    kcRosen = 1,   // 路線番号, where it changes
    kcPref = 2,    // 都道府県, where it changes
    kcCity = 3,    // 郡市町, where it changes
    kcBench = 4,   // 水準点番号
    kcNew = 5,     // new height / new mean difference
    kcOld = 6,     // previous height / previous mean difference
    kcHendo = 7,   // 変動量 (mm)
    kcBiko = 8,    // 備考1 / 備考2
    kcEndFlg = 11, // hidden: route-end mark
};
inline constexpr int HksnbLastCol = 11;

struct GridColumn {
    const char* header;
    int width;  // twips
};
const std::vector<GridColumn>& hndzColumns();
const std::vector<GridColumn>& hksnbColumns();

// The height format of the book's columns 5 and 6 by grade.
std::string hksnbFormat(int tokyu);

// The empty grids: the header row and one empty data row.
vb::TextGrid HndzSetFcInitToGrid1();
vb::TextGrid HKsnbSetFcInitToGrid1();

// The benchmark numbers of the grid's data rows in grid order, empty cells left out,
// repeated numbers kept (diagram column 0, book column 4).
std::vector<std::string> HndzSetFcGrid1ToHyousekiNo(const vb::TextGrid& grid);
std::vector<std::string> HKsnbSetFcGrid1ToHyousekiNo(const vb::TextGrid& grid);

// Reverses the rows from the start benchmark to the end benchmark (the last row holding
// each number). A start or end that is empty or names no benchmark of the grid, or a
// start below the end, changes nothing and gives false with the message; start and end
// on the same row changes nothing.
Outcome HndzSetFcSortToGrid1(vb::TextGrid& grid, const std::string& startNo, const std::string& endNo);
// The book reversal: project/route/prefecture/town written where they change in the new
// order, section values negated in the format, the route-end mark kept with its
// benchmark. A section value that is not a number refuses the reversal before anything
// changes.
Outcome HKsnbSetFcSortToGrid1(vb::TextGrid& grid, const std::string& startNo, const std::string& endNo, int tokyu);

// ---- Composed texts ----

// "P(9);R(8);S(3)", each padded with blanks or cut.
std::string reportItem(const std::string& jigyo, const std::string& rosen, const std::string& sokuhou);
// "P(9);R(8)".
std::string routeItem(const std::string& jigyo, const std::string& rosen);
struct ItemKey {
    std::string jigyo;    // trimmed
    std::string rosen;    // padded to 8
    std::string sokuhou;  // trimmed (report items only)
};
ItemKey parseReportItem(const std::string& item);
ItemKey parseRouteItem(const std::string& item);
// The diagram code: project padded with "_" to 9, ":", route padded with "_" to 8, ":",
// report padded on the left with "_" to 3 (its last 3 characters when longer).
std::string diagramCode(const std::string& jigyo, const std::string& rosen, const std::string& sokuhou);

// Moves the selected item (index, -1 for none) of one list to the end of the other;
// an item that is blank, or no selection, moves nothing.
void moveListItem(std::vector<std::string>& from, int selected, std::vector<std::string>& to);

// ---- Sources of the diagram (the job's stored preliminary reports, data kind "0") ----

// Combo boxes of the report the diagram belongs to, the job's reports only.
Outcome HndzGetDbCmbJIgyoBangoFromKansokuData(dao::Database& db, const Job& job, std::vector<std::string>& out);
Outcome HndzGetDbCmbRosenBangoFromKansokuData(dao::Database& db, const Job& job, const std::string& jigyo,
                                              std::vector<std::string>& out);
Outcome HndzGetDbCmbSokuhouNoFromKansokuData(dao::Database& db, const Job& job, const std::string& jigyo,
                                             const std::string& rosen, std::vector<std::string>& out);
// Saved diagram codes of the job.
Outcome HndzGetDbLsthendouzCodeFromHendouGraph(dao::Database& db, const Job& job, std::vector<std::string>& out);
// Report items of the job's stored reports.
Outcome HndzGetDbLstSokuhouNoFromKansokuData(dao::Database& db, const Job& job, std::vector<std::string>& out);
// Route items of the job's observed results (the book's choice).
Outcome HndzGetDbLstFromKansokuSeikaData(dao::Database& db, const Job& job, std::vector<std::string>& out);

// The series of the chosen reports, in list order, into a freshly initialised grid.
Outcome HndzGetDbGrid1FromKansokuData(dao::Database& db, const Job& job, const std::vector<std::string>& items,
                                      vb::TextGrid& grid);
// A saved series (its dated points) followed by the current report.
Outcome HndzGetDbGirid1FromRenzokuGraph(dao::Database& db, const Job& job, const std::string& code,
                                        const std::string& jigyo, const std::string& rosen, const std::string& sokuhou,
                                        vb::TextGrid& grid);
// Replaces the series of the report and code with the grid's points, in one transaction.
// Blank grid rows are left out; a series without any point, or a height or "(1)-(2)" cell
// that is not a number, is refused and the stored series stays as it was.
Outcome HndzSetDbRenzokuGraphFromGrid1(dao::Database& db, const Job& job, const std::string& jigyo,
                                       const std::string& rosen, const std::string& sokuhou, const std::string& code,
                                       const vb::TextGrid& grid);

// Text helpers shared by the series and the book.
namespace detail {
std::string trimText(const std::string& s);
std::string textOf(const vb::Variant& v);  // Null as empty, trimmed
vb::Variant textOrNull(const std::string& s);
bool numberOf(const std::string& text, double& out);  // false unless the whole text is a number
std::string padChars(const std::string& s, long width, const std::string& fill);  // pad right or cut
}  // namespace detail

}  // namespace trend
