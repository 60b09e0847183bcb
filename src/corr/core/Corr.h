#pragma once
#include "vb/TextGrid.h"
// The rules of the correction program RAVOCORR apart from its windows: the start-up values,
// the data-kind list, the choosers' lists, the text grids of the orthometric and ellipse
// screens with their loads, reopens, recomputations and saves, and the ellipse section
// computation with its section table.
//
// Every statement binds its values; table names come from the fixed list below. Each save
// replaces its set in one transaction, so a failed save leaves the set stored before it.

#include "dao/Dao.h"
#include "shared/RouteWalk.h"
#include "vb/Variant.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace corr::core {

// ---- Start-up values, one set for the whole program ----

struct StartValues {
    std::string DbPath;
    std::string CurJobId;
    std::int16_t CurTokyu = 0;
    std::string ExeDir;
};

// The table names the screens use (each the table's own name).
namespace tables {
inline constexpr const char* KansokuSeikaData = "KansokuSeikaData";
inline constexpr const char* KansokuSeikaDataDaen = "KansokuSeikaDataDaen";
inline constexpr const char* KansokuSeikaDataHend = "KansokuSeikaDataHend";
inline constexpr const char* KansokuSeikaDataHKSNB = "KansokuSeikaDataHKSNB";
inline constexpr const char* KansokuSeikaDataSeihyou = "KansokuSeikaDataSeihyou";
inline constexpr const char* KansokuSeikaDataTanrosen = "KansokuSeikaDataTanrosen";
}  // namespace tables

// The five data-kind items, in list order; the first character of each is its code.
const std::array<std::string, 5>& dataKindItems();
// The code of a data-kind item: its first character ("" for an empty text).
std::string kindCode(const std::string& item);

// ---- Texts and numbers of the grids ----

// "" for Null or blanks, else the text without blanks at both ends.
std::string trimOrEmpty(const vb::Variant& v);
// The number at the start of a text (leading blanks skipped); 0 when there is none.
double value(const std::string& text);
// The floor of x after it was written with 15 significant digits and read back, so that
// arithmetic noise (101236.99999999999) does not lose a unit.
double floor15(double x);
// Int(sum / 2 × units + 0.5) / units on the decimal value: the mean of two heights half up at
// the unit (10000 a metre: 0.1 mm; a grade's heights: Formats::unitsPerMetre, so that a mean
// of grades 2 to 4 is the millimetre its shown text gives, 52.1035 → 52.104).
double meanRound(double sum, double unitsPerMetre = 10000);
// A route number as the sets compare it: trimmed, padded with blanks and cut to 8.
std::string route8(const std::string& route);
// Characters 3 to 6 of a route number: how data kind "1" matches its routes.
std::string routeGroup(const std::string& route8);

// The screen's formats by grade (1 selects four decimals).
struct Formats {
    explicit Formats(std::int16_t tokyu);
    std::string height;      // heights, height differences, corrected heights
    std::string distance;    // kilometres
    std::string correction;  // ellipse correction in mm
    double unitsPerMetre = 1000;  // a typed orthometric correction: 10000 for grade 1
    std::string fmtHeight(double v) const;
    // A text that reads as a number, formatted as a height; any other text unchanged.
    std::string fmtHeightText(const std::string& text) const;
    std::string fmtDistance(double v) const;
    std::string fmtCorrection(double v) const;
};

// ---- A grid of text cells, row 0 the header ----

// Rows of these grids are counted in 16 bits: moving past this row raises 6.
constexpr int kGridRowLimit = 32766;
using TextGrid = vb::TextGrid;

// ---- The chosen set ----

