// The orthometric height correction: the grid's rows from the results or from a saved
// correction, the recomputation of a section, and the save of the set.

#include "corr/core/Corr.h"
#include "corr/core/PassedHeights.h"
#include "corr/core/SetSql.h"

#include "schema/Rows.h"
#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <map>
#include <optional>
#include <utility>

namespace corr::core::ortho {

using KSD = schema::KansokuSeikaDataRow;

const std::array<std::string, COLS>& headers() {
    static const std::array<std::string, COLS> h = {"水準点", "標高", "正標高補正数", "補正結果", "備考", "", "", "", ""};
    return h;
}

const std::array<int, COLS>& widths() {
    static const std::array<int, COLS> w = {1540, 1540, 1540, 1540, 1960, 0, 0, 0, 0};
    return w;
}

void initGrid(TextGrid& g) {
    g = TextGrid(COLS, kGridRowLimit);
    g.setRows(2);
    for (int c = 0; c < COLS; ++c) g.set(0, c, headers()[static_cast<size_t>(c)]);
}

namespace {

using vb::emptyToNull;

// A stored height as a number: blank or Null count 0.
double heightOf(const vb::Variant& v) { return value(trimOrEmpty(v)); }

// The saved corrected height at the route end of the previous route that carries this
// benchmark, when there is one. A route that ends with a pair ends at the pair's mean: a short
// pair's backward twin (its row shows the backward estimate, the forward twin's row marked
// "-3" the forward one), or the second leg of a long pair (xF, X, xB, X, the first X row marked
// "-2" or not: the two X rows show the legs' estimates).
std::optional<double> carriedStart(dao::Database& db, const SetKey& key, const std::string& previousRoute,
                                   const std::string& bm, double units) {
    if (vb::Trim(previousRoute).empty()) return std::nullopt;
    // The chooser lists trimmed route numbers; the stored ones are padded to 8.
    dao::Recordset rs = db.OpenRecordset(
        "SELECT 水準点番号, 標高, RosenEndDataFlg, 中数 FROM KansokuSeikaDataSeihyou WHERE 事業番号 = ? AND 路線番号 = ?"
        " AND DataKubun = ? AND JobId = ? ORDER BY SaveOrder",
        dao::dbOpenSnapshot, {key.project, route8(previousRoute), key.code, key.job});
    struct Saved {
        std::string bm, height, flag, mean;
    };
    std::vector<Saved> rows;
    std::optional<double> out;
    int end = -1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        rows.push_back({trimOrEmpty(rs.Fields(0).Value()), trimOrEmpty(rs.Fields(1).Value()),
                        trimOrEmpty(rs.Fields(2).Value()), trimOrEmpty(rs.Fields(3).Value())});
        // The first route end at this benchmark, as the lookup by benchmark and mark finds it.
        if (end < 0 && rows.back().bm == bm && rows.back().flag == "-1") end = static_cast<int>(rows.size()) - 1;
    }
    rs.Close();
    if (end < 0 || rows[static_cast<size_t>(end)].height.empty()) return std::nullopt;
    out = value(rows[static_cast<size_t>(end)].height);
    auto at = [&](int i) -> const Saved* { return i >= 0 ? &rows[static_cast<size_t>(i)] : nullptr; };
    if (!bm.empty() && bm.back() == 'B') {
        const std::string f = bm.substr(0, bm.size() - 1) + "F";
        for (int i = end - 1; i >= 0; --i)
            if (rows[static_cast<size_t>(i)].bm == f) {
                // The pair by its mark, or (data kinds that store no marks) by its shape: both
                // twins reached along an observed interval from the same benchmark.
                const Saved* beforeF = at(i - 1);
                const Saved* beforeB = at(end - 1);
                const bool shaped = beforeF && beforeB && !beforeF->mean.empty() && !beforeB->mean.empty() &&
                                    beforeF->flag != "-1" && beforeB->flag != "-1" && beforeF->bm == beforeB->bm;
                if ((rows[static_cast<size_t>(i)].flag == "-3" || shaped) && !rows[static_cast<size_t>(i)].height.empty())
                    out = meanRound(*out + value(rows[static_cast<size_t>(i)].height), units);
                break;
            }
    } else if (const Saved *xb = at(end - 1), *x1 = at(end - 2), *xf = at(end - 3); xb && x1 && xf) {
        const std::string& F = xf->bm;
        const std::string& B = xb->bm;
        if (x1->bm == bm && F.size() > 1 && F.back() == 'F' && B.size() == F.size() &&
            B.back() == 'B' && F.compare(0, F.size() - 1, B, 0, B.size() - 1) == 0 && !x1->height.empty())
            out = meanRound(*out + value(x1->height), units);
    }
    return out;
}

// How a benchmark is reached: "S" a start of the running heights (the first record, the
// record after a route end, a benchmark not passed before after the end of a section), "A"
// a benchmark passed before, after the end of a section; "" from the benchmark before it.
// A benchmark with a given height (not "0", not a mean record) starts the running heights
// there too, so that a recompute restarts where the load restarted.
std::string chainMark(bool first, const std::string& prevFlag, bool observed, const PassedHeights& passed,
                      const std::string& bm, bool given) {
    if (first || prevFlag == "-1" || given) return "S";
    if (!observed) return passed.after(bm) ? "A" : "S";
    return "";
}


}  // namespace

