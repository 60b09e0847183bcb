#include "reports/core/CoverSheet.h"

#include "reports/core/ReportPicture.h"
#include "schema/PrintedLengths.h"
#include "schema/Rows.h"
#include "vb/Conversion.h"
#include "vb/DateTime.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/StoredDay.h"
#include "vb/Strings.h"

namespace reports::core {

const char* const kCoverTemplate = "地域図.xls";

namespace {

using ShuboRow = schema::wShuboHyousiRow;
using AttachmentRow = schema::wSokuhouBessiRow;
using SeikaRow = schema::wSeikahyouHyousiRow;
using BackRow = schema::wSeikahyouUraRow;

std::string textOf(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? std::string() : vb::CStr(v); }

// The columns of one stored row that the layouts write.
struct CoverRow {
    vb::Variant year, from, to, area, grade, company;  // cover
    vb::Variant fixedPoint;                            // attachment (area and year as above)
    vb::Variant scale, cost, purpose, result;          // back
};

// The columns each row type gives the layouts, and the layouts' row made of them. The two
// covers share their columns; the attachment and the back have their own.
template <class Row>
const schema::Columns<Row>& layoutColumns() {
    static const schema::Columns<Row> cols{Row::観測年度, Row::観測期間From, Row::観測期間To,
                                           Row::地区名,   Row::等級名,       Row::会社名};
    return cols;
}
template <class Row>
CoverRow layoutRow(const Row& r) {
    return {r[Row::観測年度], r[Row::観測期間From], r[Row::観測期間To], r[Row::地区名], r[Row::等級名], r[Row::会社名]};
}

template <>
const schema::Columns<AttachmentRow>& layoutColumns<AttachmentRow>() {
    static const schema::Columns<AttachmentRow> cols{AttachmentRow::地区名, AttachmentRow::観測年度,
                                                     AttachmentRow::不動点名};
    return cols;
}
template <>
CoverRow layoutRow<AttachmentRow>(const AttachmentRow& r) {
    CoverRow row;
    row.area = r[AttachmentRow::地区名];
    row.year = r[AttachmentRow::観測年度];
    row.fixedPoint = r[AttachmentRow::不動点名];
    return row;
}

template <>
const schema::Columns<BackRow>& layoutColumns<BackRow>() {
    static const schema::Columns<BackRow> cols{BackRow::縮尺, BackRow::作業経費, BackRow::作業目的, BackRow::作業結果};
    return cols;
}
template <>
CoverRow layoutRow<BackRow>(const BackRow& r) {
    CoverRow row;
    row.scale = r[BackRow::縮尺];
    row.cost = r[BackRow::作業経費];
    row.purpose = r[BackRow::作業目的];
    row.result = r[BackRow::作業結果];
    return row;
}

// The stored rows of the project in one sheet table, as the layouts take them.
template <class Row>
std::vector<CoverRow> readCoverRows(dao::Database& db, const std::string& jobId, const std::string& project) {
    const schema::Columns<Row>& cols = layoutColumns<Row>();
    const std::string number = schema::nameOf<Row>(Row::事業番号);
    dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + " WHERE " + schema::nameOf<Row>(Row::JobId) + " = ? AND " +
                                             number + " = ? ORDER BY " + number,
                                         dao::dbOpenSnapshot, jobId, project);
    std::vector<CoverRow> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Row r;
        cols.read(rs, r);
        rows.push_back(layoutRow(r));
    }
    rs.Close();
    return rows;
}

// The distinct project numbers of the job in one sheet table, in order.
template <class Row>
void addProjectNumbers(dao::Database& db, const std::string& jobId,
                       const std::function<void(const std::string&)>& add) {
    const std::string number = schema::nameOf<Row>(Row::事業番号);
    dao::Recordset rs = db.OpenRecordset(schema::Columns<Row>{Row::事業番号}.selectDistinctFrom() +
                                             schema::whereEq<Row>({Row::JobId}) + " ORDER BY " + number,
                                         dao::dbOpenSnapshot, jobId);
    for (; !rs.IsEOF(); rs.MoveNext()) add(textOf(rs.Fields(0).Value()));
    rs.Close();
}