struct SetKey {
    std::string job;
    std::string project;  // trimmed
    std::string route;    // padded to 8
    std::string code;     // data kind "0" to "4"
};
// The records just outside a set that a walk of the set's grid alone needs again: the last two
// records of the route before the set and the first two of the route after it, as the set's
// load read them, so that a pair whose first leg ends one route and whose second leg opens the
// next is one pair whichever route's screen computes it.
struct SetEdges {
    std::vector<routewalk::Row> before, after;
    // Heights given for a long pair's benchmark X on a leg's row, by grid row: the row shows its
    // leg's estimate, and the route goes on from the given height.
    std::map<int, double> givenOnLegs;
};

// The set named by a project, route and data-kind item as the screens show them.
SetKey makeKey(const std::string& job, const std::string& project, const std::string& route,
               const std::string& kindItem);

// The height the set's first benchmark (of route `firstRoute`, as stored) stands at when its
// route goes on from a route before it in route order: at a junction (the previous route's
// last benchmark) that route's end, on a benchmark of an earlier route the height that route
// gives it, as the one walk of the project's routes before it gives them by the rules of the
// orthometric and ellipse screens (a given height other than 0 starts the heights again, so a
// route ending on a given height ends on it). nullopt for a route that starts on no benchmark
// of an earlier route.
std::optional<double> junctionStart(dao::Database& db, const SetKey& key, const std::string& firstRoute,
                                    const std::string& firstBench, const Formats& f);

// A route start of a saved correction set whose stored height is not the one the levelling's
// record gives it (a set an earlier release saved by its own rule, or a start the office typed
// over in the set): named with both heights when the set is opened again; nothing is stored
// before the office saves.
struct MovedStart {
    std::string route, bench;     // as stored, trimmed
    std::string stored, levelled;  // the set's stored height and the one the record gives
};
// The notice naming them (none when there are none). `replaced`: the reopen shows the recorded
// height, which the save stores; else the stored one, which stays unless the office types another.
std::optional<std::string> movedStartsNotice(const std::vector<MovedStart>& moved, bool replaced);

// The tables the choosers read.
enum class ChooserTable { Results, Orthometric, Ellipse, Variation, ClosureCorrection };
// Distinct project numbers of the job and data kind, in order; trimmed unless `raw`.
std::vector<std::string> projectNumbers(dao::Database& db, ChooserTable table, const std::string& job,
                                        const std::string& code, bool raw = false);
// Distinct route numbers of the job, project and data kind, in order; trimmed unless `raw`.
std::vector<std::string> routeNumbers(dao::Database& db, ChooserTable table, const std::string& job,
                                      const std::string& project, const std::string& code, bool raw = false);

// ---- Orthometric height correction (7 columns) ----

namespace ortho {
// CHAIN and WRITTEN are hidden: on a benchmark row, how the load reached the benchmark
// ("S" a start of the running heights, "A" again at its height after the end of a section,
// empty from the benchmark before it) and the corrected height last computed for it, so that
// a height typed over is told from a computed one.
// SAVED_BLANK is hidden too: the cells of the row a reopen found stored blank and shows as the
// screen shows a blank ("0" for a correction, a formatted 0 for a corrected value): "C" the
// correction, "R" the corrected value. While such a cell still holds that zero the save stores
// it blank again, so that a set opened and saved keeps a correction never entered apart from a
// typed 0; a key typed into the cell (cellTyped) or a recompute writing it ends the mark.
enum Col : int {
    BM = 0, HEIGHT = 1, CORR = 2, RESULT = 3, REMARK = 4, FLAG = 5, ROUTE = 6, CHAIN = 7, WRITTEN = 8,
    SAVED_BLANK = 9, COLS = 10
};
const std::array<std::string, COLS>& headers();
const std::array<int, COLS>& widths();
// Header and one empty row.
void initGrid(TextGrid& g);
// Loads the set from the results. previousRoute: the route listed before the chosen one
// ("" when none); its saved route end gives the start height of a section.
// `edges` (when given) receives the records around the set, for recompute.
void load(dao::Database& db, const SetKey& key, const std::string& previousRoute, const Formats& f, TextGrid& g,
          SetEdges* edges = nullptr);
// Loads a saved correction. The observed heights are found in the results by route and
// benchmark number in order, whatever the results' SaveOrder values are.
// A route start whose stored corrected height is not where the levelling's record puts it (a start
// given, counted back or left at 0, which no correction moves) is named in `moved` (when given)
// and shown as stored: the office may have typed it over.
void reopen(dao::Database& db, const SetKey& key, const Formats& f, TextGrid& g, SetEdges* edges = nullptr,
            std::vector<MovedStart>* moved = nullptr);
// What a key does in cell (r, c).
enum class KeyUse { None, Edit, EditEnterRecomputes };
KeyUse keyUse(const TextGrid& g, int r, int c);
// The first row of the section that holds row r0: the row below the nearest route end at or
// above r0, or row 1.
int sectionStart(const TextGrid& g, int r0);
// A key typed into cell (r, c): the cell holds what the office typed, no longer a blank the
// reopen showed as 0.
void cellTyped(TextGrid& g, int r, int c);
// Recomputes the corrected values of the section that holds row r0: the corrected heights
// walk the benchmarks as the load walked them, so that with no correction typed they are the
// load's heights.
// `edges`: the records around the set its load gave, so that a route ending on a pair whose
// second leg opens the route after ends at the pair's mean.
void recompute(TextGrid& g, int r0, const Formats& f, const SetEdges* edges = nullptr);
// Replaces the set in KansokuSeikaDataSeihyou by the grid, in one transaction.
// Returns the number of rows written.
int save(dao::Database& db, const SetKey& key, const TextGrid& g);
}  // namespace ortho

