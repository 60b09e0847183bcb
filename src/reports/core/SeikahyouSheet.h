#pragma once
// The output of the results tables (成果表) of the ellipse and variation kinds: the driver that
// selects the work rows the build left and the portrait sheet, one A4 page per 69-row block of
// the template, 18 two-row lines a page in rows 10 to 45, the route's footer block from row 48.

#include "dao/Dao.h"
#include "reports/core/ReportOutput.h"
#include "reports/core/Seikahyou.h"
#include "reports/core/SeikahyouSheetRows.h"

#include <string>
#include <vector>

namespace reports::core {

// One page block of the portrait sheet and its data area.
constexpr int kPortraitPageRows = 69;
constexpr int kPortraitFirstDataRow = 10;
constexpr int kPortraitLastDataRow = 45;
constexpr int kPortraitFooterRow = 48;
constexpr int kPortraitFooterGroupRows = 5;
// Observer/instrument/rod groups the footer frame of a portrait page holds (rows 48 to 67).
constexpr std::size_t kPortraitFooterGroups = 4;
// Pages the footer groups of a route take: the first data page, then one more for every
// further four groups (at least 1).
inline long portraitFooterPages(std::size_t groups) {
    return groups <= kPortraitFooterGroups
               ? 1
               : 1 + static_cast<long>((groups - kPortraitFooterGroups + kPortraitFooterGroups - 1) / kPortraitFooterGroups);
}

// What differs between the portrait sheets of the two kinds.
struct PortraitSheetKind {
    SeikahyouKind kind;
    const char* templateFile;    // "rptSeikahyou.xls"
    const char* sheetName;       // "rptSeikahyou"
    const char* picturePrefix;   // the route picture's name before the route number
    const char* setCaption;      // column C of the lower row of a set-closing row
    bool referenceDate;          // the page head carries 基準観測日 in O9
    bool footerOnEveryPage;      // later pages rewrite the first footer group from their data kind
};

// The portrait sheet of a kind; nullptr for a kind without one.
const PortraitSheetKind* portraitSheetKind(SeikahyouKind kind);

// The output driver: the work rows of the project (and for the portrait sheet the route, its
// head rows and the footer rows of its data kind) into a copy of the kind's template, then
// preview, print or PDF. Nothing selected: status Empty with the message, and nothing is
// opened. The landscape sheets of every kind, the portrait sheets of the ellipse and
// variation kinds.
OutputResult PrintSeikahyou(Spreadsheet& spreadsheet, dao::Database& db, const SeikahyouRequest& rq,
                            const SeikahyouOutputRequest& out);

// The whole chain of an output button: the work tables are built, and only when that went
// through are they printed; a failing build is answered with its step and error, and nothing
// is printed.
OutputResult outputSeikahyou(Spreadsheet& spreadsheet, dao::Database& db, const SeikahyouRequest& rq,
                             SeikahyouOutputRequest out);

}  // namespace reports::core
