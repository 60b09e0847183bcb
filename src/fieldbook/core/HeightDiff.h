#pragma once
// The height-difference editor's rules: the 15-column grid of benchmark rows, the three
// builders that turn the saved sections of EditData into interval rows (round-trip section
// totals, two round trips, one-way runs), the save to EditTextData and Ravotext.txt, the
// typing rules of the grid, the input check and the attribute tabs.
//
// The builders write into a plain grid model; the form copies it into its grid control.
// Each builder traps its own errors: a failed Outcome with the notice, the records already written
// stay in the grid, and the record count is left as it was.

#include "fieldbook/core/Fieldbook.h"

#include "dao/Dao.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fieldbook {

inline constexpr int TextCols = 15;
using TextRow = std::array<std::string, TextCols>;

// Column numbers of the height-difference grid.
enum TextCol : int {
    tcJigyo = 0,       // 事業番号
    tcRosen = 1,       // 路線番号
    tcObserver = 2,    // 観測者
    tcInstrument = 3,  // 使用測器
    tcRod = 4,         // 使用標尺
    tcDate = 5,        // 観測日
    tcKind = 6,        // 水準点等級 (benchmark kind code, e.g. "L0G")
    tcBench = 7,       // 水準点
    tcDist = 8,        // 距離
    tcSetups = 9,      // 往復点数
    tcHeight1 = 10,    // 比高Ⅰ
    tcHeight2 = 11,    // 比高Ⅱ
    tcTemp = 12,       // 温度
    tcOldNew = 13,     // 新旧区分
    tcDataKubun = 14,  // データ形式
};

const TextRow& textHeadings();
// Column widths in twips.
const std::array<int, TextCols>& textColumnWidths();

// The grid as plain rows: row 0 the headings. Benchmarks sit on odd rows; a row whose
// project number is empty is a spacer.
struct TextGrid {
    std::vector<TextRow> rows;

    // The set-up grid: the heading row and one empty row.
    TextGrid();
    int Rows() const { return static_cast<int>(rows.size()); }
    // Adds one empty row at the end.
    void addRow() { rows.emplace_back(); }
    // Grows the grid to r + 1 rows when row r does not exist yet (r >= 1).
    void moveRow(int r);
    std::string& cell(int r, int c) { return rows.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c)); }
    const std::string& cell(int r, int c) const {
        return rows.at(static_cast<std::size_t>(r)).at(static_cast<std::size_t>(c));
    }
    bool isData(int r) const;
};

// Display formats of the height-difference and temperature columns.
struct TextFormats {
    std::string hiko1 = "###0.0000";
    std::string hiko2 = "###0.0000";
    std::string ondo = "##0";
};
// "###0.0000" for grade 1, "###0.000" for the other grades.
TextFormats textFormatsFor(int tokyu);

// The saved sections and benchmark attributes of a whole job, read once and sorted by route,
// so that the builders of a job's routes read the tables once between them.
struct JobRows;

// One route: project number, route number, data kind ("0" … "4").
struct RouteKey {
    std::string jigyo, rosen, kubun;
    bool operator==(const RouteKey&) const = default;
};

// The run marks the operator gives in this window to closing rows of EditData that carry
// neither "I" nor "II" (a branch the automatic sorting left off the chain): the row's
// UniqueKey to "I" (往路) or "II" (復路). They are built into the grid at once and written to
// EditData with the save.
using RunMarks = std::map<long long, std::string>;

// A closing row of a round-trip or one-way route stored without a run mark.
struct UnmarkedSection {
    RouteKey route;
    long long key = 0;       // its UniqueKey
    std::string label;       // 鎖部No
    std::string from, to, date;
    std::string mark;        // the run given in this window ("I", "II"), empty when none
};
// "往路" for "I", "復路" for "II", "" otherwise.
std::string runName(const std::string& run);
// One line of the window's list: route, group, from → to, date and the run given.
std::string unmarkedLine(const UnmarkedSection& s);
// What the build says of the route's sections left out for want of a run mark (empty when
// none is left out).
std::string unmarkedRouteMessage(const RouteKey& route, const std::vector<UnmarkedSection>& sections);
// What the save says of the sections it leaves out for want of a run mark, route by route
// (empty when none is left out).
std::string unmarkedSaveMessage(const std::vector<UnmarkedSection>& sections);

// What a builder needs besides its route: the open job database, the job, whether
// temperatures are used and the display formats (both taken from the route's project).
// Without `rows` a builder reads its route's rows itself. `marks` gives runs to closing rows
// stored without one; every such row is added to `unmarked` when given.
struct BuildContext {
    dao::Database& db;
    const Job& job;
    bool useTemperature = false;
    TextFormats formats;
    const JobRows* rows = nullptr;
    const RunMarks* marks = nullptr;
    std::vector<UnmarkedSection>* unmarked = nullptr;
};

// Grade and temperature use of a project number from ComJigyoBangoMst: "一等"/"1級" grade 1
// with temperatures; "二等"/"2級" grade 2, temperatures when one of the project's first five
// sections carries one; "3級", "4級" grades 3 and 4 without. A project without a master row
// (or with another grade name) keeps the values passed in. Errors pass to the caller.
void projectGrade(dao::Database& db, const Job& job, const std::string& jigyo, int& tokyu, bool& useTemperature);

// Round one decimal, halves away from zero (on the value's 15-digit decimal form).
double FcRoundTenth(double x);
// The middle date of two "yyyy/mm/dd" dates; errors pass to the caller.
std::string FcDateTyusu(const std::string& first, const std::string& second);

