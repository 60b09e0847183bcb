// The levelling's heights do not depend on how the office numbered its routes, and a start the
// levelling cannot count is named, never left at 0 m without a word.
//
// - A metamorphic property over generated layouts: a tree of routes (each route after the first
//   leaving a benchmark of another route: its first benchmark, one inside it or its last) with one
//   height typed, on some route's start. Every benchmark's height is then determined without
//   redundancy, and the test works it out by hand along the tree. The layout is saved under
//   several numberings of its routes: each saves, and every start's 標高 and every route end's
//   中数 equals the hand-worked height; or, where a numbering is refused, it is refused naming the
//   start, and so is every other numbering.
// - Named cases, worked by hand:
//   * the numbering case (kind 0 grade 1): route A 1201 → 1202 +0.3000 → a short pair 1203F
//     (+0.1000) / 1203B (+0.1002; the pair's interval mean 0.1001) → 1204 +0.2000 → 1205 +0.3000,
//     1201 blank; route P leaving 1203B, its start typed 20.4001 → 1206 +0.0500; route Q typed at
//     its own start 1208 30.0000 → 1209 +0.1000; route E leaving 1205, its start typed 20.9001 →
//     1210 +0.1000. Route A reaches 1205 0.9001 above 1201, so 1201 = 20.9001 − 0.9001 = 20.0000,
//     1203B 20.4001, 1205 20.9001, 1206 20.4501, 1210 21.0001 — numbered A, P, Q, E and A, E, P, Q
//     alike;
//   * the same without route E: 1201 is counted back from route P's typed start at the pair:
//     20.4001 − 0.4001 = 20.0000;
//   * route A alone before a route whose start is typed on a benchmark it never reaches: nothing
//     gives 1201, route A is the first and levelled from 0 m as it always was, and nothing is named;
//   * kind 1, a group on the chain's unknown first benchmark with a joint typed inside it:
//     00000101 M101 (untyped) → M102 +0.5000 → M103 +0.3000; 00000201 M101 → M104 (0.9187 /
//     −0.9191: 0.9189) → M105 (0.8056 / −0.8052: 0.8054) → M106 (−0.1813 / 0.1806: −0.1810);
//     00000202 M106 typed 359.5803 → M107 +0.1000 → M108 +0.2000. The group reaches M106 1.5433
//     above M101: M101 = 359.5803 − 1.5433 = 358.0370, M104 358.9559, M105 359.7613, M103
//     358.8370, M108 359.8803.

