// Results saved without the record of where each height comes from (標高区分 Null: what a job
// saved by the previous release holds) opened in the levelling:
// - today's own saves with the record cleared, opened, computed and saved: no height moves, no
//   save is refused, and nothing is said (named layouts here; every generated layout goes the same
//   way in Pipeline::level);
// - a junction whose end and start hold one height, the record cleared: the end is recorded as
//   carried again, and the start typed anew moves it (the save is not refused);
// - a start the previous release saved at 0 that the levelling now counts: the office is told
//   the benchmark with both heights when the levelling opens, before it saves.

#include "Legs.h"
#include "LevellingOpen.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace heights {
namespace {

const std::string R1 = "00000101", R2 = "00000201", R3 = "00000301";

// Every stored row's route, benchmark and 標高区分, in route and SaveOrder order.
std::string sources(Pipeline& p) {
    dao::Database db = p.open();
    dao::Recordset rs = db.OpenRecordset(
        "SELECT 路線番号, 標石番号, 標高区分 FROM KansokuSeikaData ORDER BY 路線番号, SaveOrder", dao::dbOpenSnapshot);
    std::string out;
    for (; !rs.IsEOF(); rs.MoveNext())
        out += vb::CStr(rs.Fields(0).Value()) + " " + vb::CStr(rs.Fields(1).Value()) + " " +
               (rs.Fields(2).Value().isNull() ? std::string("Null") : vb::CStr(rs.Fields(2).Value())) + "|";
    rs.Close();
    db.Close();
    return out;
}

void clearRecord(Pipeline& p) {
    dao::Database db = p.open();
    db.Execute("UPDATE KansokuSeikaData SET 標高区分 = NULL");
    db.Close();
}

struct UnrecordedCase {
    std::string name;
    Layout layout;
    std::string bench, route;  // a benchmark whose stored height the case is about
    std::string height;        // its 標高 as today's save stores it ("" not looked at)
};
void PrintTo(const UnrecordedCase& c, std::ostream* os) { *os << c.name; }

std::vector<UnrecordedCase> unrecordedCases() {
    std::vector<UnrecordedCase> out;
    // RL1: 00000101 K → L +0.1000, K untyped, L given 10.3009 at the end; 00000201 L → N, a
    // junction; 00000301 A typed 10.0000 → K +0.2000: K 10.2000, given by route 3 alone.
    Layout rl1 = layoutOf("0", 1);
    rl1.routes = {{R1, {both("K", "L", Role::Plain, 1000)}},
                  {R2, {both("L", "N", Role::Plain, 700)}},
                  {R3, {both("A", "K", Role::Plain, 2000)}}};
    rl1.typed = {{R1, "L", 103009}, {R3, "A", 100000}};
    out.push_back({"RL1_start_given_by_a_later_route_end_given", rl1, "K", R1, "10.2000"});
    // RL2: the same with L given 25.0000 and no route 3: nothing gives K a height ("0").
    Layout rl2 = layoutOf("0", 1);
    rl2.routes = {{R1, {both("K", "L", Role::Plain, 1000)}}, {R2, {both("L", "N", Role::Plain, 700)}}};
    rl2.typed = {{R1, "L", 250000}};
    out.push_back({"RL2_start_given_by_nothing_end_given", rl2, "K", R1, "0"});
    // LP1: the loop 00000101 K → L +0.1000, 00000201 L → M +0.1000, 00000301 M typed 25.0000 →
    // N +0.0300 → K −0.2300: K 24.8000 and L 24.9000 counted back from M.
    Layout lp1 = layoutOf("0", 1);
    lp1.routes = {{R1, {both("K", "L", Role::Plain, 1000)}},
                  {R2, {both("L", "M", Role::Plain, 1000)}},
                  {R3, {both("M", "N", Role::Plain, 300), both("N", "K", Role::Plain, -2300)}}};
    lp1.typed = {{R3, "M", 250000}};
    out.push_back({"LP1_loop_typed_at_a_junction", lp1, "K", R1, "24.8000"});
    // The same loop with M given where route 2 ends instead: a given end is not counted back from,
    // and nothing gives K a height ("0"; L 0.1000).
    Layout lp1End = lp1;
    lp1End.typed = {{R2, "M", 250000}};
    out.push_back({"LP1_loop_given_at_a_route_end", lp1End, "K", R1, "0"});
    // The same loop in kind 4, grade 3, with M at 541.250: K 541.049.
    Layout lp4 = layoutOf("4", 3);
    lp4.routes = {{R1, {both("K", "L", Role::Plain, 1000)}},
                  {R2, {both("L", "M", Role::Plain, 1010)}},
                  {R3, {both("M", "N", Role::Plain, 300), both("N", "K", Role::Plain, -2310)}}};
    lp4.typed = {{R3, "M", 5412500}};
    out.push_back({"LP1_kind_4_grade_3", lp4, "K", R1, "541.049"});
    // A junction start typed a few tenths of a millimetre off where route 1 levels: route 1 A typed
    // 10.0000 → B → D (11.3001), route 2 D typed 11.3006 → E.
    Layout junction = layoutOf("0", 1);
    junction.routes = {{R1, {both("A", "B", Role::Plain, 5000), both("B", "D", Role::Plain, 8001)}},
                       {R2, {both("D", "E", Role::Plain, 4000)}}};
    junction.typed = {{R1, "A", 100000}, {R2, "D", 113006}};
    out.push_back({"typed_junction_start", junction, "D", R2, "11.3006"});
    // Kind 1 (two round trips, grade 1): group 0001 K → L +0.1000, K untyped; group 0002: 00000201 L
    // typed 25.0000 → M +0.0700, 00000202 M typed 25.0705 → N +0.0300; group 0003: K typed 1.0611 →
    // P +0.2000. K's first row holds the height the levelling carried there, K's row in group 0003
    // the one the office typed: read as typed, the first would stand beside it as a second height.
    Layout k1 = layoutOf("1", 1);
    k1.routes = {{R1, {both("K", "L", Role::Plain, 1000)}},
                 {R2, {both("L", "M", Role::Plain, 700)}},
                 {"00000202", {both("M", "N", Role::Plain, 300)}},
                 {R3, {both("K", "P", Role::Plain, 2000)}}};
    k1.typed = {{R2, "L", 250000}, {"00000202", "M", 250705}, {R3, "K", 10611}};
    out.push_back({"kind_1_start_carried_beside_a_typed_height", k1, "K", R1, ""});
    return out;
}

class UnrecordedResults : public ShmJobTest, public ::testing::WithParamInterface<UnrecordedCase> {};

TEST_P(UnrecordedResults, OpenedComputedAndSavedKeepEveryHeight) {
    const UnrecordedCase& c = GetParam();
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(c.layout, g)) << (g.problems.empty() ? "" : g.problems.front());
    ASSERT_EQ(g.reopened.what, "");
    const std::string saved = storedHeight(p, c.route, c.bench);
    if (!c.height.empty()) {
        EXPECT_EQ(saved, c.height) << "today's save";
    }
    // Pipeline::level held the same already; here also that nothing is said, and the heights after.
    Common::Messages told;
    const Moved moved = p.reopenUnrecordedAndSave(c.layout, &told);
    EXPECT_EQ(moved.what, "") << moved.route << " " << moved.bench << "\nbefore: " << moved.before
                              << "\nafter:  " << moved.after;
    EXPECT_EQ(changedHeightsText(told), "");
    // Saved with the record cleared, the record written again, and opened once more: still as saved.
    clearRecord(p);
    EXPECT_EQ(p.reopenAndSave(c.layout, false).what, "");
    EXPECT_EQ(storedHeight(p, c.route, c.bench), saved);
    EXPECT_EQ(p.reopenAndSave(c.layout).what, "");
}

