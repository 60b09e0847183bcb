#pragma once
// The deviation tables that the deviation program saved, printed: the table of one observer
// (or one instrument) and the table of a project's whole line. Each has its work tables
// (detail rows 40 to a page, the head and the totals once per page) and its sheet output.

#include "dao/Dao.h"
#include "reports/core/ReportOutput.h"
#include "schema/Rows.h"
#include "vb/Variant.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace reports::core {

// Detail rows on a page of either table; page numbers are 16-bit (at most 32767).
constexpr int kHensaRowsPerPage = 40;

// Per observer or instrument: the template (workbook and sheet of the same name) by kind,
// one page is rows 1 to 64, data lines from row 12.
extern const char* const kKansokuObserverTemplate;    // "rptKansokuHensaHyou"
extern const char* const kKansokuInstrumentTemplate;  // "rptKansokuHensaHyou2"
constexpr int kKansokuPageRows = 64;
constexpr int kKansokuFirstDataRow = 12;

// Whole line: one page is rows 1 to 50, data lines in rows 6 to 45 and the totals block of a
// full page in rows 46 to 50 of the same page.
extern const char* const kZensenTemplate;  // "rptHensaZensen"
constexpr int kZensenPageRows = 50;
constexpr int kZensenFirstDataRow = 6;

// The table of an observer (kind 0) or an instrument (kind 1) as chosen on the form; the
// project as its box holds it (its first nine characters select).
struct KansokuChoice {
    std::string project;
    std::string classNo;
    std::string tableNo;
    int kind = 0;
};

// The template (and sheet) name of a kind.
const char* kansokuTemplateName(int kind);

// The choice lists of the per-observer form: distinct project numbers of the kind (ordered),
// classification numbers of a project, table numbers of a classification number (ordered).
std::vector<std::string> kansokuProjectNumbers(dao::Database& db, const std::string& jobId, int kind);
std::vector<std::string> kansokuClassNumbers(dao::Database& db, const std::string& jobId, int kind,
                                             const std::string& projectText);
std::vector<std::string> kansokuTableNumbers(dao::Database& db, const std::string& jobId, int kind,
                                             const std::string& projectText, const std::string& classNo);
// The job's projects that have a whole-line table, ordered.
std::vector<std::string> zensenProjectNumbers(dao::Database& db, const std::string& jobId);

// The text right-aligned in six characters (a longer text keeps its last six).
std::string fnc_RightAlign6(const std::string& text);
// A stored yyyymmdd date as yyyy/mm/dd; a value that reads as no number stays as stored.
vb::Variant hensaDateText(const vb::Variant& stored);
// "ｍの２乗＝(0.25×<sum>)÷<count>" from the stored texts.
std::string squaredDeviationFormula(const vb::Variant& sum, const vb::Variant& count);

// The builders of the per-observer work tables. Each empties its table and refills it for the
// choice in one transaction; an error passes to the caller and the table keeps what it held.
// The detail builder gives the page count (1 when there is no row).
int sub_CreateKansokushaDetRpt(dao::Database& db, const std::string& jobId, const KansokuChoice& choice);
void CreateKansokushaHeadRpt(dao::Database& db, const std::string& jobId, const KansokuChoice& choice, int pages);
void sub_CreateKansokushaFootRpt(dao::Database& db, const std::string& jobId, const KansokuChoice& choice, int pages);

// The builders of the whole-line work tables, as above.
int sub_CreateZensenDetRpt(dao::Database& db, const std::string& jobId, const std::string& projectText);
void sub_CreateZensenFootRpt(dao::Database& db, const std::string& jobId, const std::string& projectText, int pages);

// The whole-line totals saved for a project number in the job: the distance, chain,
// sign-count and UUperS sums and the standard deviation; nothing when there are none.
std::optional<schema::HensaZensenFootRow> zensenFootRow(dao::Database& db, const std::string& jobId,
                                                       const std::string& project);

// All work tables of a report, built in order as one change: when a builder fails, every
// work table keeps its last whole content and WorkTableError names the builder.
void buildKansokushaWorkTables(dao::Database& db, const std::string& jobId, const KansokuChoice& choice);
void buildZensenWorkTables(dao::Database& db, const std::string& jobId, const std::string& projectText);

// The sheet outputs: the work tables of the choice into a copy of the template, then preview,
// print or PDF by mode. A work table without rows: status Empty with the message. `tokyu` 1
// shows round-trip differences to 0.1 mm.
OutputResult fnc_Print_KansokushaHensahyou(Spreadsheet& spreadsheet, dao::Database& db, const KansokuChoice& choice,
                                           int tokyu, int mode, const std::string& printerText,
                                           const std::string& programFolder);
OutputResult fnc_Print_ZensenHensahyou(Spreadsheet& spreadsheet, dao::Database& db, const std::string& projectText,
                                       int mode, const std::string& printerText, const std::string& programFolder);

}  // namespace reports::core