// ---- Ellipse correction (Grid1: 10 columns, Grid2: 11 columns) ----

namespace ellipse {
enum Col : int {
    BM = 0, DIST = 1, HEIGHT = 2, CORR = 3, RESULT = 4, REMARK = 5, KIND = 6, ORDER = 7, MARK = 8, ROUTE = 9, COLS = 10
};
enum SecCol : int {
    FROM_PLACE = 0, TO_PLACE = 1, FROM_BM = 2, TO_BM = 3, B1 = 4, B2 = 5, B1_B2 = 6, B1_PLUS_B2 = 7, K = 8, H = 9,
    CALK = 10, SEC_COLS = 11
};
const std::array<std::string, COLS>& headers();
const std::array<int, COLS>& widths();
const std::array<std::string, SEC_COLS>& sectionHeaders();
// Grid1: header and two empty rows; Grid2: header and the empty input row.
void initGrids(TextGrid& g1, TextGrid& g2);
// `edges` (when given) receives the records around the set, for computeSection.
void load(dao::Database& db, const SetKey& key, const Formats& f, TextGrid& g1, SetEdges* edges = nullptr);
// A benchmark whose stored height is not where the levelling's record puts it (as the load gives
// it) shows that height, its corrected height moved with it; the route starts among them are
// named in `moved` (when given).
void reopen(dao::Database& db, const SetKey& key, const Formats& f, TextGrid& g1, SetEdges* edges = nullptr,
            std::vector<MovedStart>* moved = nullptr);
// Cells that take keys: remarks always, corrections and corrected heights after a reopen.
bool keyAllowed(int c, bool reopened);
// Whether a typed character (not Backspace, not a control code) still goes into the section
// cell `c` holding `text`: a place name takes what the ellipse-correction table prints whole,
// characters of either width counted alike (a half-width word does not break where a
// full-width text does); the other cells take any length.
bool sectionCharFits(int c, const std::string& text);

// Section correction in mm from latitudes in decimal degrees and mean height in m.
double daenHosei(double b1, double b2, double h);

struct SectionInput {
    std::string startBm, endBm;          // the chosen benchmark numbers, as listed
    std::string startDeg, startMin;      // latitude boxes
    std::string endDeg, endMin;
    std::string reference;               // reference value label
};
struct SectionResult {
    double H = 0;
    double E = 0;
};
// Computes the section into both grids; nothing when a benchmark is not chosen or not
// found, or both are the same.
// `edges`: the records around the set its load gave, so that a pair split with the route before
// or after counts once by the mean of its legs in a section reaching the grid's first or last row.
std::optional<SectionResult> computeSection(TextGrid& g1, TextGrid& g2, const SectionInput& in, const Formats& f,
                                            const SetEdges* edges = nullptr);
// The cells of a section row (k empty).
std::vector<std::string> sectionRow(const SectionInput& in, double H, double E);
// Adds a section row before the input row and fills the missing accumulated corrections.
void appendSection(TextGrid& g2, std::vector<std::string> row, const std::string& reference);
// Appends the saved sections of the set (SaveOrder order).
void reopenSections(dao::Database& db, const SetKey& key, TextGrid& g2);
// The reference lines: sections of other routes of the project, then of other data kinds
// of the route.
std::vector<std::string> referenceLines(dao::Database& db, const SetKey& key);
// The correction of a reference line (its text from character 42, trimmed); nullopt for
// a line too short to hold one.
std::optional<std::string> referenceValue(const std::string& line);
// Benchmark numbers of Grid1 in grid order.
std::vector<std::string> benchmarks(const TextGrid& g1);
// Deletes a section row, keeping one empty data row.
void deleteSectionRow(TextGrid& g2, int row);
// Replaces the set in KansokuSeikaDataDaen by Grid1 and in DaenHoseiChiHyouData by Grid2,
// both in one transaction.
struct SaveCounts {
    int rows = 0;
    int sections = 0;
};
SaveCounts save(dao::Database& db, const SetKey& key, const TextGrid& g1, const TextGrid& g2);
// The picture name of a route.
std::string pictureName(const std::string& routeCaption);
}  // namespace ellipse

