// The results-table output driver and the portrait sheet of the ellipse and variation kinds.

#include "reports/core/SeikahyouSheet.h"

#include "schema/PrintedLengths.h"

#include "reports/core/SeikahyouLandscape.h"

#include "reports/core/ReportPicture.h"
#include "sheet/NumberFormat.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <algorithm>
#include <map>
#include <span>
#include <vector>

namespace reports::core {

namespace {

const PortraitSheetKind kPortraitKinds[] = {
    {SeikahyouKind::Daen, "rptSeikahyou.xls", "rptSeikahyou", "成果表楕円補正", "[小計]", false, true},
    {SeikahyouKind::Hend, "rptSeikaHendhyou.xls", "rptSeikaHendhyou", "成果表変動補正", "小計", true, false},
};

struct HeadRow {
    long page = 0;
    vb::Variant title;
    vb::Variant dataKubun;
};

struct FootRow {
    vb::Variant observer, observerKanji, instrument, rod, expansion, constant;
};

// Empty text for Null or blanks, else the text without its leading and trailing blanks.
std::string trimOrEmpty(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? std::string() : vb::Trim(vb::CStr(v)); }

// The route combo's text filled with blanks to eight characters.
std::string paddedRoute(const std::string& routeText) {
    std::string r = routeText;
    for (long n = vb::Len(r); n < 8; ++n) r += ' ';
    return r;
}

std::string projectOf(const std::string& projectText) { return vb::Left(projectText, 9); }

std::vector<FootRow> readFootRows(dao::Database& db, const char* table, const vb::Variant& dataKubun) {
    std::vector<FootRow> rows;
    dao::Recordset rs = db.OpenRecordset(std::string("SELECT * FROM ") + table + " WHERE DataKubun = ? ORDER BY 路線番号",
                                         dao::dbOpenSnapshot, dataKubun);
    for (; !rs.IsEOF(); rs.MoveNext())
        rows.push_back({rs["観測者名"].Value(), rs["観測者名漢字"].Value(), rs["使用機械名"].Value(),
                        rs["使用標尺名"].Value(), rs["膨張係数"].Value(), rs["膨張定数"].Value()});
    rs.Close();
    return rows;
}

// The page block a work data row belongs to (wPage; Null counts as 0).
long pageOf(const SeikahyouRow& r) { return r[wPageNo].isNull() ? 0 : vb::CLng(r[wPageNo]); }

// The work data rows of a portrait sheet, packed, and the page blocks they run over: each
// change of wPage begins the next one.
struct PortraitData {
    SeikahyouRowStore rows;
    long pages = 0;
};

// The selections of a portrait sheet, read whole before the sheet is touched.
struct PortraitRows {
    std::vector<HeadRow> heads;
    PortraitData data;
    std::vector<FootRow> feet;
};

PortraitData readDataRows(dao::Database& db, const SeikahyouRequest& rq, const std::string& firstDataKubun) {
    std::string where = "WHERE d.事業番号 = ?";
    dao::Params params{vb::Variant(projectOf(rq.projectText))};
    const std::string route = paddedRoute(rq.routeText);
    if (firstDataKubun == "1") {
        // A route of data kind "1" prints every route of its group: characters 3 to 6 alike.
        where += " AND substr(d.路線番号, 3, 4) = ?";
        params.push_back(vb::Variant(vb::Mid(route, 3, 4)));
    } else {
        where += " AND rtrim(d.路線番号) = rtrim(?)";
        params.push_back(vb::Variant(route));
    }
    PortraitData data;
    long last = 0;
    forEachSeikahyouSheetRow(db, rq, where + " ORDER BY d.wPage, d.SaveOrder", params, [&](const SeikahyouSheetRow& r) {
        const long page = pageOf(r.row);
        if (data.rows.empty() || page != last) ++data.pages;
        last = page;
        data.rows.append(r);
    });
    return data;
}

std::vector<HeadRow> readHeadRows(dao::Database& db, const SeikahyouRequest& rq) {
    std::vector<HeadRow> rows;
    dao::Recordset rs = db.OpenRecordset(std::string("SELECT * FROM ") + seikahyouHeadTable(rq.kind) +
                                             " WHERE 事業番号 = ? AND rtrim(路線番号) = rtrim(?) ORDER BY wPage",
                                         dao::dbOpenSnapshot, vb::Variant(vb::Mid(projectOf(rq.projectText), 3, 7)),
                                         vb::Variant(vb::Mid(paddedRoute(rq.routeText), 3, 6)));
    for (; !rs.IsEOF(); rs.MoveNext())
        rows.push_back({vb::CLng(rs["wPage"].Value()), rs["表題"].Value(), rs["DataKubun"].Value()});
    rs.Close();
    return rows;
}

// Sets a cell's format (unless `format` is empty), then writes the value through trimOrEmpty.
void putTrimmed(sheet::Worksheet& ws, int row, int col, const std::string& format, const vb::Variant& v) {
    sheet::Range cell = ws.cells(row, col);
    if (!format.empty()) cell.setNumberFormatLocal(format);
    // A number column: its text read by the one rule of a number, a text that is no number
    // (an older build's "1-2") written as that text, never a date.
    cell.setValue(v.isString() || v.isNull() || v.isEmpty() ? sheet::numberEntry(vb::Variant(trimOrEmpty(v)))
                                                             : sheet::numberEntry(v));
}
// Writes a value as it is; Null leaves the cell empty.
void put(sheet::Worksheet& ws, int row, int col, const vb::Variant& v) {
    if (!v.isNull()) ws.cells(row, col).setValue(v);
}

enum Col { B = 2, C, D, E, F, G, H, I, J, K, L, M, N, O };

// How a cell of a data line is written: unchanged (Null leaves it empty), or with a number
// format set first and the value through trimOrEmpty.
// Remark: a remark at the length its one-line frame prints (a longer stored one shortened with
// the mark).
enum class Fmt { Unchanged, Number, Height, Correction, Distance, Count, Whole, Tenth, Remark };

struct LineCell {
    int col;
    bool lower;        // the lower (section) row of the line
    SeikahyouCol src;
    Fmt fmt;
    bool notGrade2;    // left out in grade 2, which writes the temperature cells itself
};

// The cells of a data line besides B of the upper row (the printed number) and C of the lower
// row (the date, or the set caption of a set-closing row).
const LineCell kHendLine[] = {
    {C, false, wCol101, Fmt::Unchanged, false},  {D, false, wCol102, Fmt::Distance, false},
    {E, false, wCol103, Fmt::Count, false},      {J, false, wCol106, Fmt::Unchanged, false},
    {K, false, wCol107, Fmt::Unchanged, false},  {M, false, wCol109, Fmt::Number, false},
    {N, false, wCol110, Fmt::Number, false},     {O, false, wCol111, Fmt::Remark, false},
    {B, true, wCol200, Fmt::Unchanged, false},   {D, true, wCol202, Fmt::Distance, false},
    {E, true, wCol203, Fmt::Count, false},       {H, true, wCol204, Fmt::Height, false},
    {I, true, wCol205, Fmt::Height, false},      {J, true, wCol206, Fmt::Whole, false},
    {K, true, wCol207, Fmt::Correction, false},  {L, true, wCol208, Fmt::Height, false},
    {M, true, wCol209, Fmt::Correction, false},  {N, true, wCol210, Fmt::Height, false},
    {O, true, wCol211, Fmt::Remark, false},
};
const LineCell kDaenLine[] = {
    {C, false, wCol101, Fmt::Unchanged, false},  {D, false, wCol102, Fmt::Distance, false},
    {E, false, wCol103, Fmt::Count, false},      {H, false, wCol104, Fmt::Unchanged, false},
    {I, false, wCol105, Fmt::Unchanged, false},  {J, false, wCol106, Fmt::Count, false},
    {K, false, wCol107, Fmt::Unchanged, false},  {L, false, wCol108, Fmt::Height, false},
    {M, false, wCol109, Fmt::Correction, false}, {N, false, wCol110, Fmt::Height, false},
    {O, false, wCol111, Fmt::Remark, false},  {B, true, wCol200, Fmt::Unchanged, false},
    {D, true, wCol202, Fmt::Distance, false},    {E, true, wCol203, Fmt::Count, false},
    {H, true, wCol204, Fmt::Height, false},      {I, true, wCol205, Fmt::Height, false},
    {J, true, wCol206, Fmt::Whole, true},        {K, true, wCol207, Fmt::Tenth, true},
    {L, true, wCol208, Fmt::Height, false},      {M, true, wCol209, Fmt::Number, false},
    {N, true, wCol210, Fmt::Number, false},      {O, true, wCol211, Fmt::Remark, false},
};

// The number format of a line cell (empty for one written unchanged).
std::string formatOf(Fmt fmt, int tokyu, const std::string& numFormat) {
    switch (fmt) {
    case Fmt::Unchanged:
    case Fmt::Number:
    case Fmt::Remark: break;
    case Fmt::Height: return numFormat;
    case Fmt::Correction: return tokyu == 1 ? "##0.0" : "##0";
    case Fmt::Distance: return "###0.000";
    case Fmt::Count: return "###";
    case Fmt::Whole: return "#0";
    case Fmt::Tenth: return "#0.0";
    }
    return {};
}

std::span<const LineCell> lineCells(const PortraitSheetKind& k) {
    return k.kind == SeikahyouKind::Daen ? std::span<const LineCell>(kDaenLine) : std::span<const LineCell>(kHendLine);
}

// The line cells' number formats set once on every line of the first page's data area, before
// that page is copied to the others: a line written inside its page's data area then finds its
// formats in place (a cell no line reaches stays empty, or is cleared with the rest of its page).
void formatDataArea(sheet::Worksheet& ws, int tokyu, const std::string& numFormat, const PortraitSheetKind& k) {
    const bool grade2 = k.kind == SeikahyouKind::Daen && tokyu == 2;
    for (int u = kPortraitFirstDataRow; u + 1 <= kPortraitLastDataRow; u += 2)
        for (const LineCell& c : lineCells(k)) {
            if (grade2 && c.notGrade2) continue;
            const std::string f = formatOf(c.fmt, tokyu, numFormat);
            if (!f.empty()) ws.cells(c.lower ? u + 1 : u, c.col).setNumberFormatLocal(f);
        }
}

// One data line, upper row u and lower row u + 1; `formatted`: the line lies in a data area
// whose formats formatDataArea set, else each cell's format is set before its value. Grade 2
// on the ellipse sheet shows the temperature with "℃" in the upper row and leaves a zero
// correction empty.
void writeLine(sheet::Worksheet& ws, int u, bool formatted, const SeikahyouSheetRow& d, int tokyu,
               const std::string& numFormat, const PortraitSheetKind& k) {
    const SeikahyouRow& r = d.row;
    const bool grade2 = k.kind == SeikahyouKind::Daen && tokyu == 2;
    // Room for the values each row of the line keeps (a value written blank keeps none), made
    // once rather than as the cells come.
    auto kept = [](const vb::Variant& v) { return !v.isNull() && !v.isEmpty() && !(v.isString() && v.str().empty()); };
    int upperValues = (kept(d.printedNumber) ? 1 : 0) + (grade2 ? 1 : 0), lowerValues = 1 + (grade2 ? 1 : 0);
    for (const LineCell& c : lineCells(k))
        if (!(grade2 && c.notGrade2) && kept(r[c.src])) ++(c.lower ? lowerValues : upperValues);
    ws.reserveValues(u, upperValues);
    ws.reserveValues(u + 1, lowerValues);
    // The display number whole (two never print alike), smaller where its cell must.
    const vb::Variant& number = d.printedNumber;
    put(ws, u, B, number);
    ws.cells(u, B).setIdentifier(true);
    // A long number takes the line's lower row too (its Col200 is never written).
    if (numberTakesTwoRows(number) && r[wCol200].isNull())
        ws.range(sheet::cellAddress(u, B) + ":" + sheet::cellAddress(u + 1, B)).Merge();
    for (const LineCell& c : lineCells(k)) {
        if (grade2 && c.notGrade2) continue;
        const int row = c.lower ? u + 1 : u;
        if (c.fmt == Fmt::Unchanged)
            put(ws, row, c.col, r[c.src]);
        else if (c.fmt == Fmt::Number)
            put(ws, row, c.col,
                r[c.src].isString() ? sheet::numberEntry(vb::Variant(trimOrEmpty(r[c.src]))) : r[c.src]);
        else if (c.fmt == Fmt::Remark)
            put(ws, row, c.col, printedText(r[c.src], schema::kResultsRemarkLength));
        else
            putTrimmed(ws, row, c.col, formatted ? std::string() : formatOf(c.fmt, tokyu, numFormat), r[c.src]);
    }
    put(ws, u + 1, C, trimOrEmpty(r[wCol201]) == "FBSET" ? vb::Variant(k.setCaption) : r[wCol201]);
    if (grade2) {
        const std::string t = trimOrEmpty(r[wCol206]);
        ws.cells(u, J).setValue(vb::Variant(t.empty() || t == "0" ? std::string() : t + "℃"));
        const std::string corr = trimOrEmpty(r[wCol207]);
        if (corr.empty() || corr == "0.0")
            ws.cells(u + 1, K).setValue(vb::Variant(std::string()));
        else
            putTrimmed(ws, u + 1, K, "#0", r[wCol207]);
    }
}

void writeFooterGroup(sheet::Worksheet& ws, int top, const FootRow& f) {
    put(ws, top, 1, vb::Variant("観測者"));
    // The masters' texts at the lengths their frames print (a longer stored one shortened with
    // the mark).
    put(ws, top, C, printedBytes(f.observer, schema::kObserverNameBytes));
    put(ws, top, E, printedBytes(f.observerKanji, schema::kObserverKanjiBytes));
    put(ws, top + 1, 1, vb::Variant("測器"));
    // The instrument and the rod with their numbers whole (two never print alike).
    put(ws, top + 1, C, f.instrument);
    ws.cells(top + 1, C).setIdentifier(true);
    put(ws, top + 2, 1, vb::Variant("標尺"));
    put(ws, top + 2, C, f.rod);
    ws.cells(top + 2, C).setIdentifier(true);
    put(ws, top + 3, 1, vb::Variant("膨張係数"));
    put(ws, top + 3, C, f.expansion);
    put(ws, top + 3, E, vb::Variant("(１０"));
    put(ws, top + 3, G, vb::Variant("-6"));
    put(ws, top + 3, H, vb::Variant("）"));
    put(ws, top + 4, 1, vb::Variant("定数"));
    put(ws, top + 4, C, f.constant);
    put(ws, top + 4, E, vb::Variant("(μm/m２０℃）"));
}

// The portrait sheet: the rows are read whole (packed); the page count covers every page the data rows
// run over, so no line is ever written below the last page block.
OutputResult printPortrait(Spreadsheet& spreadsheet, dao::Database& db, const SeikahyouRequest& rq,
                           const SeikahyouOutputRequest& out, const PortraitSheetKind& k) {
    PortraitRows sel;
    try {
        sel.heads = readHeadRows(db, rq);
        if (!sel.heads.empty()) sel.data = readDataRows(db, rq, out.firstDataKubun);
        if (!sel.data.rows.empty()) sel.feet = readFootRows(db, seikahyouFootTable(rq.kind), sel.heads.front().dataKubun);
    } catch (const std::exception& e) {
        return {OutputResult::Failed, vb::errorDescription(e)};
    }
    if (sel.heads.empty() || sel.data.rows.empty() || sel.feet.empty()) return {OutputResult::Empty, kNoDataMessage};

    const long pages = std::max<long>(std::max<long>(sel.heads.back().page, 1), sel.data.pages);

    // The footers of the later pages' data kinds (ellipse kind), read before the sheet is opened.
    std::map<std::string, std::vector<FootRow>> footOfKind;
    if (k.footerOnEveryPage) {
        try {
            for (const HeadRow& h : sel.heads) {
                const std::string kubun = h.dataKubun.isNull() ? std::string() : vb::CStr(h.dataKubun);
                if (!footOfKind.count(kubun)) footOfKind[kubun] = readFootRows(db, seikahyouFootTable(rq.kind), h.dataKubun);
            }
        } catch (const std::exception& e) {
            return {OutputResult::Failed, vb::errorDescription(e)};
        }
    }

    const std::string numFormat = seikahyouNumFormat(rq.tokyu);
    const std::string picture =
        reportPicturePath(out.jobFolder, std::string(k.picturePrefix) + vb::Trim(rq.routeText) + ".bmp");
    SheetOutputRequest sheetRq =
        a4PortraitRequest(out.programFolder, k.templateFile, k.sheetName, out.mode, out.printerText);
    sheetRq.title = seikahyouJobTitle(rq);
    return runSheetOutput(spreadsheet, sheetRq, [&](sheet::Worksheet& ws) {
        ws.range("C2").setValue(vb::Variant(vb::Mid(projectOf(rq.projectText), 3, 7)));
        // The footer frame holds four groups; a route with more continues them on pages of their
        // own after its data pages, each a copy of the page (head and frames) with an empty data area.
        const std::size_t groups = sel.feet.size();
        const long footerPages = portraitFooterPages(groups);
        const long blocks = pages + footerPages - 1;
        auto writeGroups = [&](int pageTop, std::size_t from) {
            for (std::size_t slot = 0; slot < kPortraitFooterGroups; ++slot) {
                const int top = pageTop + kPortraitFooterRow + kPortraitFooterGroupRows * static_cast<int>(slot);
                if (from + slot < groups)
                    writeFooterGroup(ws, top, sel.feet[from + slot]);
                else if (from > 0)
                    ws.range(sheet::cellAddress(top, 1) + ":" + sheet::cellAddress(top + kPortraitFooterGroupRows - 1, K))
                        .ClearContents();
            }
        };
        writeGroups(0, 0);
        if (reportPictureExists(picture)) placeReportPicture(ws, "L48", "L48:O67", picture, 0.33).incrementLeft(12.75);
        formatDataArea(ws, rq.tokyu, numFormat, k);
        repeatFirstPage(ws, kPortraitPageRows, blocks);
        for (long p = 2; p <= blocks; ++p) ws.hPageBreaks.insert(static_cast<int>(kPortraitPageRows * (p - 1) + 1));

        std::vector<int> lines(static_cast<size_t>(blocks), 0);
        size_t index = 0;
        auto pageHead = [&](const SeikahyouSheetRow& first) {
            const int r = kPortraitPageRows * static_cast<int>(index);
            // A page beyond the last head row keeps the last title.
            const HeadRow& h = sel.heads[std::min(index, sel.heads.size() - 1)];
            put(ws, 2 + r, E, h.title);
            put(ws, 9 + r, B, first.row[w編集路線番号]);
            if (k.referenceDate) putReferenceDate(ws.cells(9 + r, O), first.row[w基準観測日]);
            if (k.footerOnEveryPage && index > 0) {
                const std::string kubun = h.dataKubun.isNull() ? std::string() : vb::CStr(h.dataKubun);
                const std::vector<FootRow>& f = footOfKind[kubun];
                if (!f.empty()) writeFooterGroup(ws, kPortraitFooterRow + r, f.front());
            }
        };
        // The rows come back one at a time into one row object.
        SeikahyouSheetRow d;
        sel.data.rows.read(0, d);
        pageHead(d);
        const SeikahyouSheetRow firstRow = d;
        int upper = kPortraitFirstDataRow;
        long page = pageOf(d.row);
        for (size_t i = 0; i < sel.data.rows.size(); ++i) {
            if (i > 0) sel.data.rows.read(i, d);
            if (const long p = pageOf(d.row); p != page) {
                ++index;
                upper = kPortraitFirstDataRow + kPortraitPageRows * static_cast<int>(index);
                pageHead(d);
                page = p;
            }
            const bool formatted = upper + 1 <= kPortraitLastDataRow + kPortraitPageRows * static_cast<int>(index);
            writeLine(ws, upper, formatted, d, rq.tokyu, numFormat, k);
            const int used = portraitLinesOf(d.row[wCol201]);
            upper += 2 * used;
            lines[index] += used;
        }
        // The further footer groups' pages: the head of the route's last page, four groups each.
        for (long extra = 1; extra < footerPages; ++extra) {
            const int r = kPortraitPageRows * static_cast<int>(pages + extra - 1);
            put(ws, 2 + r, E, sel.heads.back().title);
            put(ws, 9 + r, B, firstRow.row[w編集路線番号]);
            if (k.referenceDate) putReferenceDate(ws.cells(9 + r, O), firstRow.row[w基準観測日]);
            writeGroups(r, kPortraitFooterGroups * static_cast<std::size_t>(extra));
        }
        // The rows are written: the pages are drawn without them.
        sel.data.rows.clear();
        // Each page ends below its last line: what is left of the data area is cleared and
        // a hairline closes the table.
        for (long p = 1; p <= blocks; ++p) {
            const int off = kPortraitPageRows * static_cast<int>(p - 1);
            const int c = std::min(lines[static_cast<size_t>(p - 1)], kPortraitLines);
            const int f = kPortraitFirstDataRow + off + 2 * c;
            if (c < kPortraitLines)
                ws.range(sheet::cellAddress(f, B) + ":" + sheet::cellAddress(kPortraitLastDataRow + off, O)).Clear();
            auto edge = ws.range(sheet::cellAddress(f, B) + ":" + sheet::cellAddress(f, O)).Borders(sheet::xlEdgeTop);
            edge.setLineStyle(sheet::xlContinuous);
            edge.setWeight(sheet::xlHairline);
            edge.setColorIndex(sheet::xlColorIndexAutomatic);
        }
    });
}

}  // namespace

const PortraitSheetKind* portraitSheetKind(SeikahyouKind kind) {
    for (const PortraitSheetKind& k : kPortraitKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

std::string seikahyouJobTitle(const SeikahyouRequest& rq) {
    const char* name = "成果表(単路線閉合差補正)";
    switch (rq.kind) {
    case SeikahyouKind::Daen: name = "成果表(楕円補正)"; break;
    case SeikahyouKind::Hend: name = "成果表(変動補正)"; break;
    case SeikahyouKind::Seihyou: name = "成果表(正標高補正)"; break;
    case SeikahyouKind::Tanrosen: break;
    }
    std::string detail = "事業番号 " + vb::Trim(vb::Mid(projectOf(rq.projectText), 3, 7));
    if (rq.portrait && portraitSheetKind(rq.kind)) detail += " 路線 " + vb::Trim(rq.routeText);
    return printJobTitle(name, detail + " ジョブ " + rq.jobId);
}

OutputResult PrintSeikahyou(Spreadsheet& spreadsheet, dao::Database& db, const SeikahyouRequest& rq,
                            const SeikahyouOutputRequest& out) {
    const PortraitSheetKind* k = portraitSheetKind(rq.kind);
    if (!rq.portrait || !k) return printLandscape(spreadsheet, db, rq, out);
    return printPortrait(spreadsheet, db, rq, out, *k);
}

OutputResult outputSeikahyou(Spreadsheet& spreadsheet, dao::Database& db, const SeikahyouRequest& rq,
                             SeikahyouOutputRequest out) {
    const SeikahyouResult built = buildSeikahyouWork(db, rq);
    if (!built.ok) return {OutputResult::Failed, built.step + ": " + built.message};
    out.firstDataKubun = built.firstDataKubun;
    return PrintSeikahyou(spreadsheet, db, rq, out);
}

}  // namespace reports::core
