// The single-route closure-error correction: the grid's records from the results or from a
// saved correction, the spread of the closure at the known points, and the save of the set.

#include "corr/core/Corr.h"
#include "corr/core/SetWalk.h"
#include "corr/core/SetSql.h"

#include "schema/Rows.h"
#include "shared/KeptRows.h"
#include "vb/NumberText.h"
#include "vb/Blanks.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Strings.h"

#include <algorithm>

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace corr::core::tanrosen {

using KSD = schema::KansokuSeikaDataRow;

const std::array<std::string, COLS>& headers() {
    static const std::array<std::string, COLS> h = {"水準点", "距離", "標高", "補正数", "補正結果", "備考", "", ""};
    return h;
}

const std::array<int, COLS>& widths() {
    static const std::array<int, COLS> w = {1540, 1540, 1540, 1540, 1540, 1540, 0, 0};
    return w;
}

void initGrid(TextGrid& g) {
    g = TextGrid(COLS, kGridRowLimit);
    g.setRows(2);
    for (int c = 0; c < COLS; ++c) g.set(0, c, headers()[static_cast<size_t>(c)]);
}

namespace {

using vb::emptyToNull;

bool pairOrEnd(const std::string& flag) { return flag == "-2" || flag == "-1"; }

// Writes the mean of a completed pair on line r (height and distance) and restarts the sums.
void writeMean(TextGrid& g, int r, const Formats& f, double& hsum, double& dsum, int& pairs) {
    g.moveRow(r);
    g.set(r, HEIGHT, f.fmtHeight(meanRound(hsum, f.unitsPerMetre)));
    g.set(r, DIST, f.fmtDistance(floor15(dsum / 2 * 1000 + 0.5) / 1000));
    hsum = dsum = 0;
    pairs = 0;
}

std::string unitsText(double v) { return std::to_string(static_cast<long long>(v)); }

// Half a unit away from zero, read through the 15-digit text so that noise loses no unit.
double roundUnits(double v) { return v < 0 ? -floor15(-v + 0.5) : floor15(v + 0.5); }

// The saved closures' rows of the routes before (`after`: after) `route`, each benchmark at its
// saved corrected height, into `rows`; whether any has one.
bool readClosed(dao::Database& db, const SetKey& key, const std::string& route, bool after, SetRows& rows) {
    using T = schema::KansokuSeikaDataTanrosenRow;
    static const schema::Columns<T> cols{T::路線番号, T::水準点番号, T::単路線補正結果, T::RosenEndDataFlg, T::中数};
    dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + " WHERE JobId = ? AND 事業番号 = ? AND Datakubun = ? AND 路線番号 " +
                                             (after ? ">" : "<") + " ? ORDER BY 路線番号, SaveOrder",
                                         dao::dbOpenSnapshot, {key.job, key.project, key.code, route});
    bool any = false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string flag = trimOrEmpty(rs.Fields(3).Value());
        const std::string mean = trimOrEmpty(rs.Fields(4).Value());
        const std::string result = trimOrEmpty(rs.Fields(2).Value());
        rows.add(trimOrEmpty(rs.Fields(0).Value()), trimOrEmpty(rs.Fields(1).Value()), {}, mean, {}, result, flag);
        rows.rows().back().dated = !mean.empty() && flag != "-2" && flag != "-1";
        any = any || !result.empty();
    }
    rs.Close();
    return any;
}

