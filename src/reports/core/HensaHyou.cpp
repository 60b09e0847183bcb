#include "reports/core/HensaHyou.h"

#include "schema/PrintedLengths.h"
#include "schema/Rows.h"
#include "sheet/NumberFormat.h"
#include "vb/NumberText.h"
#include "vb/CalendarDate.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/Strings.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

namespace reports::core {

const char* const kKansokuObserverTemplate = "rptKansokuHensaHyou";
const char* const kKansokuInstrumentTemplate = "rptKansokuHensaHyou2";
const char* const kZensenTemplate = "rptHensaZensen";

namespace {

// The deviation program's tables, read through their row types.
using KH = schema::HensaKansokuHeadRow;
using KD = schema::HensaKansokuDetRow;
using KF = schema::HensaKansokuFootRow;
using ZD = schema::HensaZensenDetRow;
using ZF = schema::HensaZensenFootRow;
using schema::nameOf;

constexpr int kMaxPage = 32767;

std::vector<std::string> textColumn(dao::Recordset rs) {
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant v = rs.Fields(0).Value();
        out.push_back(v.isNull() ? std::string() : vb::CStr(v));
    }
    rs.Close();
    return out;
}

std::string kindText(int kind) { return kind == 0 ? "0" : "1"; }
std::string project9(const std::string& projectText) { return vb::Left(projectText, 9); }
// Characters 3 to 9 of the project: the key of the head and totals rows and the sheet's caption.
std::string projectShown(const std::string& projectText) { return vb::Mid(project9(projectText), 3, 7); }

// The next detail row's page; a page beyond the 16-bit page number is an overflow.
int nextPage(RowPaging& paging) {
    paging.next();
    if (paging.page() > kMaxPage) vb::raise(6);
    return paging.page();
}

// A stored number text in a fixed format; Null stays Null, a text that is no number as stored.
vb::Variant formatted(const vb::Variant& v, const char* pattern) {
    if (v.isNull()) return vb::Null;
    return vb::Variant(v.isString() ? vb::printedNumber(v.str(), pattern) : vb::Format(v, pattern));
}

// The selection of the per-observer source tables (head, sections, totals), bound in this order.
template <class Row>
std::string kansokuWhere() {
    return schema::whereEq<Row>({Row::事業番号, Row::観測者名_分類番号, Row::偏差表No, Row::処理区分, Row::JobId});
}
dao::Params kansokuKey(const std::string& jobId, const KansokuChoice& c) {
    return {project9(c.project), c.classNo, c.tableNo, kindText(c.kind), jobId};
}

// Inserts `pages` copies of one row (wPage 1 to pages) built from the first source row.
void insertPerPage(dao::Database& db, const std::string& insert, int pages, const dao::Params& values) {
    for (int page = 1; page <= pages; ++page) {
        dao::Params p{vb::Variant(page)};
        p.insert(p.end(), values.begin(), values.end());
        db.Execute(insert, p);
    }
}

}  // namespace

const char* kansokuTemplateName(int kind) { return kind == 0 ? kKansokuObserverTemplate : kKansokuInstrumentTemplate; }

std::vector<std::string> kansokuProjectNumbers(dao::Database& db, const std::string& jobId, int kind) {
    return textColumn(db.OpenRecordset(schema::Columns<KH>{KH::事業番号}.selectDistinctFrom() +
                                           schema::whereEq<KH>({KH::処理区分, KH::JobId}) + " ORDER BY " +
                                           nameOf<KH>(KH::事業番号),
                                       dao::dbOpenSnapshot, kindText(kind), jobId));
}

std::vector<std::string> kansokuClassNumbers(dao::Database& db, const std::string& jobId, int kind,
                                             const std::string& projectText) {
    return textColumn(db.OpenRecordset(schema::Columns<KH>{KH::観測者名_分類番号}.selectDistinctFrom() +
                                           schema::whereEq<KH>({KH::事業番号, KH::処理区分, KH::JobId}),
                                       dao::dbOpenSnapshot, project9(projectText), kindText(kind), jobId));
}

