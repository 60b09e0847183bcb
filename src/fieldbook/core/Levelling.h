#pragma once
// The levelling side of the field-book program: the 26-column levelling grid, its two
// loaders (the height-difference records of one project number and data kind, with rod
// data and what was saved before), the computation (rod temperature correction, rounding
// by grade, heights carried over at junctions, forward/backward means), the reversal of a
// stretch of a route, the rules of the entry pages, and the save of the grid into the
// observed results table KansokuSeikaData.
//
// Everything works on a plain grid model; the levelling form copies it into its grid
// control. Procedures return a Common::Outcome; one that traps an error fails with the
// notice and leaves what it already wrote in the grid.

#include "fieldbook/core/Fieldbook.h"
#include "shared/RouteWalk.h"

#include "dao/Dao.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fieldbook {

inline constexpr int LevelCols = 26;

// Column positions of the levelling grid.
enum LevelCol : int {
    lcFlag = 0,        // 路線開始Flg: "True" on the first (and, but for kind 1, last) benchmark of a route
    lcRosen = 1,       // 路線番号
    lcZu = 2,          // 図
    lcKen = 3,         // 都道府県
    lcSi = 4,          // 郡市
    lcTyou = 5,        // 町村
    lcBench = 6,       // 水準点
    lcBenchShown = 7,  // 水準点(編集)
    lcDate = 8,        // 観測日
    lcDist = 9,        // 距離
    lcRun1 = 10,       // 比高I
    lcRun2 = 11,       // 比高II
    lcTemp = 12,       // 温度: temperature on a point row, rod correction on an interval row
    lcHeight = 13,     // 標高: height on a point row, corrected mean difference on an interval row
    lcSetups = 14,     // 測点数
    lcRod = 15,        // 使用標尺
    lcInstrument = 16, // 使用機械
    lcObserver = 17,   // 観測者
    lcExpansion = 18,  // 膨張係数 on a point row, 膨張定数 on an interval row
    lcMark = 25,       // row mark of forward/backward pairs ("-2", "-3")
};

// One row of the levelling grid. Of its 26 columns only 0 to 18 and 25 hold text (19 to
// 24 are always blank), so a row keeps those 20 texts back to back in one string, with
// where each text ends: a short row needs no heap block at all, and a cell costs its text
// and 4 bytes. A view handed out stays valid until this row is changed or moved.
class LevelRow {
public:
    LevelRow() = default;
    // A row whose columns from 0 on have the given texts.
    LevelRow(std::initializer_list<std::string_view> texts);

    // The text of a grid column ("" for the columns that hold nothing). The view is const
    // so that an assignment to it, which would change nothing, does not compile.
    const std::string_view operator[](int col) const {
        const int s = slot(col);
        if (s < 0) return {};
        const std::size_t begin = s == 0 ? 0 : ends_[static_cast<std::size_t>(s - 1)];
        const std::size_t end = s == Slots - 1 ? text_.size() : ends_[static_cast<std::size_t>(s)];
        return std::string_view(text_).substr(begin, end - begin);
    }
    // Sets the text of a column. A column that holds nothing (19 to 24) raises
    // std::out_of_range, as does one beyond the grid.
    void set(int col, std::string_view text);

    bool operator==(const LevelRow&) const = default;

    // A point row whose 標高 the computation carried into it (the height a route starts from
    // at a junction or on an earlier route's benchmark), not a height the office typed: the
    // next computation carries it again rather than starting the route from it.
    bool carried = false;
    // (With carried) a route's last row opened again from saved results with the height saved on
    // the next route's start there: the results do not tell on which of the two rows the office
    // typed it. It is read as carried from the start; a height typed on this row makes the start
    // the carried one instead, one typed on the start settles it as carried from there.
    bool undecided = false;

private:
    static constexpr int Slots = 20;
    // The place of a column among the texts; -1 for 19 to 24, out_of_range beyond 25.
    static int slot(int col) {
        if (col >= 0 && col <= lcExpansion) return col;
        if (col == lcMark) return Slots - 1;
        if (col > lcExpansion && col < lcMark) return -1;
        throw std::out_of_range("levelling grid column " + std::to_string(col));
    }

    std::string text_;
    // The end of each text in text_ but the last's (which ends with text_).
    std::array<std::uint32_t, Slots - 1> ends_{};
};

// Header texts (positions 0 to 18; the rest have none) and widths in twips.
const LevelRow& levelHeadings();
const std::array<int, LevelCols>& levelColumnWidths();

// The grid as rows: row 0 the headings; a point row at each odd row, its interval row
// below it. cell() reads a text, set() writes one; a row or column beyond the grid raises
// std::out_of_range.
struct LevelGrid {
    std::vector<LevelRow> rows;
    // Loaded as two round trips (FcSuijyun4AvrgFix): a route is a group of route numbers agreeing
    // in their characters 3 to 6, as the carry before the save compares them.
    bool groupedRoutes = false;