// The corrected height the saved closures of the routes before the set give its first
// benchmark (bm, of route firstRoute): where their one walk, each benchmark at its saved
// corrected height, stands at it (the end of the route before, or an earlier route's
// benchmark); none when no saved closure reaches it. A set that no route before reaches and
// that starts where a route after it (after lastRoute) puts its benchmark (`later`) takes
// where that route's saved closure stands at it.
std::optional<double> closedStart(dao::Database& db, const SetKey& key, const std::string& firstRoute,
                                  const std::string& lastRoute, const std::string& bm, const Formats& f, bool later) {
    if (vb::Trim(firstRoute).empty() || bm.empty()) return std::nullopt;
    SetRows earlier(key.code);
    // (Every row carries its saved corrected height: walked as the Corrections family walks, starting
    // again at each height given inside a route, each benchmark stands at it.)
    if (readClosed(db, key, firstRoute, false, earlier))
        if (const std::optional<double> h =
                startAfter(earlier, firstRoute, bm, setWalkOptions(f, routewalk::Family::Corrections)))
            return h;
    if (!later || vb::Trim(lastRoute).empty()) return std::nullopt;
    // The set's first benchmark as a route of its own ahead of the routes after it.
    SetRows rows(key.code);
    rows.add(firstRoute, bm, {}, {}, {}, {}, "-1");
    if (!readClosed(db, key, lastRoute, true, rows)) return std::nullopt;
    return startFromLater(rows, f);
}

}  // namespace

void load(dao::Database& db, const SetKey& key, const Formats& f, TextGrid& g, Lists& lists) {
    dao::Params params;
    const std::string cond = detail::setCondition(key, "", params);
    dao::Recordset rs = db.OpenRecordset(
        schema::Columns<KSD>{KSD::標石番号, KSD::標高, KSD::距離, KSD::中数, KSD::RosenEndDataFlg, KSD::路線番号,
                             KSD::観測年月日, KSD::標高区分}
                .selectFrom() +
            cond +
            " ORDER BY 路線番号, SaveOrder",
        dao::dbOpenSnapshot, params);
    // The lines of the grid as the records give them; the heights then come from the one walk
    // of the set's routes.
    SetRows rows(key.code);
    std::vector<int> benchLines;                   // each record's benchmark line
    std::vector<std::pair<int, std::size_t>> means;  // a pair's mean line and the record after it
    int r = 0, pairs = 0;
    double hsum = 0, dsum = 0;
    std::string prevFlag, firstRoute;
    RecordTexts t(rs);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::string bm(t.text(0));
        const std::string_view heightText = t.raw(1);
        std::string stored(vb::trimmedView(heightText));
        const bool known = !stored.empty() && heightText != "0";
        std::string flag(t.text(4));
        const std::string_view distance = t.text(2);
        const std::string mean(t.text(3));
        std::string route(t.raw(5));
        rows.add(route, bm, t.text(6), mean, distance, stored, flag, t.text(7));
        if (benchLines.empty()) firstRoute = route;
        if (!bm.empty()) lists.all.push_back(bm);
        if (known) lists.known.push_back(bm);
        // After a pair of "-2" records their mean line (the height the route goes on from, and
        // the mean of the two distances), then an empty line.
        if (prevFlag == "-2" && pairs > 1) {
            writeMean(g, r, f, hsum, dsum, pairs);
            means.emplace_back(r, benchLines.size());
            g.moveRow(++r);
        }
        const bool pairOrEndRow = pairOrEnd(flag);
        g.moveRow(++r);
        benchLines.push_back(r);
        g.set(r, BM, std::move(bm));
        // A record whose interval was not observed but carries its pair's mean (a pair ending a
        // section) has no section below it: its distance is the pair's, counted on its legs.
        const bool carriesPair = !rows.rows().back().dated && !mean.empty();
        if (!pairOrEndRow && !carriesPair) g.set(r, DIST, f.fmtDistance(detail::plainValue(distance) * 0.001));
        if (known) g.set(r, RESULT, std::move(stored));
        g.set(r, FLAG, flag);
        g.set(r, ROUTE, std::move(route));

        g.moveRow(++r);
        if (!pairOrEndRow) g.set(r, HEIGHT, f.fmtHeightText(mean));
        if (flag == "-2") {
            // The previous record's distance: a blank one (a pair at the first row or right
            // after a pair or a route end) counts as 0.
            dsum += value(g.at(r - 3, DIST));
            ++pairs;
        }
        prevFlag = std::move(flag);
    }
    rs.Close();
    if (benchLines.empty()) return;
    routewalk::Options opt = setWalkOptions(f, routewalk::Family::ClosureSets);
    opt.ownAfterMarked = true;
    // The set's first benchmark stands where the routes before it give it; a pair whose legs
    // are in this route and a neighbouring one is averaged.
    const SetWalk walk = walkSet(db, key, rows, opt);
    lists.edges = walk.edges;
    // A first route starting on a benchmark an earlier route's saved closure corrected starts
    // from the corrected height (a height typed for its start holds), its known start.
    double offset = 0;
    std::size_t shifted = 0;  // the rows of the set's first route
    const std::string& firstBench = rows.rows().front().bench;
    if (const std::optional<double> closed =
            walk.typedStart ? std::nullopt
                            : closedStart(db, key, rows.firstRoute(), rows.lastRoute(), firstBench, f, walk.startsLater);
        closed && walk.height(0)) {
        offset = *closed - *walk.height(0);
        while (shifted < benchLines.size() && (shifted == 0 || rows.rows()[shifted - 1].flag != "-1")) ++shifted;
        g.set(benchLines[0], RESULT, f.fmtHeight(*closed));
        if (std::find(lists.known.begin(), lists.known.end(), firstBench) == lists.known.end())
            lists.known.push_back(firstBench);
    }
    for (std::size_t i = 0; i < benchLines.size(); ++i) {
        // A route end known by a given height shows where the levelling reaches it: the
        // closure reads its misclosure against the known height.
        const routewalk::Point& p = walk.walk[walk.at(i)];
        const double h = (p.routeEnd && p.reached ? p.reached : walk.lineHeight(i)).value_or(0);
        g.set(benchLines[i], HEIGHT, f.fmtHeight(i < shifted ? routewalk::sum4(h, offset) : h));
    }
    for (const auto& [line, i] : means) {
        const double h = walk.height(i).value_or(0);
        g.set(line, HEIGHT, f.fmtHeight(i < shifted ? routewalk::sum4(h, offset) : h));
    }
}

