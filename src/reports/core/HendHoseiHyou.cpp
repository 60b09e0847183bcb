#include "reports/core/HendHoseiHyou.h"

#include "schema/Rows.h"
#include "sheet/NumberFormat.h"
#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/NumberText.h"
#include "vb/Strings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace reports::core {

const char* const kHendTemplate = "rptHendoHoseiKeisan.xls";
const char* const kHendSheet = "rptHendoHoseiKeisan";

namespace {

std::vector<std::string> distinctTexts(dao::Recordset rs, const char* column) {
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        vb::Variant v = rs[column].Value();
        out.push_back(v.isNull() ? std::string() : vb::CStr(v));
    }
    rs.Close();
    return out;
}

// The columns of a work row, in the order the table holds them.
enum Col {
    cSaveOrder, cPage, cProject, cRoute, cMark, cRefDate, cNewDate, cNewDiff, cOldDate, cOldDiff, cChange,
    cDaysOldNew, cDaily, cDaysRefNew, cCorr, cResult, cNpCorr, cNpNewDiff, cNpOldDate, cNpOldDiff, cNpChange,
    cNpDaysOldNew, cNpDaysRefNew, cNpDaily, cNpResult, cNpMeanNewDate, kColumnCount
};

constexpr const char* kInsert =
    "INSERT INTO HendHoseiChiHyouDataRpt (SaveOrder, wPage, 事業番号, 路線番号, 標石番号, 基準観測日, 新観測年月日, "
    "新観測比高, 旧測年月日, 旧観測比高, 比高差, 新_旧経過日数, 日毎比高変化, 基準_新経過日数, 変動補正量, 変動補正結果, "
    "新設点用変動補正量, 新設点用新観測比高, 新設点用旧測年月日, 新設点用旧観測比高, 新設点用比高差, "
    "新設点用新_旧経過日数, 新設点用基準_新経過日数, 新設点用日毎比高変化, 新設点用変動補正結果, "
    "新設点用平均_新観測年月日) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

using WorkRow = std::array<vb::Variant, kColumnCount>;

bool isText(const vb::Variant& v, const char* text) { return !v.isNull() && !v.isEmpty() && vb::CStr(v) == text; }

// A stored number column for a figure of the work row, read by the suite's one rule
// (vb::readStoredNumber): Null and blanks are no figure (printed blank), a number is that
// number (a whole one for the day counts), and a text that is no number (an older build's
// "1-2") stays the stored text, so that the sheet prints it as it stands, never as a date or
// a number read out of it.
vb::Variant storedFigure(const vb::Variant& v, bool whole) {
    if (v.isNull()) return vb::Null;
    if (!v.isString()) return whole ? vb::Variant(vb::CLng(v)) : vb::Variant(vb::CDbl(v));
    const vb::StoredNumber n = vb::readStoredNumber(v.str());
    switch (n.kind) {
    case vb::StoredNumber::Kind::Blank: return vb::Null;
    case vb::StoredNumber::Kind::Number:
        return whole ? vb::Variant(vb::CLng(vb::Variant(n.value))) : vb::Variant(n.value);
    case vb::StoredNumber::Kind::Text: break;
    }
    return vb::Variant(n.text);
}
vb::Variant asNumber(const vb::Variant& v) { return storedFigure(v, false); }
vb::Variant asWhole(const vb::Variant& v) { return storedFigure(v, true); }

// The value a figure of the work row enters a pair mean with: a number as it is, a stored
// text that is no number as the computations take it (vb::numberValue: "1-2" is 1). A row
// without the figure cannot enter a mean (error 94).
double meanFigure(const vb::Variant& v) {
    if (v.isNull()) vb::raise(94);
    return v.isString() ? vb::numberValue(v.str()) : vb::CDbl(v);
}

// A daily change as text "0.00E+00"; Null or empty is one blank, and a blank stays a blank.
vb::Variant dailyChangeText(const vb::Variant& v) {
    vb::Variant text = fnc_NullToSpace(v);
    if (text.isString() && text.str().empty()) text = vb::Variant(" ");
    return vb::Variant(vb::Format(text, "0.00E+00"));
}

