// The preliminary report's sheet output: the template's two sheets copied into a new workbook,
// the chart data and the two charts, the picture, one 76-row block a page, heads and lines.

#include "reports/core/ReportPicture.h"
#include "reports/core/Sokuhou.h"
#include "sheet/PageCheck.h"
#include "schema/Rows.h"

#include "sheet/Chart.h"
#include "sheet/NumberFormat.h"
#include "vb/NumberText.h"
#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <map>
#include <string>
#include <vector>

namespace reports::core {

const char* const kSokuhouTemplate = "rptSokuhou.xls";
const char* const kSokuhouSheet = "rptSokuhou";
const char* const kSokuhouDataSheet = "rptSokuhouData";

namespace {

std::string text(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? std::string() : vb::CStr(v); }
using vb::trimmed;

using HeadRow = schema::SokuhoHeadRow;
using LineRow = schema::SokuhoDataRow;
using schema::nameAs;
using schema::nameOf;

// A report line's printed cells are Col1nn on its first line and Col2nn on its second, nn
// from 00 to 13: both runs stand in the row type one after the other.
constexpr int kLineCells = 14;
static_assert(LineRow::Col113 - LineRow::Col100 == kLineCells - 1 && LineRow::Col200 == LineRow::Col113 + 1 &&
                  LineRow::Col213 - LineRow::Col200 == kLineCells - 1,
              "SokuhoData's Col100 to Col113 and Col200 to Col213 follow each other");

struct Head {
    long page = 0;
    HeadRow row;
    std::string operator[](HeadRow::Col c) const { return text(row[c]); }
};
struct Line {
    long page = 0;
    vb::Variant number;  // the benchmark's display number
    LineRow row;
    const vb::Variant& first(int n) const { return row[LineRow::Col100 + n]; }   // Col1nn
    const vb::Variant& second(int n) const { return row[LineRow::Col200 + n]; }  // Col2nn
};

// The columns of a page head that the sheet shows.
const schema::Columns<HeadRow>& headColumns() {
    static const schema::Columns<HeadRow> cols{
        HeadRow::wPage, HeadRow::地区名漢字, HeadRow::路線番号, HeadRow::事業番号, HeadRow::観測年月日From,
        HeadRow::観測年月日To, HeadRow::等級名, HeadRow::速報No, HeadRow::UserName, HeadRow::観測者名漢字,
        HeadRow::使用機械名, HeadRow::使用標尺名, HeadRow::初期値膨張係数, HeadRow::初期値膨張定数,
        HeadRow::観測年, HeadRow::観測前年};
    return cols;
}

// The columns of a report line that the sheet shows: its page and its printed cells.
const schema::Columns<LineRow>& lineColumns() {
    static const schema::Columns<LineRow> cols = [] {
        std::vector<LineRow::Col> c{LineRow::wPage};
        for (int n = 0; n < kLineCells; ++n) c.push_back(static_cast<LineRow::Col>(LineRow::Col100 + n));
        for (int n = 0; n < kLineCells; ++n) c.push_back(static_cast<LineRow::Col>(LineRow::Col200 + n));
        return schema::Columns<LineRow>(std::move(c));
    }();
    return cols;
}

// One point of a chart series.
struct Point {
    std::string label;
    vb::Variant height;  // Null: no height, a gap in the line
    vb::Variant change;  // Null: no previous value
};

// The points of a series work table (SokuhoHendouData or SokuhouGraph), one per point in order.
template <class Row>
std::vector<Point> readSeries(dao::Database& db) {
    const std::string label = nameOf<Row>(Row::標石番号), height = nameOf<Row>(Row::標高),
                      change = nameOf<Row>(Row::中数_前回), order = nameOf<Row>(Row::XOrder);
    std::vector<Point> out;
    dao::Recordset rs = db.OpenRecordset("SELECT " + label + ", Sum(" + height + ") AS " + height + ", Sum(" + change +
                                             ") AS " + change + " FROM " + std::string(Row::table) + " GROUP BY " +
                                             label + ", " + order + " ORDER BY " + order,
                                         dao::dbOpenSnapshot);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant h = rs.Fields(1).Value();
        out.push_back({text(rs.Fields(0).Value()), h.isNull() ? vb::Null : vb::Variant(vb::CDbl(h)), rs.Fields(2).Value()});
    }
    rs.Close();
    return out;
}

// How the two charts differ.
struct ChartLayout {
    int firstColumn;  // A or E of the data sheet
    double left, top, width, height;
    bool single;      // the single report's chart: legend, data labels, default label spacing
};
const ChartLayout kSingleChart{1, 1, 395, 340, 290, true};
const ChartLayout kContinuousChart{5, 1, 693, 546.3, 162, false};

// Writes a series into its block of the data sheet and draws its chart on the report sheet.
// A series without points gets no chart.
void drawChart(sheet::Worksheet& report, sheet::Worksheet& data, const std::vector<Point>& points,
               const ChartLayout& k, double hendoMin, double hyokoMin) {
    if (points.empty()) return;
    bool previous = false;
    int row = 3;
    for (const Point& p : points) {
        // The labels stay texts: a display number of digits is no value of the chart.
        sheet::Range label = data.cells(row, k.firstColumn);
        label.setNumberFormat("@");
        label.setValue(vb::Variant(p.label));
        // A missing height leaves its cell empty: the line breaks there instead of dropping to 0 m.
        if (!p.height.isNull()) data.cells(row, k.firstColumn + 1).setValue(p.height);
        if (!p.change.isNull()) {
            data.cells(row, k.firstColumn + 2).setValue(p.change);
            previous = true;
        }
        ++row;
    }
    const int lastRow = row - 1;
    const std::string source = sheet::cellAddress(2, k.firstColumn) + ":" + sheet::cellAddress(lastRow, k.firstColumn + 2);
    sheet::Chart& c = *report.addChart(k.left, k.top, k.width, k.height).chart;
    c.ChartWizard(data, source, sheet::xlLine, sheet::xlColumns, 1, 1, k.single);
    c.ChartArea.border = {sheet::xlContinuous, sheet::xlMedium, 1};
    c.PlotArea.interior.setColor(16777215);
    if (k.single) {
        c.legend.position = sheet::xlLegendPositionTop;
        c.legend.font.size = 8;
    }
    c.SeriesCollection("標高").markerStyle = sheet::xlMarkerStyleNone;
    if (previous) {
        sheet::Series& v = c.SeriesCollection("(1)-(2)");
        v.border.colorIndex = 1;
        v.setMarkerSize(k.single ? 4 : 3);
        if (k.single) {
            v.ApplyDataLabels(sheet::xlDataLabelsShowValue, true);
            v.dataLabels.font.size = 8;
        }
        v.markerBackgroundColorIndex = v.markerForegroundColorIndex = 1;
        v.markerStyle = sheet::xlMarkerStyleCircle;
    }
    sheet::Axis& variation = c.Axes(sheet::xlValue, sheet::xlPrimary);
    variation.setMinimumScale(hendoMin);
    variation.setMaximumScale(hendoMin + 60);
    variation.setMajorUnit(10);
    variation.hasMajorGridlines = false;
    variation.tickLabels.font = {"ＭＳ ゴシック", k.single ? 8.0 : 7.0};
    c.setAxisGroup(c.SeriesCollection(1), sheet::xlSecondary);
    sheet::Axis& elevation = c.Axes(sheet::xlValue, sheet::xlSecondary);
    elevation.setMinimumScale(hyokoMin);
    elevation.setMaximumScale(hyokoMin + 500);
    elevation.setMajorUnit(100);
    elevation.tickLabels.font = {"ＭＳ ゴシック", 8};
    if (k.single && previous) {
        sheet::Series& v = c.SeriesCollection(2);
        v.setHasDataLabels(true);
        v.dataLabels.horizontalAlignment = sheet::xlCenter;
        v.dataLabels.verticalAlignment = sheet::xlCenter;
        v.dataLabels.position = sheet::xlLabelPositionAbove;
        v.dataLabels.orientation = 90;
    }
    sheet::Axis& category = c.Axes(sheet::xlCategory);
    if (!k.single) category.tickLabelSpacing = lastRow > 70 ? 3 : lastRow > 50 ? 2 : 1;
    category.tickLabelPosition = sheet::xlTickLabelPositionLow;
    category.tickLabels.orientation = sheet::xlUpward;
    // No smaller than the least legible size on paper, where the page prints at its zoom: a
    // long series shows every n-th label instead.
    const double leastOnPaper = sheet::kLeastLegiblePoints * 100.0 / report.pageSetup.zoom;
    category.tickLabels.font = {"ＭＳ ゴシック", k.single ? 8.0 : leastOnPaper};
    if (k.single) {
        c.PlotArea.width = 319;
    } else {
        c.PlotArea.width = 526.2;
        c.PlotArea.height = 170;
    }
}

// ---- Read ----

// Everything the report prints, read before the application is taken.
struct SokuhouContent {
    std::vector<Head> heads;  // one a page, in page order
    std::vector<Line> lines;  // in page and save order
    std::vector<Point> single, continuous;
    MemoriTexts memori;
};

std::vector<Head> readHeads(dao::Database& db, const SokuhouRun& run) {
    const schema::Columns<HeadRow>& hc = headColumns();
    dao::Recordset h = db.OpenRecordset(
        hc.selectFrom() + schema::whereEq<HeadRow>({HeadRow::事業番号, HeadRow::路線番号, HeadRow::速報No}) +
            " ORDER BY " + nameOf<HeadRow>(HeadRow::wPage),
        dao::dbOpenSnapshot, run.project, run.route, run.reportNo);
    std::vector<Head> heads;
    for (; !h.IsEOF(); h.MoveNext()) {
        Head head;
        hc.read(h, head.row);
        head.page = vb::CLng(head.row[HeadRow::wPage]);
        heads.push_back(std::move(head));
    }
    h.Close();
    return heads;
}

// The lines of the run's own key: data kind "1" matches the route on characters 3 to 6. The
// display number follows the line's columns.
std::vector<Line> readLines(dao::Database& db, const SokuhouRun& run, const std::string& jobId) {
    using Hyouseki = schema::HyousekiNoRow;
    const schema::Columns<LineRow>& lc = lineColumns();
    const auto dl = [](LineRow::Col c) { return nameAs<LineRow>("d", c); };
    const auto y = [](Hyouseki::Col c) { return nameAs<Hyouseki>("y", c); };
    const std::string route = dl(LineRow::路線番号);
    std::string sql = "SELECT " + lc.listAs("d") + ", (SELECT " + y(Hyouseki::標石番号Dum) + " FROM " +
                      std::string(Hyouseki::table) + " AS y WHERE " + y(Hyouseki::JobId) + " = ? AND " +
                      y(Hyouseki::標石番号) + " = " + dl(LineRow::Col100) + " ORDER BY y.rowid LIMIT 1) AS " +
                      nameOf<Hyouseki>(Hyouseki::標石番号Dum) + " FROM " + std::string(LineRow::table) +
                      " AS d WHERE " + dl(LineRow::事業番号) + " = ?";
    sql += run.kind == "1" ? " AND substr(" + route + ", 3, 4) = substr(?, 3, 4)" : " AND " + route + " = ?";
    sql += " AND " + dl(LineRow::速報No) + " = ? ORDER BY " + dl(LineRow::wPage) + ", " + dl(LineRow::SaveOrder);
    dao::Recordset d = db.OpenRecordset(sql, dao::dbOpenSnapshot, jobId, run.project, run.route, run.reportNo);
    const int displayNumber = static_cast<int>(lc.size());
    std::vector<Line> lines;
    for (; !d.IsEOF(); d.MoveNext()) {
        Line line;
        lc.read(d, line.row);
        line.page = vb::CLng(line.row[LineRow::wPage]);
        line.number = d.Fields(displayNumber).Value();
        lines.push_back(std::move(line));
    }
    d.Close();
    return lines;
}

// ---- Fill ----

// A value in a cell; Null leaves the cell as it is.
void put(sheet::Worksheet& ws, int r, const char* col, const vb::Variant& v) {
    if (!v.isNull()) ws.range(col + std::to_string(r)).setValue(v);
}
// A text in a cell with the cell's number format.
void putFormatted(sheet::Worksheet& ws, int r, const char* col, const std::string& format, const std::string& value) {
    sheet::Range cell = ws.range(col + std::to_string(r));
    cell.setNumberFormatLocal(format);
    // A number column: a text that is no number is written as that text, never a date.
    cell.setValue(sheet::numberEntry(vb::Variant(value)));
}

// The captions that name the two years of the first page's table head.
void writeYearCaptions(sheet::Worksheet& ws, const Head& firstHead) {
    ws.range("O4").setValue(vb::Variant("（１０ -6）"));
    ws.range("O5").setValue(vb::Variant("（μm/m２０℃）"));
    ws.range("I9").setValue(vb::Variant("中数(" + firstHead[HeadRow::観測年] + ")"));
    ws.range("J9").setValue(vb::Variant("前回値(" + firstHead[HeadRow::観測前年] + ")"));
}

// The head of one page; data kind "1" shows the route's characters 3 to 6, others 3 to 9.
void writeHead(sheet::Worksheet& ws, const Head& h, const std::string& kind) {
    const long page = h.page;
    const int top = kSokuhouPageRows * static_cast<int>(page - 1);
    const std::string route = h[HeadRow::路線番号];
    // Every stored text at the length its frame prints whole and legible on paper (a longer
    // one, of an older job or a restored dump, shortened with the mark).
    auto held = [&](HeadRow::Col c, int length) { return vb::Variant(printedText(h[c], length)); };
    // The district and the observer counted as the catalogue and the master count them, in
    // bytes: whatever they take prints whole.
    auto heldBytes = [&](HeadRow::Col c, int bytes) { return vb::Variant(printedBytes(h[c], bytes)); };
    put(ws, top + 2, "C", heldBytes(HeadRow::地区名漢字, kSokuhouDistrictBytes));
    put(ws, top + 3, "C", vb::Variant(kind == "1" ? vb::Mid(route, 3, 4) : vb::Mid(route, 3, 7)));
    put(ws, top + 4, "C", vb::Variant(vb::Mid(h[HeadRow::事業番号], 3, 7)));
    put(ws, top + 5, "C",
        vb::Variant(h[HeadRow::観測年月日From] + (page == 1 ? " ～" : "  ～ ") + h[HeadRow::観測年月日To]));
    put(ws, top + 1, "F", vb::Variant(h[HeadRow::等級名]));
    put(ws, top + 1, "K", vb::Variant(h[HeadRow::速報No]));
    put(ws, top + 3, "E", held(HeadRow::UserName, kSokuhouCompanyLength));
    put(ws, top + 5, "I", heldBytes(HeadRow::観測者名漢字, kSokuhouObserverBytes));
    // The instrument and the rod as the masters store them, name (full-width) then numbers
    // (half-width): their frames' lengths counted in width, as many half-width characters
    // as two full-width ones, so that a master's longest prints whole as on the results tables.
    // Their numbers identify them: printed whole (two never print alike), smaller where the frame
    // must.
    put(ws, top + 2, "M", vb::Variant(h[HeadRow::使用機械名]));
    put(ws, top + 3, "M", vb::Variant(h[HeadRow::使用標尺名]));
    ws.range("M" + std::to_string(top + 2) + ":M" + std::to_string(top + 3)).setIdentifier(true);
    put(ws, top + 4, "M", vb::Variant(h[HeadRow::初期値膨張係数]));
    put(ws, top + 5, "M", vb::Variant(h[HeadRow::初期値膨張定数]));
}

// The number formats of a line by grade.
struct LineFormats {
    int tokyu;
    std::string height;  // heights and height differences
    std::string tenths;  // tenths of a millimetre on grade 1, whole millimetres otherwise
};

// One report line on rows r (first) and r + 1 (second).
void writeLine(sheet::Worksheet& ws, const Line& line, int r, const LineFormats& f) {
    const std::string& hf = f.height;
    // The display number whole (two never print alike), smaller where its cell must.
    const vb::Variant& number = line.number;
    put(ws, r, "B", number);
    ws.range("B" + std::to_string(r)).setIdentifier(true);
    // A long number takes the line's second row too (never written: its Col200 stays empty).
    if (numberTakesTwoRows(number) && line.second(0).isNull())
        ws.range("B" + std::to_string(r) + ":B" + std::to_string(r + 1)).Merge();
    put(ws, r, "C", line.first(1));
    putFormatted(ws, r, "D", "###0", trimmed(line.first(2)));
    put(ws, r, "E", line.first(3));
    put(ws, r, "F", line.first(4));
    put(ws, r, "G", line.first(5));
    put(ws, r, "H", line.first(6));
    putFormatted(ws, r, "I", hf, trimmed(line.first(7)));
    // A benchmark without a previous height shows an empty cell on every grade.
    putFormatted(ws, r, "J", hf, trimmed(line.first(8)));
    putFormatted(ws, r, "K", f.tenths, trimmed(line.first(9)));
    put(ws, r, "L", line.first(10));
    putFormatted(ws, r, "M", hf, trimmed(line.first(11)));
    putFormatted(ws, r, "N", "#0.00", trimmed(line.first(12)));
    // The remarks at the length their one-line frame prints (a longer stored one shortened with
    // the mark).
    put(ws, r, "O", printedText(line.first(13), kSokuhouRemarkLength));

    const int s = r + 1;
    put(ws, s, "B", line.second(0));
    put(ws, s, "C", line.second(1));
    putFormatted(ws, s, "D", "###0", trimmed(line.second(2)));
    putFormatted(ws, s, "E", hf, trimmed(line.second(3)));
    putFormatted(ws, s, "F", hf, trimmed(line.second(4)));
    // Grade 2 has no temperature correction: a 0 there is left blank.
    if (f.tokyu == 2 && trimmed(line.second(5)) == "0") ws.range("G" + std::to_string(s)).setValue(vb::Variant("  "));
    else putFormatted(ws, s, "G", "#0", trimmed(line.second(5)));
    if (f.tokyu == 2 && trimmed(line.second(6)) == "0") ws.range("H" + std::to_string(s)).setValue(vb::Variant("  "));
    else putFormatted(ws, s, "H", f.tenths, trimmed(line.second(6)));
    putFormatted(ws, s, "I", hf, trimmed(line.second(7)));
    putFormatted(ws, s, "J", hf, trimmed(line.second(8)));
    put(ws, s, "K", line.second(9));
    putFormatted(ws, s, "L", f.tenths, trimmed(line.second(10)));
    put(ws, s, "M", line.second(11));
    putFormatted(ws, s, "N", "#0.0", trimmed(line.second(12)));
    put(ws, s, "O", printedText(line.second(13), kSokuhouRemarkLength));
}

// Every line in its page's grid, two rows each; returns how many lines each page holds.
std::map<long, int> writeLines(sheet::Worksheet& ws, const std::vector<Line>& lines, const LineFormats& f) {
    std::map<long, int> linesOnPage;
    for (const Line& line : lines) {
        const int position = ++linesOnPage[line.page];
        writeLine(ws, line, kSokuhouPageRows * static_cast<int>(line.page - 1) + kSokuhouFirstLineRow + 2 * (position - 1),
                  f);
    }
    return linesOnPage;
}

// Every page closed off: a page break before it, the grid of the lines left empty cleared, a
// line under the last.
void closePages(sheet::Worksheet& ws, long pages, const std::map<long, int>& linesOnPage) {
    for (long p = 1; p <= pages; ++p) {
        const int top = kSokuhouPageRows * static_cast<int>(p - 1);
        if (p > 1) ws.hPageBreaks.insert(top + 1);
        const auto it = linesOnPage.find(p);
        const int n = it != linesOnPage.end() ? it->second : 0;
        const int u = top + 2 * n + kSokuhouFirstLineRow;
        // Columns B to O.
        if (n != kSokuhouLinesPerPage) ws.range(sheet::cellAddress(u, 2) + ":" + sheet::cellAddress(top + 40, 15)).Clear();
        auto edge = ws.range(sheet::cellAddress(u, 2) + ":" + sheet::cellAddress(u, 15)).Borders(sheet::xlEdgeTop);
        edge.setLineStyle(sheet::xlContinuous);
        edge.setColorIndex(sheet::xlColorIndexAutomatic);
    }
}

}  // namespace