std::vector<std::string> kansokuTableNumbers(dao::Database& db, const std::string& jobId, int kind,
                                             const std::string& projectText, const std::string& classNo) {
    return textColumn(
        db.OpenRecordset(schema::Columns<KH>{KH::偏差表No}.selectDistinctFrom() +
                             schema::whereEq<KH>({KH::観測者名_分類番号, KH::事業番号, KH::処理区分, KH::JobId}) +
                             " ORDER BY " + nameOf<KH>(KH::偏差表No),
                         dao::dbOpenSnapshot, classNo, project9(projectText), kindText(kind), jobId));
}

std::vector<std::string> zensenProjectNumbers(dao::Database& db, const std::string& jobId) {
    return textColumn(db.OpenRecordset(schema::Columns<ZD>{ZD::事業番号}.selectDistinctFrom() +
                                           schema::whereEq<ZD>({ZD::JobId}) + " ORDER BY " + nameOf<ZD>(ZD::事業番号),
                                       dao::dbOpenSnapshot, jobId));
}

std::string fnc_RightAlign6(const std::string& text) { return vb::Right("      " + text, 6); }

vb::Variant hensaDateText(const vb::Variant& stored) {
    // A date value (a date column of an older database) is its own yyyy/mm/dd: bound as it
    // stands it would reach the text column as its day number.
    if (stored.isDate()) return vb::Variant(vb::Format(stored, "yyyy/mm/dd"));
    if (stored.isNull()) return stored;
    // yyyymmdd and an older job's 2023/04/03 are the one day, read by the rule the screen
    // shows the period by, and every other stored form of a day as that day; a text that is no
    // date prints as stored. A day with more stored after it (only an older job's wider column
    // holds one) prints with the mark where the work row's 10 characters take it, else as
    // stored.
    constexpr long kWorkDateLength = 10;
    const std::string text = vb::CStr(stored);
    if (!vb::readDateAt(vb::DatePlace::DeviationPeriod, vb::Trim(text)))
        if (const std::optional<std::string> day = storedDayText(stored, "%04d/%02d/%02d");
            day && vb::Len(*day) <= kWorkDateLength)
            return vb::Variant(*day);
    return vb::Variant(vb::shownDateAt(vb::DatePlace::DeviationPeriod, text));
}

std::string squaredDeviationFormula(const vb::Variant& sum, const vb::Variant& count) {
    auto text = [](const vb::Variant& v) { return v.isNull() ? std::string() : vb::CStr(v); };
    return "ｍの２乗＝(0.25×" + text(sum) + ")÷" + text(count);
}

// ---- Per-observer work tables ----

int sub_CreateKansokushaDetRpt(dao::Database& db, const std::string& jobId, const KansokuChoice& choice) {
    dao::Transaction tx;
    db.Execute("DELETE FROM HensaKansokuDetRpt");
    static const schema::Columns<KD> cols{KD::偏差表No, KD::事業番号, KD::観測者名_分類番号, KD::鎖部数, KD::自水準点番号,
                                          KD::至水準点番号, KD::距離,     KD::往復差,           KD::UUperS, KD::備考};
    const std::string chains = nameOf<KD>(KD::鎖部数);
    dao::Recordset src = db.OpenRecordset(cols.selectFrom() + kansokuWhere<KD>() + " ORDER BY LENGTH(" + chains +
                                              "), " + chains,
                                          dao::dbOpenSnapshot, kansokuKey(jobId, choice));
    const DisplayNumbers shown(db, jobId);
    RowPaging paging(kHensaRowsPerPage);
    KD d;
    for (; !src.IsEOF(); src.MoveNext()) {
        cols.read(src, d);
        const int page = nextPage(paging);
        db.Execute("INSERT INTO HensaKansokuDetRpt (wPage, 偏差表No, 事業番号, 観測者名_分類番号, 鎖部数, 自水準点番号, "
                   "至水準点番号, 距離, 往復差, UUperS, 備考) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {page, d[KD::偏差表No], d[KD::事業番号], d[KD::観測者名_分類番号], d[KD::鎖部数],
                    shown.of(d[KD::自水準点番号]), shown.of(d[KD::至水準点番号]), d[KD::距離], d[KD::往復差],
                    d[KD::UUperS], d[KD::備考]});
    }
    src.Close();
    tx.commit();
    return paging.page();
}

