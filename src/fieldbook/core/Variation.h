#pragma once
// The variation editor of the field-book program: the 14-column variation grid, its two
// loaders from the observed results (KansokuSeikaData), the passes that rebuild heights
// around forward/backward pairs, the computation of previous heights and variations, the
// entry of previous values and relocation amounts, and the save of the previous-survey
// columns.
//
// Everything works on a plain grid model; the variation form copies it into its grid
// control. Procedures return a Common::Outcome; one that traps an error fails with the notice.

#include "fieldbook/core/Fieldbook.h"
#include "fieldbook/core/Levelling.h"

#include "dao/Dao.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fieldbook {

inline constexpr int VarCols = 14;
using VarRow = std::array<std::string, VarCols>;

// Column positions of the variation grid.
enum VarCol : int {
    vcStart = 0,       // "True" on the first point row of a route (hidden)
    vcRosen = 1,       // 路線番号
    vcBench = 2,       // 水準点
    vcDate = 3,        // 観測日 of the interval below
    vcRun1 = 4,        // 比高I (interval row)
    vcRun2 = 5,        // 比高II (interval row)
    vcTemp = 6,        // 温度 on a point row, rod correction on an interval row
    vcHeight = 7,      // 標高 on a point row, mean difference on an interval row
    vcPrevDate = 8,    // 前回観測日
    vcPrevHeight = 9,  // 前回標高 on a point row, previous mean difference on an interval row
    vcVariation = 10,  // (1)-(2)mm
    vcRelocation = 11, // 移転量
    vcSaveOrder = 12,  // SaveOrder (hidden)
    vcMark = 13,       // "-3" on the marked point row (hidden)
};

// Header texts (positions 1 to 12; 0 and 13 have none) and widths in twips.
const VarRow& variationHeadings();
const std::array<int, VarCols>& variationColumnWidths();

// The grid as plain rows: row 0 the headings; a point row at each odd row, its interval
// row below it.
struct VarGrid {
    std::vector<VarRow> rows;

    // Fnc_HendoInitGrid: the heading row and one empty data row.
    VarGrid();
    void clear();
    int Rows() const { return static_cast<int>(rows.size()); }
    // Grows the grid to r + 1 rows when row r does not exist yet.
    void moveRow(int r);
    // Room for n rows, so that a loader that knows its row count grows the grid in place.
    void reserve(int n) { rows.reserve(static_cast<std::size_t>(n > 0 ? n : 0)); }
    std::string& cell(int r, int c) { return rows.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c)); }
    const std::string& cell(int r, int c) const {
        return rows.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c));
    }
    // Whether row r holds a loaded benchmark row (row 1 of a freshly laid-out grid does not).
    bool hasData() const;

    // The mean difference (c = 7) or previous mean difference (c = 9) of interval row r.
    // The interval row below a "-3" group shows the group's mean height in these two
    // cells; the differences of that interval are kept aside and given here instead, so
    // that no computation or save takes the height for a difference.
    const std::string& intervalDifference(int r, int c) const;
    // Writes a difference into interval row r (an entry): the cell, and for the row below
    // a "-3" group the kept difference too.
    void setIntervalDifference(int r, int c, const std::string& text);
    // Shows the "-3" group's mean height in cell (r, c) of the interval row below the
    // group, keeping aside the difference the cell held: the loaded one, or the one the
    // operator typed since the mean was last shown there.
    void showGroupMean(int r, int c, const std::string& text);
    // A load starts without a group mean shown.
    void forgetGroupMean() { groupMeans_.clear(); }

private:
    // For each interval row below a "-3" group and positions 7 and 9: the difference kept
    // aside and the mean height shown in its place.
    struct GroupMeanRow {
        std::array<bool, 2> held{};
        std::array<std::string, 2> difference, shown;
    };
    std::map<int, GroupMeanRow> groupMeans_;
};

// What the loaders set and the passes, the computation, the entries and the save read.
// The display formats come from the grade the form had when it opened; the millimetre
// format of the variation is the correction format ("#0.0" grade 1, else "#0").
struct VarContext {
    int tokyu = 1;  // the grade the form opened with: a pair's mean to 0.0001 m (1) or 0.001 m
    bool useTemperature = false;
    std::string kind;  // "0" to "4"
    LevelFormats formats;
    // Bases (benchmark number without its "F") of the forward/backward pair groups that
    // the loader's pair pass completed, in grid order; read by the computation. It has
    // no fixed size: a route may hold any number of pair groups.
    std::vector<std::string> pairBases;
};
VarContext variationContext(int tokyu, const std::string& kind);

// ---- Loading ----

// Fnc_HendoOpen (kinds "0", "2", "3", "4") and Fnc_Hendo4AvrgFix (kind "1"): the stored
// results of project `jigyo` and data kind ctx.kind into a freshly laid-out grid, one
// point row and one interval row per stored row, in route and SaveOrder order.
// Fnc_HendoOpen forms the heights by the one walk of the routes (shared/RouteWalk.h):
// benchmarks observed twice by their means, listing the long pairs' bases in ctx.pairBases. False with the message after an error while reading.
Outcome Fnc_HendoOpen(dao::Database& db, const Job& job, const std::string& jigyo, VarContext& ctx, VarGrid& grid);
Outcome Fnc_Hendo4AvrgFix(dao::Database& db, const Job& job, const std::string& jigyo, VarContext& ctx,
                          VarGrid& grid);