void load(dao::Database& db, const SetKey& key, const std::string& previousRoute, const Formats& f, TextGrid& g) {
    dao::Params params;
    const std::string cond = detail::setCondition(key, "", params);
    dao::Recordset rs = db.OpenRecordset(
        schema::Columns<KSD>{KSD::標石番号, KSD::標高, KSD::中数, KSD::RosenEndDataFlg, KSD::路線番号, KSD::観測年月日}
                .selectFrom() +
            cond + " ORDER BY SaveOrder",
        dao::dbOpenSnapshot, params);
    // The benchmarks passed, and whether the previous record's interval was observed.
    PassedHeights passed(f.unitsPerMetre);
    bool observed = true;
    double obs = 0, res = 0, msum = 0;
    int mcount = 0, r = 0;
    std::string prevFlag, prevBm;
    // A section's start: its observed height, and the corrected one the previous route ends
    // with at the same benchmark (a junction), when there is one. A junction takes the
    // corrected height whatever height the record itself stores.
    std::optional<double> carried;
    auto start = [&](const vb::Variant& bmv, const vb::Variant& hv, bool first, const std::string& firstRoute) {
        // The set's first benchmark at a junction stands where the route before it ends.
        const std::optional<double> junction = first ? junctionStart(db, key, firstRoute, trimOrEmpty(bmv), f) : std::nullopt;
        obs = junction.value_or(heightOf(hv));
        carried = carriedStart(db, key, previousRoute, trimOrEmpty(bmv), f.unitsPerMetre);
        res = carried.value_or(obs);
    };
    for (bool first = true; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant bmv = rs.Fields(0).Value();
        const std::string firstRoute = first && !rs.Fields(4).Value().isNull() ? vb::CStr(rs.Fields(4).Value()) : std::string();
        const vb::Variant hv = rs.Fields(1).Value();
        const vb::Variant flagv = rs.Fields(3).Value();
        const std::string bm = trimOrEmpty(bmv);
        // A record with a given height (not "0") starts the running heights again; a
        // mean record does not. An unmarked record carries two blanks; Null counts as
        // unmarked too.
        const bool storedMean = !flagv.isNull() && vb::CStr(flagv) == "-2";
        const std::string given = trimOrEmpty(hv);
        const bool restarts = !storedMean && !given.empty() && given != "0";
        const bool sectionStart = first || prevFlag == "-1";
        std::string chain = chainMark(r == 0, prevFlag, observed, passed, bm, restarts);
        // Where the route reached this benchmark from along an observed interval.
        const std::string& cameFrom = !sectionStart && observed ? prevBm : kNoBench;
        if (sectionStart) {
            start(bmv, hv, first, firstRoute);
            passed.clear();
        } else if (!observed) {
            // After the end of a section: a benchmark passed before stands at its height again.
            if (const std::optional<double> again = passed.after(bm)) {
                res += *again - obs;
                obs = *again;
            }
        }
        // At a section's start the height it starts from stands (a junction's, or the one given).
        if (restarts && !sectionStart) obs = res = value(given);
        first = false;
        const std::string mean = f.fmtHeightText(trimOrEmpty(rs.Fields(2).Value()));
        const std::string flag = trimOrEmpty(flagv);
        std::string obsText = f.fmtHeight(obs);
        int bmRow = 0;
        if (!bmv.isNull()) {
            if (mcount > 1) {
                const double m = meanRound(msum, f.unitsPerMetre);
                obsText = f.fmtHeight(m);
                res += m - obs;
                obs = m;
                msum = 0;
                mcount = 0;
            }
            g.moveRow(++r);
            bmRow = r;
            g.set(r, BM, bm);
            g.set(r, HEIGHT, obsText);
            g.set(r, RESULT, f.fmtHeight(res));
            g.set(r, FLAG, flag);
            g.set(r, ROUTE, vb::CStr(rs.Fields(4).Value()));
            g.set(r, CHAIN, chain);
            g.set(r, WRITTEN, g.at(r, RESULT));
        }
        if (flag != "-1") {
            g.moveRow(++r);
            if (storedMean) {
                msum += obs;
                ++mcount;
            } else {
                g.set(r, HEIGHT, mean);
            }
        }
        observed = observedInterval(trimOrEmpty(rs.Fields(5).Value()), trimOrEmpty(rs.Fields(2).Value()), flag);
        if (!bmv.isNull()) {
            const PassedHeights::Passed p = passed.pass(bm, obs, flag, bmRow, cameFrom);
            res += p.from - obs;
            obs = p.from;
            // The second leg of a long pair shows its own estimate; the route goes on from the
            // mean, and a recompute forms it again.
            if (p.longPair) g.set(bmRow, CHAIN, "M");
        }
        obs += value(mean);
        res += value(mean);
        prevFlag = flag;
        prevBm = bm;
    }
    rs.Close();
}