// ---- Single-route closure-error correction (8 columns, two lines a record) ----

namespace tanrosen {
enum Col : int { BM = 0, DIST = 1, HEIGHT = 2, CORR = 3, RESULT = 4, REMARK = 5, FLAG = 6, ROUTE = 7, COLS = 8 };
const std::array<std::string, COLS>& headers();
const std::array<int, COLS>& widths();
// Header and one empty line.
void initGrid(TextGrid& g);
// The two benchmark lists: every benchmark of the route and the known points.
struct Lists {
    std::vector<std::string> all;
    std::vector<std::string> known;
    SetEdges edges;  // the records around the set
};
// Loads the set from the results with running heights, known heights and pair means;
// appends to the lists.
void load(dao::Database& db, const SetKey& key, const Formats& f, TextGrid& g, Lists& lists);
// Loads a saved correction with the results' stored heights marking the known points.
void reopen(dao::Database& db, const SetKey& key, const Formats& f, TextGrid& g, Lists& lists);
// Spreads the closure at each known point over its section by the distance along the route:
// every benchmark line between two known points gets its share (both twins of a pair one
// share), whatever the data kind. Every known point found gets the whole of its own closure,
// so it ends at its known height. Data kinds "0" and "4" also give a backward twin known after
// its forward twin the forward twin's correction and every line left without one "0".
// `edges`: the records around the set its load gave, so that a pair split with the route
// before or after counts once by the mean of its legs.
void compute(TextGrid& g, const std::string& code, const std::vector<std::string>& known, const Formats& f,
             const SetEdges* edges = nullptr);
// The first known point that lies on the route but has no known height (its result cell
// is empty or no number), empty when every one has. The second of a twin pair ("…F" then
// "…B") takes its correction from the first and needs no height of its own. A closure
// computed against a missing height would take it as 0 m and move the whole route.
std::string knownWithoutHeight(const TextGrid& g, const std::string& code, const std::vector<std::string>& known);
// Replaces the set in KansokuSeikaDataTanrosen by the grid's benchmark lines, in one
// transaction. Returns the number of rows written.
int save(dao::Database& db, const SetKey& key, const TextGrid& g);
}  // namespace tanrosen