void reopen(dao::Database& db, const SetKey& key, const Formats& f, TextGrid& g, Lists& lists) {
    // The stored heights of the set's result records by route and benchmark number, in
    // SaveOrder order: the n-th saved row of a benchmark pairs with its n-th result record,
    // since the saved rows are numbered 1 … n whatever the results' numbers are.
    std::map<std::pair<std::string, std::string>, std::vector<vb::Variant>> given;
    {
        dao::Params params;
        const std::string cond = detail::setCondition(key, "", params);
        dao::Recordset rs = db.OpenRecordset(
            schema::Columns<KSD>{KSD::路線番号, KSD::標石番号, KSD::標高}.selectFrom() + cond + " ORDER BY SaveOrder",
            dao::dbOpenSnapshot,
            params);
        for (; !rs.IsEOF(); rs.MoveNext())
            given[{vb::UCase(trimOrEmpty(rs.Fields(0).Value())), vb::UCase(trimOrEmpty(rs.Fields(1).Value()))}]
                .push_back(rs.Fields(2).Value());
        rs.Close();
    }
    std::map<std::pair<std::string, std::string>, size_t> seen;
    auto givenOf = [&](const vb::Variant& route, const std::string& bm) -> vb::Variant {
        const std::pair<std::string, std::string> k{vb::UCase(trimOrEmpty(route)), vb::UCase(bm)};
        const size_t n = seen[k]++;
        auto it = given.find(k);
        if (it == given.end() || n >= it->second.size()) return vb::Null;
        return it->second[n];
    };

    dao::Params params;
    const std::string cond = detail::setCondition(key, "", params);
    using T = schema::KansokuSeikaDataTanrosenRow;
    static const schema::Columns<T> cols{T::水準点番号, T::距離,  T::標高,            T::単路線補正数, T::単路線補正結果,
                                         T::備考1,      T::備考2, T::RosenEndDataFlg, T::中数,         T::路線番号};
    dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + cond + " ORDER BY SaveOrder", dao::dbOpenSnapshot, params);
    int r = 0, pairs = 0;
    double hsum = 0, dsum = 0;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string bm = trimOrEmpty(rs.Fields(0).Value());
        lists.all.push_back(bm);
        const vb::Variant stored = givenOf(rs.Fields(9).Value(), bm);
        // A known point as the load marks it: a stored height that is neither blank nor "0".
        if (!trimOrEmpty(stored).empty() && vb::CStr(stored) != "0") lists.known.push_back(bm);
        const std::string flag = trimOrEmpty(rs.Fields(7).Value());
        g.moveRow(++r);
        g.set(r, BM, bm);
        // A distance or height stored blank (a record carrying its pair's mean has no section
        // below it) stays blank, so that a set opened and saved keeps its rows.
        const std::string distance = trimOrEmpty(rs.Fields(1).Value());
        if (!pairOrEnd(flag) && !distance.empty()) g.set(r, DIST, f.fmtDistance(value(distance)));
        const std::string height = trimOrEmpty(rs.Fields(2).Value());
        if (!height.empty()) g.set(r, HEIGHT, f.fmtHeight(value(height)));
        // A correction and a corrected height stand as stored: a known height the office typed
        // keeps its own text, a computed one was stored formatted.
        g.set(r, CORR, detail::storedText(rs.Fields(3).Value()));
        const vb::Variant result = rs.Fields(4).Value();
        if (!result.isNull()) g.set(r, RESULT, detail::storedText(result));
        // A remark as stored, blanks at its ends included: the save stores it again as it stands.
        g.set(r, REMARK, detail::storedText(rs.Fields(5).Value()));
        g.set(r, FLAG, flag);
        const vb::Variant routev = rs.Fields(9).Value();
        g.set(r, ROUTE, routev.isNull() ? std::string() : vb::CStr(routev));

        g.moveRow(++r);
        g.set(r, REMARK, detail::storedText(rs.Fields(6).Value()));
        const vb::Variant mean = rs.Fields(8).Value();
        if (!pairOrEnd(flag) && !mean.isNull()) g.set(r, HEIGHT, f.fmtHeightText(trimOrEmpty(mean)));
        if (flag == "-2") {
            hsum += value(g.at(r - 1, HEIGHT));
            dsum += value(g.at(r - 3, DIST));
            if (++pairs == 2) {
                writeMean(g, r, f, hsum, dsum, pairs);
                // The mean line shows the height the set was saved with (on the second record's
                // row), where the route went on from when it was computed and saved.
                if (const std::string saved = trimOrEmpty(mean); !saved.empty())
                    g.set(r, HEIGHT, f.fmtHeightText(saved));
                g.moveRow(++r);
            }
        }
    }
    rs.Close();
    // The records around the set, for the closure's distances.
    if (r > 0) {
        int lastLine = 1;
        for (int i = 1; i <= r; ++i)
            if (!g.at(i, BM).empty()) lastLine = i;
        lists.edges = edgesAround(db, key, g.at(1, ROUTE), g.at(lastLine, ROUTE));
    }
}

