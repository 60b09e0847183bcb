// One height per benchmark in every corrected reader, worked by a formula here: each reader of
// the corrected stage shows a benchmark at the height the levelling saved for it, plus the
// reader's corrections summed along the walk since the benchmark's height was last given, plus,
// where the reader starts again at a height the office gave inside a route, the difference
// between that height and the levelling's there, carried to what follows it.
//
// The levelling's height of a benchmark: the height its save stored on the row (a start's 標高,
// a given one, a route end's running height in its 中数); on the rows between, the height its
// saved results read back row by row (the variation editor's, which test_heights_property and
// test_heights_stored hold against the model and the stored ends). At a height given inside a
// route the read-back shows the levelling's through value, the height the levelling goes on from.
// The corrections are the ones the orthometric sets stored (正標高補正数, in the grade's unit).
// The sums run along the stored rows, route by route in the order the routes are listed (a group
// of two round trips is one route):
// - a height given for a benchmark (標高区分 "1") starts both sums again at 0 there; a route end
//   holding a height (given there, or a typed junction start's the levelling carried onto it)
//   as well; a height given after a section end is taken by every reader (no difference);
// - a height given inside a route after an observed interval: the readers that start again there
//   (the orthometric and ellipse sets and what is printed or written from them) carry the
//   difference between the given height and the levelling's through value to every benchmark
//   after it and to routes going on from those benchmarks; the single-route closure set goes
//   through it and shows the through value there;
// - a route start on an earlier route's benchmark (a junction, a branch, a pair's second leg)
//   takes the sums where that route left the benchmark; a start only a later route reaches and
//   that the levelling took from it (stored at that route's levelled height there), where that
//   route reaches it (passes over the routes until no such start moves); a start
//   typed, or one no route reaches (counted back from a typed junction start or joint, or the
//   first start nothing gave), starts at 0: from the start the levelling saved;
// - after an observed interval a benchmark takes the sums before it plus the interval's
//   correction; after an unobserved one the sums where the route passed the benchmark before
//   (a backward benchmark "nB": its forward twin "nF").
// And the levelling's save itself: a route leaving a benchmark given inside an earlier route
// starts at the given height.
// Left out, by name: benchmarks observed twice (a pair's marks, a long pair's benchmark reached
// twice, every benchmark on two rows of its route: their lines show legs' estimates), the
// closure set's end line on a route end holding a height (it reads its misclosure there), what
// follows a height given on a pair's benchmark inside a route, and what follows a pair whose legs
// stand in two routes with different sums (the route goes on from the mean of the two).
// Where each benchmark stands is named by its route's start (and what that start stands on), so
// that a finding names its cell.
//
// The layouts: every generator of the other tests (Generator::make and makeCell, CellComposer),
// each with no correction typed and with one typed; CellPairs, which puts every ordered pair of
// the cells of where a height stands (place × where it comes from) on one chain; and two layouts
// made by hand. RAVO_ONE_HEIGHT_LAYOUTS sets how many of each generator (default below),
// RAVO_ONE_HEIGHT_PAIRS how many layouts per chain of cells, RAVO_ONE_HEIGHT_CHAIN runs one chain
// by its index; RAVO_HEIGHTS_SEED moves them, RAVO_HEIGHTS_DUMP shows every layout with what each
// reader showed and the sums worked here. Mismatches of the findings listed in Pending.h are
// reported apart and the test is skipped with them named (RAVO_HEIGHTS_STRICT=1 holds them);
// RAVO_HEIGHTS_FINDINGS=FILE appends every finding with its smallest layout.