// ---- Variation correction to a reference date (15 columns, two rows a record) ----

namespace hend {
enum Col : int {
    BM = 0, NEW_DATE = 1, NEW_DIFF = 2, OLD_DATE = 3, OLD_DIFF = 4, CHANGE = 5, DAYS_OLD_NEW = 6, DAILY = 7,
    DAYS_NEW_REF = 8, CORR = 9, REF_DIFF = 10, REMARK = 11, ORDER = 12, KIND = 13, MARK = 14, COLS = 15
};
const std::array<std::string, COLS>& headers();
const std::array<int, COLS>& widths();
// The display formats by grade (1 selects four decimals).
struct HendFormats {
    explicit HendFormats(std::int16_t tokyu);
    std::string diff;   // height differences, changes, corrections, results
    std::string daily = "0.00E+00";
    std::string mean;   // a mean record's values
    double meanUnits = 1000;
};
// Header and one empty row.
void initGrid(TextGrid& g);
// An observation date as the grid shows it: "yyyymmdd" becomes "yyyy/mm/dd", a text of 10
// characters stays; any other text is "" (new date) or is read as a date (previous date).
std::string newDateText(const std::string& stored);
std::string previousDateText(const std::string& stored);
// Loads the route's results of data kind "0".
void load(dao::Database& db, const SetKey& key, const HendFormats& f, TextGrid& g);
// The reference date's check before 設定 and the save: "" when the text is empty or a date
// (yyyy/mm/dd, yyyy/m/d, yyyymmdd), else the message saying it is none; the caller then
// changes nothing.
std::string referenceDateProblem(const std::string& referenceDate);
// Computes every section to the reference date. Each section uses the day counts of its
// own benchmark (0 when its dates do not give them), never those of an earlier one; a
// section of 0 days gets no change per day, correction nor result (see sameDayProblem).
void compute(TextGrid& g, const std::string& referenceDate, const HendFormats& f);
// The benchmark rows (indexed by grid row, 1 on a new point) whose record the previous survey
// did not have, found by the one walk of the route: a plain benchmark without a previous date
// reached along an observed section and going on along one. A leg or the mean of a benchmark
// observed twice, a benchmark reached again after a section end, a route's first benchmark
// and its end never are. Empty when no benchmark row lacks a previous date.
std::vector<char> newPointRows(const TextGrid& g, const HendFormats& f);
// The sections whose previous and new observation fall on the same day (0 days, so no change
// per day), and means of two runs whose days average 0: "" when none, else the message naming
// the route and their benchmarks. The computation leaves their change per day, correction and
// result blank; the save is refused.
std::string sameDayProblem(const TextGrid& g, const std::string& route);
// The stored new observation date holds 10 characters (yyyy/mm/dd): "" when every record's new date
// fits, else the message naming the first row, its benchmark and the text that does not; the save
// is then refused and stores nothing.
std::string newDateLengthProblem(const TextGrid& g);
// A correction typed into row r: the row's result becomes its new difference plus it.
void correctionTyped(TextGrid& g, int r, const HendFormats& f);
// Replaces the route's rows in KansokuSeikaDataHend by the grid, in one transaction: a row a
// record up to the route end, the reference date in each, a new point with its combined
// section and the benchmark before it marked. Returns the number of rows written.
int save(dao::Database& db, const SetKey& key, const std::string& referenceDate, const TextGrid& g);
// Fills a reset grid with the route's saved rows; returns the saved reference date (nullopt
// when the route has no saved rows).
std::optional<std::string> reopen(dao::Database& db, const SetKey& key, TextGrid& g);
// The rows of a reopened grid whose saved correction or result is not what the computation
// gives (typed before the save), and putting them back into the computed grid.
std::vector<int> typedRows(const TextGrid& saved, const TextGrid& computed);
void keepTyped(TextGrid& computed, const TextGrid& saved, const std::vector<int>& rows);
}  // namespace hend

}  // namespace corr::core