namespace {

// The benchmark line where the route stands at the benchmark of line r: for a long pair's
// benchmark (xF → X, xB → X [, X]) the line of the second leg, or the mean line's benchmark
// right after it; line r itself otherwise.
int standsAt(const TextGrid& g, int r) {
    auto nextBench = [&](int from) {
        for (int i = from + 1; i < g.Rows(); ++i)
            if (!g.at(i, BM).empty()) return i;
        return -1;
    };
    int before = -1;
    for (int i = r - 1; i >= 1 && before < 0; --i)
        if (!g.at(i, BM).empty()) before = i;
    const int b = nextBench(r);
    const int x2 = b < 0 ? -1 : nextBench(b);
    if (before < 0 || x2 < 0) return r;
    const std::string& f = g.at(before, BM);
    const std::string& bb = g.at(b, BM);
    if (f.size() < 2 || f.back() != 'F' || bb.size() != f.size() || bb.back() != 'B' ||
        f.compare(0, f.size() - 1, bb, 0, bb.size() - 1) != 0 || g.at(x2, BM) != g.at(r, BM))
        return r;
    const int third = nextBench(x2);
    return third > 0 && g.at(third, BM) == g.at(r, BM) ? third : x2;
}

}  // namespace

std::string knownWithoutHeight(const TextGrid& g, const std::string& code, const std::vector<std::string>& known) {
    const bool twoLine = code == "0" || code == "4";
    std::string twinBase;
    for (const std::string& n : known) {
        if (twoLine && !n.empty()) {
            const std::string base = n.substr(0, n.size() - 1);
            if (n.back() == 'B' && !twinBase.empty() && base == twinBase) {
                twinBase.clear();
                continue;
            }
            if (n.back() == 'F') twinBase = base;
        }
        // Every benchmark line: a pair's mean line shifts the records after it by one.
        for (int r = 1; r < g.Rows(); ++r) {
            if (g.at(r, BM) != n) continue;
            const std::string h = vb::Trim(g.at(standsAt(g, r), RESULT));
            if (!vb::isNumberText(h)) return n;
            break;
        }
    }
    return {};
}