#include "Legs.h"
#include "LevellingOpen.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace heights {
namespace {

using fieldbook::Messages;

// What the levelling made of a layout: what its computation and save told, whether the save went
// through, and the stored rows.
struct Levelled {
    Messages computed, saved;
    bool took = false;
    std::vector<StoredRow> rows;
};

// The text of the notice naming the starts nothing gives a height, "" where none was told.
std::string unknownStartsText(const Messages& m) {
    for (const Common::Message& n : m)
        if (n.text.find("始点の標高が決まらない路線があります") != std::string::npos) return n.text;
    return "";
}

std::optional<double> number(const std::string& text) {
    if (text.find_first_not_of(' ') == std::string::npos) return std::nullopt;
    return std::stod(text);
}

class RouteNumbering : public LevellingOpenTest {
protected:
    // Sections → records → levelling grid, the typed heights, the computation, the save.
    Levelled level(const Layout& L) {
        Pipeline p(job, *pf);
        p.clear();
        records(p, L);
        Levelled out;
        using namespace fieldbook;
        load(p, L);
        for (const TypedHeight& t : L.typed) {
            const int row = rowOf(t.route, t.bench);
            EXPECT_GT(row, 0) << t.route << " " << t.bench;
            if (row == 0) continue;
            std::string shown;
            Messages m;
            EXPECT_TRUE(ravo::test::took(FcSeiSetHeight(grid, row, heightText(L, t.height), lc.tokyu, shown), m));
        }
        EXPECT_TRUE(L.kind == "1" ? ravo::test::took(FcCalculateDataKbn1(grid, lc), out.computed)
                                  : ravo::test::took(FcCalculate(grid, lc), out.computed));
        out.saved = save(L);
        out.took = took;
        out.rows = p.stored();
        return out;
    }
    // The stored row of a route's benchmark (its first in the route).
    static const StoredRow* rowIn(const Levelled& l, const std::string& route, const std::string& bench) {
        for (const StoredRow& r : l.rows)
            if (r.route == route && r.bench == bench) return &r;
        return nullptr;
    }
};

// ---------------------------------------------------------------------------------------------
// Named cases.

// The numbering case's routes, by name: A, P, Q, E (E optional).
Layout numberingCase(const std::vector<char>& order, bool withE = true) {
    Layout L = layoutOf("0", 1);
    std::map<char, std::vector<Leg>> legs = {
        {'A',
         {both("1201", "1202", Role::Plain, 3000), both("1202", "1203F", Role::ShortF, 1000),
          both("1202", "1203B", Role::ShortB, 1002), both("1203B", "1204", Role::Plain, 2000),
          both("1204", "1205", Role::Plain, 3000)}},
        {'P', {both("1203B", "1206", Role::Plain, 500)}},
        {'Q', {both("1208", "1209", Role::Plain, 1000)}},
        {'E', {both("1205", "1210", Role::Plain, 1000)}}};
    const std::map<char, std::pair<std::string, Units>> typed = {
        {'P', {"1203B", 204001}}, {'Q', {"1208", 300000}}, {'E', {"1205", 209001}}};
    int n = 0;
    for (const char c : order) {
        if (c == 'E' && !withE) continue;
        char route[32];
        std::snprintf(route, sizeof route, "00000%d01", ++n);
        L.routes.push_back({route, legs[c]});
        if (typed.count(c)) L.typed.push_back({route, typed.at(c).first, typed.at(c).second});
    }
    return L;
}

TEST_F(RouteNumbering, ChainBackFromATypedStartOnTheRouteEndWhateverItsNumber) {
    // Route E right after route A (a junction), and two routes later.
    for (const std::vector<char>& order : {std::vector<char>{'A', 'E', 'P', 'Q'}, std::vector<char>{'A', 'P', 'Q', 'E'}}) {
        SCOPED_TRACE(std::string(order.begin(), order.end()));
        const Levelled l = level(numberingCase(order));
        ASSERT_TRUE(l.took) << (l.saved.empty() ? "" : l.saved.front().text);
        EXPECT_EQ(unknownStartsText(l.computed), "");
        const std::string A = "00000101";
        const std::string E = order[1] == 'E' ? "00000201" : "00000401";
        const std::string P = order[1] == 'E' ? "00000301" : "00000201";
        ASSERT_TRUE(rowIn(l, A, "1201"));
        EXPECT_EQ(rowIn(l, A, "1201")->height, "20.0000");
        EXPECT_EQ(rowIn(l, A, "1205")->mean, "20.9001") << "route A ends where route E starts";
        EXPECT_EQ(rowIn(l, E, "1205")->height, "20.9001");
        EXPECT_EQ(rowIn(l, E, "1210")->mean, "21.0001");
        EXPECT_EQ(rowIn(l, P, "1203B")->height, "20.4001");
        EXPECT_EQ(rowIn(l, P, "1206")->mean, "20.4501");
    }
}

TEST_F(RouteNumbering, ChainBackFromATypedStartOnABenchmarkInsideTheRoute) {
    for (const std::vector<char>& order : {std::vector<char>{'A', 'P', 'Q'}, std::vector<char>{'Q', 'P', 'A'}}) {
        SCOPED_TRACE(std::string(order.begin(), order.end()));
        const Levelled l = level(numberingCase(order, false));
        ASSERT_TRUE(l.took) << (l.saved.empty() ? "" : l.saved.front().text);
        EXPECT_EQ(unknownStartsText(l.computed), "");
        const std::string A = order[0] == 'A' ? "00000101" : "00000301";
        EXPECT_EQ(rowIn(l, A, "1201")->height, "20.0000");
        EXPECT_EQ(rowIn(l, A, "1205")->mean, "20.9001");
    }
}

TEST_F(RouteNumbering, FirstRouteNothingGivesIsLevelledFromZeroWithoutAWord) {
    Layout L = layoutOf("0", 1);
    L.routes = {{"00000101", {both("1201", "1202", Role::Plain, 3000)}},
                {"00000201", {both("1208", "1209", Role::Plain, 1000)}}};
    L.typed = {{"00000201", "1208", 300000}};
    const Levelled l = level(L);
    ASSERT_TRUE(l.took);
    EXPECT_EQ(unknownStartsText(l.computed), "");
    EXPECT_EQ(rowIn(l, "00000101", "1201")->height, "0");
}

// Route 1 1301 → 1302 +0.1000 → 1303 +0.2000, 1301 blank and 1303 given 15.0000 at its end (nothing
// counts back from a given end); route 2 1310 typed 14.5000 → 1303 +0.5000. Route 1 would be
// levelled from 0 m while route 2 gives its end a height: the computation names its start and the
// save refuses it, as for any start after the first that nothing gives.
TEST_F(RouteNumbering, FirstRouteLeftAtZeroWhileAnotherRouteGivesItsBenchmarkIsNamed) {
    Layout L = layoutOf("0", 1);
    L.routes = {{"00000101", {both("1301", "1302", Role::Plain, 1000), both("1302", "1303", Role::Plain, 2000)}},
                {"00000201", {both("1310", "1303", Role::Plain, 5000)}}};
    L.typed = {{"00000101", "1303", 150000}, {"00000201", "1310", 145000}};
    const Levelled l = level(L);
    EXPECT_NE(unknownStartsText(l.computed).find("路線番号 00000101 の 1301"), std::string::npos)
        << unknownStartsText(l.computed);
    EXPECT_FALSE(l.took);
    EXPECT_NE(unknownStartsText(l.saved).find("路線番号 00000101 の 1301"), std::string::npos);
    EXPECT_TRUE(l.rows.empty()) << "nothing stored";
}

TEST_F(RouteNumbering, Kind1GroupOnTheChainsUnknownFirstBenchmarkCountsBackFromItsTypedJoint) {
    Layout L = layoutOf("1", 1);
    L.routes = {{"00000101", {both("M101", "M102", Role::Plain, 5000), both("M102", "M103", Role::Plain, 3000)}},
                {"00000201",
                 {leg("M101", "M104", Role::Plain, 9187, -9191), leg("M104", "M105", Role::Plain, 8056, -8052),
                  leg("M105", "M106", Role::Plain, -1813, 1806)}},
                {"00000202", {both("M106", "M107", Role::Plain, 1000), both("M107", "M108", Role::Plain, 2000)}}};
    L.typed = {{"00000202", "M106", 3595803}};
    const Levelled l = level(L);
    ASSERT_TRUE(l.took) << (l.saved.empty() ? "" : l.saved.front().text);
    EXPECT_EQ(unknownStartsText(l.computed), "");
    EXPECT_EQ(rowIn(l, "00000101", "M101")->height, "358.0370");
    EXPECT_EQ(rowIn(l, "00000101", "M103")->mean, "358.8370");
    EXPECT_EQ(rowIn(l, "00000201", "M101")->height, "358.0370");
    EXPECT_EQ(rowIn(l, "00000202", "M106")->height, "359.5803");
    // (The preliminary report counts M104 358.9559 and M105 359.7613 back from the joint.)
}

// Kind 1, a loop inside a group: 00000101 M101 typed 890.0000 → M102 +2.7217 (892.7217);
// 00000201 M102 → M103 +1.5000 → M104 +1.2000 → M102 −2.6990 (the loop reaches M102 again at
// 892.7227) → M105 +5.8037 (898.5264); 00000202 M105 given 898.5264 at the group's joint → M106
// +0.3000 (898.8264). Each row stores the height it was saved with: the route's start its carried
// 892.7217, the row of M102 reached again none (the office typed nothing there). Opened, computed and
// saved with no edit, no stored byte changes, with the record of where each height comes from and
// without it (an earlier release's job).
TEST_F(RouteNumbering, Kind1LoopInsideAGroupReopenedAndSavedChangesNoStoredRow) {
    Layout L = layoutOf("1", 1);
    L.routes = {{"00000101", {both("M101", "M102", Role::Plain, 27217)}},
                {"00000201",
                 {both("M102", "M103", Role::Plain, 15000), both("M103", "M104", Role::Plain, 12000),
                  both("M104", "M102", Role::Plain, -26990), both("M102", "M105", Role::Plain, 58037)}},
                {"00000202", {both("M105", "M106", Role::Plain, 3000)}}};
    L.typed = {{"00000101", "M101", 8900000}, {"00000202", "M105", 8985264}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? "" : g.problems.front());
    std::vector<std::string> m102;
    for (const StoredRow& r : g.levelled)
        if (r.route == "00000201" && r.bench == "M102") m102.push_back(r.height);
    EXPECT_EQ(m102, (std::vector<std::string>{"892.7217", ""}));
    EXPECT_EQ(g.reopened.what, "") << g.reopened.route << " " << g.reopened.bench << "\n"
                                   << g.reopened.before << "\n" << g.reopened.after;
    EXPECT_EQ(g.reopenedUnrecorded.what, "") << g.reopenedUnrecorded.route << " " << g.reopenedUnrecorded.bench
                                             << "\n" << g.reopenedUnrecorded.before << "\n"
                                             << g.reopenedUnrecorded.after;
}

// A job an earlier release saved, keeping no record of where heights come from, whose first start
// stood at or near 0 m because only a later route gives it: route 1 K → L +0.1000, K untyped;
// route 2 A typed 134.4143 → K +0.2000 (K 134.6143, L 134.7143). That release stored K at 0 (two
// round trips) or a few millimetres off it (−0.0030), route 1's end 中数 from there (0.1000,
// 0.0970). Opened, the levelling names K's start with both heights and route 1's end 中数 that moves
// with it, and says why; the stored rows stay until the office saves, and then hold today's heights.
TEST_F(RouteNumbering, EarlierReleasesNearZeroFirstStartIsNamedWithTheEndThatMovesWithIt) {
    struct Case {
        std::string kind, r1, r2, start, end;
    };
    for (const Case& c : {Case{"1", "00000101", "00000201", "0.0000", "0.1000"},
                          Case{"0", "00000101", "00000201", "-0.0030", "0.0970"},
                          Case{"1", "00000101", "00000201", "-0.0030", "0.0970"}}) {
        SCOPED_TRACE("kind " + c.kind + ", K stored " + c.start);
        Layout L = layoutOf(c.kind, 1);
        L.routes = {{c.r1, {both("K", "L", Role::Plain, 1000)}}, {c.r2, {both("A", "K", Role::Plain, 2000)}}};
        L.typed = {{c.r2, "A", 1344143}};
        Pipeline p(job, *pf);
        p.clear();
        Gathered g;
        ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? "" : g.problems.front());
        ASSERT_EQ(storedHeight(p, c.r1, "K"), "134.6143");
        {
            dao::Database db = p.open();
            db.Execute("UPDATE KansokuSeikaData SET 標高 = ? WHERE 路線番号 = ? AND 標石番号 = 'K'", c.start, c.r1);
            db.Execute("UPDATE KansokuSeikaData SET 中数 = ? WHERE 路線番号 = ? AND 標石番号 = 'L'", c.end, c.r1);
            db.Execute("UPDATE KansokuSeikaData SET 標高区分 = NULL");
            db.Close();
        }
        const auto before = p.storedBytes();
        const std::string text = changedHeightsText(open(p, L));
        const std::string shownStart = c.start == "0.0000" ? "0.0000" : c.start;
        EXPECT_NE(text.find("水準点 K：路線番号 " + c.r1 + " " + shownStart + " → 134.6143（1行目）"), std::string::npos)
            << text;
        EXPECT_NE(text.find("水準点 L：路線番号 " + c.r1 + " 中数 " + c.end + " → 134.7143"), std::string::npos) << text;
        EXPECT_NE(text.find("ほかの路線"), std::string::npos) << "why: " << text;
        EXPECT_EQ(text.find("水準点 A"), std::string::npos) << text;
        EXPECT_EQ(p.storedBytes(), before) << "kept as stored until the office saves";
        save(L);
        ASSERT_TRUE(took);
        EXPECT_EQ(storedHeight(p, c.r1, "K"), "134.6143");
        EXPECT_EQ(changedHeightsText(open(p, L)), "");
    }
}