void CreateKansokushaHeadRpt(dao::Database& db, const std::string& jobId, const KansokuChoice& choice, int pages) {
    dao::Transaction tx;
    db.Execute("DELETE FROM HensaKansokuHeadRpt");
    static const schema::Columns<KH> cols{KH::偏差表No,     KH::事業番号,     KH::自水準点番号,      KH::至水準点番号,
                                          KH::自観測年月日, KH::至観測年月日, KH::観測者名_分類番号, KH::観測者名,
                                          KH::観測者名漢字, KH::使用機械名,   KH::使用標尺名};
    dao::Recordset src = db.OpenRecordset(cols.selectFrom() + kansokuWhere<KH>(), dao::dbOpenSnapshot,
                                          kansokuKey(jobId, choice));
    if (!src.IsEOF()) {
        KH h;
        cols.read(src, h);
        const DisplayNumbers shown(db, jobId);
        const vb::Variant project = h[KH::事業番号];
        insertPerPage(db,
                      "INSERT INTO HensaKansokuHeadRpt (wPage, 偏差表No, 事業番号, 自水準点番号, 至水準点番号, "
                      "自観測年月日, 至観測年月日, 観測者名_分類番号, 観測者名, 観測者名漢字, 使用機械名, 使用標尺名) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      pages,
                      {h[KH::偏差表No], project.isNull() ? vb::Null : vb::Variant(vb::Mid(vb::CStr(project), 3, 7)),
                       shown.of(h[KH::自水準点番号]), shown.of(h[KH::至水準点番号]),
                       hensaDateText(h[KH::自観測年月日]), hensaDateText(h[KH::至観測年月日]),
                       h[KH::観測者名_分類番号], h[KH::観測者名], h[KH::観測者名漢字], h[KH::使用機械名],
                       h[KH::使用標尺名]});
    }
    src.Close();
    tx.commit();
}

void sub_CreateKansokushaFootRpt(dao::Database& db, const std::string& jobId, const KansokuChoice& choice, int pages) {
    dao::Transaction tx;
    db.Execute("DELETE FROM HensaKansokuFootRpt");
    static const schema::Columns<KF> cols{KF::偏差表No, KF::事業番号,     KF::観測者名_分類番号, KF::計,
                                          KF::正の回数, KF::正の総和,     KF::負の回数,          KF::負の総和,
                                          KF::零の回数, KF::往復差の総和, KF::距離の総和,        KF::UUperSの総和,
                                          KF::標準偏差};
    dao::Recordset src = db.OpenRecordset(cols.selectFrom() + kansokuWhere<KF>(), dao::dbOpenSnapshot,
                                          kansokuKey(jobId, choice));
    if (!src.IsEOF()) {
        KF t;
        cols.read(src, t);
        insertPerPage(db,
                      "INSERT INTO HensaKansokuFootRpt (wPage, 偏差表No, 事業番号, 観測者名_分類番号, 計, 正の回数, "
                      "正の総和, 負の回数, 負の総和, 零の回数, 往復差の総和, 距離の総和, UUperSの総和, 標準偏差, "
                      "mの二乗式) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      pages,
                      {t[KF::偏差表No], t[KF::事業番号], t[KF::観測者名_分類番号], t[KF::計], t[KF::正の回数],
                       formatted(t[KF::正の総和], "#0.0#"), t[KF::負の回数], formatted(t[KF::負の総和], "#0.0#"),
                       t[KF::零の回数], formatted(t[KF::往復差の総和], "#0.0#"),
                       formatted(t[KF::距離の総和], "#0.000"), formatted(t[KF::UUperSの総和], "#0.000"),
                       formatted(t[KF::標準偏差], "#0.00#"), squaredDeviationFormula(t[KF::UUperSの総和], t[KF::計])});
    }
    src.Close();
    tx.commit();
}

// ---- Whole-line work tables ----