OutputResult fnc_PrintSokuhou(Spreadsheet& spreadsheet, dao::Database& db, const SokuhouPrintRequest& rq,
                              const SheetOutputContext& ctx) {
    const SokuhouRun& run = rq.run;
    SokuhouContent c;
    try {
        c.heads = readHeads(db, run);
        if (c.heads.empty()) return {OutputResult::Empty, kNoDataMessage};
        c.lines = readLines(db, run, ctx.jobId);
        if (c.lines.empty()) return {OutputResult::Empty, kNoDataMessage};
        c.single = readSeries<schema::SokuhoHendouDataRow>(db);
        c.continuous = readSeries<schema::SokuhouGraphRow>(db);
        c.memori = readMemori(db);
    } catch (const std::exception& e) {
        return {OutputResult::Failed, vb::errorDescription(e)};
    }
    const long pages = c.heads.back().page;
    const LineFormats formats{rq.tokyu, rq.heightFormat, rq.tokyu == 1 ? "#0.0" : "#0"};

    // The template's data sheet comes along: the charts draw from it.
    SheetOutputRequest request =
        a4PortraitRequest(ctx.programFolder, kSokuhouTemplate, kSokuhouSheet, ctx.mode, ctx.printerText);
    request.allSheets = true;
    request.title = printJobTitle("速報", vb::Trim(run.project) + " " + vb::Trim(run.route) + " " + vb::Trim(run.reportNo));
    ReportOutput output(spreadsheet, std::move(request));
    return output.run([&](sheet::Worksheet& ws) {
        if (!rq.pdf) {
            ws.pageSetup.leftMargin = 56.7;
            ws.pageSetup.topMargin = 28.35;
        }
        ws.Select();
        writeYearCaptions(ws, c.heads.front());

        // The charts, from the minima the form stored (a blank counts as 0).
        sheet::Worksheet& data = output.book().sheet(kSokuhouDataSheet);
        const double hendoMin = vb::numberValue(c.memori.hendo), hyokoMin = vb::numberValue(c.memori.hyoko);
        drawChart(ws, data, c.single, kSingleChart, hendoMin, hyokoMin);
        drawChart(ws, data, c.continuous, kContinuousChart, hendoMin, hyokoMin);
        ws.Activate();

        const std::string picture = reportPicturePath(ctx.jobFolder, "速報" + vb::Trim(run.reportNo) + ".bmp");
        if (reportPictureExists(picture)) placeReportPicture(ws, "L43", "L43:O76", picture, 0.32);

        repeatFirstPage(ws, kSokuhouPageRows, pages);
        for (const Head& h : c.heads) writeHead(ws, h, run.kind);
        closePages(ws, pages, writeLines(ws, c.lines, formats));
    });
}

}  // namespace reports::core
