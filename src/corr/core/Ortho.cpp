// The orthometric height correction: the grid's rows from the results or from a saved
// correction, the recomputation of a section, and the save of the set.

#include "corr/core/Corr.h"
#include "corr/core/PassedHeights.h"
#include "corr/core/SetWalk.h"
#include "corr/core/SetSql.h"

#include "schema/Rows.h"
#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <map>
#include <unordered_set>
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

// How each record's benchmark is reached, for a recompute: "S" a start of the running
// heights (a section's start, a given height, a benchmark not passed before after the end of a
// section), "A" a benchmark passed before (or a backward benchmark's forward twin) again after
// the end of a section, "" from the benchmark before it, "M" the second leg of a long pair found
// by its shape without "-2" marks (it shows its own estimate; the route goes on from the mean).
// flags: each record's trimmed flag; restarts: whether its given height starts the heights again.
std::vector<std::string> chainMarks(const routewalk::Walk& walk, const std::vector<routewalk::Row>& rows,
                                    const std::vector<std::string>& flags, const std::vector<bool>& restarts) {
    std::vector<std::string> out(rows.size());
    std::unordered_set<std::string> seen;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string& bm = rows[i].bench;
        const bool sectionStart = i == 0 || flags[i - 1] == "-1";
        if (sectionStart) seen.clear();
        if (sectionStart || restarts[i]) {
            out[i] = "S";
        } else if (!rows[i - 1].dated || rows[i - 1].bench == bm) {
            const bool again =
                seen.count(bm) || (!bm.empty() && bm.back() == 'B' && seen.count(bm.substr(0, bm.size() - 1) + "F"));
            out[i] = again ? "A" : "S";
        }
        if (walk[i].role == routewalk::Role::LongX2 && !walk[i].meanLine && flags[i] != "-2") out[i] = "M";
        seen.insert(bm);
    }
    return out;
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
    // The set's records, then the one walk of its routes: every height comes from it.
    struct Record {
        bool hasBench = false;
        bool storedMean = false;  // marked "-2" (an unmarked record carries two blanks; Null is unmarked)
        bool restarts = false;    // a given height (not "0") that starts the running heights again
        std::string bm, mean, flag, route;
    };
    std::vector<Record> recs;
    SetRows rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant bmv = rs.Fields(0).Value();
        const vb::Variant flagv = rs.Fields(3).Value();
        const vb::Variant routev = rs.Fields(4).Value();
        Record rec;
        rec.hasBench = !bmv.isNull();
        rec.bm = trimOrEmpty(bmv);
        rec.storedMean = !flagv.isNull() && vb::CStr(flagv) == "-2";
        const std::string given = trimOrEmpty(rs.Fields(1).Value());
        rec.restarts = !rec.storedMean && !given.empty() && given != "0";
        rec.mean = trimOrEmpty(rs.Fields(2).Value());
        rec.flag = trimOrEmpty(flagv);
        rec.route = routev.isNull() ? std::string() : vb::CStr(routev);
        rows.add(rec.route, rec.bm, trimOrEmpty(rs.Fields(5).Value()), rec.mean, {}, given, rec.flag);
        recs.push_back(std::move(rec));
    }
    rs.Close();
    if (recs.empty()) return;
    // The set's first benchmark at a junction stands where the route before it ends.
    if (const std::optional<double> junction = junctionStart(db, key, recs.front().route, recs.front().bm, f))
        rows.rows().front().own = *junction;
    routewalk::Options opt = setWalkOptions(f);
    opt.givenRestarts = true;
    const routewalk::Walk walk(rows.rows(), opt);

    // A section's start takes the corrected height the previous route ends with at the same
    // benchmark (a junction), when there is one: the corrected heights run that far from the
    // observed ones until a given height starts them again.
    double offset = 0;
    std::vector<std::string> flags;
    std::vector<bool> restarts;
    flags.reserve(recs.size());
    restarts.reserve(recs.size());
    for (const Record& rec : recs) {
        flags.push_back(rec.flag);
        restarts.push_back(rec.restarts);
    }
    const std::vector<std::string> chains = chainMarks(walk, rows.rows(), flags, restarts);
    int r = 0;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const Record& rec = recs[i];
        const bool sectionStart = i == 0 || recs[i - 1].flag == "-1";
        const double height = walk.height(i).value_or(0);
        if (sectionStart) {
            const std::optional<double> carried = carriedStart(db, key, previousRoute, rec.bm, f.unitsPerMetre);
            offset = carried ? *carried - height : 0;
        } else if (rec.restarts) {
            offset = 0;
        }
        const double obs = walk.shown(i).value_or(0);
        const std::string& chain = chains[i];
        if (rec.hasBench) {
            g.moveRow(++r);
            g.set(r, BM, rec.bm);
            g.set(r, HEIGHT, f.fmtHeight(obs));
            g.set(r, RESULT, f.fmtHeight(obs + offset));
            g.set(r, FLAG, rec.flag);
            g.set(r, ROUTE, rec.route);
            g.set(r, CHAIN, chain);
            g.set(r, WRITTEN, g.at(r, RESULT));
        }
        if (rec.flag != "-1") {
            g.moveRow(++r);
            if (!rec.storedMean) g.set(r, HEIGHT, f.fmtHeightText(rec.mean));
        }
    }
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
    // The observed heights come from the one walk of the paired result records, so that a
    // reopened set shows the observed column the load showed.
    struct Saved {
        vb::Variant route;
        std::string bm, flag, result, mean, correction, diff, remark1, remark2;
        bool hasMean = false;
    };
    std::vector<Saved> saved;
    SetRows walkRows;
    std::vector<std::string> flags;
    std::vector<bool> restarts;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Saved sv;
        sv.route = rs.Fields(0).Value();
        const Observed* rec = recordOf(sv.route, rs.Fields(1).Value());
        sv.bm = trimOrEmpty(rs.Fields(1).Value());
        sv.flag = trimOrEmpty(rs.Fields(8).Value());
        sv.result = f.fmtHeightText(orZero(rs.Fields(2).Value()));
        sv.hasMean = !trimOrEmpty(rs.Fields(3).Value()).empty();
        sv.mean = f.fmtHeightText(orZero(rs.Fields(3).Value()));
        sv.correction = orZero(rs.Fields(4).Value());
        sv.diff = f.fmtHeightText(orZero(rs.Fields(5).Value()));
        sv.remark1 = trimOrEmpty(rs.Fields(6).Value());
        sv.remark2 = trimOrEmpty(rs.Fields(7).Value());
        const std::string route = sv.route.isNull() ? std::string() : vb::CStr(sv.route);
        const std::string given = rec ? trimOrEmpty(rec->height) : std::string();
        const std::string recFlag = rec ? trimOrEmpty(rec->flag) : sv.flag;
        restarts.push_back(recFlag != "-2" && !given.empty() && given != "0");
        flags.push_back(sv.flag);
        // A pair member's interval is saved empty: its difference comes from its record.
        if (rec)
            walkRows.add(route, sv.bm, trimOrEmpty(rec->date), trimOrEmpty(rec->mean), {}, given, recFlag);
        else
            walkRows.add(route, sv.bm, {}, trimOrEmpty(rs.Fields(3).Value()), {}, {}, sv.flag);
        saved.push_back(std::move(sv));
    }
    rs.Close();
    if (saved.empty()) return;
    // The set's first benchmark at a junction stands where the route before it ends.
    if (const std::optional<double> junction = junctionStart(
            db, key, saved.front().route.isNull() ? std::string() : vb::CStr(saved.front().route), saved.front().bm, f))
        walkRows.rows().front().own = *junction;
    routewalk::Options opt = setWalkOptions(f);
    opt.givenRestarts = true;
    const routewalk::Walk walk(walkRows.rows(), opt);
    const std::vector<std::string> chains = chainMarks(walk, walkRows.rows(), flags, restarts);
    int r = 0;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        const Saved& sv = saved[i];
        g.moveRow(++r);
        g.set(r, BM, sv.bm);
        g.set(r, HEIGHT, f.fmtHeight(walk.shown(i).value_or(0)));
        g.set(r, RESULT, sv.result);
        g.set(r, REMARK, sv.remark1);
        g.set(r, FLAG, sv.flag);
        g.set(r, ROUTE, sv.route.isNull() ? std::string() : vb::CStr(sv.route));
        g.set(r, CHAIN, chains[i]);
        g.set(r, WRITTEN, sv.result);
        if (sv.flag != "-1") {
            g.moveRow(++r);
            g.set(r, REMARK, sv.remark2);
            // An interval saved without a mean was not observed: it stays blank.
            if (sv.flag != "-2" && sv.hasMean) {
                g.set(r, HEIGHT, sv.mean);
                g.set(r, CORR, sv.correction);
                g.set(r, RESULT, sv.diff);
            }
        }
    }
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