int sub_CreateZensenDetRpt(dao::Database& db, const std::string& jobId, const std::string& projectText) {
    dao::Transaction tx;
    db.Execute("DELETE FROM HensaZensenDetRpt");
    // One statement copies the stretches in their saved order, 40 to a page, each benchmark
    // under its display number: the 標石番号Dum of the first row HyousekiNo holds for it, whole
    // (two that share their first characters never print alike) (numbers compared without regard to the case of Latin letters,
    // as the table compares them), else the number itself; an empty one is left Null.
    static const std::string shown =
        "(SELECT 標石番号 AS 番号, COALESCE(標石番号Dum, '') AS 表示, MIN(rowid) FROM HyousekiNo"
        " WHERE JobId = ? AND 標石番号 IS NOT NULL GROUP BY 標石番号)";
    static const std::string insert =
        "INSERT INTO HensaZensenDetRpt (wPage, SaveOrder, 事業番号, 自水準点番号, 至水準点番号, 距離, 鎖部数, 正の回数, "
        "負の回数, 零の回数, UUperS, 備考) "
        "SELECT (ROW_NUMBER() OVER (ORDER BY d.SaveOrder, d.rowid) - 1) / " +
        std::to_string(kHensaRowsPerPage) +
        " + 1, d.SaveOrder, d.事業番号, NULLIF(COALESCE(a.表示, d.自水準点番号), ''), "
        "NULLIF(COALESCE(b.表示, d.至水準点番号), ''), d.距離, d.鎖部数, d.正の回数, d.負の回数, d.零の回数, d.UUperS, "
        "d.備考 FROM HensaZensenDet d LEFT JOIN " +
        shown + " a ON a.番号 = d.自水準点番号 COLLATE NOCASE LEFT JOIN " + shown +
        " b ON b.番号 = d.至水準点番号 COLLATE NOCASE WHERE d.事業番号 = ? AND d.JobId = ? ORDER BY d.SaveOrder, d.rowid";
    db.Execute(insert, {jobId, jobId, project9(projectText), jobId});
    const long rows = db.RecordsAffected();
    // The page of the last row; 1 when there is none. A page beyond the 16-bit page number
    // is an overflow, and the table keeps what it held.
    const long pages = rows == 0 ? 1 : (rows - 1) / kHensaRowsPerPage + 1;
    if (pages > kMaxPage) vb::raise(6);
    tx.commit();
    return static_cast<int>(pages);
}

std::optional<schema::HensaZensenFootRow> zensenFootRow(dao::Database& db, const std::string& jobId,
                                                       const std::string& project) {
    static const schema::Columns<ZF> cols{ZF::距離の総和,   ZF::鎖部数の総和, ZF::正の回数総和, ZF::負の回数総和,
                                          ZF::零の回数総和, ZF::UUperSの総和, ZF::標準偏差};
    dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + schema::whereEq<ZF>({ZF::事業番号, ZF::JobId}),
                                         dao::dbOpenSnapshot, project, jobId);
    std::optional<ZF> row;
    if (!rs.IsEOF()) cols.read(rs, row.emplace());
    rs.Close();
    return row;
}

void sub_CreateZensenFootRpt(dao::Database& db, const std::string& jobId, const std::string& projectText, int pages) {
    dao::Transaction tx;
    db.Execute("DELETE FROM HensaZensenFootRpt");
    if (const std::optional<ZF> foot = zensenFootRow(db, jobId, project9(projectText))) {
        const ZF& t = *foot;
        insertPerPage(db,
                      "INSERT INTO HensaZensenFootRpt (wPage, 事業番号, 距離の総和, 鎖部数の総和, 正の回数総和, "
                      "負の回数総和, 零の回数総和, UUperSの総和, 標準偏差, mの二乗式) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                      pages,
                      {projectShown(projectText), t[ZF::距離の総和], t[ZF::鎖部数の総和], t[ZF::正の回数総和],
                       t[ZF::負の回数総和], t[ZF::零の回数総和], t[ZF::UUperSの総和], t[ZF::標準偏差],
                       squaredDeviationFormula(t[ZF::UUperSの総和], t[ZF::鎖部数の総和])});
    }
    tx.commit();
}

// ---- A report's work tables as one change ----

void buildKansokushaWorkTables(dao::Database& db, const std::string& jobId, const KansokuChoice& choice) {
    int pages = 0;
    buildWorkTables({{"sub_CreateKansokushaDetRpt", [&] { pages = sub_CreateKansokushaDetRpt(db, jobId, choice); }},
                     {"CreateKansokushaHeadRpt", [&] { CreateKansokushaHeadRpt(db, jobId, choice, pages); }},
                     {"sub_CreateKansokushaFootRpt", [&] { sub_CreateKansokushaFootRpt(db, jobId, choice, pages); }}});
}

void buildZensenWorkTables(dao::Database& db, const std::string& jobId, const std::string& projectText) {
    int pages = 0;
    buildWorkTables({{"sub_CreateZensenDetRpt", [&] { pages = sub_CreateZensenDetRpt(db, jobId, projectText); }},
                     {"sub_CreateZensenFootRpt", [&] { sub_CreateZensenFootRpt(db, jobId, projectText, pages); }}});
}