// ---------------------------------------------------------------------------------------------
// The metamorphic property.

// A tree of routes with one typed start, and its heights worked out by hand.
struct Tree {
    std::string kind;
    struct R {
        std::string start;
        std::vector<std::pair<std::string, Units>> legs;  // to, run
    };
    std::vector<R> routes;
    std::size_t typedRoute = 0;
    Units typedHeight = 0;
    std::map<std::string, Units> heights;  // every benchmark's
    std::string describe;

    Layout layout(const std::vector<std::size_t>& order) const {
        Layout L = layoutOf(kind, 1);
        for (std::size_t n = 0; n < order.size(); ++n) {
            const R& r = routes[order[n]];
            char route[32];
            std::snprintf(route, sizeof route, "00000%zu01", n + 1);
            Route out{route, {}};
            std::string from = r.start;
            for (const auto& [to, run] : r.legs) {
                out.legs.push_back(both(from, to, Role::Plain, run));
                from = to;
            }
            L.routes.push_back(out);
            if (order[n] == typedRoute) L.typed.push_back({route, r.start, typedHeight});
        }
        return L;
    }
};

Tree generated(std::mt19937_64& rng, const std::string& kind) {
    Tree t;
    t.kind = kind;
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const std::size_t count = 2 + pick(3);
    int next = 1;
    auto fresh = [&] {
        char b[16];
        std::snprintf(b, sizeof b, "T%03d", next++);
        return std::string(b);
    };
    std::ostringstream d;
    for (std::size_t k = 0; k < count; ++k) {
        Tree::R r;
        if (k == 0) {
            r.start = fresh();
        } else {
            // A benchmark of an earlier route of the tree: its start, one inside it, or its end.
            const Tree::R& from = t.routes[pick(k)];
            const std::size_t at = pick(from.legs.size() + 1);
            r.start = at == 0 ? from.start : from.legs[at - 1].first;
        }
        const std::size_t legs = 1 + pick(3);
        for (std::size_t j = 0; j < legs; ++j) {
            Units run = static_cast<Units>(pick(40000)) - 20000;
            if (run == 0) run = 1;
            r.legs.emplace_back(fresh(), run);
        }
        d << " [" << r.start;
        for (const auto& [to, run] : r.legs) d << " → " << to << " " << run;
        d << "]";
        t.routes.push_back(r);
    }
    t.typedRoute = pick(count);
    t.typedHeight = 100000 + static_cast<Units>(pick(900000));
    d << " typed start of route " << t.typedRoute << " " << t.typedHeight;
    t.describe = d.str();
    // The heights by hand: the typed start, then along the tree (both ways along each route).
    t.heights[t.routes[t.typedRoute].start] = t.typedHeight;
    for (bool changed = true; changed;) {
        changed = false;
        for (const Tree::R& r : t.routes) {
            std::vector<std::string> b{r.start};
            std::vector<Units> off{0};
            for (const auto& [to, run] : r.legs) {
                b.push_back(to);
                off.push_back(off.back() + run);
            }
            std::optional<Units> base;
            for (std::size_t j = 0; j < b.size() && !base; ++j)
                if (t.heights.count(b[j])) base = t.heights[b[j]] - off[j];
            if (!base) continue;
            for (std::size_t j = 0; j < b.size(); ++j)
                if (!t.heights.count(b[j])) {
                    t.heights[b[j]] = *base + off[j];
                    changed = true;
                }
        }
    }
    return t;
}