INSTANTIATE_TEST_SUITE_P(Named, UnrecordedResults, ::testing::ValuesIn(unrecordedCases()),
                         [](const ::testing::TestParamInfo<UnrecordedCase>& i) { return i.param.name; });

// The kind-1 case holds two heights for K, one carried: the case is what it says.
TEST_F(ShmJobTest, KindOneCaseHoldsACarriedHeightBesideATypedOne) {
    const UnrecordedCase c = unrecordedCases().back();
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(c.layout, g)) << (g.problems.empty() ? "" : g.problems.front());
    EXPECT_NE(storedHeight(p, R1, "K"), storedHeight(p, R3, "K"));
    EXPECT_EQ(sources(p).find("00000101 K 2|"), 0u) << sources(p);
}

class UnrecordedJunction : public LevellingOpenTest {
protected:
    fieldbook::Messages type(const std::string& route, const std::string& bench, const std::string& height) {
        std::string shown;
        fieldbook::Messages m;
        EXPECT_TRUE(ravo::test::took(fieldbook::FcSeiSetHeight(grid, rowOf(route, bench), height, lc.tokyu, shown), m));
        EXPECT_TRUE(ravo::test::took(fieldbook::FcCalculate(grid, lc), m));
        return m;
    }
};

// Route 1 A typed 10.0000 → B → D (levelled 11.3001); route 2 D typed 11.3006 on its start → E.
// Today's save records route 1's D as carried, route 2's as given. With the record cleared, the
// heights alone cannot tell on which of the two rows the office typed D: opened, computed and
// saved, route 1's D is recorded as carried again (not as a second given height), and D typed anew
// on route 2's start moves route 1's end with it; typed on route 1's end instead (before the save),
// route 2's start follows it.
TEST_F(UnrecordedJunction, EndHoldingTheStartsHeightStaysCarried) {
    Layout L;
    for (const UnrecordedCase& c : unrecordedCases())
        if (c.name == "typed_junction_start") L = c.layout;
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? "" : g.problems.front());
    const std::string recorded = sources(p);
    ASSERT_EQ(recorded, "00000101 A 1|00000101 B 0|00000101 D 2|00000201 D 1|00000201 E 0|");

    for (const bool onTheStart : {true, false}) {
        SCOPED_TRACE(onTheStart ? "typed anew on route 2's start" : "typed anew on route 1's end");
        clearRecord(p);
        open(p, L);
        save(L);
        ASSERT_TRUE(took);
        EXPECT_EQ(sources(p), recorded);
        // The record cleared again: the edit right after opening.
        clearRecord(p);
        open(p, L);
        if (onTheStart) type(R2, "D", "11.3010");
        else type(R1, "D", "11.3010");
        const fieldbook::Messages saved = save(L);
        ASSERT_TRUE(took) << (saved.empty() ? "" : saved.back().text);
        EXPECT_EQ(storedHeight(p, R2, "D"), "11.3010");
        EXPECT_EQ(storedHeight(p, R1, "D"), "11.3010");
        // And once more from the saved record: D typed on the same row again.
        open(p, L);
        if (onTheStart) type(R2, "D", "11.3006");
        else type(R1, "D", "11.3006");
        save(L);
        ASSERT_TRUE(took);
        EXPECT_EQ(storedHeight(p, R1, "D"), "11.3006");
        EXPECT_EQ(storedHeight(p, R2, "D"), "11.3006");
        // Back to today's save for the next round.
        p.clear();
        ASSERT_TRUE(p.level(L, g));
    }
}

