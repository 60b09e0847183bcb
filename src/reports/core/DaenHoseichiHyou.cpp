/*
 * Prints the ellipsoidal correction sheets of one project in two stages that meet in the work
 * table DaenHoseiChiHyouRpt. buildDaenWorkTables copies the project's stored sections there with
 * page numbers and then derives the caption table from it; fnc_PrintDaenHoseichiHyou reads the
 * table back and fills one block of cells per section, in two columns a page. The print reads the
 * table without a job or project condition, so the build for the same project has to come first.
 * Both stages page by kDaenSectionsPerPage and must keep agreeing on it.
 */
#include "reports/core/DaenHoseichiHyou.h"

#include "schema/Rows.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

namespace reports::core {

const char* const kDaenTemplate = "rptDaenHoseichiHyou.xls";
const char* const kDaenSheet = "rptDaenHoseichiHyou";

namespace {

using DH = schema::DaenHoseiChiHyouDataRow;

// Mid of a value that may be Null (Null reads as empty text, as "&" joins it).
std::string midOf(const vb::Variant& v, long start, long length) {
    // Checked before CStr, which raises an error on Null in VB.
    if (v.isNull() || v.isEmpty()) return {};
    return vb::Mid(vb::CStr(v), start, length);
}

// The display number of a benchmark. Null stays Null (no lookup).
vb::Variant displayNumber(const DisplayNumbers& numbers, const vb::Variant& number) {
    if (number.isNull()) return vb::Null;
    return numbers.of(number);
}

}  // namespace

std::vector<std::string> daenProjectNumbers(dao::Database& db, const std::string& jobId) {
    std::vector<std::string> out;
    dao::Recordset rs =
        db.OpenRecordset(schema::Columns<DH>{DH::事業番号}.selectDistinctFrom() + schema::whereEq<DH>({DH::JobId}),
                         dao::dbOpenSnapshot, jobId);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        vb::Variant v = rs.Fields(0).Value();
        // A Null project number is listed as empty text, not skipped.
        out.push_back(v.isNull() ? std::string() : vb::CStr(v));
    }
    rs.Close();
    return out;
}

// Rebuilds the work table for one project: sections are read in route order, then SaveOrder, and
// numbered by RowPaging as they come. The delete and the inserts share one transaction, committed
// after the last row.
void CreateDaenHoseiChiHyouRpt(dao::Database& db, const std::string& jobId, const std::string& projectText) {
    dao::Transaction tx;
    // No condition: the table holds one project at a time, and rows left from another would be
    // printed with it.
    db.Execute("DELETE FROM DaenHoseiChiHyouRpt");
    // The first nine characters are the stored key, and characters 3 to 9 the number shown:
    // "AB1234567" gives the key "AB1234567" and the project "1234567".
    const std::string key = vb::Left(projectText, 9);
    const std::string project = vb::Mid(projectText, 3, 7);
    // A column used in the loop has to be listed here, because cols.read fills the row from this
    // list.
    static const schema::Columns<DH> cols{DH::路線番号, DH::自首末地, DH::至首末地, DH::自水準点番号, DH::至水準点番号,
                                          DH::B1,       DH::B2,       DH::B1_B2,    DH::B1plusB2,     DH::H,
                                          DH::k,        DH::CalK};
    // The bound values follow the order of the whereEq columns: project key, then job.
    dao::Recordset src =
        db.OpenRecordset(cols.selectFrom() + schema::whereEq<DH>({DH::事業番号, DH::JobId}) + " ORDER BY " +
                             schema::nameOf<DH>(DH::路線番号) + ", " + schema::nameOf<DH>(DH::SaveOrder),
                         dao::dbOpenSnapshot, key, jobId);
    const DisplayNumbers numbers(db, jobId);
    RowPaging paging(kDaenSectionsPerPage);
    for (; !src.IsEOF(); src.MoveNext()) {
        paging.next();
        DH row;
        cols.read(src, row);
        auto f = [&row](DH::Col c) { return row[c]; };
        // Characters 3 to 8 of the route number in brackets: "AB123456" becomes "(123456)", and a
        // Null route "()".
        std::string route = "(";
        route += midOf(f(DH::路線番号), 3, 6);
        route += ')';
        // Values bind by place, so the column list, the fifteen marks and the Params must change
        // together.
        db.Execute(
            "INSERT INTO DaenHoseiChiHyouRpt (SaveOrder, wPage, 事業番号, 路線番号, 自首末地, 至首末地, 自水準点番号, "
            "至水準点番号, B1, B2, B1_B2, B1plusB2, H, K, CalK) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            dao::Params{paging.position(), paging.page(), project, route,
                        f(DH::自首末地), f(DH::至首末地), displayNumber(numbers, f(DH::自水準点番号)),
                        displayNumber(numbers, f(DH::至水準点番号)), f(DH::B1), f(DH::B2), f(DH::B1_B2),
                        f(DH::B1plusB2), f(DH::H), f(DH::k), f(DH::CalK)});
    }
    src.Close();
    tx.commit();
}

// Reads the rows CreateDaenHoseiChiHyouRpt has just written and counts the pages afresh with its
// own RowPaging.
void CreateDaneHoseiChiHyouCap(dao::Database& db) {
    dao::Transaction tx;
    db.Execute("DELETE FROM DaneHoseiChiHyouCap");
    dao::Recordset rs = db.OpenRecordset("SELECT SaveOrder FROM DaenHoseiChiHyouRpt", dao::dbOpenSnapshot);
    RowPaging paging(kDaenSectionsPerPage);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        paging.next();
        // One caption row serves a pair of sections: position 1 gets one, position 2 none,
        // position 3 the next.
        if (paging.position() % 2 == 1)
            db.Execute("INSERT INTO DaneHoseiChiHyouCap (wPage, SaveOrder) VALUES (?, ?)",
                       dao::Params{paging.page(), rs["SaveOrder"].Value()});
    }
    rs.Close();
    tx.commit();
}