void reopen(dao::Database& db, const SetKey& key, const Formats& f, TextGrid& g) {
    // The set's result records by route and benchmark number, in SaveOrder order: the n-th
    // saved row of a benchmark pairs with its n-th result record, whatever the results'
    // SaveOrder values are.
    struct Observed {
        vb::Variant height, mean, flag, date;
    };
    std::map<std::pair<std::string, std::string>, std::vector<Observed>> observed;
    {
        dao::Params params;
        const std::string cond = detail::setCondition(key, "", params);
        dao::Recordset rs = db.OpenRecordset(
            schema::Columns<KSD>{KSD::路線番号, KSD::標石番号, KSD::標高, KSD::中数, KSD::RosenEndDataFlg,
                                 KSD::観測年月日}
                    .selectFrom() +
                cond + " ORDER BY SaveOrder",
            dao::dbOpenSnapshot, params);
        for (; !rs.IsEOF(); rs.MoveNext())
            observed[{vb::UCase(trimOrEmpty(rs.Fields(0).Value())), vb::UCase(trimOrEmpty(rs.Fields(1).Value()))}]
                .push_back({rs.Fields(2).Value(), rs.Fields(3).Value(), rs.Fields(4).Value(), rs.Fields(5).Value()});
        rs.Close();
    }
    std::map<std::pair<std::string, std::string>, size_t> seen;
    auto recordOf = [&](const vb::Variant& route, const vb::Variant& bm) -> const Observed* {
        const std::pair<std::string, std::string> k{vb::UCase(trimOrEmpty(route)), vb::UCase(trimOrEmpty(bm))};
        const size_t n = seen[k]++;
        auto it = observed.find(k);
        if (it == observed.end() || n >= it->second.size()) return nullptr;
        return &it->second[n];
    };
    auto orZero = [](const vb::Variant& v) {
        std::string t = trimOrEmpty(v);
        return t.empty() ? std::string("0") : t;
    };

    dao::Params params;
    const std::string cond = detail::setCondition(key, "", params);
    using S = schema::KansokuSeikaDataSeihyouRow;
    static const schema::Columns<S> cols{S::路線番号,  S::水準点番号, S::標高, S::中数, S::正標高補正数,
                                         S::正標高結果, S::備考1,      S::備考2, S::RosenEndDataFlg};
    dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + cond + " ORDER BY SaveOrder", dao::dbOpenSnapshot, params);
    // The observed heights run as the load ran them, from the paired result records, so
    // that a reopened set shows the observed column the load showed.
    double obs = 0, msum = 0;
    int mcount = 0, r = 0;
    std::string prevFlag, prevBm;
    // The benchmarks passed and whether the previous interval was observed, as the load
    // tells them, so that a recompute walks the benchmarks as the load did.
    PassedHeights passed(f.unitsPerMetre);
    bool seenObserved = true;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant routev = rs.Fields(0).Value();
        const Observed* rec = recordOf(routev, rs.Fields(1).Value());
        const std::string bm = trimOrEmpty(rs.Fields(1).Value());
        const std::string flag = trimOrEmpty(rs.Fields(8).Value());
        const std::string given = rec ? trimOrEmpty(rec->height) : std::string();
        const bool recMean = rec ? trimOrEmpty(rec->flag) == "-2" : flag == "-2";
        const bool restarts = !recMean && !given.empty() && given != "0";
        std::string chain = chainMark(r == 0, prevFlag, seenObserved, passed, bm, restarts);
        const std::string& cameFrom = r > 0 && prevFlag != "-1" && seenObserved ? prevBm : kNoBench;
        if (prevFlag == "-1") passed.clear();
        if (prevFlag == "-1") {
            obs = value(given);
        } else if (!seenObserved && r > 0) {
            if (const std::optional<double> again = passed.after(bm)) obs = *again;
        }
        seenObserved = rec ? observedInterval(trimOrEmpty(rec->date), trimOrEmpty(rec->mean), trimOrEmpty(rec->flag))
                       : !trimOrEmpty(rs.Fields(3).Value()).empty();
        if (restarts) obs = value(given);
        // The set's first benchmark at a junction stands where the route before it ends.
        if (r == 0)
            if (const std::optional<double> junction = junctionStart(db, key, routev.isNull() ? std::string() : vb::CStr(routev), bm, f))
                obs = *junction;
        std::string obsText = f.fmtHeight(obs);
        const std::string resultText = f.fmtHeightText(orZero(rs.Fields(2).Value()));
        const std::string mean = f.fmtHeightText(orZero(rs.Fields(3).Value()));
        const std::string correction = orZero(rs.Fields(4).Value());
        const std::string diff = f.fmtHeightText(orZero(rs.Fields(5).Value()));
        if (mcount > 1) {
            const double m = meanRound(msum, f.unitsPerMetre);
            obsText = f.fmtHeight(m);
            obs = m;
            msum = 0;
            mcount = 0;
        }
        g.moveRow(++r);
        const int bmRow = r;
        g.set(r, BM, bm);
        g.set(r, HEIGHT, obsText);
        g.set(r, RESULT, resultText);
        g.set(r, REMARK, trimOrEmpty(rs.Fields(6).Value()));
        g.set(r, FLAG, flag);
        g.set(r, ROUTE, routev.isNull() ? std::string() : vb::CStr(routev));
        g.set(r, CHAIN, chain);
        g.set(r, WRITTEN, resultText);
        if (flag != "-1") {
            g.moveRow(++r);
            g.set(r, REMARK, trimOrEmpty(rs.Fields(7).Value()));
            // An interval saved without a mean was not observed: it stays blank.
            if (flag != "-2" && !trimOrEmpty(rs.Fields(3).Value()).empty()) {
                g.set(r, HEIGHT, mean);
                g.set(r, CORR, correction);
                g.set(r, RESULT, diff);
            } else if (flag == "-2") {
                msum += obs;
                ++mcount;
            }
        }
        // The route goes on from a "-3" pair's mean; each twin's row shows its own estimate.
        const PassedHeights::Passed p = passed.pass(bm, obs, flag, bmRow, cameFrom);
        obs = p.from;
        if (p.longPair) g.set(bmRow, CHAIN, "M");
        // A pair member's interval is saved empty: its difference comes from its record.
        obs += rec ? value(f.fmtHeightText(trimOrEmpty(rec->mean))) : value(mean);
        prevFlag = flag;
        prevBm = bm;
    }
    rs.Close();
}