// The display number of a benchmark; a row without its number raises error 94.
vb::Variant displayNumber(const DisplayNumbers& numbers, const vb::Variant& number) {
    if (number.isNull()) vb::raise(94);
    return numbers.of(number);
}

// The figures a pair mean is made of, as the work row before the mean row holds them.
struct PairFigures {
    double newDiff = 0, oldDiff = 0, daysOldNew = 0, daysRefNew = 0, corr = 0;
    static PairFigures of(const WorkRow& w) {
        return {meanFigure(w[cNewDiff]), meanFigure(w[cOldDiff]), meanFigure(w[cDaysOldNew]),
                meanFigure(w[cDaysRefNew]), meanFigure(w[cCorr])};
    }
};

// The mean of a pair: the held figures of its "F" row and those of its "B" row (the work row
// before the mean row) into the mean row.
void writePairMean(WorkRow& mean, const PairFigures& f, const PairFigures& b, int tokyu) {
    const double scale = tokyu == 1 ? 10000.0 : 1000.0;
    const char* const decimals = tokyu == 1 ? "0.0000" : "0.000";
    auto round = [scale](double x) { return std::floor(x * scale + 0.5) / scale; };
    auto days = [](double sum) { return std::floor(sum / 2 + 0.5); };
    const double newDiff = round((f.newDiff + b.newDiff) / 2);
    const double oldDiff = round((f.oldDiff + b.oldDiff) / 2);
    const double corr = round((f.corr + b.corr) / 2);
    const double daysOldNew = days(f.daysOldNew + b.daysOldNew);
    const double daysRefNew = days(f.daysRefNew + b.daysRefNew);
    const double change = vb::CDbl(vb::Variant(vb::Format(vb::Variant(newDiff - oldDiff), decimals)));
    if (daysOldNew == 0) vb::raise(11);  // the daily change of the pair would divide by zero
    const double daily = change / daysOldNew;
    const double result = vb::CDbl(vb::Variant(vb::Format(vb::Variant(corr + newDiff), decimals)));
    mean[cNewDiff] = newDiff;
    mean[cOldDiff] = oldDiff;
    mean[cChange] = change;
    mean[cDaysOldNew] = vb::Variant(vb::CLng(vb::Variant(daysOldNew)));
    mean[cDaily] = vb::Variant(vb::Format(vb::Variant(daily), "0.00E+00"));
    mean[cDaysRefNew] = vb::Variant(vb::CLng(vb::Variant(daysRefNew)));
    mean[cCorr] = corr;
    mean[cResult] = result;
}

}  // namespace

std::vector<std::string> hendProjectNumbers(dao::Database& db, const std::string& jobId) {
    return distinctTexts(db.OpenRecordset("SELECT DISTINCT KansokuSeikaDataHend.事業番号 FROM KansokuSeikaDataHend "
                                          "WHERE JobId = ?",
                                          dao::dbOpenSnapshot, jobId),
                         "事業番号");
}

std::vector<std::string> hendRouteNumbers(dao::Database& db, const std::string& jobId, const std::string& projectText) {
    return distinctTexts(db.OpenRecordset("SELECT DISTINCT KansokuSeikaDataHend.路線番号 FROM KansokuSeikaDataHend "
                                          "WHERE KansokuSeikaDataHend.事業番号 = ? AND JobId = ?",
                                          dao::dbOpenSnapshot, vb::Left(projectText, 9), jobId),
                         "路線番号");
}

std::string hendProjectKey(const std::string& projectText) { return vb::Mid(vb::Left(projectText, 9), 3, 7); }

std::string hendRouteKey(const std::string& routeText) { return vb::Mid(vb::Left(routeText + "        ", 8), 3, 6); }

