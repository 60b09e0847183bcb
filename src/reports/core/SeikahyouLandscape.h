#pragma once
// The landscape results tables (成果表) of the four kinds, drawn by one engine: A4 landscape
// pages of 42 sheet rows, the routes of a project one after another. A page holds up to 17
// two-row data lines and a closing line with the page subtotal (row 42), the observer blocks
// of its routes beside them (12 rows each, at rows 7, 19 and 31), and in its heading row 2 the
// from and to places and the list of the routes printed on it. Short routes share a page
// when their lines and observer blocks fit; a long route runs on, each later page opening
// with the row that closed the page before. The empty line after a set-closing row counts as
// a line, and a group that would need a fourth observer block opens the next page, so that
// nothing of a page reaches into the next one.
//
// The walk lays the whole sheet out first (which cells get which value, format or rule);
// the page count is then the count of the pages the layout reached, so the template page is
// copied for every page before any cell is written, and nothing falls below the last copy.

#include "reports/core/SeikahyouSheetRows.h"

namespace reports::core {

// One landscape page block and its rows.
constexpr int kLandscapePageRows = 42;
constexpr int kLandscapeRouteLineRow = 2;   // 自, 至 and the route list
constexpr int kLandscapeFirstHeadRow = 7;   // the first route's head row, the first observer block
constexpr int kLandscapeBlockRows = 12;     // rows of an observer block
constexpr int kLandscapeMaxBlocks = kLandscapeBlocks;  // observer blocks of a page
constexpr int kLandscapeEndLine = 18;       // the line of the page's closing line (row 42)

// How a cell of a data line is written.
enum class LandscapeFill {
    Trimmed,     // the format set first, then the value without blanks around it (Null: empty text)
    Stored,      // the value as stored (Null leaves the cell)
    Tenths,      // grade 1: the value times ten (a number); other grades: the value formatted "#0"
    TenthsIfSet  // as Tenths, only when the value is not empty
};

struct LandscapeCell {
    int col;
    bool lower;         // the lower (section) row of the line
    SeikahyouCol src;
    LandscapeFill fill;
    const char* format; // nullptr: the height format of the job's grade
};

// What differs between the landscape sheets of the four kinds.
struct LandscapeSheetKind {
    SeikahyouKind kind;
    const char* templateFile;         // "rptSeikahyouYoko.xls"
    const char* sheetName;            // "rptSeikahyouYoko"
    const char* distanceFormat;       // distance of a data line (column I)
    const char* setupsFormat;         // setups of a data line (column J)
    const char* closingDistanceFormat;  // page subtotal on the closing line (I)
    const char* closingSetupsFormat;    // (J)
    bool temperatureRuleA;            // ellipse, orthometric: grade 2 prints no zero temperature or correction
    std::vector<LandscapeCell> kindCells;     // columns N, O, P of a data line
    std::vector<LandscapeCell> closingCells;  // columns N, O, P of the closing line (from the row opening the next page)
    bool trimmedNames;                // the route head compares observer, instrument and rod trimmed
    bool referenceDate;               // the route head carries 基準観測日 in Q
    bool trimmedRemarks;              // remarks in Q without blanks around them
    bool routeHeadAtPageTop;          // a page's first line writes route and project numbers (else only 至)
    int newPageTallMargin;            // a route opening a page: its blocks reach deeper when n + margin < 6·m
    bool continuedForcesBlocks;       // once a route ran over a page, every later head rewrites its block
    bool checkSurveySpacing;          // data kind "3": every third line of a route left blank
};

// The landscape sheet of a kind.
const LandscapeSheetKind& landscapeSheetKind(SeikahyouKind kind);

// The landscape output of the driver: the work rows of the project (every data kind and route,
// by DataKubun, 路線番号, SaveOrder) into a copy of the kind's landscape template, then preview,
// print or PDF. Nothing to print (no work row, no footer row, for the variation kind no head
// row): status Empty with the message, and nothing is opened.
OutputResult printLandscape(Spreadsheet& spreadsheet, dao::Database& db, const SeikahyouRequest& rq,
                            const SeikahyouOutputRequest& out);

}  // namespace reports::core