// The three builders: records of one route from row 2 × count + 1 on; count grows by the
// builder's own amount. True when the route was built.
Outcome FcPrintDataNewOpen(BuildContext& ctx, TextGrid& grid, int& count, const std::string& jigyo,
                           const std::string& rosen, const std::string& kubun);
Outcome FcPrAcc4AvrgFix(BuildContext& ctx, TextGrid& grid, int& count, const std::string& jigyo,
                        const std::string& rosen, const std::string& kubun);
Outcome FcPrAccKatamichi(BuildContext& ctx, TextGrid& grid, int& count, const std::string& jigyo,
                         const std::string& rosen, const std::string& kubun);

// A route whose builder failed, and the grid row at which its records began.
struct FailedRoute {
    RouteKey key;
    int startRow = 0;
};

struct BuildResult {
    int count = 0;                     // records placed (the builders' count)
    int routes = 0;                    // routes handed to a builder
    bool noData = false;               // the job has no edited sections
    std::vector<FailedRoute> failed;   // routes whose builder failed
    std::vector<UnmarkedSection> unmarked;  // closing rows stored without a run mark, in build order
    Outcome outcome;                   // fails with no data or a failed route; notices in the order they arose
};

// Builds the rows of every project number, route number and data kind of the job into
// a freshly set-up grid. Each route takes grade and temperature use from its own project
// number (the job's grade when the project has no master row). `marks` gives runs to closing
// rows stored without one; with `tellUnmarked` false the notices of sections left out for
// want of a run are not added (the list is still filled). A failure to open the database or
// to list the routes raises.
BuildResult buildTextGrid(const Job& job, TextGrid& grid, const RunMarks& marks = {}, bool tellUnmarked = true);

// After a rebuild: the values the operator can type or set (observer, instrument, rod,
// date, kind, distance, old/new) go from the grid as it stood to the rows of the same
// benchmark and interval in the rebuilt grid; a benchmark's attributes also to its other rows
// of the route that found no such row.
void keepTypedValues(const TextGrid& before, TextGrid& after);

// ---- Saving ----

// Value forms of the save: the cell unchanged, one blank for an empty cell; the shortest
// decimal text of the cell's leading number, "0" when it has none.
std::string textForm(const std::string& cell);
std::string numericForm(const std::string& cell);

// Writes the grid to EditTextData (every row of the job replaced in one transaction,
// RECNO 1, 2, 3 … in grid order) and to the text file at textPath (Shift-JIS, one line of
// fifteen TAB-ended values per row, CR LF; written under a temporary name and put in place
// only when complete). The stored rows of the routes in `keep` (routes whose builder
// failed) stay as they were, renumbered in their place, and the grid's rows of those
// routes are not written. True when everything was written; false with the message.
//
// The table and the file are both old or both new, also when the process is killed: the file's
// new bytes are written down in RAVOBOOK.journal beside the file before the transaction
// commits, and the next start of RAVOBOOK or RAVOHOME (Common::recoverHeightDiffSave, in
// shared/HeightDiffJournal.h) writes them when the transaction went through.
//
// The run marks given in the window go into EditData in the same transaction; a marked row
// that no longer stands unmarked as it was read fails the save, and nothing is written.
Outcome FcTextSave(const Job& job, const TextGrid& grid, const std::string& textPath,
                   const std::vector<FailedRoute>& keep = {}, const std::vector<UnmarkedSection>& marked = {});

// ---- Form rules ----

// The input check: the first row with a project number that lacks an observer,
// instrument, rod (empty or "0") or benchmark kind gives its message; rows of routes in
// `skip` are not saved and not checked. True when the grid may be saved.
Outcome FcTextInputCheck(const TextGrid& grid, const std::vector<FailedRoute>& skip = {});

// The instrument name of a classification number from ComShiyouKIkaimeiMst ("" when
// none). Errors pass to the caller.
std::string FcAccGetShiyouKikaimei(const Job& job, const std::string& code);

// A typed key in cell (row, col): digits into the one-byte attribute columns, digits into
// the distance of an odd row whose instrument is a Ni002/N3/NI002, digits and "/" into the
// date of a project whose sixth character is "4", backspace removes the last character.
// instrumentName looks an instrument name up by classification number. True when the cell
// changed.
bool FcTextKeyPress(TextGrid& grid, int row, int col, int keyAscii,
                    const std::function<std::string(const std::string&)>& instrumentName);

// The attribute tabs, in order: observer, instrument, rod, benchmark kind, old/new.
enum AttrTab : int { tabObserver = 0, tabInstrument = 1, tabRod = 2, tabKind = 3, tabOldNew = 4 };
// The grid column each tab writes.
int attributeColumn(int tab);
// The two fixed lists: items "code;name".
const std::vector<std::string>& kindItems();
const std::vector<std::string>& oldNewItems();
// Fills both lists; true.
bool FcTextSetCmbKubun(std::vector<std::string>& kinds, std::vector<std::string>& oldNew);
// The code and name labels of a chosen item; false (labels untouched) for an empty text.
bool pickAttribute(int tab, const std::string& comboText, std::string& code, std::string& name);

// Where the selection stands after a tab's button.
struct SelectionAfter {
    int row = 0, endRow = 0, col = 0;
};
// Writes the trimmed code label into the tab's column of every row between currentRow and
// selEndRow (either order) that has a project number; nothing when comboText is empty.
SelectionAfter FcTextSetGrid(TextGrid& grid, int tab, int currentRow, int selEndRow, const std::string& comboText,
                             const std::string& codeLabel);

}  // namespace fieldbook
