#pragma once
// The variation calculation book from results, apart from its window: the book grid built
// along a chain of routes from the results and their orthometric or ellipse corrections, the
// variation against typed mean results, the book table (save, list, reopen) and the turning
// round of a stretch of benchmarks.
//
// Book numbers are trimmed wherever they are written, listed or looked up, so the book, its
// period row and the printing that reads both agree on the number. A save replaces the book
// and its period row in one transaction.

#include "corr/core/Corr.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corr::core::hksb {

// Book grid: header row 0, benchmark rows 1, 3, 5, …, each followed by its interval row.
enum Col : int {
    PROJECT = 0, ROUTE = 1, PREF = 2, GUN = 3, TOWN = 4, BM = 5, HEIGHT = 6, CORR = 7, RESULT = 8, MEAN = 9,
    VARIATION = 10, REMARK = 11, SPARE1 = 12, SPARE2 = 13, MARK = 14, COLS = 15
};

inline constexpr const char* kResultHeader = "観測成果:";
inline constexpr const char* kMeanHeader = "平均成果:";

// Display formats by grade (1 selects four decimals and tenths of a millimetre).
struct BookFormats {
    explicit BookFormats(std::int16_t tokyu);
    std::string height;     // heights and height differences
    std::string mean;       // typed mean results
    std::string variation;  // variation in mm
};

const std::array<int, COLS>& widths();
// Header texts of row 0; column 7 names the basis.
std::array<std::string, COLS> headers(bool orthometric);
// Header and one empty row.
void initGrid(TextGrid& g, bool orthometric);
// Whether a typed key edits cell (r, c): the mean result on benchmark rows, places and
// remarks on every row.
bool keyEdits(int r, int c);

// ---- Routes of a book ----

// "project;route": the project padded or cut to 9 characters, the route to 8.
std::string routeItem(const std::string& project, const std::string& route);
// The routes that have correction rows of data kind "0" on the basis, as list items.
std::vector<std::string> routeItems(dao::Database& db, const std::string& job, bool orthometric);

// Adds RosenEndFlg to the book table of a job database that lacks it; true when added.
bool upgradeBookTable(dao::Database& db);

// ---- Build ----

// The four boxes of an observation period.
struct Period {
    std::string yearFrom, monFrom, yearTo, monTo;
    bool operator==(const Period&) const = default;
};
// A year and month box as a six-character year-month: a one-digit month gets its leading 0.
std::string yearMonth(const std::string& year, const std::string& month);
// The year-month "yyyymm" of an observation date written "yyyymmdd" or "yyyy/mm/dd"
// ("yyyy/m/d" too); "" for a text that is neither.
std::string dateYearMonth(const std::string& date);

// Appends the book rows of the routes (items as routeItem gives them, in book order) to the
// grid, and widens the period to the year-months of the rows read. The closing benchmark of
// the last route ends the book. On the orthometric basis a benchmark row shows the height
// the one walk of the routes gives it and the result the saved orthometric set holds for it
// (blank where none was computed). All rows are read before any is written: on failure the
// error passes, the grid keeps what it held and the period is unchanged.
void build(dao::Database& db, const std::string& job, bool orthometric, std::int16_t tokyu,
           const std::vector<std::string>& routeItems, TextGrid& g, Period& period);

// Rewrites the mean result (column 9) and the variation in mm (column 10) of every
// benchmark row from the result (column 8) and the typed mean. A typed mean that is no
// number (vb::isNumberText) raises 13 naming its row, and nothing is changed.
void computeVariation(TextGrid& g, const BookFormats& f);

// The header years: "観測成果:" + observation year, "平均成果:" + mean year.
void setYears(TextGrid& g, const std::string& resultYear, const std::string& meanYear);

// ---- Book table ----

// The book number as it is stored, listed and looked up: trimmed.
std::string bookNumber(const std::string& typed);
// Replaces the book of the job, basis and number, with its period row, by the grid, in one
// transaction. Returns the number of benchmarks stored. An empty number raises 5.
int save(dao::Database& db, const std::string& job, bool orthometric, const std::string& number,
         const TextGrid& g, const Period& period);
// The saved book numbers of the job and basis (0 orthometric, 1 ellipse), trimmed, in order.
std::vector<std::string> bookNumbers(dao::Database& db, const std::string& job, int basis);

struct Reopened {
    std::string number;               // the book number looked up (trimmed)
    bool found = false;               // the book has rows
    std::string resultYear, meanYear; // set when found
    bool hasPeriod = false;           // a period row exists
    Period current, previous;         // set when hasPeriod
};
// Appends the saved book to the grid (which the caller has set up empty) and sets its
// header years when it has rows.
Reopened reopen(dao::Database& db, const std::string& job, bool orthometric, const std::string& number,
                TextGrid& g);

// ---- Benchmark order ----

// The benchmark numbers of the grid in grid order.
std::vector<std::string> benchmarks(const TextGrid& g);
// The last grid row a stretch may reach.
constexpr int kStretchRowLimit = 1000;
enum class Reverse { Done, NotFound, StartBelowEnd };
// Turns the stretch from the last benchmark numbered `start` to the last numbered `end`
// round: its rows in reverse order, interval values with changed sign, heights and results
// derived again from the stretch's top. Each benchmark keeps its row mark. Nothing changes
// when a benchmark is not found or the start lies below the end. A stretch beyond row 1000
// (9) or an interval value that is not a number (13) raises, leaving the grid as it was.
Reverse reverseStretch(TextGrid& g, const std::string& start, const std::string& end, const BookFormats& f);

// The picture of the book's diagram in the job's bmp_data folder.
std::string pictureName(bool orthometric, const std::string& number);

}  // namespace corr::core::hksb