// One kind with the statements on its table.
struct KindEntry {
    CoverKind kind;
    void (*projects)(dao::Database&, const std::string&, const std::function<void(const std::string&)>&);
    std::vector<CoverRow> (*rows)(dao::Database&, const std::string&, const std::string&);
};
template <class Row>
KindEntry kindOf(const char* caption, const char* sheetName, const char* picture, CoverLayout layout,
                 const char* pictureAnchor, const char* pictureFrame, double pictureFactor) {
    return {{caption, Row::table.data(), sheetName, picture, layout, pictureAnchor, pictureFrame, pictureFactor},
            addProjectNumbers<Row>,
            readCoverRows<Row>};
}

const KindEntry kKinds[kCoverKindCount] = {
    kindOf<ShuboRow>("観測略図(観測手簿表紙)", "手簿", "手簿表紙.bmp", CoverLayout::Cover, "D19", "B17:H46", 0.33),
    kindOf<AttachmentRow>("観測地域図(速報別紙)", "速報", "速報別紙.bmp", CoverLayout::Attachment, "B5", "B5:H60", 0.67),
    kindOf<SeikaRow>("観測略図(観測成果表表紙)", "成果表略図", "成果表表紙.bmp", CoverLayout::Cover, "D19", "B17:H46", 0.33),
    kindOf<BackRow>("観測路線図(観測成果表表紙裏)", "成果表路線図", "成果表表紙裏.bmp", CoverLayout::Back, "B4", "B4:H52", 0.74),
};

}  // namespace

const CoverKind& coverKind(int index) {
    if (index < 0 || index >= kCoverKindCount) throw vb::Error(9, vb::errorText(9));
    return kKinds[index].kind;
}

void coverProjectNumbers(dao::Database& db, const std::string& jobId, int kind,
                         const std::function<void(const std::string&)>& add) {
    coverKind(kind);  // error 9 for an unknown kind
    // The table comes from the fixed list of kinds; the job is a bound value.
    kKinds[kind].projects(db, jobId, add);
}

std::string coverEraDate(const vb::Variant& value) {
    const std::string text = value.isNull() ? std::string() : vb::Trim(vb::CStr(value));
    if (text.empty()) return {};
    // The day a stored date names in any form the suite keeps, in the era's words; a text that
    // names no day prints as stored rather than stopping the sheet.
    const std::optional<vb::StoredDayRead> r = vb::readStoredDay(text);
    if (!r) return text;
    return vb::Format(vb::DateSerial(r->day.year, r->day.month, r->day.day), "ggge年mm月dd日") +
           (r->more ? kShortenedMark : "");
}

std::vector<std::string> coverRouteTexts(dao::Database& db, const std::string& jobId, const std::string& project) {
    std::vector<std::string> out;
    using E = schema::EditDataRow;
    const std::string routeNo = schema::nameOf<E>(E::路線番号);
    const std::string sql = schema::Columns<E>{E::路線番号}.selectDistinctFrom() + " WHERE " +
                            schema::nameOf<E>(E::JobId) + " = ? AND " + schema::nameOf<E>(E::事業番号) + " = ? AND " +
                            routeNo + " IS NOT NULL AND " + routeNo + " <> '' ORDER BY " + routeNo;
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, jobId, project);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string route = textOf(rs[routeNo].Value());
        out.push_back("（" + (vb::Len(route) >= 3 ? vb::Mid(route, 3) : std::string()) + ")");
    }
    rs.Close();
    return out;
}

std::string coverRouteCell(int n) {
    static const char* const kColumns[3] = {"D", "E", "F"};
    return kColumns[(n - 1) % 3] + std::to_string(52 + (n - 1) / 3);
}