// A job saved by the previous release: route 1 K → L +0.1000 with K untyped, route 2 A typed
// 10.0000 → K +0.2000. That release started route 1 from 0 m (K "0", L's end 0.1000); the
// levelling now counts K from route 2 (10.2000). Opened, the office is told K with both heights
// before it saves; the save then stores K at 10.2000. Nothing else is named.
TEST_F(UnrecordedJunction, PreviousReleasesZeroStartNowCountedIsNamedWithBothHeights) {
    Layout L = layoutOf("0", 1);
    L.routes = {{R1, {both("K", "L", Role::Plain, 1000)}}, {R2, {both("A", "K", Role::Plain, 2000)}}};
    L.typed = {{R2, "A", 100000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? "" : g.problems.front());
    ASSERT_EQ(storedHeight(p, R1, "K"), "10.2000");
    {
        dao::Database db = p.open();
        db.Execute("UPDATE KansokuSeikaData SET 標高 = '0' WHERE 路線番号 = ? AND 標石番号 = 'K'", R1);
        db.Execute("UPDATE KansokuSeikaData SET 中数 = '0.1000' WHERE 路線番号 = ? AND 標石番号 = 'L'", R1);
        db.Execute("UPDATE KansokuSeikaData SET 標高区分 = NULL");
        db.Close();
    }
    const fieldbook::Messages told = open(p, L);
    std::string all;
    for (const Common::Message& m : told) all += m.text + "\n";
    const std::string text = changedHeightsText(told);
    ASSERT_NE(text, "") << all;
    EXPECT_NE(text.find("水準点 K：路線番号 00000101 0 → 10.2000（1行目）"), std::string::npos) << text;
    EXPECT_EQ(text.find("水準点 A"), std::string::npos) << text;
    save(L);
    ASSERT_TRUE(took);
    EXPECT_EQ(storedHeight(p, R1, "K"), "10.2000");
    // Saved, the job holds the record: opened again, nothing more is said.
    EXPECT_EQ(changedHeightsText(open(p, L)), "");
}

}  // namespace
}  // namespace heights

