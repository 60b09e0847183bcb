#pragma once
// The area and route-map cover sheets: the field-book cover, the area-map attachment of the
// preliminary report, the results-table cover and the route map on its back. Each is one
// sheet of the template 地域図.xls filled from the texts the sheet data entry stored for a
// project, with the job's map picture.

#include "dao/Dao.h"
#include "reports/core/ReportOutput.h"

#include <functional>
#include <string>
#include <vector>

namespace reports::core {

extern const char* const kCoverTemplate;  // "地域図.xls"

enum class CoverLayout { Cover, Attachment, Back };

// One sheet kind: the option's caption, its data table, template sheet, picture file, cell
// layout and where and how large the picture goes.
struct CoverKind {
    const char* caption;
    const char* table;
    const char* sheetName;
    const char* picture;
    CoverLayout layout;
    const char* pictureAnchor;
    const char* pictureFrame;  // the ruled box the picture is fitted in
    double pictureFactor;
};

constexpr int kCoverKindCount = 4;
// The kind of an option index (0 to 3); error 9 for any other index.
const CoverKind& coverKind(int index);

// Adds, through `add`, the distinct project numbers of the job that have a row in the kind's
// table, in project-number order. Errors pass to the caller; what was added stays added.
void coverProjectNumbers(dao::Database& db, const std::string& jobId, int kind,
                         const std::function<void(const std::string&)>& add);

// "ggge年mm月dd日" of a stored date text yyyy/mm/dd: the era name in full and the era year
// whole (令和123年, never 23); empty text for a blank value. A text that is no date raises
// error 13.
std::string coverEraDate(const vb::Variant& value);

// The route list of a cover: the distinct route numbers of the project's sections (deleted
// ones too; Null or empty ones not), in route order, each as "（" & characters 3 on & ")".
std::vector<std::string> coverRouteTexts(dao::Database& db, const std::string& jobId, const std::string& project);

// The cell of the n-th route (from 1): three a row in D, E and F from row 52. The template
// keeps rows 52 to 56 for the first fifteen; further routes go on in the rows below them.
std::string coverRouteCell(int n);

// What a sheet output of these forms needs besides its own choices.
struct SheetOutputContext {
    std::string jobId;          // CurJobId
    std::string programFolder;  // the template is there
    std::string jobFolder;      // JobFolder (pictures in its bmp_data)
    int mode = ModePreview;
    std::string printerText;    // mode 2
    // Told when the picture file is missing; the sheet is then produced without it.
    std::function<void(const std::string&)> notice;
};

// The sheet of the kind for the project (as the list shows it): rows of the kind's table,
// then the template's sheet copied, filled, and previewed, printed or printed to PDF. No
// row: status Empty. Any failure: status Failed with the error's text, nothing printed.
OutputResult coverSheetOutput(Spreadsheet& spreadsheet, dao::Database& db, int kind, const std::string& project,
                              const SheetOutputContext& ctx);

}  // namespace reports::core
