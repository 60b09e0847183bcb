#pragma once
#include "vb/TextGrid.h"
// The rules of the deviation program RAVODEV apart from its windows: the deviation table
// per observer (or per instrument) and the deviation table over the whole line of a
// project, each with its selection lists, its reading of sections from the
// height-difference rows (EditTextData), its computation of the totals and the standard
// deviation per 1 km, its save and its reopen.
//
// A screen keeps its grids and labels in a plain model (Kansoku::Screen, Zensen::Screen);
// the forms copy that model into their controls. Every statement binds its values; the
// table names are fixed. Each save replaces its set in one transaction, so a failed save
// leaves the set stored before it. Failures are raised as vb::Error; a reading that would
// mix tables is refused: it returns a failed Common::Outcome carrying the notice to show.

#include "dao/Dao.h"
#include "shared/CoreTypes.h"
#include "vb/Variant.h"

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace deviation::core {

// ---- Program-wide names ----

// The table-name settings 1 to 7 (index 0 unused), set when a screen loads.
extern std::array<std::string, 8> TableNames;
bool FcKansokuReadIni();
bool FcZenReadIni();

// A reading refused before anything changed: the notice shown, a plain box.
inline Common::Outcome refused(const char* text) { return Common::Outcome::failed(text, "", Common::Icon::None); }

inline constexpr const char* kMixedProjects = "事業番号の異なるデータは同じ表に読み込めません。";
inline constexpr const char* kMixedModes = "処理選択の異なるデータは同じ表に読み込めません。";

// Opens the job database; raises (3024 for a missing file) when it cannot be opened.
dao::Database openJob(const std::string& path);

// ---- Texts ----

// "" for Null or blanks, else the text without blanks at both ends.
std::string trimOrEmpty(const vb::Variant& v);
// trimOrEmpty(v).empty(), without making the text.
bool blankOrNull(const vb::Variant& v);
// Val(trimOrEmpty(v)): the number a stored value reads as; a number whose decimal form of
// 15 significant digits gives it back is taken as it is, without going through its text.
double valOf(const vb::Variant& v);
// A value as text; Null or an empty text gives one blank.
std::string nullToSpace(const vb::Variant& v);
// A row number as its text reads (CLng of the trimmed text).
int recnoOf(const vb::Variant& v);
// One blank for an empty text, else the text itself.
std::string blankIfEmpty(const std::string& s);
// The code of a data-kind item: its first character ("" for an empty text).
std::string kindCode(const std::string& item);
// The first item whose first character is `code` ("" when none).
std::string itemForKind(const std::vector<std::string>& items, const std::string& code);
// A route number as the statements compare it: padded with blanks and cut to 8.
std::string route8(const std::string& route);

// ---- Formats by grade (1 shows tenths of a millimetre) ----

// Format(v, pattern) for a pattern of at least one whole digit and `decimals` fraction digits
// of which the first `minDecimals` are always shown ("#0.0#" is 2, 1): the same text, rounded
// half away from zero on the value's 15-digit decimal form, without parsing the pattern.
std::string fixedText(double v, int decimals, int minDecimals);
// Val of a text fixedText gave ("-12.345"): the number it shows.
double numberOfText(std::string_view text);

std::string fmtKm(double v);                          // "###0.000"
std::string fmtU(double v, std::int16_t tokyu);       // "#0.0" / "#0"
std::string fmtUSum(double v, std::int16_t tokyu);    // "#0.0#" / "#0"

// The values of one section: S in km, U in mm and U×U/S, each as shown and as the
// number its shown text gives back.
struct SectionValues {
    std::string sText, uText, qText;
    double s = 0, u = 0, q = 0;
};
SectionValues sectionValues(double metres, double run1, double run2, std::int16_t tokyu);

// ---- A grid of text cells, row 0 the heading ----

using TextGrid = vb::TextGrid;

// A benchmark of a route as the benchmark lists show it, with the row it stands in.
struct BenchmarkItem {
    std::string name;
    int recno = 0;
};

// ---- Deviation table per observer or per instrument ----

namespace kansoku {

enum Col : int { SABUSU = 0, JI = 1, ITARU = 2, DATE = 3, U = 4, S = 5, UUS = 6, BIKOU = 7, COLS = 8 };
enum SumCol : int {
    KEI = 0, SEI = 1, SEI_SUM = 2, FU = 3, FU_SUM = 4, ZERO = 5, U_SUM = 6, S_SUM = 7, UUS_SUM = 8, HENSA = 9,
    SUM_COLS = 10
};
const std::array<std::string, COLS>& headers();
const std::array<std::string, SUM_COLS>& sumHeaders();
// The data-kind items of this screen.
const std::vector<std::string>& kindItems();
// The list headers by mode (tab 1 and tab 2).
std::string listHeader(int mode);
std::string listHeader2(int mode);

// The table on the screen: its two grids and the heading labels of tab 0.
struct Screen {
    TextGrid g1{COLS}, g2{SUM_COLS};
    std::string no, jigyo, datakubun;           // lblNo, lblJigyoBango, lblDatakubun
    std::string ji2, itaru2;                    // the stretch
    std::string bunrui2, mei2, meiKanji2;       // the observer or instrument
    std::string kiki, hyoushaku;                // instrument (or observer) and rod found
    std::string kikanFrom, kikanTo;             // period yyyy/mm/dd
    int mode = 0;                               // 0 per observer, 1 per instrument: the table's own
};
// Both grids emptied: heading and one empty data row each.
void initGrids(Screen& s);

// Master list items: number;name(20);kanji(20), or number;name(19) ;number(20).
std::vector<std::string> observerItems(dao::Database& db, const std::string& job, int mode);
struct Picked {
    std::string bunrui, mei, meiKanji;
};
// Takes a list item apart (characters 1, 3 to 22 and 24 to 43 of the trimmed item).
Picked pickItem(const std::string& item);
// The chosen entry with its names whole, as the master stores them (trimmed): the list item
// cuts them to 20 characters to line its columns up, while the screen shows and the save
// stores the names themselves. Per observer the name and the name in kanji; per instrument
// the item's name and the instrument number. The item's own parts when the master has no
// row of the code.
Picked wholeNames(dao::Database& db, const std::string& job, int mode, const Picked& item);

// Source lists for the chosen observer (mode 0) or instrument (mode 1).
std::vector<std::string> projects(dao::Database& db, const std::string& job, int mode, const std::string& number,
                                  const std::string& kind);
std::vector<std::string> routes(dao::Database& db, const std::string& job, int mode, const std::string& number,
                                const std::string& kind, const std::string& project);
// The benchmarks of the route in RECNO order; one standing in consecutive rows once.
std::vector<BenchmarkItem> benchmarks(dao::Database& db, const std::string& job, int mode, const std::string& number,
                                      const std::string& kind, const std::string& project, const std::string& route);

// "" when the table number may be used, else the message to show.
std::string checkNo(const std::string& no);

struct ReadInput {
    std::string job;
    std::int16_t tokyu = 2;
    int mode = 0;
    std::string number;                 // classification number chosen
    std::string mei1, meiKanji1;        // the chosen entry's name parts
    std::string kindItem;               // the data-kind item chosen
    std::string project, route;
    std::string no;                     // txtNo as typed
    std::string from, to;               // the chosen benchmark captions
    int fromPos = -1, toPos = -1;       // their positions in the benchmark lists
    std::optional<int> fromRec, toRec;  // the rows of the chosen list items, when known
};
// Appends the sections of the stretch to the section grid and sets the heading labels.
// Refused (nothing changed) when the grid holds rows of another project or mode; raises on
// any error.
Common::Outcome read(dao::Database& db, const ReadInput& in, Screen& s);

// Writes the totals row from the section grid; raises (13 for a blank distance or
// U×U/S cell) and then leaves the totals as they were.
void calculate(Screen& s, std::int16_t tokyu);

// Replaces the table (Det, Foot and Head rows of its key) in one transaction.
void save(dao::Database& db, const std::string& job, const Screen& s);

struct ReopenKey {
    std::string project, no, bunrui;
};
// Empties the grids and puts the saved table of the key and mode back.
void reopen(dao::Database& db, const std::string& job, int mode, const ReopenKey& key, Screen& s);

// Saved-data lists.
std::vector<std::string> savedProjects(dao::Database& db, const std::string& job, int mode);
std::vector<std::string> savedObservers(dao::Database& db, const std::string& job, int mode,
                                        const std::string& project);
std::vector<std::string> savedNumbers(dao::Database& db, const std::string& job, int mode, const std::string& project,
                                      const std::string& bunrui);

}  // namespace kansoku

// ---- Deviation table over the whole line ----

namespace zensen {

enum Col : int { JI = 0, ITARU = 1, KYORI = 2, SABUSU = 3, SEI = 4, FU = 5, ZERO = 6, UUS = 7, BIKOU = 8, COLS = 9 };
enum SumCol : int { S_KYORI = 0, S_SABUSU = 1, S_SEI = 2, S_FU = 3, S_ZERO = 4, S_UUS = 5, S_HENSA = 6, SUM_COLS = 7 };
enum SecCol : int { C_SABUSU = 0, C_JI = 1, C_ITARU = 2, C_KYORI = 3, C_OUFUKU = 4, C_UUS = 5, SEC_COLS = 6 };
const std::array<std::string, COLS>& headers();
const std::array<std::string, SUM_COLS>& sumHeaders();
const std::array<std::string, SEC_COLS>& secHeaders();
const std::vector<std::string>& kindItems();

struct Screen {
    TextGrid g1{COLS}, g2{SUM_COLS}, g3{SEC_COLS};
    std::string jigyo, datakubun;  // lblJigyoBango, lblDatakubun
};
// The three grids emptied: Grid1 and Grid2 one empty data row, Grid3 six.
void initGrids(Screen& s);

std::vector<std::string> projects(dao::Database& db, const std::string& job, const std::string& kind);
std::vector<std::string> routes(dao::Database& db, const std::string& job, const std::string& kind,
                                const std::string& project);
// Every benchmark row of the route in RECNO order (a benchmark passed twice is listed twice).
std::vector<BenchmarkItem> benchmarks(dao::Database& db, const std::string& job, const std::string& kind,
                                      const std::string& project, const std::string& route);
std::vector<std::string> savedProjects(dao::Database& db, const std::string& job);

struct ReadInput {
    std::string job;
    std::int16_t tokyu = 2;
    std::string kindItem;
    std::string project, route;
    std::string from, to;
    std::optional<int> fromRec, toRec;  // the rows of the chosen list items, when known
};
// Lists the sections of the interval in Grid3 and appends one interval row to Grid1.
// Refused (nothing changed) when Grid1 holds intervals of another project; raises on any
// error, and Grid1 then gets no row.
Common::Outcome read(dao::Database& db, const ReadInput& in, Screen& s);

// Deletes the current row r of Grid1 (keeping one data row); nothing for row 0.
void deleteRow(Screen& s, int r);

// Writes the totals row of Grid2 from the interval rows; raises and leaves Grid2 as it was.
void calculate(Screen& s);

// Replaces the project's whole-line table (Det and Foot) in one transaction.
void save(dao::Database& db, const std::string& job, const Screen& s);

// Empties the grids and puts the project's saved whole-line table back.
void reopen(dao::Database& db, const std::string& job, const std::string& project, Screen& s);

}  // namespace zensen

}  // namespace deviation::core