// ---- Sheet outputs ----

namespace {

// A row of a work table read whole: its values in the order of the query's columns, whose
// names all rows of the table share.
struct Row {
    std::shared_ptr<const std::vector<std::string>> names;
    std::vector<vb::Variant> values;
    // The value of a column by name; std::out_of_range when the query has no such column.
    const vb::Variant& at(std::string_view name) const { return values[static_cast<size_t>(columnOf(name))]; }
    int columnOf(std::string_view name) const {
        for (size_t i = 0; i < names->size(); ++i)
            if ((*names)[i] == name) return static_cast<int>(i);
        throw std::out_of_range("no column " + std::string(name));
    }
};

// Every row of a work-table query.
std::vector<Row> readRows(dao::Database& db, const std::string& sql, const dao::Params& params) {
    std::vector<Row> rows;
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    const int columns = rs.Fields().Count();
    std::vector<dao::Field> fields;
    auto names = std::make_shared<std::vector<std::string>>();
    for (int i = 0; i < columns; ++i) fields.push_back(rs.Fields(i));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        if (names->empty())
            for (const dao::Field& f : fields) names->push_back(f.Name());
        Row row{names, {}};
        row.values.reserve(fields.size());
        for (const dao::Field& f : fields) row.values.push_back(f.Value());
        rows.push_back(std::move(row));
    }
    rs.Close();
    return rows;
}

long pageOf(const Row& row) { return vb::CLng(row.at("wPage")); }

// The work tables of an output read whole before the spreadsheet is touched; the first
// table without a row ends the output as Empty, an error as Failed.
struct Loaded {
    std::vector<std::vector<Row>> tables;
    std::optional<OutputResult> stop;
};
Loaded loadWorkTables(dao::Database& db, const std::vector<std::pair<std::string, dao::Params>>& queries) {
    Loaded out;
    try {
        for (const auto& [sql, params] : queries) {
            out.tables.push_back(readRows(db, sql, params));
            if (out.tables.back().empty()) {
                out.stop = OutputResult{OutputResult::Empty, kNoDataMessage};
                return out;
            }
        }
    } catch (const std::exception& e) {
        out.stop = OutputResult{OutputResult::Failed, vb::errorDescription(e)};
    }
    return out;
}

// Cell writing as the outputs do it: a value as stored (Null leaves the cell), a trimmed value
// under a number format set first, and the text of a value joined to captions.
struct Writer {
    sheet::Worksheet& ws;
    void put(int row, int col, const vb::Variant& v) {
        if (!v.isNull()) ws.cells(row, col).setValue(v);
    }
    // The cell holds an identifier: never shortened (see sheet::Range::setIdentifier).
    void identifier(int row, int col) { ws.cells(row, col).setIdentifier(true); }
    void number(int row, int col, const vb::Variant& v, const std::string& format) {
        ws.cells(row, col).setNumberFormatLocal(format);
        trimmed(row, col, v);
    }
    // The value of number() for a cell whose format is set: the stored text read by the one
    // rule of a number (a text that is no number, "1-1", is written as that text).
    void trimmed(int row, int col, const vb::Variant& v) {
        // A value a number column holds as a number goes in as that number.
        ws.cells(row, col).setValue(v.isNull() || v.isEmpty() ? vb::Variant(std::string()) : sheet::numberEntry(v));
    }
    // The number format of number() for the cells of rows row1..row2, columns col1..col2.
    void format(int row1, int col1, int row2, int col2, const std::string& format) {
        sheet::Range(&ws, sheet::Area{row1, col1, row2, col2}).setNumberFormatLocal(format);
    }
    void aligned(int row, int col, const vb::Variant& v, int alignment) {
        sheet::Range cell = ws.cells(row, col);
        cell.setValue(v);
        cell.setHorizontalAlignment(alignment);
    }
    // A text of the totals given the blank cells after it on its row as its frame (merged from
    // col to lastCol), so that it prints whole inside a frame rather than over empty cells.
    void framed(int row, int col, int lastCol, const vb::Variant& v, int alignment) {
        ws.range(sheet::cellAddress(row, col) + ":" + sheet::cellAddress(row, lastCol)).Merge();
        aligned(row, col, v, alignment);
    }
    void dottedBottom(int row, int lastCol) {
        auto edge = ws.range("A" + std::to_string(row) + ":" + sheet::columnLetters(lastCol) + std::to_string(row))
                        .Borders(sheet::xlEdgeBottom);
        edge.setLineStyle(sheet::xlDot);
        edge.setWeight(sheet::xlThin);
        edge.setColorIndex(sheet::xlColorIndexAutomatic);
    }
    // A page break above the first row of every page after the first.
    void breakPages(int pageRows, long pages) {
        for (long p = 2; p <= pages; ++p) ws.hPageBreaks.insert(static_cast<int>(pageRows * (p - 1) + 1));
    }
};

