// The save of a preliminary report (head and rows, one transaction) and the distance
// check that runs before it.
#include "trend/core/Prelim.h"
#include "schema/Rows.h"
#include "trend/core/PrelimShared.h"

#include "vb/Strings.h"

#include <cmath>
#include <exception>

namespace trend {

using namespace text;

namespace {

const std::string& cellAt(const PrGrid& g, int r, int c) {
    static const std::string empty;
    return r < g.Rows() ? g.cell(r, c) : empty;
}
vb::Variant orNull(const std::string& t) { return t.empty() ? vb::Variant::null() : vb::Variant(t); }
vb::Variant trimmedOrNull(const std::string& cell) { return orNull(trimBlanks(cell)); }

// The key of the report being saved.
using Key = ReportKey;

// The name of a master entry by its class number; " " when there is none or it is blank.
template <class Row>
std::string masterName(dao::Database& db, const Job& job, typename Row::Col codeColumn, typename Row::Col nameColumn,
                       const std::string& code) {
    dao::Recordset rs = db.OpenRecordset(schema::Columns<Row>{nameColumn}.selectFrom() + " WHERE " +
                                             schema::nameOf<Row>(codeColumn) + " = ? AND JobId = ?",
                                         dao::dbOpenSnapshot, dao::Params{vb::Variant(code), vb::Variant(job.jobId)});
    if (rs.IsEOF()) return " ";
    const std::string name = asText(rs.Fields(0).Value());
    return trimBlanks(name).empty() ? std::string(" ") : name;
}

void saveHead(dao::Database& db, const Job& job, const PrGrid& g, const PrState& st, const Key& k) {
    auto codeOf = [&](int col) {
        const std::string t = trimBlanks(cellAt(g, 1, col));
        return t.empty() ? std::string("0") : t;
    };
    const std::string rod = codeOf(pcRod), instrument = codeOf(pcInstrument), observer = codeOf(pcObserver);
    std::string rodName = " ", coefficient = "0", power = "0", constant = "0";
    {
        using R = schema::ComShiyouHyoushakuMeiMstRow;
        static const schema::Columns<R> rodColumns{R::使用標尺名, R::膨張係数, R::膨張べき数, R::膨張定数};
        dao::Recordset rs = db.OpenRecordset(rodColumns.selectFrom() + " WHERE " + schema::nameOf<R>(R::使用標尺名_分類番号) +
                                                 " = ? AND JobId = ?",
                                             dao::dbOpenSnapshot, dao::Params{vb::Variant(rod), vb::Variant(job.jobId)});
        if (!rs.IsEOF()) {
            const std::string name = asText(rs["使用標尺名"].Value());
            rodName = trimBlanks(name).empty() ? std::string(" ") : name;
            auto orZero = [](const vb::Variant& v) {
                const std::string t = trimmed(v);
                return t.empty() ? std::string("0") : t;
            };
            coefficient = orZero(rs["膨張係数"].Value());
            power = orZero(rs["膨張べき数"].Value());
            constant = orZero(rs["膨張定数"].Value());
        }
    }
    using I = schema::ComShiyouKIkaimeiMstRow;
    using O = schema::ComKansokushameiMstRow;
    const std::string instrumentName = masterName<I>(db, job, I::使用機械名_分類番号, I::使用機械名, instrument);
    const std::string observerName = masterName<O>(db, job, O::観測者名_分類番号, O::観測者名, observer);

    dao::Params params{vb::Variant(job.jobId), vb::Variant(k.jigyo)};
    std::string where = " WHERE JobId = ? AND 事業番号 = ?";
    where += k.routeCondition(params);
    where += " AND 速報No = ?";
    params.push_back(vb::Variant(k.sokuhouNo));
    db.Execute(std::string("DELETE FROM ") + TblKansokuHead + where, params);
    db.Execute(std::string("INSERT INTO ") + TblKansokuHead +
                   " (JobId, 事業番号, 事業番号A, 路線_分類番号, 観測者名_分類番号, 使用機械名_分類番号,"
                   " 使用標尺名_分類番号, 速報No, 観測者名, 使用機械名, 使用標尺名, 膨張係数, 膨張べき数, 膨張定数,"
                   " 観測年, 観測前年, 路線番号) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
               dao::Params{vb::Variant(job.jobId), vb::Variant(k.jigyo), vb::Variant(vb::Left(k.jigyo, 1)),
                           vb::Variant(k.cls), vb::Variant(observer), vb::Variant(instrument), vb::Variant(rod),
                           vb::Variant(k.sokuhouNo), vb::Variant(observerName), vb::Variant(instrumentName),
                           vb::Variant(rodName), vb::Variant(coefficient), vb::Variant(power), vb::Variant(constant),
                           trimmedOrNull(st.kansokuNen), trimmedOrNull(st.kansokuZennen), vb::Variant(k.padded)});
}

// Stores the starting distance of a report that begins at the first benchmark of its
// route on the route's first results row (変更Code "1", 変更名 the distance).
void FcPrAccRosenTopSave(dao::Database& db, const Job& job, const PrGrid& g, const Key& k) {
    const std::string typed = trimBlanks(cellAt(g, 1, pcDist));
    const std::string distance = typed.empty() ? std::string("0") : typed;
    dao::Params params{vb::Variant(distance), vb::Variant(job.jobId), vb::Variant(k.padded), vb::Variant(k.jigyo),
                       vb::Variant(k.kind)};
    // Rows without a data kind belong to kind "0" only.
    std::string sql = std::string("UPDATE ") + TblKansokuSeikaData +
                      " SET 変更名 = ?, 変更Code = '1' WHERE JobId = ? AND 路線番号 = ? AND 事業番号 = ? AND SaveOrder = 1";
    sql += k.kind == "0" ? " AND (DataKubun = ? OR DataKubun IS NULL)" : " AND DataKubun = ?";
    db.Execute(sql, params);
}

// The signed value of a cell: the sign column ("-" or one blank) and the absolute value.
struct Signed {
    vb::Variant sign, value;
};
Signed signedText(const std::string& cell, const std::string& pattern) {
    const std::string t = trimBlanks(cell);
    if (t.empty()) return {vb::Variant::null(), vb::Variant::null()};
    const double v = vb::Val(t);
    return {vb::Variant(v < 0 ? "-" : " "), vb::Variant(fmt(std::fabs(v), pattern))};
}
Signed signedNumber(const std::string& cell) {
    const double v = vb::Val(trimBlanks(cell));
    return {vb::Variant(v < 0 ? "-" : " "), vb::Variant(std::fabs(v))};
}

const char* const InsertRow =
    " (SaveOrder, JobId, 事業番号, 事業番号A, 路線_分類番号, 路線番号, 速報No, 観測者名_分類番号, 使用機械名_分類番号,"
    " 使用標尺名_分類番号, 年号, 観測年月日, 前回観測日, 等級, 標石番号, 等級標石番号, 標石番号Dum, 基本路線番号, 距離,"
    " 往観側符号, 往観側比高, 復観側符号, 復観側比高, 温度符号, 温度, 補正値, 標高, 中数, 前回標高, 前回中数,"
    " 標高_前回標高, 移転量, I_II, 膨張係数, 膨張べき数, 膨張定数, 備考1, 備考2, 累計, 詳細使用標尺名_分類番号, 測点数,"
    " 年号Code, 年号漢字, 変更Code, 変更名, DataKubun, RosenEndDataFlg, 誤差, 速報EndDataFlg, 平均温度符号, 平均温度)"
    " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?,"
    " ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

void saveRows(dao::Database& db, const Job& job, const PrGrid& g, const PrState& st, const Key& k) {
    dao::Params params;
    std::string where = " WHERE";
    params.push_back(vb::Variant(k.kind));
    where += k.kind == "0" ? " (DataKubun = ? OR DataKubun IS NULL)" : " DataKubun = ?";
    where += k.routeCondition(params);
    where += " AND 事業番号 = ? AND 速報No = ? AND JobId = ?";
    params.push_back(vb::Variant(k.jigyo));
    params.push_back(vb::Variant(k.sokuhouNo));
    params.push_back(vb::Variant(job.jobId));
    db.Execute(std::string("DELETE FROM ") + TblKansokuData + where, params);

    const PrFormats& f = st.formats;
    const std::string insert = std::string("INSERT INTO ") + TblKansokuData + InsertRow;
    const vb::Variant jobId(job.jobId), jigyo(k.jigyo), jigyoA(vb::Left(k.jigyo, 1)), sokuhouNo(k.sokuhouNo),
        kind(k.kind), core(k.core);
    const vb::Variant nengo = k.jigyo.size() >= 3 ? vb::Variant(vb::Mid(k.jigyo, 3, 1)) : vb::Variant::null();
    const int rows = g.Rows();
    long order = 0;
    dao::Params v;
    v.reserve(51);
    for (int b = 1; b < rows;) {
        const std::string bench = trimBlanks(g.cell(b, pcBench));
        if (bench.empty()) {
            ++b;
            continue;
        }
        const int s = b + 1;
        auto B = [&](int c) -> const std::string& { return g.cell(b, c); };
        auto S = [&](int c) -> const std::string& { return cellAt(g, s, c); };

        const std::string date = trimBlanks(B(pcDate));
        std::string ymd;
        for (char ch : date)
            if (ch != '/') ymd += ch;
        const std::string coefficient = fmtCell(B(pcBocho), "#0.00");
        const bool reportEnd = coefficient.empty() && date.empty();
        std::string route = trimBlanks(B(pcRoute)).empty() ? k.padded : padRoute(B(pcRoute));
        const std::string rod = trimBlanks(B(pcRod));
        const std::string iten = fmtCell(B(pcIten), f.hyoko);
        const std::string errorText = trimBlanks(B(pcSaveOrder));
        const Signed one = signedText(S(pcRun1), f.hyoko), two = signedText(S(pcRun2), f.hyoko);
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
            if (!trimBlanks(cellAt(g, b + 2, pcChusu)).empty()) mean = vb::Variant(cellAt(g, b + 2, pcChusu));
            if (!trimBlanks(cellAt(g, b + 2, pcPrev)).empty()) prevMean = vb::Variant(cellAt(g, b + 2, pcPrev));
        }
        double ivalue = 0;
        const bool itenZero = iten.empty() || (vb::parseNumber(iten, ivalue) && ivalue == 0);

        v.clear();
        v.push_back(vb::Variant(++order));
        v.push_back(jobId);
        v.push_back(jigyo);
        v.push_back(jigyoA);
        v.push_back(vb::Variant(vb::Left(route, 1)));
        v.push_back(vb::Variant(route));
        v.push_back(sokuhouNo);
        v.push_back(trimmedOrNull(B(pcObserver)));
        v.push_back(trimmedOrNull(B(pcInstrument)));
        v.push_back(orNull(rod));
        v.push_back(nengo);
        v.push_back(orNull(ymd));
        v.push_back(trimmedOrNull(B(pcPrevDate)));
        v.push_back(vb::Variant("1"));
        v.push_back(vb::Variant(bench));
        v.push_back(vb::Variant("1" + bench));
        v.push_back(trimmedOrNull(B(pcBenchShown)));
        v.push_back(core);
        v.push_back(distance);
        v.push_back(one.sign);
        v.push_back(one.value);
        v.push_back(two.sign);
        v.push_back(two.value);
        v.push_back(temp.sign);
        v.push_back(temp.value);
        v.push_back(orNull(fmtCell(S(pcHosei), f.hosei)));
        v.push_back(trimmedOrNull(B(pcChusu)));
        v.push_back(mean);
        v.push_back(orNull(fmtCell(B(pcPrev), f.hyoko)));
        v.push_back(prevMean);
        v.push_back(orNull(fmtCell(B(pcHendo), f.hendo)));
        v.push_back(itenZero ? vb::Variant::null() : vb::Variant(iten));
        v.push_back(orNull(fmtCell(S(pcOufuku), f.oufukuSa)));
        v.push_back(orNull(coefficient));
        v.push_back(vb::Variant::null());
        v.push_back(orNull(fmtCell(S(pcBocho), "###0.0")));
        v.push_back(trimmedOrNull(B(pcBiko)));
        v.push_back(trimmedOrNull(S(pcBiko)));
        v.push_back(trimmedOrNull(b == 1 ? B(pcDist) : B(pcRuikei)));
        v.push_back(orNull(rod));
        v.push_back(trimmedOrNull(B(pcSetups)));
        v.push_back(trimmedOrNull(B(pcNengoCode)));
        v.push_back(trimmedOrNull(B(pcNengoKanji)));
        v.push_back(trimmedOrNull(B(pcHenkoCode)));
        v.push_back(trimmedOrNull(B(pcHenkoName)));
        v.push_back(kind);
        v.push_back(trimmedOrNull(B(pcRouteEnd)));
        v.push_back(vb::Variant(static_cast<long>(vb::CLng(vb::Variant(errorText.empty() ? "0" : errorText)))));
        v.push_back(vb::Variant(reportEnd ? "-1" : " "));
        v.push_back(avg.sign);
        v.push_back(avg.value);
        db.Execute(insert, v);
        b = s + 1;
    }
}

bool keyOf(const PrState& st, Key& k, Message* message) {
    k.jigyo = trimBlanks(st.jigyoBox);
    k.trimmedRoute = trimBlanks(st.rosenBox);
    k.sokuhouNo = trimBlanks(st.sokuhouNo);
    if (k.jigyo.empty() || k.trimmedRoute.empty() || k.sokuhouNo.empty())
        return fail(message, "キー項目を入力してください。", "", fieldbook::Icon::None);
    k.setRoute(k.trimmedRoute);
    k.kind = prKindOf(st.kind);
    if (k.kind.empty() || k.kind < "0" || k.kind > "4")
        return fail(message, "データ形式が選択されていません。", "FcPrintDataSave");
    return true;
}

}  // namespace

bool FcPrintDataSave(dao::Database& db, const Job& job, const PrGrid& grid, const PrState& st, Message* message) {
    Key k;
    if (!keyOf(st, k, message)) return false;
    dao::Transaction tx;
    try {
        saveHead(db, job, grid, st, k);
    } catch (const std::exception& ex) {
        return fail(message, ex.what(), "FcPrintHeadDataSave");
    }
    try {
        saveRows(db, job, grid, st, k);
        if (trimBlanks(st.rosenTop) == "1") FcPrAccRosenTopSave(db, job, grid, k);
        tx.commit();
        return true;
    } catch (const std::exception& ex) {
        return fail(message, ex.what(), "FcPrintDataSave");
    }
}

bool saveReport(dao::Database& db, const Job& job, PrGrid& grid, const PrState& st, Message* message) {
    const std::string kind = prKindOf(st.kind);
    if (kind == "0" || kind == "1" || kind == "2") {
        if (!FcPrAccKyoriRuikei(grid, st, message)) return false;
    } else if (kind != "3" && kind != "4") {
        return fail(message, "データ形式が選択されていません。", "FcPrintDataSave");
    }
    return FcPrintDataSave(db, job, grid, st, message);
}

}  // namespace trend