void sub_CreateHendHoseiChiHyouRpt(dao::Database& db, const std::string& jobId, int tokyu,
                                   const std::string& projectText, const std::string& routeText) {
    dao::Transaction tx;
    db.Execute("DELETE FROM HendHoseiChiHyouDataRpt");
    const std::string projectKey = vb::Left(projectText, 9);
    const std::string routeKey = vb::Left(routeText + "        ", 8);
    using H = schema::KansokuSeikaDataHendRow;
    static const schema::Columns<H> cols;
    dao::Recordset src =
        db.OpenRecordset(cols.selectFrom() + " WHERE 事業番号 = ? AND 路線番号 = ? AND JobId = ? ORDER BY SaveOrder",
                         dao::dbOpenSnapshot, projectKey, routeKey, jobId);
    const DisplayNumbers numbers(db, jobId);
    RowPaging paging(kHendRowsPerPage);
    // The work row stored last (the one a mean row looks back to), and the held "F" row.
    WorkRow previous;
    bool hasPrevious = false;
    PairFigures held;
    std::string heldNumber;
    for (; !src.IsEOF(); src.MoveNext()) {
        paging.next();
        H row;
        cols.read(src, row);
        auto f = [&row](H::Col c) { return row[c]; };
        WorkRow w;
        w.fill(vb::Null);
        w[cSaveOrder] = vb::Variant(paging.number());
        w[cPage] = paging.page();
        w[cProject] = hendProjectKey(projectText);
        w[cRoute] = hendRouteKey(routeText);
        w[cMark] = displayNumber(numbers, f(H::標石番号));
        // As the results tables print it: a stored form that reads as no date by today's rule
        // (the correction program keeps "H17.4.1" as typed) prints as stored.
        w[cRefDate] = referenceDateText(f(H::基準観測日), true);
        if (!f(H::新観測年月日).isNull()) {
            w[cNewDate] = f(H::新観測年月日);
            w[cNewDiff] = asNumber(f(H::新観測比高));
            if (!isText(f(H::新設点BrankFlg), "-1")) {
                w[cOldDate] = f(H::旧測年月日);
                w[cOldDiff] = asNumber(f(H::旧観測比高));
                w[cChange] = asNumber(f(H::比高差));
                w[cDaysOldNew] = asWhole(f(H::新_旧経過日数));
                w[cDaily] = dailyChangeText(f(H::日毎比高変化));
                w[cDaysRefNew] = asWhole(f(H::基準_新経過日数));
            }
            w[cCorr] = asNumber(f(H::変動補正量));
            w[cResult] = f(H::変動補正結果);
        }
        if (isText(f(H::RosenEndDataFlg), "-2")) {
            if (hasPrevious) {
                if (previous[cMark].isNull()) vb::raise(94);  // the row before has no number to pair
                const std::string p = vb::Trim(vb::CStr(previous[cMark]));
                const std::string base = vb::Left(p, std::max(0L, vb::Len(p) - 1));
                const std::string last = vb::Right(p, 1);
                if (last == "F") {
                    held = PairFigures::of(previous);
                    heldNumber = base;
                } else if (last == "B" && base == heldNumber) {
                    writePairMean(w, held, PairFigures::of(previous), tokyu);
                }
                // The rows of a pair show no corrected result of their own: the mean row has it.
                db.Execute("UPDATE HendHoseiChiHyouDataRpt SET 変動補正結果 = '' WHERE SaveOrder = ?",
                           dao::Params{previous[cSaveOrder]});
            }
        } else if (isText(f(H::新設点Flg), "-1")) {
            w[cNpCorr] = f(H::新設点用変動補正量);
            w[cNpNewDiff] = f(H::新設点用新観測比高);
            w[cNpOldDate] = f(H::新設点用旧測年月日);
            w[cNpOldDiff] = f(H::新設点用旧観測比高);
            w[cNpChange] = f(H::新設点用比高差);
            w[cNpDaysOldNew] = f(H::新設点用新_旧経過日数);
            w[cNpDaysRefNew] = f(H::新設点用基準_新経過日数);
            const vb::Variant npDaily = f(H::新設点用日毎比高変化);
            if (npDaily.isNull()) vb::raise(94);  // a new point without its daily change
            w[cNpDaily] = vb::Variant(vb::Format(npDaily, "0.00E+00"));
            w[cNpResult] = f(H::新設点用変動補正結果);
            w[cNpMeanNewDate] = f(H::新設点用平均_新観測年月日);
        }
        db.Execute(kInsert, dao::Params(w.begin(), w.end()));
        previous = w;
        hasPrevious = true;
    }
    src.Close();
    // The rest of the last page: rows with their number and page only, numbered on from the
    // last row so that no number of another page is used twice.
    const int page = paging.page();
    for (int free = paging.freeOnLastPage(); free > 0; --free) {
        paging.next();
        db.Execute("INSERT INTO HendHoseiChiHyouDataRpt (SaveOrder, wPage) VALUES (?, ?)",
                   dao::Params{vb::Variant(paging.number()), page});
    }
    tx.commit();
}

