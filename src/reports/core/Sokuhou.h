#pragma once
// The preliminary report (速報) of one data kind, project, route and report number as the
// preliminary results program saved it: the choice lists, the run's arguments, the axis
// minima of its two charts, the work tables (report lines two printed lines each, 14 to a
// page; one page head per page; the two variation series) and the sheet output with the
// single-report and the continuous variation chart.

#include "dao/Dao.h"
#include "reports/core/CoverSheet.h"
#include "reports/core/ReportOutput.h"
#include "schema/PrintedLengths.h"

#include <optional>
#include <string>
#include <vector>

namespace reports::core {

extern const char* const kSokuhouTemplate;   // "rptSokuhou.xls"
extern const char* const kSokuhouSheet;      // "rptSokuhou"
extern const char* const kSokuhouDataSheet;  // "rptSokuhouData"
constexpr int kSokuhouPageRows = 76;
constexpr int kSokuhouLinesPerPage = 14;
constexpr int kSokuhouFirstLineRow = 13;
// The longest texts a page's head prints whole and legible in its frames, full-width
// characters, at no less than 6 pt on paper (the page prints at its zoom): the district
// (地区名漢字, the catalogue's 250 bytes) on three lines, the company (the length the programs
// store it, as the covers and the accuracy sheet print it whole) on two, the observer
// (観測者名漢字, which the observer master takes no longer) on two, the instrument on three and
// the rod on two. A longer stored text prints shortened with the mark. The district and the
// observer are counted in bytes, as the catalogue and the master take them: as many
// half-width characters as twice their full-width length print whole.
constexpr int kSokuhouDistrictLength = schema::kDistrictLength;
constexpr int kSokuhouDistrictBytes = schema::kDistrictBytes;
constexpr int kSokuhouCompanyLength = schema::kCompanyLength;
constexpr int kSokuhouObserverLength = schema::kObserverKanjiLength;
constexpr int kSokuhouObserverBytes = schema::kObserverKanjiBytes;
constexpr int kSokuhouInstrumentLength = 54;
constexpr int kSokuhouRodLength = 36;
// A line's remark (備考1, 備考2), full-width characters: one line of its frame at 6 pt on paper.
constexpr int kSokuhouRemarkLength = 7;

// The items of the data-kind list: the digit, two blanks and the description.
extern const char* const kSokuhouDataKinds[5];

// A route as the report keys hold it: the text padded with blanks or cut to 8 characters.
std::string sokuhouRouteKey(const std::string& routeText);

// The cascading lists, from the saved report rows of the job: the project numbers of a data
// kind (the first character of `kindText`), the routes of a project, the report numbers of a
// route (its text padded or cut to 8 characters). Every value is bound.
std::vector<std::string> sokuhouProjects(dao::Database& db, const std::string& jobId, const std::string& kindText);
std::vector<std::string> sokuhouRoutes(dao::Database& db, const std::string& jobId, const std::string& kindText,
                                       const std::string& project);
std::vector<std::string> sokuhouReportNumbers(dao::Database& db, const std::string& jobId,
                                              const std::string& kindText, const std::string& project,
                                              const std::string& routeText);

// The one key of a run: the builders write the work tables under it and the output selects
// them by it. The head builder takes the project and report numbers over from the head row.
struct SokuhouRun {
    std::string project;
    std::string route;  // 8 characters
    std::string reportNo;
    std::string kind;   // "0" to "4"
};

// Empties the five work tables, writes the run's arguments (the four texts as the form holds
// them) into ArgTable and reads them back as the run's key.
SokuhouRun writeArgTable(dao::Database& db, const std::string& projectText, const std::string& routeText,
                         const std::string& reportText, const std::string& kindText);
// The run's key from ArgTable's row: each value trimmed, the route padded to 8 characters;
// blanks when the table has no row.
SokuhouRun ReadArgTable(dao::Database& db);

// The axis minima as the boxes show them: the stored values, a Null as one blank; both empty
// while nothing is stored.
struct MemoriTexts {
    std::string hendo, hyoko;
};
MemoriTexts readMemori(dao::Database& db);
// The minimum of a diagram's axis a box's text stands for: the number (vb::isNumberText;
// an empty box gives 0) rounded half to even; nothing when the text is no number ("1-2") or
// the number lies outside -32768 to 32767.
std::optional<short> memoriValue(const std::string& text);
// The message for a minimum box whose text memoriValue refuses (caption: the box's label).
std::string memoriMessage(const std::string& caption, const std::string& text);
// Replaces the stored minima by the two values.
void sub_SaveMemori(dao::Database& db, short hendo, short hyoko);

// The report lines of the run into SokuhoData (two printed lines a row, 14 rows a page);
// returns the number of pages (1 without rows). Errors pass to the caller.
int CreateSokuhouData(dao::Database& db, const std::string& jobId, const SokuhouRun& run);
// One head row per page into SokuhoHead, found by the run's own route and data kind; the
// run's project and report numbers become those of the head row. No head: nothing written.
void CreateSokuhouHead(dao::Database& db, const std::string& jobId, const std::string& companyName,
                       SokuhouRun& run, int pages);
// The single-report series (SokuhoHendouData) and the continuous one (SokuhouGraph). A
// benchmark without a display number stops the series with a message naming it.
void CreateHendouData(dao::Database& db, const std::string& jobId, const SokuhouRun& run);
void CreateRenzokuHendouData(dao::Database& db, const std::string& jobId, const SokuhouRun& run);

// A display number right-aligned in 10 bytes of its Shift-JIS form: blanks in front of a
// shorter one; of a longer one the last characters that fit, a double-byte character never
// cut in two (a blank fills the byte left over).
std::string sokuhouChartLabel(const std::string& displayNumber);

// The build chain: the work tables emptied, the arguments written and read back, then the
// four builders, each only after the one before succeeded. On a failure `failedStep` names
// the step (the message box's title) and `message` says what went wrong.
struct SokuhouChain {
    bool ok = false;
    SokuhouRun run;
    int pages = 0;
    std::string failedStep;
    std::string message;
};
SokuhouChain fnc_CreateSokuhouTables(dao::Database& db, const std::string& jobId, const std::string& companyName,
                                     const std::string& projectText, const std::string& routeText,
                                     const std::string& reportText, const std::string& kindText);

// The sheet output of the run's work tables: heads and lines page by page, the two charts,
// the report's picture, then preview, print or PDF by the context's mode. `pdf` keeps the
// template's margins. No head or no line: status Empty.
struct SokuhouPrintRequest {
    SokuhouRun run;
    int tokyu = 1;
    std::string heightFormat = "###0.0000";
    bool pdf = false;
};
OutputResult fnc_PrintSokuhou(Spreadsheet& spreadsheet, dao::Database& db, const SokuhouPrintRequest& rq,
                              const SheetOutputContext& ctx);

}  // namespace reports::core