KeyUse keyUse(const TextGrid& g, int r, int c) {
    const int rows = g.Rows();
    if (r < 1 || r >= rows) return KeyUse::None;
    switch (c) {
    case CORR:
        // An interval without a mean (not observed) takes no correction.
        if (r + 1 < rows && g.at(r, BM).empty() && g.at(r - 1, FLAG) != "-2" && !g.at(r + 1, BM).empty() &&
            !vb::Trim(g.at(r, HEIGHT)).empty())
            return KeyUse::EditEnterRecomputes;
        return KeyUse::None;
    case RESULT:
        if (r == 1 || (r + 2 < rows && g.at(r + 2, FLAG) == "-2")) return KeyUse::Edit;
        return KeyUse::None;
    case REMARK: return KeyUse::Edit;
    default: return KeyUse::None;
    }
}

int sectionStart(const TextGrid& g, int r0) {
    for (int r = r0; r >= 1; --r)
        if (g.at(r, FLAG) == "-1") return r + 1;
    return 1;
}

void recompute(TextGrid& g, int r0, const Formats& f) {
    const int s = sectionStart(g, r0);
    // The row where Enter was pressed is itself a route end only when it is a benchmark
    // row; an interval row holds no flag, so the search above finds the route end above.
    const int last = g.Rows() - 1;
    // The corrected heights walk the benchmarks as the load did: from the benchmark before
    // along an observed interval; after the end of a section a benchmark passed before at
    // its corrected height again; a backward benchmark of a "-3" pair hands on the mean of
    // its two estimates. A height typed over (not the one last computed) is kept.
    PassedHeights passed(f.unitsPerMetre);
    double H = 0, D = 0, M = 0;
    int k = 0;
    bool meanFormed = false;
    auto put = [&](int r, double h) {
        g.set(r, RESULT, f.fmtHeight(h));
        g.set(r, WRITTEN, g.at(r, RESULT));
    };
    std::string prevBench;
    for (int r = s; r <= last; r += 2) {
        if (g.at(r, BM).empty()) continue;
        const std::string& bm = g.at(r, BM);
        const std::string& chain = g.at(r, CHAIN);
        // A row without a computed height (a grid filled otherwise) keeps the value before a
        // pair of "-2" records, the one a height is typed over.
        const bool typedOver = g.at(r, WRITTEN).empty()
                                   ? (r + 2 < last) && g.at(r + 2, FLAG) == "-2"
                                   : g.at(r, RESULT) != g.at(r, WRITTEN);
        if (r == s || chain == "S" || typedOver) {
            H = value(g.at(r, RESULT));
        } else if (meanFormed) {
            // The row below a pair of "-2" records holds their mean, written with it.
        } else if (const std::optional<double> again = chain == "A" ? passed.after(bm) : std::nullopt) {
            H = *again;
            put(r, H);
        } else {
            H = H + D;
            put(r, H);
            // The second leg of a long pair found by its shape shows its own estimate; the
            // route goes on from the mean of X's two.
            if (chain == "M")
                if (const std::optional<double> x = passed.after(bm)) H = meanRound(*x + H, f.unitsPerMetre);
        }
        meanFormed = false;
        // Both records of a "-2" pair enter the mean, whichever way their height came.
        if (g.at(r, FLAG) == "-2") {
            M += H;
            ++k;
            if (k == 2) {
                H = meanRound(M, f.unitsPerMetre);
                D = 0;
                // A pair on the last benchmark rows has no row below it for the mean.
                if (r + 2 <= last) put(r + 2, H);
                meanFormed = true;
                M = 0;
                k = 0;
            }
        }
        const std::string& flag = g.at(r, FLAG);
        // The route goes on from a "-3" pair's mean; each twin's row keeps its own estimate.
        // Reached along an observed interval from the benchmark before (a pair found by its shape
        // needs it).
        const std::string& cameFrom = r != s && chain.empty() ? prevBench : kNoBench;
        H = passed.pass(bm, H, flag, r, cameFrom).from;
        prevBench = bm;
        if (flag != "-2" && flag != "-1") {
            // An interval without a mean was not observed: it takes no difference and stays
            // blank, whatever was typed into it.
            const bool observedRow = r + 1 <= last && !vb::Trim(g.at(r + 1, HEIGHT)).empty();
            D = observedRow ? value(g.at(r + 1, HEIGHT)) + value(g.at(r + 1, CORR)) / f.unitsPerMetre : 0;
            if (observedRow) g.set(r + 1, RESULT, f.fmtHeight(D));
        }
        if (flag == "-1") break;
    }
}