    // The laid-out empty grid: the heading row and one empty row.
    LevelGrid();
    int Rows() const { return static_cast<int>(rows.size()); }
    // Grows the grid to r + 1 rows when row r does not exist yet.
    void moveRow(int r);
    // Room for n rows, so that a loader that knows its row count grows the grid in place.
    void reserve(int n) { rows.reserve(static_cast<std::size_t>(n > 0 ? n : 0)); }
    const LevelRow& row(int r) const { return rows.at(static_cast<std::size_t>(r)); }
    const std::string_view cell(int r, int c) const { return row(r)[c]; }
    void set(int r, int c, std::string_view text) { rows.at(static_cast<std::size_t>(r)).set(c, text); }
};

// Display formats chosen by grade.
struct LevelFormats {
    std::string run = "###0.0000";     // 比高I, 比高II
    std::string height = "###0.0000";  // heights and interval differences
    std::string correction = "#0.0";   // rod correction, mm
    std::string temperature = "##0";
};
LevelFormats levelFormatsFor(int tokyu);

// The state the loaders set and the computation, reversal and save read: the grade and
// temperature use of the loaded project, the data kind ("0" to "4", the first character
// of the data-kind caption) and the display formats.
struct LevelContext {
    int tokyu = 1;
    bool useTemperature = false;
    std::string kind;
    LevelFormats formats;
    // Whether the computation needs a temperature for every observed interval: grade 1
    // always applies the rod correction, the other grades when temperatures are in use.
    bool needsTemperature() const { return useTemperature || tokyu == 1; }
};

// The five data kinds of the list, in order ("0:1往復 本作業、検測、取付", …).
const std::vector<std::string>& levelDataKinds();

// ---- Loading ----

// True when the job has any height-difference record (errors give false).
bool FcSeiDataExists(const Job& job);
// The distinct project numbers of table for the job and data kind, ascending, appended
// to items. Table is EditTextData or KansokuSeikaData (others are refused).
Outcome Fc_SuijyunSetCmbJIgyo(dao::Database& db, const Job& job, const std::string& table, const std::string& kind,
                              std::vector<std::string>& items);

// Fill a freshly laid-out grid with the records of project number `jigyo` and data kind
// ctx.kind. FcSuijyuntenOpen (kinds 0, 2, 3, 4) first takes grade and temperature use
// from the project (the job's grade when the project has no master row) and the display
// formats from that grade; FcSuijyun4AvrgFix (kind 1) keeps ctx as it is. Non-fatal
// notes (a failed display-number look-up) come first among the outcome's notices. Results saved
// before the record of where each height comes from was kept are read so that computing and
// saving them again keeps every saved height (a route start such a release left at 0 m where a
// route now gives it one is counted, the junction starts it carried on from 0 m with it). A saved
// height the computation changes all the same, with its record or without, is named with both
// heights in a notice of the load, before the office saves.
Outcome FcSuijyuntenOpen(dao::Database& db, const Job& job, const std::string& jigyo, LevelContext& ctx,
                         LevelGrid& grid);
Outcome FcSuijyun4AvrgFix(dao::Database& db, const Job& job, const std::string& jigyo, LevelContext& ctx,
                          LevelGrid& grid);

// ---- Computation ----

// Rod correction (mm, one decimal) and corrected signed mean difference (m) of one
// interval; run1 and run2 may change by the sign rules of the data kind.
void FcCalcHyoushakuHosei(const LevelContext& ctx, double t, double& run1, double& run2, double coefficient,
                          double constant, double& correction, double& difference);

// The walk for kinds 0, 2, 3, 4: corrections and differences on interval rows, heights
// carried at junctions, forward/backward means. An observed interval whose temperature
// is blank while the grade needs one is reported and nothing is computed.
Outcome FcCalculate(LevelGrid& grid, const LevelContext& ctx);
// Kind 1: the mean of the two runs on each observed interval, four decimals.
Outcome FcCalculateDataKbn1(LevelGrid& grid, const LevelContext& ctx);
// The heights of the named point rows of the grid by the one walk of a route
// (shared/RouteWalk.h): route starts from their own height (0 when blank) or, at a
// junction, from the height the previous route ends with, benchmarks observed twice by
// their means at the grade's unit. Routes compared by value (the computation), as texts
// (the carry before a save and the save) or by the characters 3 to 6 (two round trips).
enum class RouteCompare { Value, Text, Kind1 };
struct LevelHeights {
    std::vector<int> rows;  // grid row of each named point row, index for index with the walk
    routewalk::Walk walk;
    // Whether route k's start is one the computation cannot count: nothing gives it a height, and
    // it is not the first route, or a height another route gives stands on a benchmark that hangs
    // on it. (The first route otherwise starts from 0 as it always has.) The save refuses it.
    bool undetermined(std::size_t k) const {
        const routewalk::Route& route = walk.routes()[k];
        return route.startUnknown && (k > 0 || route.heightElsewhere);
    }
};
LevelHeights levelHeights(const LevelGrid& grid, RouteCompare compare, int tokyu);
// Whether every two named point rows after one another are of one route by value exactly where
// they are by text (no "0123" beside "123"): the computation and the save then part the routes alike.
bool routesAlikeByValueAndText(const LevelGrid& grid);