namespace heights {
namespace {

// A section deleted and the levelling saved, then the section typed back: route 1 A typed
// 10.0000 → B +0.1000 → C +0.2000. The first section deleted, route 1 starts at B and the height
// typed on A has no row left to stand on: the save says so, naming the benchmark and the height,
// and keeps every other height. The section typed back, A opens without a height, as a start
// nothing gives.
class SectionDeleted : public UnrecordedJunction {};

bool toldOfDroppedHeights(const Common::Messages& m, const std::string& what) {
    for (const Common::Message& n : m)
        if (n.text.find("入力されていた標高") != std::string::npos && n.text.find(what) != std::string::npos) return true;
    return false;
}

TEST_F(SectionDeleted, TheHeightTypedOnItsStartIsNamedWhenItGoes) {
    Layout L = layoutOf("0", 1);
    L.routes = {{R1, {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 2000)}}};
    L.typed = {{R1, "A", 100000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? "" : g.problems.front());
    ASSERT_EQ(storedHeight(p, R1, "A"), "10.0000");

    Layout without = L;
    without.routes[0].legs.erase(without.routes[0].legs.begin());
    without.typed.clear();
    records(p, without);
    open(p, without);
    const fieldbook::Messages saved = save(without);
    ASSERT_TRUE(took);
    std::string all;
    for (const Common::Message& m : saved) all += m.text + "\n";
    EXPECT_TRUE(toldOfDroppedHeights(saved, "路線番号 00000101 水準点 A 10.0000")) << all;
    EXPECT_EQ(storedHeight(p, R1, "A"), "(none)");

    // Saved again with nothing dropped: nothing is said.
    open(p, without);
    EXPECT_FALSE(toldOfDroppedHeights(save(without), "水準点 A"));

    records(p, L);
    open(p, L);
    EXPECT_EQ(grid.cell(1, fieldbook::lcBench), "A");
    EXPECT_EQ(grid.cell(1, fieldbook::lcHeight), "0");
}

}  // namespace
}  // namespace heights
namespace heights {
namespace {

// A section inside a route deleted: route 1 A typed 10.0000 → B → C → D, D given 16.0000 at its
// end; B → C deleted. The saved row of B keeps no observation date for the section nobody
// levelled now (no reader carries the route across it), no typed height goes, and nothing is
// said of one; the section typed back, the levelling stores what it stored before.
TEST_F(SectionDeleted, InsideARouteLeavesNoObservationDateBehind) {
    Layout L = layoutOf("0", 1);
    L.routes = {{R1, {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 2000), both("C", "D", Role::Plain, 3000)}}};
    L.typed = {{R1, "A", 100000}, {R1, "D", 160000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? "" : g.problems.front());
    const std::vector<StoredRow> before = p.stored();
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(before[1].date, "20261001");

    Layout without = L;
    without.routes[0].legs.erase(without.routes[0].legs.begin() + 1);
    records(p, without);
    open(p, without);
    const fieldbook::Messages saved = save(without);
    ASSERT_TRUE(took);
    EXPECT_FALSE(toldOfDroppedHeights(saved, "水準点"));
    const std::vector<StoredRow> gap = p.stored();
    ASSERT_EQ(gap.size(), 4u);
    EXPECT_EQ(gap[1].bench, "B");
    EXPECT_EQ(gap[1].date, "");
    EXPECT_EQ(gap[1].mean, "");
    EXPECT_EQ(gap[0].height, "10.0000");
    EXPECT_EQ(gap[3].height, "16.0000");

    records(p, L);
    open(p, L);
    save(L);
    ASSERT_TRUE(took);
    const std::vector<StoredRow> back = p.stored();
    ASSERT_EQ(back.size(), before.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].date, before[i].date) << i;
        EXPECT_EQ(back[i].mean, before[i].mean) << i;
        EXPECT_EQ(back[i].height, before[i].height) << i;
    }
}

}  // namespace
}  // namespace heights