TEST_F(RouteNumbering, RenumberingTheRoutesChangesNoHeightAndAStartNotCountedIsNamed) {
    std::mt19937_64 rng(static_cast<std::uint64_t>(envNumber("ROUTE_NUMBERING_SEED", 134)));
    const long layouts = envNumber("ROUTE_NUMBERING_LAYOUTS", 40);
    int refused = 0;
    for (long n = 0; n < layouts; ++n) {
        const Tree t = generated(rng, n % 3 == 2 ? "1" : "0");
        std::vector<std::size_t> order(t.routes.size());
        std::iota(order.begin(), order.end(), 0);
        std::vector<std::vector<std::size_t>> orders{order};
        for (int k = 0; k < 2; ++k) {
            std::shuffle(order.begin(), order.end(), rng);
            orders.push_back(order);
        }
        std::optional<bool> tookAll;
        for (const std::vector<std::size_t>& o : orders) {
            std::ostringstream trace;
            trace << "kind " << t.kind << t.describe << "; numbered";
            for (const std::size_t k : o) trace << " " << k;
            SCOPED_TRACE(trace.str());
            const Layout L = t.layout(o);
            const Levelled l = level(L);
            if (!tookAll) tookAll = l.took;
            EXPECT_EQ(l.took, *tookAll) << "saved in one numbering, refused in another";
            if (!l.took) {
                ++refused;
                EXPECT_NE(unknownStartsText(l.saved), "") << "refused without naming a start";
                continue;
            }
            EXPECT_EQ(unknownStartsText(l.computed), "");
            for (const Route& r : L.routes) {
                const StoredRow* start = rowIn(l, r.route, r.legs.front().from);
                const StoredRow* end = rowIn(l, r.route, r.legs.back().to);
                ASSERT_TRUE(start && end) << r.route;
                EXPECT_EQ(number(start->height), t.heights.at(r.legs.front().from) / 10000.0)
                    << r.route << " " << r.legs.front().from << " start";
                EXPECT_EQ(number(end->mean), t.heights.at(r.legs.back().to) / 10000.0)
                    << r.route << " " << r.legs.back().to << " end";
            }
        }
    }
    // (Every start of a tree with one typed start can be counted.)
    EXPECT_EQ(refused, 0);
}

}  // namespace
}  // namespace heights
