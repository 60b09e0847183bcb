#pragma once
// The accuracy-control sheet of one project: the header the accuracy-control entry stored,
// the observers, instruments and rods named there with their deviation figures, the
// whole-line deviation, the area name, the user's company and the job's map picture, on the
// sheet 精度管理 of the template 地域図精度管理.xls.

#include "dao/Dao.h"
#include "reports/core/CoverSheet.h"
#include "reports/core/ReportOutput.h"

#include <functional>
#include <string>

namespace reports::core {

extern const char* const kSeidoTemplate;  // "地域図精度管理.xls"
extern const char* const kSeidoSheet;     // "精度管理"
extern const char* const kSeidoPicture;   // "精度管理表.bmp"

// Adds, through `add`, the project numbers of the job's header rows in project order (every
// row, as stored). Errors pass to the caller.
void seidoProjectNumbers(dao::Database& db, const std::string& jobId, const std::function<void(const std::string&)>& add);

// The kind of survey by the sixth character of the project number: 1 改測, 2 検測, 3 特定,
// 4 地盤沈下, 7 本作業での検測; anything else empty text.
std::string seidoSurveyKind(const std::string& project);

// "水準", the experience right-aligned in two characters (full-width blanks before a shorter
// value), "年". A longer value is printed whole: 123 years stay 123.
std::string seidoExperienceText(const vb::Variant& years);

// "検定年月日：yyyy年mm月dd日" cut by position from the stored yyyy/mm/dd (labels alone for
// an empty date).
std::string seidoCheckDateText(const vb::Variant& date);

// The sheet for the project (trimmed here) and the user's company name: header row, then the
// template's sheet copied, filled, and previewed, printed or printed to PDF. No header row:
// status Empty. Any failure: status Failed with the error's text, nothing printed.
OutputResult seidoSheetOutput(Spreadsheet& spreadsheet, dao::Database& db, const std::string& projectText,
                              const std::string& companyName, const SheetOutputContext& ctx);

}  // namespace reports::core
