// The save of a preliminary report (head and rows, one transaction) and the distance
// check that runs before it.
#include "trend/core/Prelim.h"
#include "schema/Rows.h"
#include "shared/KeptRows.h"
#include "trend/core/PrelimShared.h"
#include "trend/core/RowSql.h"

#include "vb/NumberText.h"
#include "vb/Strings.h"

#include <cmath>
#include <exception>

namespace trend {

using namespace text;

namespace {

// A row past the grid's last one reads as empty text, so a bench on the final row can still ask
// for rows b + 1 and b + 2. The empty string is static because the function returns a reference
// that must outlive the call. The column and negative rows are not checked.
const std::string& cellAt(const PrGrid& g, int r, int c) {
    static const std::string empty;
    return r < g.Rows() ? g.cell(r, c) : empty;
}
// Empty text becomes Null, so a blank cell is stored as Null and not as a zero-length string.
vb::Variant orNull(const std::string& t) { return t.empty() ? vb::Variant::null() : vb::Variant(t); }
vb::Variant trimmedOrNull(const std::string& cell) { return orNull(trimBlanks(cell)); }

// The key of the report being saved.
using Key = ReportKey;

// The name of a master entry by its class number; " " when there is none or it is blank.
template <class Row>
std::string masterName(dao::Database& db, const Job& job, typename Row::Col codeColumn, typename Row::Col nameColumn,
                       const std::string& code) {
    // The parameters follow the order of the columns in the condition: the class number first,
    // then the job.
    dao::Recordset rs = db.OpenRecordset(schema::Columns<Row>{nameColumn}.selectFrom() +
                                             schema::whereEq<Row>({codeColumn, Row::JobId}),
                                         dao::dbOpenSnapshot, dao::Params{vb::Variant(code), vb::Variant(job.jobId)});
    if (rs.IsEOF()) return " ";
    const std::string name = asText(rs.Fields(0).Value());
    // A name of blanks alone becomes one blank; any other name is returned untrimmed, just as the
    // master holds it.
    return trimBlanks(name).empty() ? std::string(" ") : name;
}

// The codes come from grid row 1 alone, so the head carries the rod, instrument and observer of
// the first bench even when later benches name others. The names and rod constants are looked up
// again from the masters.
void saveHead(dao::Database& db, const Job& job, const PrGrid& g, const PrState& st, const Key& k) {
    // A blank code is stored as "0" in the head, whereas saveRows stores Null for the same blank
    // cell.
    auto codeOf = [&](int col) {
        const std::string t = trimBlanks(cellAt(g, 1, col));
        return t.empty() ? std::string("0") : t;
    };
    const std::string rod = codeOf(pcRod), instrument = codeOf(pcInstrument), observer = codeOf(pcObserver);
    // These defaults stand when the job's master has no entry for the rod code.
    std::string rodName = " ", coefficient = "0", power = "0", constant = "0";
    {
        using R = schema::ComShiyouHyoushakuMeiMstRow;
        static const schema::Columns<R> rodColumns{R::使用標尺名, R::膨張係数, R::膨張べき数, R::膨張定数};
        dao::Recordset rs =
            db.OpenRecordset(rodColumns.selectFrom() + schema::whereEq<R>({R::使用標尺名_分類番号, R::JobId}),
                             dao::dbOpenSnapshot, dao::Params{vb::Variant(rod), vb::Variant(job.jobId)});
        if (!rs.IsEOF()) {
            const std::string name = asText(rowsql::field<R>(rs, R::使用標尺名).Value());
            rodName = trimBlanks(name).empty() ? std::string(" ") : name;
            // A blank constant in a master entry that does exist also ends up as "0", the same as
            // for a missing entry.
            auto orZero = [](const vb::Variant& v) {
                const std::string t = trimmed(v);
                return t.empty() ? std::string("0") : t;
            };
            coefficient = orZero(rowsql::field<R>(rs, R::膨張係数).Value());
            power = orZero(rowsql::field<R>(rs, R::膨張べき数).Value());
            constant = orZero(rowsql::field<R>(rs, R::膨張定数).Value());
        }
    }
    using I = schema::ComShiyouKIkaimeiMstRow;
    using O = schema::ComKansokushameiMstRow;
    const std::string instrumentName = masterName<I>(db, job, I::使用機械名_分類番号, I::使用機械名, instrument);
    const std::string observerName = masterName<O>(db, job, O::観測者名_分類番号, O::観測者名, observer);

    using H = schema::KansokuHeadRow;
    // The order of params must match the placeholders in the condition text: job, project,
    // whatever routeCondition appends, then the report number. Adding a condition in one place
    // without the other would bind values to the wrong columns.
    dao::Params params{vb::Variant(job.jobId), vb::Variant(k.jigyo)};
    std::string where = rowsql::whereEq<H>({H::JobId, H::事業番号});
    where += k.routeCondition<H>(params);
    where += " AND " + rowsql::eq<H>(H::速報No);
    params.push_back(vb::Variant(k.sokuhouNo));
    // Every column but the era name, which the head leaves Null; written over the report's
    // stored head, where it stands.
    static const schema::Columns<H> headColumns{
        H::JobId, H::事業番号, H::事業番号A, H::路線_分類番号, H::観測者名_分類番号, H::使用機械名_分類番号,
        H::使用標尺名_分類番号, H::速報No, H::観測者名, H::使用機械名, H::使用標尺名, H::膨張係数,
        H::膨張べき数, H::膨張定数, H::観測年, H::観測前年, H::路線番号};
    keptrows::Replacement<H> stored(db, where, params, H::速報No, headColumns);
    H head;
    head[H::JobId] = vb::Variant(job.jobId);
    head[H::事業番号] = vb::Variant(k.jigyo);
    head[H::事業番号A] = vb::Variant(vb::Left(k.jigyo, 1));
    head[H::路線_分類番号] = vb::Variant(k.cls);
    head[H::観測者名_分類番号] = vb::Variant(observer);
    head[H::使用機械名_分類番号] = vb::Variant(instrument);
    head[H::使用標尺名_分類番号] = vb::Variant(rod);
    head[H::速報No] = vb::Variant(k.sokuhouNo);
    head[H::観測者名] = vb::Variant(observerName);
    head[H::使用機械名] = vb::Variant(instrumentName);
    head[H::使用標尺名] = vb::Variant(rodName);
    head[H::膨張係数] = vb::Variant(coefficient);
    head[H::膨張べき数] = vb::Variant(power);
    head[H::膨張定数] = vb::Variant(constant);
    head[H::観測年] = trimmedOrNull(st.kansokuNen);
    head[H::観測前年] = trimmedOrNull(st.kansokuZennen);
    // The route is stored padded. The route condition for kinds other than "1" trims the stored
    // value before comparing, so the padding does not keep a later save from finding this head.
    head[H::路線番号] = vb::Variant(k.padded);
    stored.write(headColumns.takeParams(head));
    stored.finish();
}

// Stores the starting distance of a report that begins at the first benchmark of its
// route on the route's first results row (変更Code "1", 変更名 the distance).
void FcPrAccRosenTopSave(dao::Database& db, const Job& job, const PrGrid& g, const Key& k) {
    // Column pcDist of row 1 holds the starting distance, the same cell saveRows stores as the
    // cumulative distance of that bench. A blank cell gives "0".
    const std::string typed = trimBlanks(cellAt(g, 1, pcDist));
    const std::string distance = typed.empty() ? std::string("0") : typed;
    // The distance comes first because its placeholder stands in the SET part, ahead of those in
    // the WHERE part.
    dao::Params params{vb::Variant(distance), vb::Variant(job.jobId), vb::Variant(k.padded), vb::Variant(k.jigyo),
                       vb::Variant(k.kind)};
    // Rows without a data kind belong to kind "0" only.
    using K = schema::KansokuSeikaDataRow;
    std::string sql = "UPDATE " + std::string(K::table) + " SET " + rowsql::eq<K>(K::変更名) + ", " +
                      schema::nameOf<K>(K::変更Code) + " = '1'" +
                      schema::whereEq<K>({K::JobId, K::路線番号, K::事業番号}) + " AND " +
                      schema::nameOf<K>(K::SaveOrder) + " = 1 AND " + rowsql::kindIs<K>(k.kind);
    db.Execute(sql, params);
}

// The signed value of a cell: the sign column ("-" or one blank) and the absolute value.
struct Signed {
    vb::Variant sign, value;
};
// A blank cell gives Null for both parts. Otherwise "-1.5" gives the sign "-" and 1.5 formatted by
// the pattern, and zero counts as positive with a blank sign.
Signed signedText(const std::string& cell, const std::string& pattern) {
    const std::string t = trimBlanks(cell);
    if (t.empty()) return {vb::Variant::null(), vb::Variant::null()};
    const double v = vb::Val(t);
    return {vb::Variant(v < 0 ? "-" : " "), vb::Variant(fmt(std::fabs(v), pattern))};
}
// The value stays a number here, with no pattern applied: "-3.5" gives "-" and 3.5. A blank cell
// would come out as 0, so callers must test for blanks first.
Signed signedNumber(const std::string& cell) {
    const double v = vb::Val(trimBlanks(cell));
    return {vb::Variant(v < 0 ? "-" : " "), vb::Variant(std::fabs(v))};
}

// Turns the grid into stored rows. A bench takes two grid rows: its own (B) and the section row
// below it (S), which holds the distance, the two runs and the mean; both go into one stored row.
void saveRows(dao::Database& db, const Job& job, const PrGrid& g, const PrState& st, const Key& k) {
    using D = schema::KansokuDataRow;
    dao::Params params;
    std::string where = " WHERE " + rowsql::kindIs<D>(k.kind);
    // The kind is pushed before routeCondition runs because its placeholder comes first in the
    // text; project, report number and job follow in the order the last part names them.
    params.push_back(vb::Variant(k.kind));
    where += k.routeCondition<D>(params);
    where += " AND " + rowsql::eq<D>(D::事業番号) + " AND " + rowsql::eq<D>(D::速報No) + " AND " + rowsql::eq<D>(D::JobId);
    params.push_back(vb::Variant(k.jigyo));
    params.push_back(vb::Variant(k.sokuhouNo));
    params.push_back(vb::Variant(job.jobId));
    // Each row is written over the report's stored row of the same SaveOrder, where it stands.
    keptrows::Replacement<D> stored(db, where, params, D::SaveOrder);

    const PrFormats& f = st.formats;
    // Every column of a row, in stored order.
    static const schema::Columns<D> rowColumns;
    const vb::Variant jobId(job.jobId), jigyo(k.jigyo), jigyoA(vb::Left(k.jigyo, 1)), sokuhouNo(k.sokuhouNo),
        kind(k.kind), core(k.core);
    // The third character of the project number: "AB5" gives "5", and a number shorter than three
    // characters gives Null.
    const vb::Variant nengo = k.jigyo.size() >= 3 ? vb::Variant(vb::Mid(k.jigyo, 3, 1)) : vb::Variant::null();
    const int rows = g.Rows();
    // Counts stored benches, not grid rows, so skipped blank rows leave no gap in SaveOrder.
    long order = 0;
    // One row object serves every pass. The assignments below are unconditional, with Null for
    // missing values, so nothing of the previous bench carries over; a new column must be set the
    // same way.
    D v;
    // The step depends on the row: a blank bench cell moves on by one, a bench by two. Benches on
    // rows 1 and 3 are stored as 1 and 2, and a blank row 5 leads on to row 6.
    for (int b = 1; b < rows;) {
        const std::string bench = trimBlanks(g.cell(b, pcBench));
        if (bench.empty()) {
            ++b;
            continue;
        }
        const int s = b + 1;
        auto B = [&](int c) -> const std::string& { return g.cell(b, c); };
        // The section row may lie past the end of the grid when the last row is a bench; its cells
        // then read as empty.
        auto S = [&](int c) -> const std::string& { return cellAt(g, s, c); };

        const std::string date = trimBlanks(B(pcDate));
        // The date is stored without slashes: "2001/04/05" becomes "20010405".
        std::string ymd;
        for (char ch : date)
            if (ch != '/') ymd += ch;
        const std::string coefficient = fmtCell(B(pcBocho), "#0.00");
        // A bench with neither coefficient nor date closes the report. This decides both where its
        // distance and means are read and the end flag stored with it.
        const bool reportEnd = coefficient.empty() && date.empty();
        // A row may name its own route, since a kind "1" report can span several. The row's class
        // character is then cut from this route, not from the report's key.
        std::string route = trimBlanks(B(pcRoute)).empty() ? k.padded : padRoute(B(pcRoute));
        const std::string rod = trimBlanks(B(pcRod));
        const std::string iten = fmtCell(B(pcIten), f.hyoko);
        const std::string errorText = trimBlanks(B(pcSaveOrder));
        const Signed one = signedText(S(pcRun1), f.hyoko), two = signedText(S(pcRun2), f.hyoko);
        // The blank test matters because signedNumber would turn an empty cell into 0. A
        // temperature without a date is stored as Null.
        const bool temperature = !date.empty() && !trimBlanks(B(pcHosei)).empty();
        const bool meanTemperature = !date.empty() && !trimBlanks(B(pcAvgTemp)).empty();
        const Signed temp = temperature ? signedNumber(B(pcHosei)) : Signed{vb::Variant::null(), vb::Variant::null()};
        const Signed avg =
            meanTemperature ? signedNumber(B(pcAvgTemp)) : Signed{vb::Variant::null(), vb::Variant::null()};
        vb::Variant distance = trimmedOrNull(S(pcDist));
        vb::Variant mean = orNull(fmtCell(S(pcChusu), f.hyoko));
        vb::Variant prevMean = orNull(fmtCell(S(pcPrev), f.hyoko));
        if (reportEnd) {
            // The row below the section row carries the closing values when it holds any.
            if (!trimBlanks(cellAt(g, b + 2, pcDist)).empty()) distance = vb::Variant(cellAt(g, b + 2, pcDist));
            // Closing values replace the section row's one by one, and go in as the cell holds
            // them, without formatting.
            if (!trimBlanks(cellAt(g, b + 2, pcChusu)).empty()) mean = vb::Variant(cellAt(g, b + 2, pcChusu));
            if (!trimBlanks(cellAt(g, b + 2, pcPrev)).empty()) prevMean = vb::Variant(cellAt(g, b + 2, pcPrev));
        }
        double ivalue = 0;
        // A blank amount and one that reads as zero are both stored as Null; text that does not
        // read as a number is kept.
        const bool itenZero = iten.empty() || (vb::readStoredNumberText(iten, ivalue) && ivalue == 0);

        v[D::SaveOrder] = vb::Variant(++order);
        v[D::JobId] = jobId;
        v[D::事業番号] = jigyo;
        v[D::事業番号A] = jigyoA;
        v[D::路線_分類番号] = vb::Variant(vb::Left(route, 1));
        v[D::路線番号] = vb::Variant(route);
        v[D::速報No] = sokuhouNo;
        v[D::観測者名_分類番号] = trimmedOrNull(B(pcObserver));
        v[D::使用機械名_分類番号] = trimmedOrNull(B(pcInstrument));
        v[D::使用標尺名_分類番号] = orNull(rod);
        v[D::年号] = nengo;
        v[D::観測年月日] = orNull(ymd);
        v[D::前回観測日] = trimmedOrNull(B(pcPrevDate));
        v[D::等級] = vb::Variant("1");
        v[D::標石番号] = vb::Variant(bench);
        // The fixed grade "1" is put before the bench number: bench "23" gives "123".
        v[D::等級標石番号] = vb::Variant("1" + bench);
        v[D::標石番号Dum] = trimmedOrNull(B(pcBenchShown));
        v[D::基本路線番号] = core;
        v[D::距離] = distance;
        v[D::往観側符号] = one.sign;
        v[D::往観側比高] = one.value;
        v[D::復観側符号] = two.sign;
        v[D::復観側比高] = two.value;
        v[D::温度符号] = temp.sign;
        v[D::温度] = temp.value;
        v[D::補正値] = orNull(fmtCell(S(pcHosei), f.hosei));
        // The same grid column means different things by row: pcChusu holds the height on the
        // bench row and the mean on the section row. pcPrev, pcHosei and pcBocho are split the
        // same way, so swapping B and S would store the wrong quantity.
        v[D::標高] = trimmedOrNull(B(pcChusu));
        v[D::中数] = mean;
        v[D::前回標高] = orNull(fmtCell(B(pcPrev), f.hyoko));
        v[D::前回中数] = prevMean;
        v[D::標高_前回標高] = orNull(fmtCell(B(pcHendo), f.hendo));
        v[D::移転量] = itenZero ? vb::Variant::null() : vb::Variant(iten);
        v[D::I_II] = orNull(fmtCell(S(pcOufuku), f.oufukuSa));
        v[D::膨張係数] = orNull(coefficient);
        v[D::膨張べき数] = vb::Variant::null();
        v[D::膨張定数] = orNull(fmtCell(S(pcBocho), "###0.0"));
        v[D::備考1] = trimmedOrNull(B(pcBiko));
        v[D::備考2] = trimmedOrNull(S(pcBiko));
        // Grid row 1 has its cumulative value in the distance column; later benches have it in
        // pcRuikei. The test is on the grid row, not on the stored order.
        v[D::累計] = trimmedOrNull(b == 1 ? B(pcDist) : B(pcRuikei));
        v[D::詳細使用標尺名_分類番号] = orNull(rod);
        v[D::測点数] = trimmedOrNull(B(pcSetups));
        v[D::年号Code] = trimmedOrNull(B(pcNengoCode));
        v[D::年号漢字] = trimmedOrNull(B(pcNengoKanji));
        v[D::変更Code] = trimmedOrNull(B(pcHenkoCode));
        v[D::変更名] = trimmedOrNull(B(pcHenkoName));
        v[D::DataKubun] = kind;
        v[D::RosenEndDataFlg] = trimmedOrNull(B(pcRouteEnd));
        // A row without a position in the route's results (the one-way report) stores none:
        // a 0 would name a position no row has.
        v[D::誤差] = errorText.empty() ? vb::Variant::null()
                                       : vb::Variant(static_cast<long>(vb::CLng(vb::Variant(errorText))));
        v[D::速報EndDataFlg] = vb::Variant(reportEnd ? "-1" : " ");
        v[D::平均温度符号] = avg.sign;
        v[D::平均温度] = avg.value;
        stored.write(rowColumns.takeParams(v));
        // Continues below the section row. After a closing bench this is the row of closing
        // values, which is skipped if its bench cell is blank.
        b = s + 1;
    }
    stored.finish();
}

// Fills the key from the form and checks it without touching the database. The run stays unset
// here; findRun supplies it later.
Outcome keyOf(const PrState& st, Key& k) {
    k.jigyo = trimBlanks(st.jigyoBox);
    k.trimmedRoute = trimBlanks(st.rosenBox);
    k.sokuhouNo = trimBlanks(st.sokuhouNo);
    if (k.jigyo.empty() || k.trimmedRoute.empty() || k.sokuhouNo.empty())
        return fail("キー項目を入力してください。", "", Common::Icon::None);
    // Also replaces trimmedRoute with the trimmed form of the padded route, the form
    // routeCondition compares with.
    k.setRoute(k.trimmedRoute);
    k.kind = prKindOf(st.kind);
    if (k.kind.empty() || k.kind < "0" || k.kind > "4")
        return fail("データ形式が選択されていません。", "");  // the program's own message
    return true;
}

}  // namespace

Outcome FcPrintDataSave(dao::Database& db, const Job& job, const PrGrid& grid, const PrState& st) {
    Key k;
    if (Outcome o = keyOf(st, k); !o) return o;
    // Opened after the key check, so an incomplete key returns before any transaction starts.
    // Commit is reached only when head, rows and any starting distance have gone through without
    // an exception.
    dao::Transaction tx;
    try {
        // Must come before both saves: routeCondition reads the run, and without it a kind "1"
        // report would match every run of its group.
        k.findRun(db, job.jobId);
        saveHead(db, job, grid, st, k);
    } catch (const std::exception& ex) {
        // Head and rows have separate handlers so that the outcome names the step that failed.
        return fail(ex.what(), "FcPrintHeadDataSave");
    }
    try {
        saveRows(db, job, grid, st, k);
        if (trimBlanks(st.rosenTop) == "1") FcPrAccRosenTopSave(db, job, grid, k);
        tx.commit();
        return true;
    } catch (const std::exception& ex) {
        return fail(ex.what(), "FcPrintDataSave");
    }
}

// The entry that runs the distance check first. Kinds "0" to "2" must pass it before anything is
// written; kinds "3" and "4" go straight to the save.
Outcome saveReport(dao::Database& db, const Job& job, PrGrid& grid, const PrState& st) {
    const std::string kind = prKindOf(st.kind);
    if (kind == "0" || kind == "1" || kind == "2") {
        if (Outcome o = FcPrAccKyoriRuikei(grid, st); !o) return o;
    } else if (kind != "3" && kind != "4") {
        return fail("データ形式が選択されていません。", "");  // the program's own message
    }
    return FcPrintDataSave(db, job, grid, st);
}

}  // namespace trend
