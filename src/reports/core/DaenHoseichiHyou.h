#pragma once
// The ellipse-correction amount table: its two work tables and its sheet output. Ten route
// sections on each portrait A4 page, five in a left and five in a right column.

#include "dao/Dao.h"
#include "reports/core/ReportOutput.h"
#include "schema/PrintedLengths.h"

#include <string>
#include <vector>

namespace reports::core {

// Template and sheet of the table; one page is rows 1 to 60.
extern const char* const kDaenTemplate;
extern const char* const kDaenSheet;
constexpr int kDaenPageRows = 60;
constexpr int kDaenSectionsPerPage = 10;
// The longest place name (自首末地, 至首末地, full-width characters) the table prints whole and
// legible in its cell: shrunk to no less than 6 pt, then on two lines. The section grid of the
// correction program takes no more.
constexpr int kDaenPlaceNameLength = schema::kSectionPlaceNameLength;

// The distinct project numbers of the job's ellipse-correction sections, as the database
// returns them.
std::vector<std::string> daenProjectNumbers(dao::Database& db, const std::string& jobId);

// Empties DaenHoseiChiHyouRpt and fills it with the sections of the project (the first 9
// characters of `projectText`), ordered by route and SaveOrder, ten to a page. The work is
// one transaction: on an error nothing of it stays and the error passes to the caller.
void CreateDaenHoseiChiHyouRpt(dao::Database& db, const std::string& jobId, const std::string& projectText);

// Empties DaneHoseiChiHyouCap and adds one row for each odd position of each page.
void CreateDaneHoseiChiHyouCap(dao::Database& db);

// Both work tables, the sections and then the caption rows, as one change: when a builder
// fails, both keep their last whole content and WorkTableError names the builder.
void buildDaenWorkTables(dao::Database& db, const std::string& jobId, const std::string& projectText);

// The sheet output: the rows of DaenHoseiChiHyouRpt into a copy of the template, then
// preview, print or PDF by mode. Empty work table: status Empty with the message.
OutputResult fnc_PrintDaenHoseichiHyou(Spreadsheet& spreadsheet, dao::Database& db, int mode,
                                       const std::string& printerText, const std::string& projectText,
                                       const std::string& programFolder);

}  // namespace reports::core
