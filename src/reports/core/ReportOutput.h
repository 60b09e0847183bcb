#pragma once
// What every report form of RAVOPRINT shares apart from its windows: the module mdlMenu
// (fnc_NullToSpace, fnc_GetExcelApp), the program's spreadsheet application (Spreadsheet), the
// choice of the PDF printer, and the one object every sheet output runs through (ReportOutput:
// the application, the template opening, page set-up, the end by mode and the failure path).

#include "dao/Dao.h"
#include "sheet/Sheet.h"
#include "vb/CalendarDate.h"
#include "vb/Variant.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace reports::core {

// Output modes of a report form's output procedure.
enum OutputMode : int { ModePreview = 0, ModePrint = 1, ModePdf = 2 };

// A program's spreadsheet application, kept between its outputs: opened by the first output,
// left open with its unsaved copy by a preview so that the next output takes it over, quit and
// released by a print or PDF output and by a failed output, and quit when this object ends
// (with the program that made it). The program makes one and hands it to every report output;
// a test makes its own.
class Spreadsheet {
public:
    Spreadsheet() = default;
    ~Spreadsheet() { quit(); }
    Spreadsheet(const Spreadsheet&) = delete;
    Spreadsheet& operator=(const Spreadsheet&) = delete;

    // Takes the application that a preview left open, or starts a new, invisible one, and sets
    // its window state: normal when `normalWindow`, minimized otherwise.
    sheet::Application& fnc_GetExcelApp(bool normalWindow);
    // Quits the application, with every workbook still open in it unsaved, and releases it;
    // nothing when none is open.
    void quit();
    // Whether an application is open (from an output's start until its print, PDF or failure;
    // after a preview until the next output ends).
    bool isOpen() const { return app_ != nullptr; }
    // The open application (isOpen() must hold).
    sheet::Application& app() const { return *app_; }

private:
    std::unique_ptr<sheet::Application> app_;
};

// One blank for Null; any other value unchanged (an empty text stays empty).
vb::Variant fnc_NullToSpace(const vb::Variant& value);

// The one mark of a printed text shortened to its frame: a stored text longer than its frame
// prints whole and legible (an older job, a restored dump, a survey data file) ends in it.
extern const char* const kShortenedMark;  // "…"

// A stored text as a frame printing `length` characters (of either width) shows it: whole
// when it has no more, else its first length − 1 characters and the mark. The lengths are the
// ones schema/PrintedLengths.h names for the frame (and its entry box).
std::string printedText(const std::string& text, int length);
// The same for a value: a text longer than `length` shortened; Null, a number or a date as it is.
vb::Variant printedText(const vb::Variant& value, int length);
// The same for a frame whose length is counted in bytes of the code page (as the masters and
// the catalogue count a name typed in either width: a full-width character two bytes, a
// half-width one one): a text of no more bytes whole, a longer one the characters that fit
// with the mark.
std::string printedBytes(const std::string& text, int bytes);
vb::Variant printedBytes(const vb::Variant& value, int bytes);

// Whether a benchmark's display number is too long for one row of its cell
// (schema::kBenchmarkNumberLineBytes): the report then joins the cell with the one below it
// on the line's second row, where the number wraps.
bool numberTakesTwoRows(const vb::Variant& number);

// The active-printer text ("device on port") of the first installed printer whose device
// name contains `needle` (compared with case), or empty text when none does. The built-in
// PDF printer stands in for the PDF printer driver the forms look for by the name "Acrobat".
std::string choosePdfPrinter(const std::string& needle = "Acrobat");

// A builder of a report's work tables that failed: its name and the error's description.
class WorkTableError : public std::runtime_error {
public:
    WorkTableError(std::string procedure, const std::string& description)
        : std::runtime_error(description), procedure(std::move(procedure)) {}
    std::string procedure;
};

// Runs a report's builders in order as one change of the job database: when one fails,
// every work table keeps its last whole content and WorkTableError names the builder.
using WorkTableSteps = std::vector<std::pair<const char*, std::function<void()>>>;
void buildWorkTables(const WorkTableSteps& steps);