std::string text(const vb::Variant& v) { return v.isNull() ? std::string() : vb::CStr(v); }

// A count or sum right-aligned in six characters; Null cannot be printed (error 94).
std::string pad6(const vb::Variant& v) {
    if (v.isNull()) vb::raise(94);
    return fnc_RightAlign6(vb::CStr(v));
}

}  // namespace

OutputResult fnc_Print_KansokushaHensahyou(Spreadsheet& spreadsheet, dao::Database& db, const KansokuChoice& choice,
                                           int tokyu, int mode, const std::string& printerText,
                                           const std::string& programFolder) {
    const std::string where9 = " WHERE 事業番号 = ? AND 観測者名_分類番号 = ? AND 偏差表No = ?";
    const dao::Params key9 = {project9(choice.project), choice.classNo, choice.tableNo};
    Loaded loaded = loadWorkTables(
        db, {{"SELECT * FROM HensaKansokuHeadRpt" + where9 + " ORDER BY wPage",
              {projectShown(choice.project), choice.classNo, choice.tableNo}},
             {"SELECT * FROM HensaKansokuDetRpt" + where9 + " ORDER BY wPage, LENGTH(鎖部数), 鎖部数", key9},
             {"SELECT * FROM HensaKansokuFootRpt" + where9 + " ORDER BY wPage", key9}});
    if (loaded.stop) return *loaded.stop;
    const std::vector<Row>& heads = loaded.tables[0];
    const std::vector<Row>& lines = loaded.tables[1];
    const std::vector<Row>& feet = loaded.tables[2];

    const std::string name = kansokuTemplateName(choice.kind);
    SheetOutputRequest rq = a4PortraitRequest(programFolder, name + ".xls", name, mode, printerText);
    rq.title = printJobTitle("観測者毎の１ｋｍ当たりの標準偏差",
                             "事業番号 " + projectShown(choice.project) + " 偏差表 " + vb::Trim(choice.tableNo));
    return runSheetOutput(spreadsheet, rq, [&](sheet::Worksheet& ws) {
        Writer w{ws};
        const long pages = pageOf(heads.back());
        ws.range("B3").setValue(vb::Variant(projectShown(choice.project)));
        repeatFirstPage(ws, kKansokuPageRows, pages);
        w.breakPages(kKansokuPageRows, pages);
        const std::string diffFormat = tokyu == 1 ? "###0.0" : "###0";
        const std::string sumFormat = tokyu == 1 ? "#0.0" : "#0";

        size_t head = 0, foot = 0;
        auto writeHead = [&](int o) {
            const Row& h = heads.at(head);
            w.put(1 + o, 6, vb::Variant("Ｎｏ.  " + text(h.at("偏差表No"))));
            w.put(1 + o, 8, vb::Variant("Page  " + text(h.at("wPage"))));
            w.put(5 + o, 2, h.at("自水準点番号"));
            w.put(5 + o, 4, h.at("至水準点番号"));
            w.identifier(5 + o, 2);
            w.identifier(5 + o, 4);
            // The names at the lengths the masters take and these frames print (a longer stored
            // one shortened with the mark): an observer's names, or an instrument's name and
            // number in the instrument's table; the instrument and rod lines as the masters hold them.
            const bool instrument = choice.kind == 1;
            w.put(6 + o, 2, instrument ? printedText(h.at("観測者名"), schema::kInstrumentNameLength)
                                       : printedBytes(h.at("観測者名"), schema::kObserverNameBytes));
            // An instrument's number, and the instrument and rod lines with their numbers, whole
            // (two never print alike).
            w.put(6 + o, 4, instrument ? h.at("観測者名漢字") : printedBytes(h.at("観測者名漢字"), schema::kObserverKanjiBytes));
            if (instrument) w.identifier(6 + o, 4);
            w.put(7 + o, 2, vb::Variant(text(h.at("自観測年月日")) + " ～ " + text(h.at("至観測年月日"))));
            w.put(8 + o, 2, h.at("使用機械名"));
            w.put(9 + o, 2, h.at("使用標尺名"));
            w.identifier(8 + o, 2);
            w.identifier(9 + o, 2);
        };
        writeHead(0);
        long current = 1;
        int first = kKansokuFirstDataRow, r = first;
        for (const Row& line : lines) {
            if (pageOf(line) != current) {
                // The head and totals rows of the next page (one of each per page).
                ++foot;
                ++head;
                if (head >= heads.size() || foot >= feet.size()) vb::raise(3021);
                first += kKansokuPageRows;
                r = first;
                writeHead(first - kKansokuFirstDataRow);
            }
            w.put(r, 1, line.at("鎖部数"));
            w.put(r, 2, line.at("自水準点番号"));
            w.put(r, 3, line.at("至水準点番号"));
            w.identifier(r, 2);
            w.identifier(r, 3);
            w.number(r, 4, line.at("往復差"), diffFormat);
            w.number(r, 5, line.at("距離"), "###0.000");
            w.number(r, 6, line.at("UUperS"), "###0.000");
            // The remark at the length its frame prints (a longer stored one shortened with the mark).
            w.put(r, 8, printedText(line.at("備考"), schema::kDeviationRemarkLength));
            ++r;
            current = pageOf(line);
        }

        // The totals, once, below the last line.
        const Row& t = feet.at(foot);
        const int q = r;
        w.dottedBottom(q, 8);
        w.framed(q + 2, 1, 3, vb::Variant("　　　計＝" + pad6(t.at("計"))), sheet::xlLeft);
        w.number(q + 2, 4, t.at("往復差の総和"), diffFormat);
        ws.cells(q + 2, 4).setHorizontalAlignment(sheet::xlRight);
        w.number(q + 2, 5, t.at("距離の総和"), "###0.000");
        ws.cells(q + 2, 5).setHorizontalAlignment(sheet::xlRight);
        w.number(q + 2, 6, t.at("UUperSの総和"), "###0.000");
        ws.cells(q + 2, 6).setHorizontalAlignment(sheet::xlRight);
        auto sum = [&](const char* column) {
            const vb::Variant v = t.at(column);
            return pad6(v.isNull() ? v : vb::Variant(vb::Format(v, sumFormat)));
        };
        w.framed(q + 4, 1, 2, vb::Variant("正の回数＝" + pad6(t.at("正の回数"))), sheet::xlLeft);
        w.framed(q + 4, 3, 4, vb::Variant("正の総和＝" + sum("正の総和")), sheet::xlLeft);
        w.framed(q + 4, 5, 8, t.at("mの二乗式"), sheet::xlLeft);
        w.framed(q + 5, 1, 2, vb::Variant("負の回数＝" + pad6(t.at("負の回数"))), sheet::xlLeft);
        w.framed(q + 5, 3, 4, vb::Variant("負の総和＝" + sum("負の総和")), sheet::xlLeft);
        w.framed(q + 5, 5, 8, vb::Variant("ｍ＝     " + text(t.at("標準偏差"))), sheet::xlLeft);
        w.framed(q + 6, 1, 2, vb::Variant("零の回数＝" + pad6(t.at("零の回数"))), sheet::xlLeft);
        // The rows are on the sheet: they go before its pages are drawn.
        loaded.tables.clear();
        loaded.tables.shrink_to_fit();
    });
}

