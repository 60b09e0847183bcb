#pragma once
// The variation calculation book of RAVOPRINT without its windows: the book's work rows (the
// printed entries, 30 a page, each later page opening with the previous page's last entry
// carried over), the points of its variation diagram and elevation profile, and the folding
// of route ends that both share.
//
// The two kinds of book, observed (HendokansokuboData) and results (KansokuSeikaDataHKSNB,
// on the orthometric or the ellipse basis), differ in their table, their route-end marks and
// a few columns; the rest is one design.

#include "dao/Dao.h"
#include "reports/core/ReportOutput.h"
#include "schema/Rows.h"
#include "vb/Variant.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace reports::core {

enum class KnsbKind { Observed, Results };

// Correction basis of a results book: 0 orthometric ("正標高"), 1 ellipse ("楕円").
constexpr int kHoseiOrthometric = 0;
constexpr int kHoseiEllipse = 1;

// Entries on a page of the book.
constexpr int kKnsbEntriesPerPage = 30;

// The book number of a combo text: the text before its first blank, the whole text when it
// has none. Kept as the stored text ("01" stays "01").
std::string knsbBookNumber(const std::string& comboText);

// One source row of a book: the row of its kind's table and the display number of its
// benchmark. The row of the other kind stays empty.
struct KnsbSourceRow {
    KnsbKind kind = KnsbKind::Observed;
    schema::HendokansokuboDataRow observed;    // an observed book's row
    schema::KansokuSeikaDataHKSNBRow results;  // a results book's row
    vb::Variant displayNumber;                 // 標石番号Dum of HyousekiNo; Null when the benchmark is unknown
};

// The rows of one book in book order (SaveOrder), with 標石番号Dum of HyousekiNo joined.
// `hoseiFlg` is used by the results book only.
std::vector<KnsbSourceRow> readKnsbRows(dao::Database& db, KnsbKind kind, const std::string& jobId,
                                        const std::string& bookNo, int hoseiFlg);

// A source row that the book shows, after route ends are folded.
struct KnsbKept {
    std::size_t row = 0;           // index into the source rows
    bool hasMeans = false;         // observed: the row opens a route-end group; means below
    std::string meanNow, meanPrev; // the averaged section values in the height format ("" when a value is blank)
    bool recomputed = false;       // observed: the row after a group; heights below
    // The carried heights; none where the group's height or a section value is blank (a book
    // without a previous survey): that cell stays blank, and so does the change.
    std::optional<double> heightNow, heightPrev;
    bool hasSection = false;       // results: the section value of the group's second "-2" row
    vb::Variant section;
};

// Folds the route ends of a book: the rows it shows, in order. Observed: a row whose row two
// places on is marked "-3" opens a group; the next three rows are left out and the row after
// them gets the heights carried by the mean section values; a blank height or section value
// leaves the carried value blank. Results: a row numbered "...F"
// followed by a "-2" row opens a group that runs to the second "-2" row. A group cut short by
// the end of the book ends it. Raises the vb error of a value that is no number.
std::vector<KnsbKept> foldKnsbRows(const std::vector<KnsbSourceRow>& rows, KnsbKind kind,
                                   const std::string& heightFormat);

// Where each shown entry stands: page and place (1 to 30). Page 1 holds entries 1 to 30;
// every later page opens with the previous page's last entry again, then 29 new ones.
struct KnsbPlace {
    std::size_t kept = 0;  // index into the folded rows
    int page = 1;
    int place = 1;
};
std::vector<KnsbPlace> pageKnsbEntries(std::size_t keptCount);

// Empties the work table of the kind (HendKnsbRpt or SeikaHendKnsbRpt) and fills it with the
// book's entries, page by page. One transaction: on an error nothing of it stays (the table is
// left empty and no stale rows of an earlier book remain) and the error passes to the caller.
void buildKnsbWorkRows(dao::Database& db, KnsbKind kind, const std::string& jobId, const std::string& bookNo,
                       int hoseiFlg, const std::string& heightFormat);

// Empties HendKnsbGraph and fills it with the book's diagram points: one per shown row, with
// the label " " + display number, the height and the variation, and the series label "(" +
// the first row's present date + ")". One transaction, as the work rows.
void buildKnsbGraph(dao::Database& db, KnsbKind kind, const std::string& jobId, const std::string& bookNo,
                    int hoseiFlg, const std::string& heightFormat);

// Both work tables of the book, the work rows and then the diagram points, as one change:
// when a builder fails, both tables keep their last whole content and WorkTableError names
// the builder (knsbWorkRowsProcedure or knsbGraphProcedure of the kind).
void buildKnsbWorkTables(dao::Database& db, KnsbKind kind, const std::string& jobId, const std::string& bookNo,
                         int hoseiFlg, const std::string& heightFormat);