// Places the rows of a paged work table one after another, `perPage` to a page: the row's
// number over the whole report (from 1), its page (from 1) and its place on the page (1 to
// perPage). Rows that fill up the last page keep counting the numbers on, so no two rows of
// a table share a number.
class RowPaging {
public:
    explicit RowPaging(int perPage) : perPage_(perPage) {}
    // Moves to the next row.
    void next() {
        ++number_;
        if (++position_ > perPage_) {
            position_ = 1;
            ++page_;
        }
    }
    long number() const { return number_; }
    int page() const { return page_; }
    int position() const { return position_; }
    // Places left free on the last page: none when it is full, all of page 1 with no row.
    int freeOnLastPage() const { return perPage_ - position_; }

private:
    int perPage_;
    long number_ = 0;
    int page_ = 1;
    int position_ = 0;
};

// A value read as a date, as text "yyyy/mm/dd" with the year always in four digits (year 123
// is "0123", never "23" or "123"). Null gives Null; a text that is no date raises error 13.
vb::Variant reportDateText(const vb::Variant& value);

// The day a stored date names, in any form the suite's programs and older jobs keep: digits of
// either width or kanji numerals, a western year of four digits or an era's year (明治 to 令和,
// or M, T, S, H, R; 元 for its first year), parted by 年月日 or by "/", "." or "-", with or
// without leading zeros, or eight digits; the day's weekday after it ("(金)") and a time of day
// ("2005/04/01 0:00:00", "２３時５９分５９秒") are left aside (vb::storedDay). Nothing when
// the text names no day of the calendar. For printing only: what a
// computation reads as a date is read by the place's own rule (vb::readDateAt).
std::optional<vb::CalendarDate> storedDay(const std::string& stored);
// A stored reference date of the variation correction (基準観測日) as the reports print it:
// "yyyy/mm/dd" when it reads as a date by the reference date's rule (a date value, or a text
// in one of that rule's forms, "20240101" among them); Null gives Null. A text that reads as
// no date raises error 13 naming it, unless `asStored`: then a date cell shows the date, so a
// stored form that names a day (storedDay: "平成十七年四月一日", "２００５／０４／０１",
// "2005/04/01 0:00:00") is that day as "yyyy/mm/dd", one that starts with a day and goes on
// with more ("平成17年12月31日(土) 午後13時") that day followed by "…" (vb::printedDay), and any
// other the trimmed text as stored with its full-width digits, letters and signs in
// half-width, so that it prints whole in the date columns.
vb::Variant referenceDateText(const vb::Variant& value, bool asStored = false);
// A stored date of a cell that holds a label as well (the variation book's observation dates):
// a text that names a day as that day, followed by "…" where more was stored after it
// (vb::printedDay); any other value as it stands.
vb::Variant dayOrAsStored(const vb::Variant& value);
// The day a stored date names or starts with (vb::readStoredDay) written by `pattern` (a printf
// pattern of the year, month and day: "%04d年%02d月%02d日"; the year's last two digits alone
// with `twoDigitYear`), followed by "…" where more was stored; nothing when the value names no
// day.
std::optional<std::string> storedDayText(const vb::Variant& value, const char* pattern, bool twoDigitYear = false);
// Writes a reference date into a cell as text (the cell's format set to text first), so that
// no stored form is read as a number or pushed through a date format it does not fit; a
// text that is no date prints as stored.
void putReferenceDate(sheet::Range cell, const vb::Variant& value);
// Writes a stored date into a date cell, which keeps its own format: a text naming a day as
// that day (referenceDateText), read by the cell as the date; any other text as text; a value
// that is no text as it is; Null leaves the cell as it is.
void putStoredDate(sheet::Range cell, const vb::Variant& value);

// The display numbers of a job's benchmarks, read from HyousekiNo once: a report looks up
// every benchmark it prints in memory rather than asking the database once per row (the
// table has no index, so each question read it whole).
class DisplayNumbers {
public:
    DisplayNumbers(dao::Database& db, const std::string& jobId);
    // The display number of a benchmark (Null for Null): its 標石番号Dum whole (of the first
    // row stored for it; two that share their first characters never print alike), or the number itself when HyousekiNo does
    // not know it; Null when that is empty (an empty number is written only as Null).
    // Numbers match without regard to the case of Latin letters, as the table compares them.
    vb::Variant of(const vb::Variant& number) const;
    // The 標石番号Dum stored for a benchmark as it stands (of its first row), Null when the
    // table has no row for it or the number is Null: what a join on the table gives.
    vb::Variant stored(const vb::Variant& number) const;

private:
    struct Entry {
        std::string key;  // the number with Latin letters upper-cased
        vb::Variant dum;  // its 標石番号Dum
    };
    // The stored 標石番号Dum of a number, nullptr when the table has no row for it.
    const vb::Variant* find(const vb::Variant& number) const;
    std::vector<Entry> byNumber_;  // by key, one entry a key
};