// The open sequence of the form without its windows: temperature use of the project
// (grade formats stay those of ctx), the loader of the data kind, then the computation.
// False with the message when the loader or the computation fails.
Outcome openVariation(const Job& job, const std::string& jigyo, VarContext& ctx, VarGrid& grid);

// ---- Computation ----

// Fnc_Calculate: carries the previous heights down each route, rebuilds them around pair
// groups and every "-3" group, and writes the variation in mm of every point row. A point
// row without a previous height gets no variation (an empty cell). False with the
// message after an error, and on a grid that holds no loaded row.
Outcome Fnc_Calculate(VarGrid& grid, const VarContext& ctx);

// ---- Previous values and relocation entry ----

// The numeric check of a typed previous value or relocation amount: fails, with the
// notice, when the text holds a character outside "0123456789.-" or a "-" after its
// first character. An empty text passes.
Outcome numberCheck(const std::string& text);

// A typed previous observation date as the column keeps it: "" for an empty text,
// "yyyy/mm/dd" for a text written in any form the suite reads as a day (the one reading of
// written days, vb::storedDay: "2005/4/1", "2005年4月1日", "平成17年4月1日", "H17.4.1",
// full-width digits), nothing for a text that names no day ("2020/02/30", "昨日").
std::optional<std::string> previousDateToKeep(const std::string& typed);

// The check of a typed previous observation date: empty, or a text that names a day.
bool Fnc_ChkZenkaiKansokubi(const std::string& date);

// The previous height of point row `row` (cmdHyoko): checked, put in the height format
// into position 9, then the computation. formatted receives the text written. False with
// the message when the text is refused or the row is no point row; the grid is then
// unchanged.
Outcome setPreviousHeight(VarGrid& grid, const VarContext& ctx, int row, const std::string& text,
                          std::string& formatted);
// The previous mean difference (and, for kinds "0", "3", "4", the previous date on the
// point row above) of interval row `row` (cmdZenkai), then the computation.
Outcome setPreviousMean(VarGrid& grid, const VarContext& ctx, int row, const std::string& date,
                        const std::string& mean);
// The relocation amount of point row `row` (cmdIten): written as typed, and that row's
// variation alone recomputed.
Outcome setRelocation(VarGrid& grid, const VarContext& ctx, int row, const std::string& text);

// What the front tab of the entry pages shows for the grid's current row and whether its
// button is enabled: tab 0 the previous height of a point row with a benchmark, tab 1
// the previous mean of an interval row (with the previous date on the point row above for
// kinds "0", "3", "4") when the benchmark below has a number, tab 2 the relocation amount
// of a point row with a benchmark.
struct VarDetail {
    bool enabled = false;
    std::string height, date, mean, relocation;
};
VarDetail Fnc_HendoShowDetail(const VarGrid& grid, const std::string& kind, int row, int tab);

// The byte limit of a key typed into (row, col) of the grid: 10 in position 9 of a
// route's first point row and of an interval row, 8 in position 11 of a point row, 0 in
// every other cell (no key taken).
int variationKeyLimit(const VarGrid& grid, int row, int col);
// Enter after typing text into (row, col): positions 9 and 11 only. The text must pass
// the numeric check; position 9 is put in the height format; then the computation.
Outcome enterVariationCell(VarGrid& grid, const VarContext& ctx, int row, int col, const std::string& text);

// The previous-survey list: one item of 35 characters per ZenkaiData row of the job in
// SaveOrder order (benchmark 13, ":", date 10, ":", mean 10).
Outcome Fnc_SetCmbZenkaiData(dao::Database& db, const Job& job, std::vector<std::string>& items);
// The date and mean of a list item (characters 15-24 and 26-35, trimmed).
void zenkaiItemValues(const std::string& item, std::string& date, std::string& mean);

// ---- Save ----

// Fnc_HendoSave: computes, then writes the previous-survey columns of every point row
// (前回観測日, 前回標高, 移転量, 変動量 and, but at a route end, 前回中数) into the row of
// the same key, adding a key-only row where none exists, in one transaction. Nothing
// else of the table changes. False with the message when a key is empty, when a previous
// value or relocation cell fails the numeric check, when the computation fails (nothing
// is written then) or after a database error (nothing is changed then).
Outcome Fnc_HendoSave(const Job& job, const std::string& jigyo, const std::string& kindCaption, VarGrid& grid,
                      const VarContext& ctx);
// The writing alone on an open database inside the caller's transaction.
void saveVariation(dao::Database& db, const Job& job, const std::string& jigyo, const std::string& kind,
                   VarGrid& grid, const VarContext& ctx);

}  // namespace fieldbook
