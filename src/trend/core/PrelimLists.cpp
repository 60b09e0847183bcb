// The selection lists of the preliminary report screen, the benchmark range lists, the
// grade of a project and the display number of a benchmark.
#include "trend/core/Prelim.h"
#include "trend/core/PrelimText.h"
#include "trend/core/RowSql.h"

#include "schema/Rows.h"

#include <algorithm>
#include <exception>

namespace trend {

using namespace text;

namespace {

using rowsql::field;
using rowsql::kindTerm;

// Runs a one-column list statement into items; Null values are passed over.
Outcome fillList(dao::Database& db, const std::string& sql, const dao::Params& params, std::vector<std::string>& items,
                 const char* title, bool trim = false) {
    // Cleared before the query, so a failure never leaves the previous selection's entries; rows
    // read before an exception do stay in the list.
    items.clear();
    try {
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const vb::Variant v = rs.Fields(0).Value();
            if (v.isNull()) continue;
            // Without trim the text is kept as stored, blanks included, so a chosen entry can be
            // compared with the column again.
            items.push_back(trim ? trimmed(v) : vb::CStr(v));
        }
        return true;
    } catch (const std::exception& ex) {
        return fail(ex.what(), title);
    }
}

// The projects of a data kind in Row's table (the observed results or the saved reports).
template <class Row>
Outcome projectList(dao::Database& db, const Job& job, const std::string& kind, std::vector<std::string>& items,
                    const char* title) {
    // A static of a template: the observed results and the saved reports each get their own column
    // list, built on first use.
    static const schema::Columns<Row> project{Row::事業番号};
    dao::Params params{vb::Variant(job.jobId)};
    std::string sql = project.selectDistinctFrom() + rowsql::whereEq<Row>({Row::JobId});
    // kindTerm is handed params too, so the job (and in routeList the project) must already be in
    // it: the values have to stand in the order of the question marks in the statement.
    sql += kindTerm<Row>(kind, params) + " ORDER BY " + project.list();
    return fillList(db, sql, params, items, title);
}

// The routes of a project and a data kind in Row's table.
template <class Row>
Outcome routeList(dao::Database& db, const Job& job, const std::string& kind, const std::string& jigyo,
                  std::vector<std::string>& items, const char* title) {
    static const schema::Columns<Row> route{Row::路線番号};
    dao::Params params{vb::Variant(job.jobId), vb::Variant(jigyo)};
    std::string sql = route.selectDistinctFrom() + rowsql::whereEq<Row>({Row::JobId, Row::事業番号});
    sql += kindTerm<Row>(kind, params) + " ORDER BY " + route.list();
    return fillList(db, sql, params, items, title);
}

// Fills the benchmark range list. byCore takes the whole span of route numbers that spanOf finds,
// otherwise just the one padded route. withNames decides whether the benchmark numbers are filled
// beside the SaveOrders.
Outcome benchList(dao::Database& db, const Job& job, const std::string& kind, const std::string& jigyo,
                  const std::string& rosen, bool byCore, bool withNames, PrBenchList& list, const char* title) {
    list = PrBenchList{};
    try {
        // The route is compared as an eight-character text: "123" gets five trailing blanks, and
        // anything beyond eight is cut.
        const std::string padded = padRoute(rosen);
        dao::Params params{vb::Variant(job.jobId), vb::Variant(jigyo)};
        using K = schema::KansokuSeikaDataRow;
        static const schema::Columns<K> cols{K::SaveOrder, K::標石番号};
        const std::string route = schema::nameOf<K>(K::路線番号);
        std::string sql = cols.selectDistinctFrom() + schema::whereEq<K>({K::JobId, K::事業番号});
        if (byCore) {
            // The route numbers of the route (data kind "1": its run of numbers agreeing in
            // characters 3 to 6; another run of the same characters repeats its SaveOrders).
            const routeedges::Span span = routeedges::spanOf(db, routeedges::Scope{job.jobId, jigyo, kind, true}, padded);
            // BETWEEN includes both ends, and a span of a single number works as well. The first
            // number must be added before the last, and both before kindTerm is called.
            sql += " AND " + route + " BETWEEN ? AND ?";
            params.emplace_back(span.first);
            params.emplace_back(span.last);
        } else {
            sql += " AND " + route + " = ?";
            params.emplace_back(padded);
        }
        sql += kindTerm<K>(kind, params) + " ORDER BY " + schema::nameOf<K>(K::SaveOrder);
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
        const dao::Field bench = field<K>(rs, K::標石番号), order = field<K>(rs, K::SaveOrder);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            // One name is added per row, so with withNames an index into names is the same row's
            // index in orders. Without it names stays empty and only orders may be indexed.
            if (withNames) list.names.push_back(asText(bench.Value()));
            list.orders.push_back(vb::CLng(order.Value()));
        }
        return true;
    } catch (const std::exception& ex) {
        return fail(ex.what(), title);
    }
}

}  // namespace