// The routes after the first whose start nothing gives a height (no junction, no height of
// its own, blank or 0, and no earlier route holding its first benchmark), named by route
// number and benchmark in one notice; none when every such route has a start height.
std::optional<Message> unknownRouteStarts(const LevelGrid& grid, RouteCompare compare, int tokyu,
                                          const std::string& title);

// Two different heights the office gave for one benchmark (typed on two point rows: a route's end
// and the next route's start, a pair's benchmark, an earlier route's benchmark, a joint of a
// group of route numbers), each named with its route, grid row and height. A height the
// computation carried is never one of them. The computation's notice, or the refusal of the
// save; none when no benchmark has two.
enum class HeightConflictUse { Computation, Save };
std::optional<Message> givenHeightConflicts(const LevelGrid& grid, HeightConflictUse use);
// The number of benchmarks with two different heights given (0: the save takes the grid).
int givenHeightConflictCount(const LevelGrid& grid);

// After a height was typed into a computed grid (one whose start heights were carried): the
// start heights carried again from where the routes before stand now.
void carryStartsAgain(LevelGrid& grid, int tokyu);

// Carries heights across junctions before a save (two round trips compare routes by their
// route part). False (with the message) after an error; the save goes on all the same.
Outcome Sub_HyokoCopy(LevelGrid& grid, const LevelContext& ctx, RouteCompare compare = RouteCompare::Text);

// ---- Route section reversal ----

// Reverses the rows from the start benchmark's point row to the end benchmark's: route
// captions as they stand on the form (compared untrimmed first). False when the routes
// differ (with the message), when either benchmark is not found or the end lies before
// the start (no message).
Outcome FcSeiSort(LevelGrid& grid, const LevelContext& ctx, const std::string& startRosen, const std::string& startNo,
                  const std::string& endRosen, const std::string& endNo);

// The benchmark names of the point rows and their route numbers, index for index.
void FcSeiSetLstHyouseki(const LevelGrid& grid, std::vector<std::string>& names, std::vector<std::string>& routes);

// ---- Grid typing and entry pages ----

// The byte limit for a key typed into (row, col): 10 for 標高 on a route's first or last
// point (or any named point of one-way data) and for 都道府県; 20 for 図, 郡市, 町村 and
// 水準点(編集) of a named point row; 0 where no key is taken.
int levelKeyLimit(const LevelGrid& grid, int row, int col, const std::string& kind);

// Which entry-page button a row enables: page 0 and 1 on any named point row, page 2 on
// a route's first or last point and, for one-way data, on any named point row.
bool entryEditable(const LevelGrid& grid, int row, int page, const std::string& kind);

// The height of page 2 typed for row: checked (FcNumCheck), formatted "#0.0000" for grade 1
// else "#0.000", written into 標高 and, for a name ending in "F", into the first later
// point row of its "B" twin. False with the message when the text is refused; the grid
// is then unchanged. formatted receives the text written. The row's height is the office's from
// then on (not carried); typed on a route end opened again `undecided`, the next route's start
// there becomes the carried one.
Outcome FcSeiSetHeight(LevelGrid& grid, int row, const std::string& text, int tokyu, std::string& formatted);

// A height typed into a point row's 標高 cell key by key: the office's own from then on (not
// carried), as one set on the height page is.
void heightTypedOn(LevelGrid& grid, int row);

// ---- Save ----

// Carries heights (kinds 0, 2, 3, 4), then writes the grid of project `jigyo` and the data
// kind of `kindCaption` (its first character) into KansokuSeikaData and the display
// numbers of the project's benchmarks into HyousekiNo, all in one transaction. Fails with
// the notice when a key is empty or after an error (nothing is then changed), quietly for
// an unknown data kind. A failed carry of heights is a notice, and the save goes on.
Outcome FcSuijyunSaveAll(const Job& job, const std::string& jigyo, const std::string& kindCaption, LevelGrid& grid,
                         const LevelContext& ctx);

// The save alone on an open database inside the caller's transaction: FcSuijyunSave2 for
// kinds 0, 2, 3, 4 and FcSuijyunSave for kind 1. Errors pass to the caller. `dropped` (when given)
// receives each height the office gave that went with a row the grid no longer has ("路線番号 R
// 水準点 B H"), where no row written holds it for the benchmark in its route.
void saveObservedResults(dao::Database& db, const Job& job, const std::string& jigyo, const std::string& kind,
                         const LevelGrid& grid, int tokyu, std::vector<std::string>* dropped = nullptr);

// Value forms of the results table: the short text of a cell's leading number (".5",
// "12"), and the sign ("-" or " ") of a cell's leading number.
std::string shortNumberText(std::string_view cell);
std::string signOf(std::string_view cell);
// The text cut to at most n bytes of its Shift-JIS form; a double-byte character that
// would be cut in half is left out.
std::string cutSjisBytes(std::string_view s, std::size_t n);

}  // namespace fieldbook
