#pragma once
// The variation-correction computation table of one project and route: its work rows (one
// per corrected benchmark row, 30 to a page, pair means on the mean rows) and its sheet
// output, every benchmark row on two sheet lines (new-point figures, then the ordinary ones).

#include "dao/Dao.h"
#include "reports/core/ReportOutput.h"

#include <string>
#include <vector>

namespace reports::core {

// Template and sheet of the table; one page is rows 1 to 72, data lines in rows 11 to 70.
extern const char* const kHendTemplate;
extern const char* const kHendSheet;
constexpr int kHendPageRows = 72;
constexpr int kHendRowsPerPage = 30;
constexpr int kHendFirstDataRow = 11;
// Pages whose work rows the output reads at once: the rows go into the sheet a block of
// pages at a time, so a long route never has all its rows in memory beside the sheet.
constexpr int kHendPagesPerRead = 40;

// The distinct project numbers of the job's variation corrections, as the database returns
// them; the distinct route numbers of a project (the first 9 characters of `projectText`).
std::vector<std::string> hendProjectNumbers(dao::Database& db, const std::string& jobId);
std::vector<std::string> hendRouteNumbers(dao::Database& db, const std::string& jobId, const std::string& projectText);

// The project and route as the work table stores them and as the output selects them:
// characters 3 to 9 of the project's first 9 characters; characters 3 to 8 of the route
// filled up with blanks to 8 characters (so a route typed shorter is still found).
std::string hendProjectKey(const std::string& projectText);
std::string hendRouteKey(const std::string& routeText);

// Empties HendHoseiChiHyouDataRpt and fills it with the corrected rows of the project and
// route, numbered and cut into pages of 30, the last page filled up with rows that carry
// only their number and page. `tokyu` 1 keeps four decimals in the pair means, any other
// grade three. The work is one transaction: on an error (a Null benchmark number, a pair
// whose mean elapsed days are 0, ...) nothing of it stays and the error passes to the caller.
void sub_CreateHendHoseiChiHyouRpt(dao::Database& db, const std::string& jobId, int tokyu,
                                   const std::string& projectText, const std::string& routeText);

// The sheet output: the rows of the project and route into a copy of the template, then
// preview, print or PDF by mode. No row: status Empty with the message.
OutputResult fnc_PrintHendHoseichiHyou(Spreadsheet& spreadsheet, dao::Database& db, int mode,
                                       const std::string& printerText, const std::string& projectText,
                                       const std::string& routeText, const std::string& heightFormat,
                                       const std::string& programFolder);

}  // namespace reports::core