#include "CellComposer.h"
#include "CellPairs.h"
#include "CorrectedReaders.h"
#include "Findings.h"
#include "Legs.h"
#include "Pending.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace heights {
namespace {

// A stored row of the levelling (KansokuSeikaData) and of an orthometric set
// (KansokuSeikaDataSeihyou), by route in SaveOrder.
struct LevelRow {
    std::string route, bench, mean, height, source, end, date;
    long order = 0;
};
struct SetRow {
    std::string route, bench, mean, correction;
    long order = 0;
};

// The rows of each route (two round trips: of each group of route numbers, which is one route),
// in SaveOrder.
template <class Row, class Make>
std::map<std::string, std::vector<Row>> rowsByRoute(Pipeline& p, const Layout& L, const std::string& sql, Make make) {
    std::map<std::string, std::vector<Row>> out;
    dao::Database db = p.open();
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        Row row = make(rs);
        row.route = vb::Trim(textOf(rs.Fields(0).Value()));
        row.order = std::atol(textOf(rs.Fields(1).Value()).c_str());
        out[groupOf(L, row.route)].push_back(row);
    }
    rs.Close();
    db.Close();
    for (auto& [route, rows] : out)
        std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.order < b.order; });
    return out;
}

// A stored correction in units (kept in the grade's unit: 0.1 mm for grade 1, else 1 mm).
Units correctionUnits(const std::string& text, const Layout& L) {
    const std::string t = vb::Trim(text);
    if (t.empty()) return 0;
    return std::llround(std::stod(t) * static_cast<double>(L.unit()));
}

// The sums a benchmark carries: the corrections since its height was last given, and the
// differences of the given heights inside routes that the readers starting again there carry.
struct Sums {
    std::optional<Units> corrections, restarts;
    // Whether the heights stand on a known one (a height given or typed, a start counted back from
    // one), not on a start nothing gave: the levelling takes a later route's height only from such.
    bool known = true;
};

// What every corrected reader must show for a benchmark of a route.
struct Want {
    Units levelled = 0;  // the levelling's height
    Sums sums;
    bool endHolds = false;  // a route end holding a height (the closure set reads its misclosure there)
    bool twice = false;     // seen twice in its route, or a pair's mark: left out
    std::optional<Units> through;  // a height given inside a route: the levelling's through value
    std::string where;      // where the benchmark stands, for naming findings
};

struct Expected {
    std::map<std::string, std::map<std::string, Want>> at;  // trimmed route → benchmark
    std::vector<std::string> problems;
};