const std::vector<std::string>& prDataKindItems() {
    // The leading digit is data, not decoration: prKindOf cuts it out and the queries compare it
    // with the stored data kind. The wording after it can change freely, the digit cannot.
    static const std::vector<std::string> items{"0:1往復 本作業、検測、取付", "1:2往復 基準水準点取付",
                                                "2:1往復 電子基準点取付", "3: 片道 検測", "4:1往復 履歴ﾃﾞｰﾀ"};
    return items;
}

// Takes the first character after trimming, so "3: 片道 検測" gives "3". A blank caption gives an
// empty kind, which loadNewReport refuses.
std::string prKindOf(const std::string& caption) {
    const std::string t = trimBlanks(caption);
    return t.empty() ? std::string() : t.substr(0, 1);
}

Outcome FcPrAccKansokuSetCmbJIgyo(dao::Database& db, const Job& job, const std::string& kind,
                                  std::vector<std::string>& items) {
    return projectList<schema::KansokuSeikaDataRow>(db, job, kind, items, "FcPrAccKansokuSetCmbJIgyo");
}

Outcome FcPrAccSetCmbRosenBango(dao::Database& db, const Job& job, const std::string& kind, const std::string& jigyo,
                                std::vector<std::string>& items) {
    return routeList<schema::KansokuSeikaDataRow>(db, job, kind, jigyo, items, "FcPrAccSetCmbRosenBango");
}

// Same query as FcPrAccKansokuSetCmbJIgyo but on the saved reports, so it offers only projects
// that already have a report of this kind.
Outcome FcPrAccKansokuSetCmbJIgyo2(dao::Database& db, const Job& job, const std::string& kind,
                                   std::vector<std::string>& items) {
    return projectList<schema::KansokuDataRow>(db, job, kind, items, "FcPrAccKansokuSetCmbJIgyo2");
}

Outcome FcPrAccSetCmbRosenBango2(dao::Database& db, const Job& job, const std::string& kind, const std::string& jigyo,
                                 std::vector<std::string>& items) {
    return routeList<schema::KansokuDataRow>(db, job, kind, jigyo, items, "FcPrAccSetCmbRosenBango2");
}

// Lists the report numbers saved for a route. The database returns them as distinct texts in no
// set order; trimming, numeric sorting and removal of repeats are done here.
Outcome FcPrAccSetCmbSokuhoNo(dao::Database& db, const Job& job, const std::string& kind, const std::string& jigyo,
                              const std::string& rosen, std::vector<std::string>& items) {
    using D = schema::KansokuDataRow;
    static const schema::Columns<D> reportNo{D::速報No};
    // Here padRoute only serves to cut the route to eight characters; its padding is trimmed off
    // again because the statement compares with rtrim of the column. Stored routes thus match with
    // or without trailing blanks.
    dao::Params params{vb::Variant(job.jobId), vb::Variant(jigyo), vb::Variant(trimBlanks(padRoute(rosen)))};
    std::string sql = reportNo.selectDistinctFrom() + rowsql::whereEq<D>({D::JobId, D::事業番号}) + " AND rtrim(" +
                      schema::nameOf<D>(D::路線番号) + ") = ? COLLATE NOCASE";
    sql += kindTerm<D>(kind, params);
    if (Outcome o = fillList(db, sql, params, items, "FcPrAccSetCmbSokuhoNo", true); !o) return o;
    // Report numbers in numeric order, other texts after them in text order.
    std::stable_sort(items.begin(), items.end(), [](const std::string& a, const std::string& b) {
        double x = 0, y = 0;
        const bool na = vb::parseNumber(a, x), nb = vb::parseNumber(b, y);
        // When just one of the two is a number, it goes first. So "10", "A", "2" become "2", "10",
        // "A", where plain text order would put "10" before "2".
        if (na != nb) return na;
        return na ? x < y : a < b;
    });
    // DISTINCT worked on the stored texts, so "5" and "5 " both arrive and become equal once
    // trimmed. unique compares neighbours only and therefore has to follow the sort. "5" and "5.0"
    // differ as texts and both stay.
    items.erase(std::unique(items.begin(), items.end()), items.end());
    return true;
}