// Template files and sheets of the two books; one page is rows 1 to 70, entry i of a page on
// block rows 8 + 2i and 9 + 2i.
const char* knsbTemplate(KnsbKind kind);
const char* knsbSheet(KnsbKind kind);
constexpr int kKnsbPageRows = 70;

// The sheet output of the book: the work rows into a copy of the template, one block of 70
// rows a page, then preview, print or PDF by mode. No work row: status Empty with the message.
// The ellipse basis (results book, `hoseiFlg` 1) shows "楕円" in F6 of every page. Pages are
// not limited by 16-bit row numbers.
OutputResult fnc_Print_HendKnsb(Spreadsheet& spreadsheet, dao::Database& db, KnsbKind kind, int mode,
                                const std::string& printerText, int hoseiFlg, const std::string& programFolder);

// The variation diagram and elevation profile of the book: a table of the benchmarks (display
// numbers, place groups, the observation periods) over two line charts a page, 50 points a
// page, every point charted; the data sheet holds the points of HendKnsbGraph.
const char* knsbDiagramTemplate(KnsbKind kind);
constexpr int kKnsbDiagramPageRows = 34;
constexpr double kKnsbDiagramPageHeight = 555;  // points from one page block to the next
constexpr int kKnsbPointsPerPage = 50;

// An axis minimum typed in a box: its leading number (0 for none), rounded.
long knsbAxisMinimum(const std::string& text);
// Before the print: "" when a minimum box is empty or a number (vb::isNumberText), else the
// message naming the box (caption) and its text.
std::string knsbMinimumProblem(const std::string& caption, const std::string& text);
// The width of an axis's tick labels in characters: the longer of its minimum and maximum.
int knsbLabelWidth(long minimum, long maximum);
// Left and width of a chart of `points` points whose value axis labels are `labelWidth`
// characters wide: the plot keeps its place under the benchmark columns (15 pt a point) and
// the chart grows to the left by the labels' width, for labels of any width.
struct KnsbChartPlace {
    double left = 0, width = 0;
};
KnsbChartPlace knsbChartPlace(bool variation, int labelWidth, int points);
// Pages of the diagram: one per 50 points (at least one); one more when a picture must go on
// a page of its own because the last chart page has no room right of its charts.
int knsbDiagramPages(int points, bool pictureNeedsOwnPage);
// Whether the picture finds room right of the charts of a page of `points` points.
bool knsbPictureBesideCharts(int points);
// The period text "YYYY年 MM月 ～ YYYY年 MM月" of two year-month fields; a Null or blank field gives
// nothing, and two of them no text at all.
std::string knsbPeriodText(const vb::Variant& from, const vb::Variant& to);

struct KnsbDiagramRequest {
    KnsbKind kind = KnsbKind::Observed;
    int hoseiFlg = 0;            // results book: the basis
    std::string jobId;
    std::string bookNo;          // the book number as stored ("01" stays "01")
    std::string jobFolder;       // the job's folder (its bmp_data holds the pictures)
    std::string programFolder;   // templates are there
    std::string hendoMin, hyokoMin;  // the two axis-minimum boxes
    std::string heightFormat = "###0.000";
    int mode = ModePreview;
    std::string printerText;
    std::function<void()> beforePreview;  // called just before a preview is shown
};

// The diagram output: reads HendKnsbGraph and the book, fills a copy of the template's two
// sheets and goes out by mode. No point: status Empty with the message; an error: the
// application is quit and the result carries the error's text.
OutputResult fnc_Print_Hendouzu2(Spreadsheet& spreadsheet, dao::Database& db, const KnsbDiagramRequest& rq);

// The book numbers of the job for the book list: observed books as the table returns them
// (Null skipped); results books of the basis in number order.
std::vector<std::string> knsbBookNumbers(dao::Database& db, KnsbKind kind, const std::string& jobId, int hoseiFlg);

// The axis minima kept per job and kind of book (Knsb_MinValue, RptIndex 1 observed, 2
// results): as box texts, "0" and "0" without a row.
int knsbRptIndex(KnsbKind kind);
std::pair<std::string, std::string> loadKnsbMinValues(dao::Database& db, KnsbKind kind, const std::string& jobId);
// A box text as the whole number it starts with ("-25" -25, "12-3" 12, "" and "-" 0).
long knsbMinValueOf(const std::string& text);
// Stores the two minima: adds the row of the job and kind, or changes the first one.
void saveKnsbMinValues(dao::Database& db, KnsbKind kind, const std::string& jobId, const std::string& hendoText,
                       const std::string& hyokoText);

// The title of a builder's error box.
const char* knsbWorkRowsProcedure(KnsbKind kind);
const char* knsbGraphProcedure(KnsbKind kind);

}  // namespace reports::core