OutputResult coverSheetOutput(Spreadsheet& spreadsheet, dao::Database& db, int kind, const std::string& project,
                              const SheetOutputContext& ctx) {
    std::vector<CoverRow> rows;
    std::string picturePath;
    bool hasPicture = false;
    const CoverKind* k = nullptr;
    // Before the application is taken: the first failure path.
    try {
        k = &coverKind(kind);
        picturePath = reportPicturePath(ctx.jobFolder, k->picture);
        hasPicture = reportPictureExists(picturePath);
        rows = kKinds[kind].rows(db, ctx.jobId, project);
    } catch (const std::exception& e) {
        return {OutputResult::Failed, vb::errorDescription(e)};
    }
    if (rows.empty()) return {OutputResult::Empty, kNoDataMessage};
    if (!hasPicture && ctx.notice) ctx.notice(missingPictureMessage(picturePath));

    SheetOutputRequest rq = a4PortraitRequest(ctx.programFolder, kCoverTemplate, k->sheetName, ctx.mode, ctx.printerText);
    rq.title = printJobTitle(k->caption, "事業番号 " + project + " ジョブ " + ctx.jobId);
    return runSheetOutput(spreadsheet, rq, [&](sheet::Worksheet& ws) {
        auto put = [&](const char* cell, const std::string& text) { ws.range(cell).setValue(vb::Variant(text)); };
        // Every stored text at the length its frame prints whole and legible (a longer one, of
        // an older job or a restored dump, shortened with the mark).
        auto held = [](const vb::Variant& v, int length) { return fnc_NullToSpace(printedText(v, length)); };
        // The district counted as the catalogue counts it, in bytes.
        auto heldBytes = [](const vb::Variant& v, int bytes) { return fnc_NullToSpace(printedBytes(v, bytes)); };
        for (const CoverRow& row : rows) {
            switch (k->layout) {
            case CoverLayout::Cover: {
                ws.range("B3").setValue(held(row.year, schema::kCoverYearLength));
                put("D5", "自　" + coverEraDate(row.from));
                put("D7", "至　" + coverEraDate(row.to));
                // The district's frame (D9:H11) takes the longest name the catalogue accepts.
                put("D9", vb::CStr(heldBytes(row.area, schema::kDistrictBytes)) + "　　地区");
                put("E12", "（" + printedText(textOf(row.grade), schema::kGradeLength) + "水準測量）");
                ws.range("A48").setValue(held(row.company, schema::kCompanyLength));
                // Every route is listed: a cover that drops routes without a word misleads.
                const std::vector<std::string> routes = coverRouteTexts(db, ctx.jobId, project);
                for (size_t n = 1; n <= routes.size(); ++n)
                    put(coverRouteCell(static_cast<int>(n)).c_str(), routes[n - 1]);
                // The ruled box of the template holds five rows (fifteen routes); a longer list
                // takes its rules along to the row of its last route.
                const int lastRouteRow = 51 + static_cast<int>((routes.size() + 2) / 3);
                if (lastRouteRow > 56) {
                    const sheet::Range box = ws.range("D52:F" + std::to_string(lastRouteRow));
                    auto rule = [&](int edge, int weight) {
                        box.Borders(edge).setLineStyle(sheet::xlContinuous);
                        box.Borders(edge).setWeight(weight);
                    };
                    rule(sheet::xlInsideHorizontal, sheet::xlHairline);
                    for (int edge : {sheet::xlEdgeLeft, sheet::xlEdgeRight, sheet::xlEdgeTop, sheet::xlEdgeBottom})
                        rule(edge, sheet::xlThin);
                }
                break;
            }
            case CoverLayout::Attachment:
                ws.range("A1").setValue(heldBytes(row.area, schema::kDistrictBytes));
                put("D1", "（" + vb::CStr(held(row.year, schema::kAttachmentYearLength)) + "年度観測）");
                // Right-aligned in C4:H4, as wide as the row is beside its caption.
                ws.range("C4").setValue(held(row.fixedPoint, schema::kFixedPointLength));
                break;
            case CoverLayout::Back:
                put("H3", "１：" + vb::CStr(held(row.scale, schema::kBackScaleLength)));
                ws.range("C54").setValue(held(row.cost, schema::kBackCostLength));
                ws.range("C55").setValue(held(row.purpose, schema::kBackPurposeLength));
                ws.range("C56").setValue(held(row.result, schema::kBackResultLength));
                break;
            }
            if (hasPicture) placeReportPicture(ws, k->pictureAnchor, k->pictureFrame, picturePath, k->pictureFactor);
        }
    });
}

}  // namespace reports::core