Outcome FcPrAccSetCmbHyousekiNo(dao::Database& db, const Job& job, const std::string& kind, const std::string& jigyo,
                                const std::string& rosen, PrBenchList& list) {
    // Kind "1" reads the span of route numbers and fills only the SaveOrders; the other kinds read
    // the exact route and fill names as well.
    return benchList(db, job, kind, jigyo, rosen, kind == "1", kind != "1", list, "FcPrAccSetCmbHyousekiNo");
}

// Unlike FcPrAccSetCmbHyousekiNo, this treats every kind alike: the exact route number, with names
// and SaveOrders filled side by side.
Outcome sub_SetlstHyousekiNo(dao::Database& db, const Job& job, const std::string& kind, const std::string& jigyo,
                             const std::string& rosen, PrBenchList& list) {
    return benchList(db, job, kind, jigyo, rosen, false, true, list, "sub_SetlstHyousekiNo");
}

// Sets the grade, the use of temperatures and the number formats in st from the project's grade
// name. Both naming styles, such as "一等" and "1級", lead to the same grade.
Outcome FcGetJigyoToukyu(dao::Database& db, const Job& job, const std::string& jigyo, PrState& st) {
    (void)job;
    try {
        const std::string no = trimBlanks(jigyo);
        using P = schema::ComJigyoBangoMstRow;
        static const schema::Columns<P> gradeColumn{P::等級名};
        // With no project number the master is read unfiltered and its first returned row decides
        // the grade.
        dao::Recordset project = no.empty()
                                     ? db.OpenRecordset(gradeColumn.selectFrom(), dao::dbOpenSnapshot)
                                     : db.OpenRecordset(gradeColumn.selectFrom() + schema::whereEq<P>({P::事業番号}),
                                                        dao::dbOpenSnapshot, dao::Params{vb::Variant(no)});
        // An unknown project counts as success and leaves st as it was, formats included.
        if (project.IsEOF()) return true;
        const std::string name = trimmed(project["等級名"].Value());
        if (name == "一等" || name == "1級") {
            st.tokyu = 1;
            st.useTemperature = true;
        } else if (name == "二等" || name == "2級") {
            st.tokyu = 2;
            using ED = schema::EditDataRow;
            // Grade 2 may be observed with or without temperatures, so the edit data decides: one
            // filled 前温度 or 後温度 among at most five rows turns them on. No rows, or only blank
            // ones, turn them off.
            const schema::Columns<ED> temperatures{ED::前温度, ED::後温度};
            dao::Recordset rows =
                no.empty() ? db.OpenRecordset(temperatures.selectFrom() + " LIMIT 5", dao::dbOpenSnapshot)
                           : db.OpenRecordset(temperatures.selectFrom() + schema::whereEq<ED>({ED::事業番号}) + " LIMIT 5",
                                              dao::dbOpenSnapshot, dao::Params{vb::Variant(no)});
            bool found = false;
            ED row;
            for (; !rows.IsEOF() && !found; rows.MoveNext()) {
                temperatures.read(rows, row);
                found = !trimmed(row[ED::前温度]).empty() || !trimmed(row[ED::後温度]).empty();
            }
            st.useTemperature = found;
        } else if (name == "3級") {
            st.tokyu = 3;
            st.useTemperature = false;
        } else if (name == "4級") {
            st.tokyu = 4;
            st.useTemperature = false;
        }
        // Runs for an unrecognised grade name too, then with the grade st already held. Grade 1
        // shows heights with four decimals, the other grades with three, so the formats must
        // follow any change of tokyu.
        st.formats = prFormatsFor(st.tokyu);
        return true;
    } catch (const std::exception& ex) {
        return fail(ex.what(), "FcGetJigyoToukyu");
    }
}

// Looks up the number to display for a benchmark of this job. shown is assigned last, so it keeps
// its old value when the query fails.
Outcome FcHyousekiNoLook(dao::Database& db, const Job& job, const std::string& number, std::string& shown) {
    try {
        using H = schema::HyousekiNoRow;
        dao::Recordset rs = db.OpenRecordset(
            schema::Columns<H>{H::標石番号Dum}.selectFrom() + schema::whereEq<H>({H::標石番号, H::JobId}),
            dao::dbOpenSnapshot, dao::Params{vb::Variant(number), vb::Variant(job.jobId)});
        const vb::Variant v = rs.IsEOF() ? vb::Variant::null() : field<H>(rs, H::標石番号Dum).Value();
        // Falls back to the benchmark's own number when there is no row or the column is Null. An
        // empty text is not Null and is shown as it is.
        shown = v.isNull() ? number : vb::CStr(v);
        return true;
    } catch (const std::exception& ex) {
        return fail(ex.what(), "FcHyousekiNoLook");
    }
}

}  // namespace trend