// One look-up of a single benchmark (reads the job's display numbers; a report uses
// DisplayNumbers once for all its rows).
vb::Variant benchmarkDisplayNumber(dao::Database& db, const std::string& jobId, const vb::Variant& number);

// How an output ended.
struct OutputResult {
    enum Status { Done, Empty, Failed } status = Done;
    std::string message;  // the message to show (the empty-report text, or the error's text)
    bool ok() const { return status == Done; }
};

// The empty-report message.
extern const char* const kNoDataMessage;

// A sheet output of a report form: its template, sheet and page set-up, and how it ends.
struct SheetOutputRequest {
    std::string programFolder;  // the report program's own folder (templates are there)
    std::string templateFile;   // "rptDaenHoseichiHyou.xls"
    std::string sheetName;      // "rptDaenHoseichiHyou"
    // Copy every sheet of the template (a chart's data sheet beside the printed one), not only
    // the printed sheet.
    bool allSheets = false;
    int orientation = sheet::xlPortrait;
    int paperSize = sheet::xlPaperA4;
    int mode = ModePreview;
    std::string printerText;    // mode 2: the PDF printer's "device on port"
    std::string title;          // the print job's (and PDF document's) title; the sheet's name when empty
    std::function<void()> beforePreview;  // run just before a preview is shown
};

// The title of a report's print job: the report's name and what it was printed for (project,
// route, job), so that the jobs of a shared queue can be told apart.
std::string printJobTitle(const std::string& report, const std::string& detail);

// One output of a report: the program's application, the template it opens and the request
// that says how the output ends. A report reads its data first, then opens the template, fills
// the sheet and finishes; run() does the three with the failure path around them.
class ReportOutput {
public:
    ReportOutput(Spreadsheet& spreadsheet, SheetOutputRequest request)
        : spreadsheet_(spreadsheet), rq_(std::move(request)) {}

    // Takes the application (the one a preview left open, or a new invisible one) and opens
    // the template: its report sheet (or, with allSheets, every sheet) is copied into a new
    // workbook, the report sheet's orientation and paper size are set, the template is closed
    // and the new workbook is the active one. Returns the report sheet.
    sheet::Worksheet& openTemplate();
    // What openTemplate opened.
    sheet::Application& app() const { return *app_; }
    sheet::Workbook& book() const { return *book_; }
    sheet::Worksheet& sheet() const { return *sheet_; }
    const SheetOutputRequest& request() const { return rq_; }

    // Selects the report sheet and ends by mode: a preview, or a print (on the PDF printer in
    // ModePdf) as one job titled by the request, after which the application is released.
    void finish();

    // openTemplate, `fill`, finish. Any failure on the way quits and releases the application:
    // nothing is printed and the result carries the error's text.
    OutputResult run(const std::function<void(sheet::Worksheet&)>& fill);

private:
    Spreadsheet& spreadsheet_;
    SheetOutputRequest rq_;
    sheet::Application* app_ = nullptr;
    sheet::Workbook* book_ = nullptr;
    sheet::Worksheet* sheet_ = nullptr;
};

// The output of a report that only fills its sheet: ReportOutput(spreadsheet, request).run(fill).
OutputResult runSheetOutput(Spreadsheet& spreadsheet, const SheetOutputRequest& request,
                            const std::function<void(sheet::Worksheet&)>& fill);

// The end every sheet output shares, on the sheet selected of the open application: a preview
// (after beforePreview), or a print (on the PDF printer in ModePdf) as one job titled `title`,
// after which the workbook is closed without saving and the application quit and released.
void showOrPrint(Spreadsheet& spreadsheet, int mode, const std::string& printerText, const std::string& title,
                 const std::function<void()>& beforePreview = {});

// An output that failed: the application is quit and released; the result carries the
// error's text.
OutputResult failedOutput(Spreadsheet& spreadsheet, const std::exception& e);

// The request of an A4 portrait sheet, the page set-up of every report of the program.
SheetOutputRequest a4PortraitRequest(const std::string& programFolder, const std::string& templateFile,
                                     const std::string& sheetName, int mode, const std::string& printerText);

// Repeats the template's first page (rows 1 to `pageRows`) below itself until the sheet has
// `pages` pages; a single page is left as it is.
void repeatFirstPage(sheet::Worksheet& ws, int pageRows, long pages);

}  // namespace reports::core