int save(dao::Database& db, const SetKey& key, const TextGrid& g) {
    dao::Transaction tx;
    {
        dao::Params params;
        const std::string cond = detail::setCondition(key, "", params);
        db.Execute("DELETE FROM KansokuSeikaDataSeihyou" + cond, params);
    }
    using S = schema::KansokuSeikaDataSeihyouRow;
    const std::string insert =
        schema::Columns<S>{S::JobId, S::事業番号, S::路線番号, S::DataKubun, S::SaveOrder, S::水準点番号, S::標高,
                           S::備考1, S::備考2, S::RosenEndDataFlg, S::中数, S::正標高補正数, S::正標高結果}
            .insertInto();
    std::string bm, height, remark1, flag, route, remark2, mean, correction, diff;
    bool benchmarkSeen = false;
    int order = 0;
    for (int r = 1; r < g.Rows(); ++r) {
        const bool interval = g.at(r, BM).empty();
        if (!interval) {
            bm = g.at(r, BM);
            height = g.at(r, RESULT);
            remark1 = g.at(r, REMARK);
            flag = g.at(r, FLAG);
            route = g.at(r, ROUTE);
            remark2.clear();
            benchmarkSeen = true;
        } else {
            // An empty row before any benchmark (an empty or cleared grid) is no row of the set.
            if (!benchmarkSeen && g.rowEmpty(r)) continue;
            remark2 = g.at(r, REMARK);
            mean = g.at(r, HEIGHT);
            correction = g.at(r, CORR);
            diff = g.at(r, RESULT);
        }
        const bool routeEnd = g.at(r, FLAG) == "-1";
        if (!interval && !routeEnd) continue;
        ++order;
        if (order > 32767) vb::raise(3349);
        db.Execute(insert, {key.job, key.project, emptyToNull(route), key.code, static_cast<std::int16_t>(order),
                            emptyToNull(bm), emptyToNull(height), emptyToNull(remark1), emptyToNull(remark2),
                            emptyToNull(flag), routeEnd ? vb::Null : emptyToNull(mean),
                            routeEnd ? vb::Null : emptyToNull(correction), routeEnd ? vb::Null : emptyToNull(diff)});
    }
    tx.commit();
    return order;
}

}  // namespace corr::core::ortho