namespace {

// The texts of one section as the cells take them, with Null already replaced; wPage stays as read
// because it steers the paging.
struct SectionRow {
    vb::Variant wPage, route, fromPlace, toPlace, fromMark, toMark, b1, b2, b1b2, b1plusb2, h, calk;
};

}  // namespace

OutputResult fnc_PrintDaenHoseichiHyou(Spreadsheet& spreadsheet, dao::Database& db, int mode,
                                       const std::string& printerText, const std::string& projectText,
                                       const std::string& programFolder) {
    // Reading the work table: the first failure path.
    std::vector<SectionRow> rows;
    try {
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM DaenHoseiChiHyouRpt ORDER BY wPage, SaveOrder",
                                             dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            auto f = [&](const char* name) { return fnc_NullToSpace(rs[name].Value()); };
            // Filled by place, in the order SectionRow declares its fields.
            rows.push_back({rs["wPage"].Value(), f("路線番号"), f("自首末地"), f("至首末地"), f("自水準点番号"),
                            f("至水準点番号"), f("B1"), f("B2"), f("B1_B2"), f("B1plusB2"), f("H"), f("CalK")});
        }
        rs.Close();
    } catch (const std::exception& e) {
        return {OutputResult::Failed, vb::errorDescription(e)};
    }
    // Returns before runSheetOutput, so an empty table never reaches the spreadsheet.
    if (rows.empty()) return {OutputResult::Empty, kNoDataMessage};

    SheetOutputRequest rq = a4PortraitRequest(programFolder, kDaenTemplate, kDaenSheet, mode, printerText);
    rq.title = printJobTitle("楕円補正量の計算", "事業番号 " + vb::Mid(projectText, 3, 7));
    return runSheetOutput(spreadsheet, rq, [&](sheet::Worksheet& ws) {
        // Rows come sorted by wPage, so the last row holds the highest page, taken as the page
        // count.
        const long pages = vb::CLng(rows.back().wPage);
        ws.range("A5").setValue(vb::Variant("事業番号   " + vb::Mid(projectText, 3, 7)));
        // Comes before the sections are written, since those of later pages go into the repeated
        // blocks.
        repeatFirstPage(ws, kDaenPageRows, pages);
        auto pageHeading = [](const vb::Variant& page) {
            return vb::Variant("Page:     " + vb::CStr(fnc_NullToSpace(page)));
        };
        ws.range("I1").setValue(pageHeading(rows.front().wPage));
        int position = 0;
        int offset = 0;  // row offset of the page's block
        int top = 7;     // top row of the section block within the page
        // Starts at 1 so that the first row, on page 1, adds no offset.
        vb::Variant previousPage = vb::Variant(1);
        for (size_t i = 0; i < rows.size(); ++i) {
            const SectionRow& row = rows[i];
            if (++position > kDaenSectionsPerPage) position = 1;
            // A new page moves the block down by kDaenPageRows, writes its own heading and starts
            // again at row 7.
            if (vb::CStr(row.wPage) != vb::CStr(previousPage)) {
                offset += kDaenPageRows;
                ws.cells(offset + 1, 9).setValue(pageHeading(row.wPage));
                top = 7;
            } else if (i > 0) {
                // Each section takes ten rows: positions 1 to 5 start at rows 7, 17, 27, 37 and
                // 47, and position 6 returns to 7 for the right column. Position 7 of page 2 thus
                // starts at row 17 + kDaenPageRows, in column G.
                top = position == 6 ? 7 : top + 10;
            }
            previousPage = row.wPage;
            const int r = top + offset;
            const bool left = position <= 5;
            const int c1 = left ? 3 : 7;  // C or G
            const int c2 = left ? 5 : 9;  // E or I
            ws.cells(r, c1).setValue(row.route);
            // The place names at the length their cell prints whole on its two lines; a longer
            // stored name (an older job, a restored dump) shortened with the mark.
            ws.cells(r + 2, c1).setValue(printedText(row.fromPlace, kDaenPlaceNameLength));
            ws.cells(r + 2, c2).setValue(printedText(row.toPlace, kDaenPlaceNameLength));
            // The display numbers whole (two never print alike).
            ws.cells(r + 3, c1).setValue(row.fromMark);
            ws.cells(r + 3, c2).setValue(row.toMark);
            ws.cells(r + 3, c1).setIdentifier(true);
            ws.cells(r + 3, c2).setIdentifier(true);
            ws.cells(r + 4, c1).setValue(row.b1);
            ws.cells(r + 5, c1).setValue(row.b2);
            ws.cells(r + 6, c1).setValue(row.b1b2);
            ws.cells(r + 7, c1).setValue(row.b1plusb2);
            ws.cells(r + 8, c1).setValue(row.h);
            ws.cells(r + 9, c1).setValue(row.calk);
        }
    });
}

void buildDaenWorkTables(dao::Database& db, const std::string& jobId, const std::string& projectText) {
    // The order matters: the second step reads the table the first one fills.
    buildWorkTables({{"CreateDaenHoseiChiHyouRpt", [&] { CreateDaenHoseiChiHyouRpt(db, jobId, projectText); }},
                     {"CreateDaneHoseiChiHyouCap", [&] { CreateDaneHoseiChiHyouCap(db); }}});
}

}  // namespace reports::core