OutputResult fnc_Print_ZensenHensahyou(Spreadsheet& spreadsheet, dao::Database& db, const std::string& projectText,
                                       int mode, const std::string& printerText, const std::string& programFolder) {
    Loaded loaded = loadWorkTables(
        db, {{"SELECT * FROM HensaZensenFootRpt WHERE 事業番号 = ? ORDER BY wPage", {projectShown(projectText)}},
             {"SELECT * FROM HensaZensenDetRpt WHERE 事業番号 = ? ORDER BY wPage, SaveOrder", {project9(projectText)}}});
    if (loaded.stop) return *loaded.stop;
    const std::vector<Row>& feet = loaded.tables[0];
    const std::vector<Row>& lines = loaded.tables[1];

    SheetOutputRequest rq =
        a4PortraitRequest(programFolder, std::string(kZensenTemplate) + ".xls", kZensenTemplate, mode, printerText);
    rq.title = printJobTitle("全線の１ｋｍ当たりの標準偏差", "事業番号 " + projectShown(projectText));
    return runSheetOutput(spreadsheet, rq, [&](sheet::Worksheet& ws) {
        Writer w{ws};
        const long pages = pageOf(feet.back());
        ws.range("B1").setValue(vb::Variant(projectShown(projectText)));
        repeatFirstPage(ws, kZensenPageRows, pages);
        w.breakPages(kZensenPageRows, pages);

        // The totals block of a page below its last line: as stored at the end of a page that
        // another page follows, trimmed under number formats at the end of the last page.
        auto totals = [&](int q, const Row& t, bool last) {
            w.dottedBottom(q, 10);
            w.put(q + 2, 1, vb::Variant("計"));
            const std::pair<int, const char*> sums[] = {{3, "距離の総和"},   {4, "UUperSの総和"},
                                                        {5, "鎖部数の総和"}, {6, "正の回数総和"},
                                                        {7, "負の回数総和"}, {8, "零の回数総和"}};
            for (const auto& [col, column] : sums) {
                if (last) w.number(q + 2, col, t.at(column), col <= 4 ? "###0.000" : "###0");
                else w.put(q + 2, col, t.at(column));
            }
            ws.range(sheet::cellAddress(q + 3, 7) + ":" + sheet::cellAddress(q + 3, 10)).Merge();
            ws.cells(q + 3, 7).setHorizontalAlignment(sheet::xlLeft);
            w.put(q + 3, 7, t.at("mの二乗式"));
            ws.cells(q + 4, 7).setHorizontalAlignment(sheet::xlLeft);
            w.put(q + 4, 7, vb::Variant("ｍ＝"));
            if (last) w.number(q + 4, 8, t.at("標準偏差"), "###0.00");
            else w.put(q + 4, 8, t.at("標準偏差"));
        };

        // The columns of a line, found once.
        const Row& any = lines.front();
        const int page = any.columnOf("wPage");
        const int from = any.columnOf("自水準点番号"), to = any.columnOf("至水準点番号");
        const int distance = any.columnOf("距離"), uus = any.columnOf("UUperS"), remark = any.columnOf("備考");
        const int counts[] = {any.columnOf("鎖部数"), any.columnOf("正の回数"), any.columnOf("負の回数"),
                              any.columnOf("零の回数")};
        auto pageAt = [&](size_t i) { return vb::CLng(lines[i].values[static_cast<size_t>(page)]); };

        size_t foot = 0;
        long current = 1;
        int first = kZensenFirstDataRow, r = first;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Row& line = lines[i];
            const long linePage = pageAt(i);
            if (linePage != current) {
                totals(r, feet.at(foot), false);
                if (++foot >= feet.size()) vb::raise(3021);
                first += kZensenPageRows;
                r = first;
            }
            if (i == 0 || linePage != current) {
                // The number formats of the lines of this page, set over their rows at once
                // before their values are written (as each cell's before its value).
                size_t end = i + 1;
                while (end < lines.size() && pageAt(end) == linePage) ++end;
                const int last = r + static_cast<int>(end - i) - 1;
                w.format(r, 3, last, 4, "###0.000");
                w.format(r, 5, last, 8, "###0");
            }
            const auto& v = line.values;
            w.put(r, 1, v[static_cast<size_t>(from)]);
            w.put(r, 2, v[static_cast<size_t>(to)]);
            w.identifier(r, 1);
            w.identifier(r, 2);
            w.trimmed(r, 3, v[static_cast<size_t>(distance)]);
            w.trimmed(r, 4, v[static_cast<size_t>(uus)]);
            for (int k = 0; k < 4; ++k) w.trimmed(r, 5 + k, v[static_cast<size_t>(counts[k])]);
            w.put(r, 10, printedText(v[static_cast<size_t>(remark)], schema::kDeviationRemarkLength));
            ++r;
            current = linePage;
        }
        totals(r, feet.at(foot), true);
        // The rows are on the sheet: they go before its pages are drawn.
        loaded.tables.clear();
        loaded.tables.shrink_to_fit();
    });
}

}  // namespace reports::core