namespace {

// The distance along the route of each benchmark line of a grid: the one walk of the lines'
// distances, walked as the heights are. Along an interval with a mean difference a benchmark
// is its distance from the one before; after one without (the end of a section) a benchmark
// passed before is at its distance again; a benchmark observed twice counts once, by the mean
// of its two legs in whole metres, half up, as the walk's distances count a pair, so that both
// its twins (and both legs' lines of a long pair's benchmark) take one share; after a pair of
// "-2" records the route goes on from the mean of theirs.
std::vector<double> alongRoute(const TextGrid& g, const SetEdges* edges) {
    const int rows = g.Rows();
    std::vector<double> out(static_cast<size_t>(rows), 0.0);
    std::vector<int> lines;
    std::vector<routewalk::Row> walkRows;
    for (int r = 1; r < rows; ++r) {
        if (g.at(r, BM).empty()) continue;
        const std::string& flag = g.at(r, FLAG);
        routewalk::Row row;  // one route: every row keeps the empty route key
        row.bench = std::string(vb::trimmedView(g.at(r, BM)));
        row.flag = flag;
        // The line's distance runs to the next benchmark; an interval with neither a mean nor a
        // distance (and a "-2" record's) ends a section.
        row.diff = value(g.at(r, DIST));
        row.dated = flag != "-2" && flag != "-1" &&
                    ((r + 1 < rows && !vb::Trim(g.at(r + 1, HEIGHT)).empty()) || *row.diff != 0);
        lines.push_back(r);
        walkRows.push_back(std::move(row));
    }
    // (The rows carry no heights of their own: of the family's cells only the 0 a route starts
    // from counts.)
    routewalk::Options opt;
    opt.family = routewalk::Family::ClosureSets;
    opt.markedMeans = true;
    // Distances in km: the mean of a pair's legs at 0.001 km is their mean in whole metres,
    // half up (routewalk::legsMean).
    opt.grade = 2;
    const std::vector<double> along = distancesWithEdges(std::move(walkRows), edges, true, true, opt);
    for (size_t i = 0; i < lines.size(); ++i) out[static_cast<size_t>(lines[i])] = along[i];
    return out;
}

}  // namespace

