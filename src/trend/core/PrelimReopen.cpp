// Reopening a saved preliminary report into the report grid.
#include "trend/core/Prelim.h"
#include "trend/core/PrelimShared.h"
#include "trend/core/RowSql.h"

#include "vb/NumberText.h"
#include "vb/Strings.h"

#include <exception>
#include <map>
#include <optional>

namespace trend {

using namespace text;

namespace {

// The report's key and the route as chosen.
struct ReopenKey : ReportKey {
    std::string chosenRoute;
};

bool reopenKey(const PrReopenSelection& sel, ReopenKey& k) {
    k.jigyo = trimBlanks(sel.jigyo);
    k.chosenRoute = trimBlanks(sel.rosen);
    k.sokuhouNo = trimBlanks(sel.sokuhouNo);
    if (k.jigyo.empty() || k.chosenRoute.empty() || k.sokuhouNo.empty()) return false;
    k.setRoute(k.chosenRoute);
    k.kind = prKindOf(sel.kindCaption);
    return true;
}

// The two year boxes from the report's head; a head saved before heads carried their
// route is found by the route's first character.
void readHead(dao::Database& db, const Job& job, const ReopenKey& k, PrState& st) {
    using H = schema::KansokuHeadRow;
    static const schema::Columns<H> years{H::観測年, H::観測前年};
    const std::string route = schema::nameOf<H>(H::路線番号);
    dao::Params params{vb::Variant(k.jigyo)};
    std::string sql = years.selectFrom() + rowsql::whereEq<H>({H::事業番号});
    if (k.kind == "1") {
        sql += k.routeCondition<H>(params);
    } else {
        sql += " AND (rtrim(" + route + ") = ? COLLATE NOCASE OR (ifnull(rtrim(" + route + "), '') = '' AND " +
               rowsql::eq<H>(H::路線_分類番号) + "))";
        params.push_back(vb::Variant(k.trimmedRoute));
        params.push_back(vb::Variant(k.cls));
    }
    sql += " AND " + rowsql::eq<H>(H::速報No) + " AND " + rowsql::eq<H>(H::JobId) + " ORDER BY ifnull(rtrim(" + route +
           "), '') = ''";
    params.push_back(vb::Variant(k.sokuhouNo));
    params.push_back(vb::Variant(job.jobId));
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    if (rs.IsEOF()) return;
    H head;
    years.read(rs, head);
    st.kansokuNen = trimmed(head[H::観測年]);
    st.kansokuZennen = trimmed(head[H::観測前年]);
}

// The state a reopen starts from: the report's key in the boxes, the route's start not
// yet found ("0") and the two years from the report's head.
PrState reopenedState(dao::Database& db, const Job& job, const ReopenKey& k, const PrState& st) {
    PrState s = st;
    s.jigyoBox = k.jigyo;
    s.rosenBox = k.padded;
    s.sokuhouNo = k.sokuhouNo;
    s.kind = k.kind;
    s.rosenTop = "0";
    s.firstJoint = false;
    s.stopsInside = false;
    readHead(db, job, k, s);
    return s;
}

using D = schema::KansokuDataRow;

// The columns of a saved report's rows that the reopens show.
const schema::Columns<D>& reportColumns() {
    static const schema::Columns<D> shown{
        D::路線番号, D::使用標尺名_分類番号, D::観測年月日, D::前回観測日, D::標石番号, D::標石番号Dum, D::距離,
        D::往観側符号, D::往観側比高, D::復観側符号, D::復観側比高, D::温度符号, D::温度, D::補正値, D::標高, D::中数,
        D::前回標高, D::前回中数, D::標高_前回標高, D::移転量, D::I_II, D::膨張係数, D::膨張定数, D::備考1, D::備考2,
        D::累計, D::詳細使用標尺名_分類番号, D::測点数, D::年号Code, D::年号漢字, D::変更Code, D::変更名,
        D::DataKubun, D::RosenEndDataFlg, D::誤差, D::速報EndDataFlg, D::平均温度符号, D::平均温度,
        D::使用機械名_分類番号, D::観測者名_分類番号};
    return shown;
}

dao::Recordset reportRows(dao::Database& db, const Job& job, const ReopenKey& k, bool nullIsKind0) {
    dao::Params params{vb::Variant(k.kind)};
    std::string sql = reportColumns().selectFrom() + " WHERE ";
    sql += nullIsKind0 ? rowsql::kindIs<D>(k.kind) : rowsql::eq<D>(D::DataKubun);
    sql += " AND " + rowsql::eq<D>(D::事業番号);
    params.push_back(vb::Variant(k.jigyo));
    sql += k.routeCondition<D>(params);
    sql += " AND " + rowsql::eq<D>(D::速報No) + " AND " + rowsql::eq<D>(D::JobId) + " ORDER BY " +
           schema::nameOf<D>(D::SaveOrder);
    params.push_back(vb::Variant(k.sokuhouNo));
    params.push_back(vb::Variant(job.jobId));
    return db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
}

// A column of the row, trimmed.
std::string T(const D& row, D::Col c) { return trimmed(row[c]); }
// A sign column and its value joined and trimmed.
std::string joined(const D& row, D::Col sign, D::Col value) {
    return trimBlanks(asText(row[sign]) + trimmed(row[value]));
}
// A signed value through a format; an empty value stays empty.
std::string signedFmt(const D& row, D::Col sign, D::Col value, const std::string& pattern) {
    const std::string v = trimmed(row[value]);
    if (v.empty()) return {};
    return fmtCell(trimBlanks(asText(row[sign]) + v), pattern);
}

// The cells of a benchmark row both reopens copy alike: temperature, previous height,
// variation, transfer, first note, setups, era, change, mean temperature with its sign,
// data kind, instrument, observer and route end.
void benchTail(const D& row, const PrFormats& f, PrGrid& out, int r) {
    out.cell(r, pcHosei) = joined(row, D::温度符号, D::温度);
    out.cell(r, pcPrev) = fmtCell(T(row, D::前回標高), f.hyoko);
    // No stored variation stays empty: 0.0 would claim a previous survey agreed.
    out.cell(r, pcHendo) = fmtCell(T(row, D::標高_前回標高), f.hendo);
    out.cell(r, pcIten) = fmtCell(T(row, D::移転量), f.iten);
    out.cell(r, pcBiko) = T(row, D::備考1);
    out.cell(r, pcSetups) = T(row, D::測点数);
    out.cell(r, pcNengoCode) = T(row, D::年号Code);
    out.cell(r, pcNengoKanji) = T(row, D::年号漢字);
    out.cell(r, pcHenkoCode) = T(row, D::変更Code);
    out.cell(r, pcHenkoName) = T(row, D::変更名);
    const std::string avg = T(row, D::平均温度);
    out.cell(r, pcAvgTemp) =
        avg.empty() ? std::string() : trimBlanks(asText(row[D::平均温度符号]) + fmtCell(avg, "##0.0"));
    out.cell(r, pcKind) = T(row, D::DataKubun);
    out.cell(r, pcInstrument) = T(row, D::使用機械名_分類番号);
    out.cell(r, pcObserver) = T(row, D::観測者名_分類番号);
    out.cell(r, pcRouteEnd) = T(row, D::RosenEndDataFlg);
}

// The cells of an interval row both reopens copy alike: distance, correction, mean,
// previous mean, difference of the two runs and second note.
void intervalTail(const D& row, const PrFormats& f, PrGrid& out, int iv) {
    out.cell(iv, pcDist) = T(row, D::距離);
    out.cell(iv, pcHosei) = fmtCell(T(row, D::補正値), f.hosei);
    out.cell(iv, pcChusu) = fmtCell(T(row, D::中数), f.chusu);
    out.cell(iv, pcPrev) = fmtCell(T(row, D::前回中数), f.chusu);
    out.cell(iv, pcOufuku) = fmtCell(T(row, D::I_II), f.oufukuSa);
    out.cell(iv, pcBiko) = T(row, D::備考2);
}

// Where a report saved without its positions in the route's results starts: the first entry of
// the route's list from which the route's benchmarks run as the report's do (a benchmark the
// route reaches twice, a pair's start or a section end, is told apart by the benchmarks after
// it), else the first entry of the report's first benchmark.
struct ListedStart {
    long position = 0;           // 0: the list does not hold the report's first benchmark
    std::optional<std::size_t> run;  // the list entry the report's run of benchmarks starts at
};

ListedStart listedStart(const PrBenchList& list, const std::vector<std::string>& benches) {
    ListedStart out;
    if (benches.empty()) return out;
    for (std::size_t i = 0; i < list.names.size(); ++i) {
        if (trimBlanks(list.names[i]) != benches.front()) continue;
        if (out.position == 0) out.position = list.orders[i];
        bool runs = i + benches.size() <= list.names.size();
        for (std::size_t k = 1; runs && k < benches.size(); ++k) runs = trimBlanks(list.names[i + k]) == benches[k];
        if (runs) return {list.orders[i], i};
    }
    return out;
}

}  // namespace

Outcome FcPrAccZenkaiSokuhouData(dao::Database& db, const Job& job, const PrReopenSelection& sel, PrState& st) {
    st.startRuikei = 0;
    st.startHyoko = 0;
    try {
        const std::string kind = prKindOf(sel.kindCaption);
        dao::Params params{vb::Variant(trimBlanks(sel.jigyo)), vb::Variant(trimBlanks(padRoute(sel.rosen))),
                           vb::Variant(trimBlanks(sel.sokuhouNo)), vb::Variant(kind), vb::Variant(job.jobId)};
        static const schema::Columns<D> height{D::標高};
        dao::Recordset rs = db.OpenRecordset(
            height.selectFrom() + rowsql::whereEq<D>({D::事業番号}) + " AND rtrim(" + schema::nameOf<D>(D::路線番号) +
                ") = ? COLLATE NOCASE AND " + rowsql::eq<D>(D::速報No) + " AND " + rowsql::kindIs<D>(kind) + " AND " +
                rowsql::eq<D>(D::JobId) + " ORDER BY " + schema::nameOf<D>(D::SaveOrder) + " LIMIT 1",
            dao::dbOpenSnapshot, params);
        if (rs.IsEOF()) return true;
        D first;
        height.read(rs, first);
        const std::string h = trimmed(first[D::標高]);
        st.startHyoko = h.empty() ? 0 : vb::CDbl(vb::Variant(h));
        return true;
    } catch (const std::exception& ex) {
        return fail(ex.what(), "FcPrAccZenkaiSokuhouData");
    }
}

Outcome FcPrintDataReOpen(dao::Database& db, const Job& job, const PrReopenSelection& sel, PrState& st, PrGrid& grid) {
    ReopenKey k;
    if (!reopenKey(sel, k)) return false;
    try {
        k.findRun(db, job.jobId);
        // The route's start mark stays "0" until the start is found at the route's first benchmark.
        PrState s = reopenedState(db, job, k, st);
        PrGrid out = grid;
        const PrFormats& f = s.formats;

        PrBenchList list;
        if (Outcome o = sub_SetlstHyousekiNo(db, job, k.kind, k.jigyo, k.chosenRoute, list); !o) return o;
        dao::Recordset set = reportRows(db, job, k, true);
        D row;
        const auto shownNumbers = displayNumbers(db, job);
        // A report holds at most the route's benchmarks: two rows each, grown once.
        out.rows.reserve(out.rows.size() + 2 * list.orders.size() + 2);

        int r = 2 * s.recCount + 1;
        int k2 = 0;
        double startDistance = 0;
        std::optional<PrRouteEdges> edges;  // the rows around the route, read once
        // The route's first and last two benchmarks, from its list read above (the list holds
        // the route itself; data kind "1" groups routes otherwise).
        std::vector<std::string> firstTwo, lastTwo;
        const bool listed = k.kind != "1" && list.names.size() >= 2;
        if (listed) {
            firstTwo = {trimBlanks(list.names[0]), trimBlanks(list.names[1])};
            lastTwo = {trimBlanks(list.names[list.names.size() - 2]), trimBlanks(list.names.back())};
        }
        auto readEdges = [&] {
            return prRouteEdges(db, job, k.kind, k.padded, k.jigyo, s.tokyu, listed ? &firstTwo : nullptr,
                                listed ? &lastTwo : nullptr);
        };
        long lastListed = 0;  // the last row's position found in the route's list (none stored)
        if (!set.IsEOF()) {
            // Where the report starts in its route: the stored position, else the report's
            // benchmarks looked up in the route's list.
            reportColumns().read(set, row);
            long position = 0;
            const vb::Variant stored = row[D::誤差];
            const long routeStart = list.orders.empty() ? 1 : list.orders.front();
            if (!stored.isNull()) {
                position = vb::CLng(stored);
            } else {
                std::vector<std::string> benches;
                for (; !set.IsEOF(); set.MoveNext()) {
                    reportColumns().read(set, row);
                    benches.push_back(T(row, D::標石番号));
                }
                set.MoveFirst();
                reportColumns().read(set, row);
                const ListedStart found = listedStart(list, benches);
                position = found.position;
                // The report's rows run along the route's from there: its last row's position.
                if (found.run) lastListed = list.orders[*found.run + benches.size() - 1];
            }
            s.rosenTop = position > 0 && position == routeStart ? "1" : "0";
            if (position > 0 && !list.orders.empty()) {
                double height = 0;
                if (!edges) edges = readEdges();
                FcPrAccStartRuikei(db, job, k.kind, k.padded, k.jigyo, position, s.startHyoko, startDistance, height,
                                   s.tokyu, *edges, &s.routeBefore, &s.firstJoint);
            } else {
                // Without a position in the route's results the report's own start stands.
                const std::string t = T(row, D::累計);
                startDistance = t.empty() ? 0 : vb::Val(t);
            }
        }
        for (; !set.IsEOF(); set.MoveNext(), ++k2) {
            reportColumns().read(set, row);
            out.moveRow(r + 1);
            const bool end = T(row, D::速報EndDataFlg) == "-1";
            const std::string bench = T(row, D::標石番号);
            const std::string date = T(row, D::観測年月日);
            out.cell(r, pcBench) = bench;
            auto it = shownNumbers.find(bench);
            std::string shown = it != shownNumbers.end() ? it->second : bench;
            out.cell(r, pcBenchShown) = trimBlanks(shown).empty() ? bench : shown;
            if (!end && !date.empty()) {
                out.cell(r, pcDate) = dateText(date);
                out.cell(r, pcPrevDate) = T(row, D::前回観測日);
            }
            if (r == 1) {
                out.cell(r, pcDist) = vb::numberToText(startDistance);
                out.cell(r, pcRuikei) = vb::numberToText(startDistance);
            } else {
                out.cell(r, pcRuikei) = T(row, D::累計);
            }
            out.cell(r, pcChusu) = fmtOr0(T(row, D::標高), f.hyoko);
            out.cell(r, pcBocho) = end ? std::string() : fmtOr0(T(row, D::膨張係数), f.bochoKeisu);
            out.cell(r, pcRod) = T(row, D::使用標尺名_分類番号);
            benchTail(row, f, out, r);
            out.cell(r, pcSaveOrder) = T(row, D::誤差);
            // The route number keeps its blanks: it is the report's key when saved again.
            out.cell(r, pcRoute) = asText(row[D::路線番号]);

            const int iv = r + 1;
            if (!end) {
                intervalTail(row, f, out, iv);
                out.cell(iv, pcRun1) = signedFmt(row, D::往観側符号, D::往観側比高, f.hikouI);
                out.cell(iv, pcRun2) = signedFmt(row, D::復観側符号, D::復観側比高, f.hikouII);
                out.cell(iv, pcBocho) = fmtOr0(T(row, D::膨張定数), f.bochoTeisu);
            } else {
                out.cell(iv, pcBocho).clear();
            }
            r += 2;
        }
        out.rows.emplace_back();
        // A report reaching its route's end walks on into a pair's second leg in the route after.
        if (k2 > 0 && !list.orders.empty()) {
            const std::string storedLast = trimBlanks(out.cell(r - 2, pcSaveOrder));
            const long lastPosition = storedLast.empty() ? lastListed : static_cast<long>(vb::Val(storedLast));
            if (!storedLast.empty() || lastListed > 0) {
                if (!edges) edges = readEdges();
                s.routeAfter = prRouteAfter(*edges, lastPosition);
                s.stopsInside = lastPosition < prRouteLastOrder(db, job, k.kind, k.padded, k.jigyo);
            }
        }
        s.recCount = static_cast<std::int16_t>(s.recCount + k2);
        st = std::move(s);
        grid = std::move(out);
        return true;
    } catch (const std::exception& ex) {
        return fail(ex.what(), "FcPrintDataReOpen");
    }
}

Outcome FcPrintDataReOpen4AvrgFix(dao::Database& db, const Job& job, const PrReopenSelection& sel, PrState& st,
                                  PrGrid& grid) {
    ReopenKey k;
    if (!reopenKey(sel, k)) return true;
    try {
        k.findRun(db, job.jobId);
        // A one-way report never carries the route's starting distance: its start mark stays "0".
        PrState s = reopenedState(db, job, k, st);
        PrGrid out = grid;
        const PrFormats& f = s.formats;
        dao::Recordset set = reportRows(db, job, k, false);
        D row;
        // A run of 0 or without a value shows its sign alone.
        auto run = [&](D::Col sign, D::Col value, const std::string& pattern) {
            const std::string v = trimmed(row[value]);
            double x = 0;
            if (v.empty() || (vb::readStoredNumberText(v, x) && x == 0)) return trimmed(row[sign]);
            return trimBlanks(asText(row[sign]) + fmtCell(v, pattern));
        };
        for (int r = 1; !set.IsEOF(); set.MoveNext(), r += 2) {
            reportColumns().read(set, row);
            out.moveRow(r + 1);
            const bool end = T(row, D::速報EndDataFlg) == "-1";
            const std::string date = T(row, D::観測年月日);
            out.cell(r, pcBench) = T(row, D::標石番号);
            out.cell(r, pcBenchShown) = T(row, D::標石番号Dum);
            if (!end && !date.empty()) out.cell(r, pcDate) = dateText(date);
            // The previous observation date as stored, on every row that holds one (the one-way
            // load gives it to the report's last row too): the save stores the cell again.
            out.cell(r, pcPrevDate) = T(row, D::前回観測日);
            if (r == 1) out.cell(r, pcDist) = T(row, D::累計);
            out.cell(r, pcRuikei) = T(row, D::累計);
            out.cell(r, pcChusu) = fmtCell(T(row, D::標高), f.hyoko);
            out.cell(r, pcBocho) = fmtCell(T(row, D::膨張係数), f.bochoKeisu);
            out.cell(r, pcRod) = T(row, D::詳細使用標尺名_分類番号);
            benchTail(row, f, out, r);
            // The stored position in the route's results and the route number, kept for the save.
            out.cell(r, pcSaveOrder) = T(row, D::誤差);
            out.cell(r, pcRoute) = asText(row[D::路線番号]);
            if (end) continue;
            const int iv = r + 1;
            intervalTail(row, f, out, iv);
            out.cell(iv, pcRun1) = run(D::往観側符号, D::往観側比高, f.hikouI);
            out.cell(iv, pcRun2) = run(D::復観側符号, D::復観側比高, f.hikouII);
            out.cell(iv, pcBocho) = fmtCell(T(row, D::膨張定数), f.bochoTeisu);
        }
        // A pair whose legs lie in this route and the one before or after is one pair here too.
        std::vector<std::string> benches;
        for (int r = 1; r < out.Rows() && !trimBlanks(out.cell(r, pcBench)).empty(); r += 2)
            benches.push_back(trimBlanks(out.cell(r, pcBench)));
        prPairAcrossByBenchmarks(db, job, k.kind, k.padded, k.jigyo, benches, s);
        st = std::move(s);
        grid = std::move(out);
        return true;
    } catch (const std::exception& ex) {
        return fail(ex.what(), "FcPrintDataReOpen4AvrgFix");
    }
}

Outcome reopenReport(dao::Database& db, const Job& job, const PrReopenSelection& sel, PrState& st, PrGrid& grid) {
    const std::string kind = prKindOf(sel.kindCaption);
    ReopenKey k;
    if (kind.empty() || kind < "0" || kind > "4" || !reopenKey(sel, k)) return false;
    PrState s = st;
    PrGrid g;
    s.formats = prFormatsFor(s.tokyu);
    s.recCount = 0;
    s.pairNames.clear();
    s.routeBefore.clear();
    s.firstJoint = false;
    s.routeAfter.clear();
    s.stopsInside = false;
    Outcome o;
    if (kind == "3") {
        o = FcPrintDataReOpen4AvrgFix(db, job, sel, s, g);
        if (o) o = FcPrCalculateKatamichi(g, s);
    } else {
        // The distances are recomputed from the report's own starting distance; the digit
        // check belongs to what the operator types, before a save.
        o = FcPrAccZenkaiSokuhouData(db, job, sel, s);
        if (o) o = FcPrintDataReOpen(db, job, sel, s, g);
        // The report's starting distance stands on row 1 for the distance pass, as the new load
        // gives it to its own: a report starting on a long pair's mean line has the computation
        // write the pair's mean distance there.
        const std::string start = o && g.Rows() > 1 ? g.cell(1, pcDist) : std::string();
        if (o) o = FcPrCalculate(g, s);
        if (o && g.Rows() > 1) g.cell(1, pcDist) = start;
        if (o) o = FcPrGridRuikeiCalReOpen(g, s);
    }
    if (!o) return o;
    st = std::move(s);
    grid = std::move(g);
    return true;
}

}  // namespace trend