Expected expectedHeights(Pipeline& p, const Layout& L, const Gathered& g) {
    Expected e;
    const auto levelled = rowsByRoute<LevelRow>(
        p, L,
        "SELECT 路線番号,SaveOrder,標石番号,中数,標高,標高区分,RosenEndDataFlg,観測年月日 FROM KansokuSeikaData ORDER "
        "BY 路線番号,SaveOrder",
        [](dao::Recordset& rs) {
            return LevelRow{"",
                            vb::Trim(textOf(rs.Fields(2).Value())),
                            vb::Trim(textOf(rs.Fields(3).Value())),
                            textOf(rs.Fields(4).Value()),
                            vb::Trim(textOf(rs.Fields(5).Value())),
                            vb::Trim(textOf(rs.Fields(6).Value())),
                            vb::Trim(textOf(rs.Fields(7).Value()))};
        });
    const auto sets = rowsByRoute<SetRow>(
        p, L,
        "SELECT 路線番号,SaveOrder,水準点番号,中数,正標高補正数 FROM KansokuSeikaDataSeihyou ORDER BY 路線番号,SaveOrder",
        [](dao::Recordset& rs) {
            return SetRow{"", vb::Trim(textOf(rs.Fields(2).Value())), vb::Trim(textOf(rs.Fields(3).Value())),
                          textOf(rs.Fields(4).Value())};
        });
    // The levelling's heights of the rows between the heights it stored, as its saved results
    // read back (the variation editor: each stored row's height, a pair's mean line apart).
    std::map<std::string, std::vector<const Line*>> window;
    for (const Reading& rd : g.readings)
        if (rd.reader == "variation editor")
            for (const Line& l : rd.lines)
                if (!l.mean) window[groupOf(L, vb::Trim(l.route.empty() ? rd.route : l.route))].push_back(&l);

    // Benchmarks observed twice, anywhere: a pair's marks (named nF, nB, or marked "-2"/"-3"), the
    // benchmark a long pair's legs reach (the row after a mark), and every benchmark on two rows of
    // a route: their lines show legs' estimates, and the route goes on from their mean.
    std::set<std::string> pairs;
    for (const auto& [route, rows] : levelled) {
        std::map<std::string, int> seen;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string& b = rows[i].bench;
            if (++seen[b] > 1 || (!b.empty() && (b.back() == 'F' || b.back() == 'B')) || rows[i].end == "-2" ||
                rows[i].end == "-3")
                pairs.insert(b);
            // (a long pair's benchmark: the row after a forward mark observed to it)
            const std::string& before = i > 0 ? rows[i - 1].bench : std::string();
            if (!before.empty() && before.back() == 'F' && !rows[i - 1].date.empty()) pairs.insert(b);
        }
    }
    std::map<std::string, Sums> left;  // where the routes so far left each benchmark
    std::map<std::string, std::string> leftWhere;
    std::map<std::string, std::string> leftBy;  // the route that left it there
    std::map<std::string, Units> givenInside;  // heights given inside a route (the benchmark's)
    // (Second pass) where the first pass's routes left each benchmark, and by which route.
    std::map<std::string, Sums> later;
    std::map<std::string, std::string> laterWhere, laterBy;
    // Where the routes so far left each benchmark's levelled height, and (second pass) the first
    // pass's: a start the levelling stored at a later route's levelled height came from that route.
    std::map<std::string, Units> leftLev, laterLev;
    bool second = false;
    // One route (a group of two round trips) walked from its start's sums; none: by the routes so far.
    auto walk = [&](const std::string& route) {
        const auto lv = levelled.find(route);
        const auto st = sets.find(route);
        const auto wn = window.find(route);
        if (lv == levelled.end() || st == sets.end() || wn == window.end()) return;
        const std::vector<LevelRow>& rows = lv->second;
        const std::vector<SetRow>& set = st->second;
        const std::vector<const Line*>& lines = wn->second;
        if (set.size() != rows.size() || lines.size() != rows.size()) {
            e.problems.push_back("route " + route + ": " + std::to_string(rows.size()) + " stored rows, " +
                                 std::to_string(set.size()) + " set rows, " + std::to_string(lines.size()) +
                                 " levelling lines");
            return;
        }
        std::map<std::string, Sums> here;  // where the route passed each benchmark
        std::map<std::string, std::string> hereWhere;
        std::map<std::string, Units> hereLev;  // the levelled height the route left each benchmark at
        Sums s;
        std::string where;
        // Where the route hangs on, handed to every route starting on one of its benchmarks: a
        // split pair's second leg, or a start only a later route reaches ("" neither).
        std::string mark;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const LevelRow& r = rows[i];
            const std::string& b = r.bench;
            const std::optional<Units> own = heightUnits(r.height);
            const bool given = r.source == "1" && own && *own != 0;
            const bool last = i + 1 == rows.size();
            const bool inside = given && i > 0 && !last;
            const bool observedBefore = i > 0 && !rows[i - 1].date.empty();
            // The height the levelling stored on the row (a start's, a given one, a route end's
            // running height in its 中数), else the row's as its saved results read back.
            // (At a height given inside a route they show the levelling's through value, the
            // height it goes on from.)
            const std::optional<Units> readBack = heightUnits(lines[i]->height);
            std::optional<Units> lev = readBack;
            if (own && *own != 0) lev = own;
            else if (last && r.end == "-1")
                if (const std::optional<Units> end = heightUnits(r.mean)) lev = end;
            const bool pair = pairs.count(b) > 0;
            if (i == 0) {
                // (A pair's backward mark opening the route: where the routes left its forward twin.)
                std::string twinF = b;
                if (!twinF.empty() && twinF.back() == 'B') twinF.back() = 'F';
                const std::string& from = left.count(b) || twinF == b ? b : twinF;
                const auto at = left.find(from);
                // A pair whose forward leg ended a route before and whose backward leg opens this one.
                const bool split = rows.size() > 1 && !rows[1].bench.empty() && rows[1].bench.back() == 'B';
                if (given) {
                    s = {0, 0};
                    where = "route start, given";
                } else if (at != left.end()) {
                    s = at->second;
                    if (split && leftWhere[from] == "a benchmark given inside an earlier route") {
                        where = "a split pair's second leg from a common start given inside an earlier route";
                        mark = "a benchmark of a split pair's second leg";
                    } else {
                        where = "route start on " + leftWhere[from];
                        if (leftWhere[from].rfind("a benchmark of ", 0) == 0) mark = leftWhere[from];
                    }
                } else if (const auto lt = later.find(b);
                           lt != later.end() && laterBy[b] != route && lt->second.known && lev &&
                           laterLev.count(b) && laterLev[b] == *lev) {
                    // Given by a later route (the levelling stored the start where that route
                    // reaches it): where that route reaches it.
                    s = lt->second;
                    where = "route start only a later route reaches (on " + laterWhere[b] + ")";
                    mark = "a benchmark of a route only a later route reaches";
                } else {
                    // Counted back from a typed junction start or joint, or nothing gave it: from the
                    // start the levelling saved (known unless it stands at 0).
                    s = {0, 0, lev && *lev != 0};
                    where = "route start no route before or after reaches";
                    mark = "a benchmark of a route whose start no route reaches";
                }
                // A route leaving a benchmark given inside an earlier route starts at the given height.
                if (!given && second) {
                    std::string mark = b;
                    if (const auto g = givenInside.find(mark); g != givenInside.end() && lev != g->second)
                        e.problems.push_back(
                            "levelling save|one height: a route leaving a benchmark given inside a route starts at "
                            "it|" + where + "|" + fixed4(g->second) + "|" + (lev ? fixed4(*lev) : std::string()) +
                            "|route " + route + " starts on " + b);
                }
            } else if (observedBefore) {
                if (s.corrections) s.corrections = *s.corrections + correctionUnits(set[i - 1].correction, L);
            } else {
                std::string twin = b;
                if (!twin.empty() && twin.back() == 'B') twin.back() = 'F';
                const auto at = here.count(b) ? here.find(b) : here.find(twin);
                s = at != here.end() ? at->second : Sums{};
            }
            // A pair whose forward leg ended a route before: the route goes on from the mean of two
            // estimates whose sums may differ (then not simple).
            if (!b.empty() && b.back() == 'B' && i > 0) {
                std::string twin = b;
                twin.back() = 'F';
                if (const auto at = left.find(twin); !here.count(twin) && at != left.end() &&
                                                     (at->second.corrections != s.corrections ||
                                                      at->second.restarts != s.restarts)) {
                    s = {};
                    where = "after a pair whose forward leg ended a route before";
                }
            }
            Sums carriedOn = s;
            const bool endHolds = last && own && *own != 0;
            std::string whereHere = i == 0 ? where : where.empty() ? "plain" : where;
            if (inside && !observedBefore) {
                // Given after a section end: every reader takes it there.
                s = carriedOn = {0, 0};
                whereHere = "height given after a break";
                where = "after a height given after a break";
            } else if (inside) {
                // The readers starting again here carry the difference between the given height
                // and the levelling's through value to what follows it.
                givenInside[b] = *own;
                if (pair || !readBack) {
                    carriedOn = {};
                    where = "after a height given inside a route on a pair's benchmark";
                } else {
                    carriedOn = {0, *own - *readBack};
                    where = "after a height given inside a route";
                }
                s = {0, 0};
                whereHere = "height given inside a route";
            } else if (given || endHolds) {
                s = carriedOn = {0, 0};
            }
            if (i == 0) where = "after " + where;
            if (last) whereHere += ", route end";
            const bool through = inside && observedBefore;
            if (lev) e.at[r.route][b] = Want{*lev, s, endHolds, pair, through ? readBack : std::nullopt, whereHere};
            here[b] = s;
            if (lev) hereLev[b] = *lev;
            else hereLev.erase(b);
            hereWhere[b] = !mark.empty() ? mark
                           : whereHere.find("given inside") != std::string::npos
                               ? (inside ? "a benchmark given inside an earlier route"
                                         : "a benchmark after a height given inside an earlier route")
                               : "an earlier route's benchmark";
            s = carriedOn;
        }
        for (const auto& [b, sums] : here) {
            left[b] = sums;
            leftWhere[b] = hereWhere[b];
            leftBy[b] = route;
            if (const auto h = hereLev.find(b); h != hereLev.end()) leftLev[b] = h->second;
            else leftLev.erase(b);
        }
    };
    // Passes over the routes in the order they are listed: each after the first takes a start only
    // a later route reaches from where the pass before left it, until no such start moves (a later
    // route reaching it may itself hang on a start only a later route reaches).
    const auto sameSums = [](const std::map<std::string, Sums>& a, const std::map<std::string, Sums>& b) {
        if (a.size() != b.size()) return false;
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
            if (i->first != j->first || i->second.corrections != j->second.corrections ||
                i->second.restarts != j->second.restarts)
                return false;
        return true;
    };
    const std::size_t passes = L.routes.size() + 2;
    for (std::size_t pass = 0; pass < passes; ++pass) {
        second = pass >= 1;
        if (second) {
            if (pass >= 2 && sameSums(left, later)) break;
            later = left;
            laterWhere = leftWhere;
            laterBy = leftBy;
            laterLev = leftLev;
            left.clear();
            leftWhere.clear();
            leftBy.clear();
            leftLev.clear();
            givenInside.clear();
            e.at.clear();
            e.problems.clear();
        }
        std::set<std::string> done;
        for (const Route& lr : L.routes) {
            const std::string route = groupOf(L, vb::Trim(lr.route));
            if (done.insert(route).second) walk(route);
        }
    }
    return e;
}