namespace heights {
namespace {

// Generated chains of routes for the identity with the record cleared: 2 to 5 routes of every data
// kind and grade, each starting on a new benchmark, at the route before's end (a junction), on an
// earlier route's benchmark, or (two round trips) as a later route number of the group before;
// routes ending on a new benchmark or back on the first route's start; heights given at random on
// starts, ends and (one-way data) inside routes, some a few units off where the levelling reaches.
Layout unrecordedChain(std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static const char* const kinds[] = {"0", "0", "1", "2", "3", "4"};
    Layout L;
    L.seed = seed;
    L.kind = kinds[pick(0, 5)];
    L.grade = L.kind == "1" ? 1 : pick(1, 4);
    L.temperatures = true;
    const Units unit = L.unit();
    auto run = [&] { return static_cast<Units>(pick(1, 3000) * (pick(0, 1) ? 1 : -1)) * unit; };
    auto height = [&] { return static_cast<Units>(pick(10000, 300000)) * unit; };
    int names = 0;
    std::vector<std::string> seen;
    const int count = pick(2, 5);
    int group = 0, number = 0;
    for (int r = 0; r < count; ++r) {
        std::string from;
        const int how = r == 0 ? 0 : pick(0, 3);
        if (how == 1 || (how == 3 && L.kind != "1")) from = L.routes.back().legs.back().to;  // a junction
        else if (how == 2) from = seen[static_cast<std::size_t>(pick(0, static_cast<int>(seen.size()) - 1))];
        else if (how == 3) from = L.routes.back().legs.back().to;  // the group goes on
        else from = "P" + std::to_string(++names);
        if (how == 3 && L.kind == "1") ++number;
        else ++group, number = 1;
        char route[32];
        std::snprintf(route, sizeof route, "0000%02d%02d", group % 100, number % 100);
        Route rt{route, {}};
        std::string at = from;
        const int legs = pick(1, 3);
        for (int k = 0; k < legs; ++k) {
            std::string to = "P" + std::to_string(++names);
            if (k + 1 == legs && r > 0 && pick(0, 3) == 0) to = L.routes.front().legs.front().from;
            rt.legs.push_back(L.kind == "3" ? oneWay(at, to, Role::Plain, run()) : both(at, to, Role::Plain, run()));
            if (L.kind == "3" && k + 1 < legs && pick(0, 5) == 0) L.typed.push_back({route, to, height()});
            seen.push_back(to);
            at = to;
        }
        seen.push_back(from);
        if (pick(0, 2) == 0) L.typed.push_back({route, from, height()});
        if (pick(0, 4) == 0) L.typed.push_back({route, at, height()});
        L.routes.push_back(std::move(rt));
    }
    return L;
}

TEST_F(ShmJobTest, GeneratedChainsOpenedWithTheRecordClearedKeepEveryHeight) {
    const char* n = std::getenv("RAVO_UNRECORDED_LAYOUTS");
    const long count = n && *n ? std::atol(n) : 150;
    Pipeline p(job, *pf);
    std::vector<std::string> moved;
    long saved = 0;
    for (long k = 0; k < count; ++k) {
        const Layout L = unrecordedChain(static_cast<std::uint64_t>(9100000 + k));
        p.clear();
        Gathered g;
        // (A layout whose heights the save refuses, two given for one benchmark or a start nothing
        // gives, stores nothing to open again.)
        if (!p.level(L, g)) continue;
        ++saved;
        for (const Moved* m : {&g.reopened, &g.reopenedUnrecorded})
            if (!m->what.empty())
                moved.push_back("seed " + std::to_string(L.seed) + (m == &g.reopened ? "" : " (record cleared)") + ": " +
                                m->what + " " + m->route + " " + m->bench + "\n  before: " + m->before +
                                "\n  after:  " + m->after + "\n" + L.describe());
    }
    EXPECT_GT(saved, count / 3);
    if (std::getenv("RAVO_UNRECORDED_VERBOSE")) std::cout << saved << " of " << count << " layouts saved\n";
    std::string text;
    for (std::size_t k = 0; k < moved.size() && k < 3; ++k) text += moved[k] + "\n";
    EXPECT_TRUE(moved.empty()) << moved.size() << " of " << saved << " layouts moved:\n" << text;
}

}  // namespace
}  // namespace heights