// The computation: the known points in list order, each section's closure spread by the
// distance along the route from the previous known point (a benchmark reached again after a
// spur at its own distance, both twins of a pair at one); every benchmark line of a section
// gets its share, wherever a pair's mean line has shifted the lines. The two-line layout
// (data kinds "0" and "4") also lets a backward twin known after its forward twin take the
// forward twin's correction, and gives every line left without a correction "0"; the other
// kinds leave such lines as they are.
void computeAlong(TextGrid& g, const std::vector<std::string>& known, const Formats& f, bool twoLine,
                  const SetEdges* edges) {
    const double U = f.unitsPerMetre;
    const int last = g.Rows() - 1;
    const std::vector<double> along = alongRoute(g, edges);
    auto isBench = [&](int r) { return !g.at(r, BM).empty(); };
    auto atOf = [&](int r) { return along[static_cast<size_t>(r)]; };
    int s = 1;
    double P = 0, base = 0;
    std::string twinBase;
    for (const std::string& n : known) {
        const bool endsF = twoLine && !n.empty() && n.back() == 'F';
        const bool endsB = twoLine && !n.empty() && n.back() == 'B';
        if (endsF) twinBase = n.substr(0, n.size() - 1);
        if (!twinBase.empty() && endsB && n.substr(0, n.size() - 1) == twinBase) {
            int b = -1;
            for (int r = s; r <= last; ++r)
                if (isBench(r) && g.at(r, BM) == n) {
                    b = r;
                    break;
                }
            if (b >= 0) {
                if (b > 4) {
                    g.set(b, CORR, g.at(b - 4, CORR));
                    g.set(b, RESULT, f.fmtHeight(value(g.at(b, CORR)) / U + value(g.at(b, HEIGHT))));
                }
                twinBase.clear();
                base = atOf(b);
                s = b + 1;
                continue;
            }
        }
        int k = -1;
        for (int r = s; r <= last; ++r)
            if (isBench(r) && g.at(r, BM) == n) {
                k = standsAt(g, r);
                break;
            }
        // A known point not found from the section start on changes nothing.
        if (k < 0) continue;
        const double D = atOf(k) - base;
        const double C = value(f.fmtHeight(value(g.at(k, RESULT)) - value(g.at(k, HEIGHT))));
        if (k == 1) {
            g.set(1, CORR, unitsText(vb::Fix(value(f.fmtHeight(C * U)))));
        } else {
            for (int r = s; r <= k; ++r) {
                if (!isBench(r) || g.at(r, FLAG) == "-2") continue;
                const double c = atOf(r) - base;
                // The closure runs linearly from the previous known point's closure to this
                // one's, and the known point itself takes its whole closure.
                double v = r == k ? C : (D == 0 ? P : P + (C - P) * c / D);
                v = roundUnits(v * U);
                g.set(r, CORR, unitsText(v));
                g.set(r, RESULT, f.fmtHeight(v / U + value(g.at(r, HEIGHT))));
            }
        }
        P = C;
        base = atOf(k);
        s = k + 1;
    }
    if (!twoLine) return;
    for (int r = 1; r <= last; ++r) {
        if (!isBench(r) || g.at(r, FLAG) == "-2" || !vb::Trim(g.at(r, CORR)).empty()) continue;
        g.set(r, CORR, "0");
        g.set(r, RESULT, g.at(r, HEIGHT));
    }
}

void compute(TextGrid& g, const std::string& code, const std::vector<std::string>& known, const Formats& f,
             const SetEdges* edges) {
    computeAlong(g, known, f, code == "0" || code == "4", edges);
}

int save(dao::Database& db, const SetKey& key, const TextGrid& g) {
    dao::Transaction tx;
    using T = schema::KansokuSeikaDataTanrosenRow;
    static const schema::Columns<T> written{T::JobId, T::事業番号, T::路線番号, T::Datakubun, T::SaveOrder,
                                           T::水準点番号, T::距離, T::標高, T::単路線補正数, T::単路線補正結果,
                                           T::備考1, T::備考2, T::RosenEndDataFlg, T::中数};
    // Each row is written over the set's stored row of the same SaveOrder, where it stands.
    dao::Params params;
    const std::string cond = detail::setCondition(key, "", params);
    keptrows::Replacement<T> stored(db, cond, params, T::SaveOrder, written);
    int order = 0;
    const int last = g.Rows() - 1;
    for (int i = 1; i <= last; ++i) {
        if (g.at(i, BM).empty()) continue;
        const std::string& flag = g.at(i, FLAG);
        ++order;
        if (order > 32767) vb::raise(3349);
        stored.write({key.job, key.project, g.at(i, ROUTE), key.code, static_cast<std::int16_t>(order),
                      emptyToNull(g.at(i, BM)), emptyToNull(g.at(i, DIST)), emptyToNull(g.at(i, HEIGHT)),
                      emptyToNull(g.at(i, CORR)), emptyToNull(g.at(i, RESULT)), emptyToNull(g.at(i, REMARK)),
                      emptyToNull(g.at(i + 1, REMARK)), emptyToNull(flag),
                      flag == "-1" ? vb::Null : emptyToNull(g.at(i + 1, HEIGHT))});
    }
    stored.finish();
    tx.commit();
    return order;
}

}  // namespace corr::core::tanrosen