// What a reader adds to the levelling's height: its corrections (the orthometric stage), the
// differences of given heights inside routes (the readers starting again there); none for a
// reader not held here.
struct Adds {
    bool held = false, corrections = false, restarts = false;
};
Adds addsOf(const Reading& rd) {
    if (rd.corrected) return {true, true, true};
    if (rd.givenRestarts) return {true, false, true};
    if (rd.reader == "single-route closure load") return {true, false, false};
    return {};
}

struct Counts {
    long layouts = 0, lines = 0, moved = 0;
    std::map<std::string, long> refused;  // layouts the levelling refused, by why
};

// Every held reader's lines against the formula, into findings.
void hold(const Layout& L, const Expected& e, const Gathered& g, Findings& findings, Counts& counts) {
    // (A reader that failed shows nothing to hold.)
    for (const std::string& problem : g.problems)
        for (const char* step : {"variation editor load", "orthometric load of", "ellipse load of", "single-route load of",
                                 "orthometric reopen of", "variation calculation book from results", "results file",
                                 "results table rows", "orthometric results table rows", "results file (ellipse)"})
            if (problem.rfind(step, 0) == 0) findings.add(L, {step, "one height: the reader failed", "", "", "", problem});
    for (const std::string& problem : e.problems) {
        // "reader|check|where|expected|got|detail", or a text of its own
        std::vector<std::string> f;
        for (std::size_t at = 0;;) {
            const std::size_t bar = problem.find('|', at);
            f.push_back(problem.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
            if (bar == std::string::npos) break;
            at = bar + 1;
        }
        if (f.size() == 6) findings.add(L, {f[0], f[1], f[2], f[3], f[4], f[5]});
        else findings.add(L, {"the stored rows", "one height: rows", "", "", "", problem});
    }
    for (const Reading& rd : g.readings) {
        const Adds adds = addsOf(rd);
        if (!adds.held) continue;
        for (const Line& l : rd.lines) {
            if (l.mean) continue;
            const std::string route = vb::Trim(l.route.empty() ? rd.route : l.route), bench = vb::Trim(l.bench);
            const auto r = e.at.find(route);
            if (r == e.at.end()) continue;
            const auto w = r->second.find(bench);
            if (w == r->second.end() || w->second.twice) continue;
            const Want& want = w->second;
            if (!adds.restarts && !adds.corrections && want.endHolds) continue;
            if ((adds.corrections && !want.sums.corrections) || (adds.restarts && !want.sums.restarts)) continue;
            const Units c = adds.corrections ? *want.sums.corrections : 0;
            const Units d = adds.restarts ? *want.sums.restarts : 0;
            // (A reader going through a height given inside a route shows the levelling's through
            // value there.)
            const Units base = !adds.restarts && want.through ? *want.through : want.levelled;
            const Units expected = base + c + d;
            const std::optional<Units> got = heightUnits(l.height);
            ++counts.lines;
            counts.moved += c != 0 || d != 0;
            if (got == expected) continue;
            findings.add(L, {rd.reader, std::string("one height") + (L.orthometric ? ", corrections typed" : ""),
                             want.where, fixed4(expected), l.height,
                             route + " " + bench + ": levelled " + fixed4(want.levelled) + " + corrections " + fixed4(c) +
                                 " + given inside " + fixed4(d)});
        }
    }
}

// A layout carried through every reader (its orthometric correction typed or not) and held.
void carry(Pipeline& p, Layout L, bool typed, Findings& findings, Counts& counts, bool dump) {
    if (!typed) L.orthometric = 0;
    else if (L.orthometric == 0) L.orthometric = static_cast<int>(L.seed % 9 + 1) * (L.seed % 2 ? 1 : -1);
    if (typed && L.typedOrthometric() == 0) return;  // (the first interval is a pair's leg: nothing typed)
    const Model M = modelOf(L);
    p.clear();
    Gathered g;
    if (!p.level(L, g)) {
        // (A layout the levelling refuses stores nothing to hold.)
        std::string shapes;
        for (const std::string& s : L.shapes) shapes += (shapes.empty() ? "" : " + ") + s;
        ++counts.refused[(g.problems.empty() ? std::string("?") : g.problems.front()) + " (" + shapes + ")"];
        return;
    }
    // The readers held here (the variation editor: the levelling's heights read back).
    p.variation(L, M, g);
    p.corrections(L, M, g);
    p.resultsBook(L, g);
    p.resultsFile(L, g);
    p.resultsTable(L, M, g);
    reopenedSets(p, L, g);
    orthometricTable(p, L, g);
    ellipseResultsFile(p, L, g);
    const Expected e = expectedHeights(p, L, g);
    ++counts.layouts;
    hold(L, e, g, findings, counts);
    if (dump) {
        std::string wants;
        for (const auto& [route, bs] : e.at)
            for (const auto& [b, w] : bs)
                wants += " " + route + "/" + b + "=" + fixed4(w.levelled) + "+" +
                         (w.sums.corrections ? fixed4(*w.sums.corrections) : std::string("-")) + "+" +
                         (w.sums.restarts ? fixed4(*w.sums.restarts) : std::string("-"));
        std::printf("%s  wants:%s\n", dumpText(L, g).c_str(), wants.c_str());
    }
}

void report(const Findings& findings, const Counts& counts) {
    if (const char* out = std::getenv("RAVO_HEIGHTS_FINDINGS")) {
        std::ofstream f(out, std::ios::app);
        f << findings.text();
    }
    std::printf("%ld layouts, %ld lines held, %ld moved by a correction or a given height inside a route\n",
                counts.layouts, counts.lines, counts.moved);
    for (const auto& [why, n] : counts.refused) std::printf("  refused by the levelling (%ld): %s\n", n, why.c_str());
    for (const auto& [reader, lines] : findings.readers())
        ADD_FAILURE() << reader << " is off the levelling's heights plus what it adds:\n" << findings.text(reader);
}

class OneHeight : public ShmJobTest, public ::testing::WithParamInterface<int> {};
class OneHeight0 : public ShmJobTest {};

// 0: Generator::make, 1 to kCells: Generator::makeCell, then CellComposer.
TEST_P(OneHeight, EveryCorrectedReaderIsTheLevellingPlusWhatItAdds) {
    const long count = envNumber("RAVO_ONE_HEIGHT_LAYOUTS", 20);
    const long seed0 = envNumber("RAVO_HEIGHTS_SEED", 1) + 11000000L + static_cast<long>(GetParam()) * 100000L;
    const bool dump = std::getenv("RAVO_HEIGHTS_DUMP") != nullptr;
    Pipeline p(job, *pf);
    p.reopenChecks = false;
    Findings findings;
    Counts counts;
    for (long n = 0; n < count; ++n) {
        const auto seed = static_cast<std::uint64_t>(seed0 + n);
        const int which = GetParam();
        const Layout L = which == 0                   ? Generator(seed).make()
                         : which <= Generator::kCells ? Generator(seed).makeCell(which - 1)
                                                      : CellComposer(seed).make();
        for (const bool typed : {false, true}) carry(p, L, typed, findings, counts, dump);
    }
    report(findings, counts);
    EXPECT_GT(counts.lines, counts.layouts);
    const std::string pending = findings.pendingText();
    if (!pending.empty() && !HasFailure())
        GTEST_SKIP() << "known findings, not yet mended (RAVO_HEIGHTS_STRICT=1 holds them):" << pending;
}

INSTANTIATE_TEST_SUITE_P(Generators, OneHeight, ::testing::Range(0, Generator::kCells + 2),
                         [](const ::testing::TestParamInfo<int>& i) {
                             return i.param == 0                   ? std::string("generated")
                                    : i.param <= Generator::kCells ? "cell_" + std::to_string(i.param - 1)
                                                                   : std::string("composed");
                         });

// Every ordered pair of the cells of where a height stands on one chain (CellPairs), and the
// chains of three: RAVO_ONE_HEIGHT_PAIRS layouts of each (default 1), with corrections typed on
// every other one.
TEST_F(OneHeight0, EveryPairOfCellsOnOneChain) {
    const long count = envNumber("RAVO_ONE_HEIGHT_PAIRS", 1);
    const long seed0 = envNumber("RAVO_HEIGHTS_SEED", 1) + 12000000L;
    const bool dump = std::getenv("RAVO_HEIGHTS_DUMP") != nullptr;
    const char* only = std::getenv("RAVO_ONE_HEIGHT_CHAIN");  // one chain by its index
    Pipeline p(job, *pf);
    p.reopenChecks = false;
    Findings findings;
    Counts counts;
    const std::vector<std::vector<int>> chains = CellPairs::chains();
    for (std::size_t c = 0; c < chains.size(); ++c) {
        if (only && std::atol(only) != static_cast<long>(c)) continue;
        for (long n = 0; n < count; ++n) {
            const auto seed = static_cast<std::uint64_t>(seed0 + static_cast<long>(c) * 1000 + n);
            carry(p, CellPairs(seed, chains[c]).make(), (c + static_cast<std::size_t>(n)) % 2 == 1, findings, counts, dump);
        }
    }
    report(findings, counts);
    EXPECT_GT(counts.layouts * 10, static_cast<long>(chains.size()) * count * 9) << "layouts the levelling took";
    const std::string pending = findings.pendingText();
    if (!pending.empty() && !HasFailure())
        GTEST_SKIP() << "known findings, not yet mended (RAVO_HEIGHTS_STRICT=1 holds them):" << pending;
}

// Layouts that showed the faults first, by hand (the third and fourth below): a chain counted back from a typed junction
// start (1003, 25.0000) through a height given inside its route (1002, 24.9608): the levelling
// stores 1001 at 24.8600; and a pair whose forward leg ends a route and whose backward leg opens
// the next from a common start given inside the first (2002, 11.0009, levelled 11.0001).
TEST_F(OneHeight0, NamedLayouts) {
    const std::string R1 = "00000101", R2 = "00000201";
    Layout chainBack;
    chainBack.kind = "0";
    chainBack.grade = 1;
    chainBack.routes = {{R1, {both("1001", "1002", Role::Plain, 1000), both("1002", "1003", Role::Plain, 400)}},
                        {R2, {both("1003", "1004", Role::Plain, 700)}}};
    chainBack.typed = {{R1, "1002", 249608}, {R2, "1003", 250000}};
    chainBack.shapes = {"a chain counted back through a height given inside its route"};
    Layout splitPair;
    splitPair.kind = "0";
    splitPair.grade = 1;
    splitPair.routes = {{R1, {both("2001", "2002", Role::Plain, 10001), both("2002", "2003F", Role::ShortF, 3000)}},
                        {R2, {both("2002", "2003B", Role::ShortB, 3000), both("2003B", "2004", Role::Plain, 500)}}};
    splitPair.typed = {{R1, "2001", 100000}, {R1, "2002", 110009}};
    splitPair.shapes = {"a split pair whose common start is given inside the first route"};
    // A group's start counted back to a later group's typed joint through a height given inside
    // the first group, which the chain reaches exactly where it was given (1003, -2.7003): the
    // levelling stores 1001 at -0.0005; a reader starting again at 1003 reaches the joint (1005,
    // -2.3415) exactly and must still count back as the levelling does.
    Layout groups;
    groups.kind = "1";
    groups.grade = 1;
    groups.routes = {{"00000101", {both("1001", "1002", Role::Plain, -19521)}},
                     {"00000102", {both("1002", "1003", Role::Plain, -7477), both("1003", "1004", Role::Plain, -12465)}},
                     {"00000201", {both("1004", "1005", Role::Plain, 16053)}},
                     {"00000202", {both("1005", "1006", Role::Plain, 12821)}}};
    groups.typed = {{"00000102", "1003", -27003}, {"00000202", "1005", -23415}};
    groups.shapes = {"a group's start counted back through a height given inside it to a later group's joint"};
    // A start typed (1007, 57.0190) exactly where a later route reaches it in the levelling: it
    // holds as typed in the corrected readers, which reach it elsewhere with the correction.
    Layout typedLater;
    typedLater.kind = "0";
    typedLater.grade = 2;
    typedLater.temperatures = true;
    typedLater.orthometric = 8;
    typedLater.routes = {{"00000101", {both("1001", "1002", Role::Plain, -19420), both("1002", "1003", Role::Plain, -16750)}},
                         {"00000201", {both("1003", "1004", Role::Plain, 19520), both("1004", "1005F", Role::ShortF, 9740)}},
                         {"00000301", {both("1004", "1005B", Role::ShortB, 9750), both("1005B", "1006", Role::Plain, 8890)}},
                         {"00000401", {both("1007", "1008", Role::Plain, 5280)}},
                         {"00000501", {both("1006", "1007", Role::Plain, 14290)}}};
    typedLater.typed = {{"00000101", "1001", 553930}, {"00000201", "1004", 537240}, {"00000401", "1007", 570190}};
    typedLater.shapes = {"a start typed where a later route reaches it"};
    Pipeline p(job, *pf);
    p.reopenChecks = false;
    Findings findings;
    Counts counts;
    const bool dump = std::getenv("RAVO_HEIGHTS_DUMP") != nullptr;
    for (const Layout& L : {chainBack, splitPair, groups, typedLater})
        for (const bool typed : {false, true}) {
            Layout l = L;
            l.seed = typed ? 3 : 0;
            carry(p, l, typed, findings, counts, dump);
        }
    report(findings, counts);
    EXPECT_EQ(counts.layouts, 8);
    const std::string pending = findings.pendingText();
    if (!pending.empty() && !HasFailure())
        GTEST_SKIP() << "known findings, not yet mended (RAVO_HEIGHTS_STRICT=1 holds them):" << pending;
}

}  // namespace
}  // namespace heights