namespace {

// The columns of a work row the output writes: the page, the benchmark and the reference
// date, then the nine of the first line (B to J) and the ten of the second line (B to K).
constexpr const char* kSheetColumns =
    "wPage, 標石番号, 基準観測日, 新設点用平均_新観測年月日, 新設点用新観測比高, 新設点用旧測年月日, "
    "新設点用旧観測比高, 新設点用比高差, 新設点用新_旧経過日数, 新設点用日毎比高変化, 新設点用基準_新経過日数, "
    "新設点用変動補正量, 新観測年月日, 新観測比高, 旧測年月日, 旧観測比高, 比高差, 新_旧経過日数, 日毎比高変化, "
    "基準_新経過日数, 変動補正量, 変動補正結果";
constexpr int kFirstLineColumn = 3;
constexpr int kSecondLineColumn = 12;
constexpr const char* kSelected = " FROM HendHoseiChiHyouDataRpt WHERE 事業番号 = ? AND 路線番号 = ?";

}  // namespace

OutputResult fnc_PrintHendHoseichiHyou(Spreadsheet& spreadsheet, dao::Database& db, int mode,
                                       const std::string& printerText, const std::string& projectText,
                                       const std::string& routeText, const std::string& heightFormat,
                                       const std::string& programFolder) {
    const std::string project = hendProjectKey(projectText);
    const std::string route = hendRouteKey(routeText);
    // Reading the work table: the first failure path. Read here are its pages (as stored, in
    // order) and how many rows each holds; the rows themselves follow page block by page
    // block as the sheet is filled.
    std::vector<vb::Variant> storedPages;
    std::map<long, int> rowsOnPage;
    long pages = 0;
    try {
        dao::Recordset rs = db.OpenRecordset(
            std::string("SELECT wPage, COUNT(*)") + kSelected + " GROUP BY wPage ORDER BY wPage", dao::dbOpenSnapshot,
            project, route);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const vb::Variant page = rs.Fields(0).Value();
            pages = vb::CLng(page);
            rowsOnPage[pages] += vb::CLng(rs.Fields(1).Value());
            storedPages.push_back(page);
        }
        rs.Close();
    } catch (const std::exception& e) {
        return {OutputResult::Failed, vb::errorDescription(e)};
    }
    if (storedPages.empty()) return {OutputResult::Empty, kNoDataMessage};

    SheetOutputRequest rq = a4PortraitRequest(programFolder, kHendTemplate, kHendSheet, mode, printerText);
    rq.title = printJobTitle("変動補正計算", "事業番号 " + project + " 路線 " + route);
    return runSheetOutput(spreadsheet, rq, [&](sheet::Worksheet& ws) {
        ws.range("B3").setValue(vb::Variant(project));
        ws.range("B5").setValue(vb::Variant(route));
        repeatFirstPage(ws, kHendPageRows, pages);
        // Number formats of the second line, C and E to K.
        const std::string secondFormats[10] = {"", heightFormat, "", heightFormat, heightFormat, "###0", "G/標準",
                                               "####", heightFormat, heightFormat};
        auto put = [&](int r, int c, const vb::Variant& v) {
            if (!v.isNull()) ws.cells(r, c).setValue(v);
        };
        // The number columns of the first line (C, E to G, I and J): a stored text that is no
        // number goes in as text, never read as a date or a number.
        const bool firstLineNumber[9] = {false, true, false, true, true, true, false, true, true};
        // The dates (B and D of both lines) in the template's date cells: a stored form that
        // names a day shows that day, whatever form it was kept in.
        auto dateColumn = [](int i) { return i == 0 || i == 2; };
        int line = kHendFirstDataRow;
        long previousPage = 1;
        bool firstRow = true;
        constexpr size_t block = kHendPagesPerRead;
        for (size_t from = 0; from < storedPages.size(); from += block) {
            const size_t to = std::min(storedPages.size(), from + block) - 1;
            dao::Recordset rs = db.OpenRecordset(std::string("SELECT ") + kSheetColumns + kSelected +
                                                     " AND wPage >= ? AND wPage <= ? ORDER BY wPage, SaveOrder",
                                                 dao::dbOpenSnapshot, project, route, storedPages[from],
                                                 storedPages[to]);
            for (; !rs.IsEOF(); rs.MoveNext()) {
                auto f = [&rs](int column) { return rs.Fields(column).Value(); };
                const long page = vb::CLng(f(0));
                if (firstRow) {
                    putReferenceDate(ws.cells(line, 11), f(2));
                    firstRow = false;
                }
                if (page != previousPage) {
                    line = kHendFirstDataRow + kHendPageRows * static_cast<int>(page - 1);
                    putReferenceDate(ws.cells(line, 11), f(2));
                    previousPage = page;
                }
                // The display number whole (two never print alike).
                put(line, 1, f(1));
                ws.cells(line, 1).setIdentifier(true);
                for (int i = 0; i < 9; ++i) {
                    const vb::Variant v = f(kFirstLineColumn + i);
                    if (dateColumn(i)) putStoredDate(ws.cells(line, 2 + i), v);
                    else put(line, 2 + i, firstLineNumber[i] && v.isString() ? sheet::numberEntry(v) : v);
                }
                for (int i = 0; i < 10; ++i) {
                    const int c = 2 + i;
                    const vb::Variant v = f(kSecondLineColumn + i);
                    if (dateColumn(i)) {
                        putStoredDate(ws.cells(line + 1, c), v);
                    } else if (secondFormats[i].empty()) {
                        put(line + 1, c, v);
                    } else {
                        sheet::Range cell = ws.cells(line + 1, c);
                        cell.setNumberFormatLocal(secondFormats[i]);
                        cell.setValue(sheet::numberEntry(vb::Variant(vb::trimmed(v))));
                    }
                }
                line += 2;
            }
            rs.Close();
        }
        // Page finishing: a break above every page after the first, the rest of a page that
        // is not full cleared, and a line under the last benchmark row.
        for (long p = 1; p <= pages; ++p) {
            const int top = kHendPageRows * static_cast<int>(p - 1);
            if (p > 1) {
                ws.rows(top + 1, top + 1).Select();
                ws.hPageBreaks.insert(ws.activeRow);
            }
            const int t = rowsOnPage.count(p) ? rowsOnPage[p] : 0;
            const int u = top + kHendFirstDataRow + 2 * t;
            const int l = top + kHendPageRows;
            // Columns A to K.
            if (t != kHendRowsPerPage) ws.range(sheet::cellAddress(u, 1) + ":" + sheet::cellAddress(l, 11)).Clear();
            auto edge = ws.range(sheet::cellAddress(u, 1) + ":" + sheet::cellAddress(u, 11)).Borders(sheet::xlEdgeTop);
            edge.setLineStyle(sheet::xlContinuous);
            edge.setWeight(sheet::xlThin);
            edge.setColorIndex(sheet::xlColorIndexAutomatic);
        }
    });
}

}  // namespace reports::core
