// A stored height the levelling's computation changes is named when the levelling opens, with
// both heights, whatever the saved results record of where it comes from:
// - results saved by the rule before today's, every height recorded: a start recorded as carried
//   that today's rule carries from elsewhere (one-way data's route leaving a height given inside
//   its route, a junction, two round trips) is named, the save then stores today's height, and
//   opened again nothing more is said;
// - results of a release that kept no record and started a first route from 0 m where only a
//   later route gives its start, a junction carrying that 0 m on: the start is counted from the
//   later route and named, with the junction start that moves with it;
// - today's own saves, generated layouts, with and without the record: nothing is named.
// And the save after a section deleted names no height the levelling carried as one the office
// typed.

#include "Legs.h"
#include "LevellingOpen.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace heights {
namespace {

const std::string R1 = "00000101", R2 = "00000201", R3 = "00000301";

class StoredHeightChanges : public LevellingOpenTest {};

// A job the rule before today's saved: today's save, then the heights that rule stored written
// over it (the record of where each height comes from kept as that save wrote it).
struct EarlierRuleCase {
    std::string name;
    Layout layout;
    std::string route, bench;     // the start whose stored height today's rule moves
    std::string before, after;    // its height as the earlier rule stored it, and today's
    std::string endRoute, endBench, endBefore;  // that route's end and the 中数 stored there before
};
void PrintTo(const EarlierRuleCase& c, std::ostream* os) { *os << c.name; }

std::vector<EarlierRuleCase> earlierRuleCases() {
    std::vector<EarlierRuleCase> out;
    {
        // One-way data: A typed 10.0000 → B +1.0001 (levelled 11.0001) → C, B typed 11.0009 inside
        // route 1; route 2 leaves B → D +0.2000. A route leaving B starts at the height given there:
        // 11.0009 (the rule before: where route 1 levels it, 11.0001).
        Layout L = layoutOf("3", 1);
        L.routes = {{R1, {oneWay("A", "B", Role::Plain, 10001), oneWay("B", "C", Role::Plain, 5000)}},
                    {R2, {oneWay("B", "D", Role::Plain, 2000)}}};
        L.typed = {{R1, "A", 100000}, {R1, "B", 110009}};
        out.push_back({"one_way_route_leaving_a_height_given_inside_a_route", L, R2, "B", "11.0001", "11.0009", R2, "D",
                       "11.2001"});
    }
    {
        // Grade 4: A typed 632.000 → B +0.998; route 2 B → C +0.500 at the junction: B 632.998 (the
        // rule before stored 633.006).
        Layout L = layoutOf("0", 4);
        L.routes = {{R1, {both("A", "B", Role::Plain, 9980)}}, {R2, {both("B", "C", Role::Plain, 5000)}}};
        L.typed = {{R1, "A", 6320000}};
        out.push_back({"grade_4_junction_start", L, R2, "B", "633.006", "632.998", R2, "C", "633.506"});
    }
    {
        // Two round trips: group 0001 A typed 80.0000 → B +0.6854; group 0002 B → C +0.1000: B
        // 80.6854 (the rule before stored 80.6850).
        Layout L = layoutOf("1", 1);
        L.routes = {{R1, {both("A", "B", Role::Plain, 6854)}}, {R2, {both("B", "C", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 800000}};
        out.push_back({"kind_1_junction_start", L, R2, "B", "80.6850", "80.6854", R2, "C", "80.7850"});
    }
    return out;
}

class EarlierRule : public StoredHeightChanges, public ::testing::WithParamInterface<EarlierRuleCase> {};

TEST_P(EarlierRule, StartTheComputationMovesIsNamedWithBothHeights) {
    const EarlierRuleCase& c = GetParam();
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(c.layout, g)) << (g.problems.empty() ? "" : g.problems.front());
    ASSERT_EQ(storedHeight(p, c.route, c.bench), c.after) << "today's save";
    // Opened as today saved it: nothing is said.
    EXPECT_EQ(changedHeightsText(open(p, c.layout)), "");
    {
        dao::Database db = p.open();
        db.Execute("UPDATE KansokuSeikaData SET 標高 = ? WHERE 路線番号 = ? AND 標石番号 = ?", c.before, c.route, c.bench);
        db.Execute("UPDATE KansokuSeikaData SET 中数 = ? WHERE 路線番号 = ? AND 標石番号 = ?", c.endBefore, c.endRoute,
                   c.endBench);
        db.Close();
    }
    const std::string text = changedHeightsText(open(p, c.layout));
    const int row = rowOf(c.route, c.bench);
    ASSERT_GT(row, 0);
    const std::string named =
        "水準点 " + c.bench + "：路線番号 " + c.route + " " + c.before + " → " + c.after + "（" + std::to_string(row) + "行目）";
    EXPECT_NE(text.find(named), std::string::npos) << text;
    // The given heights hold: none of them is named.
    for (const TypedHeight& t : c.layout.typed)
        EXPECT_EQ(text.find("水準点 " + t.bench + "：路線番号 " + t.route), std::string::npos) << text;
    save(c.layout);
    ASSERT_TRUE(took);
    EXPECT_EQ(storedHeight(p, c.route, c.bench), c.after);
    EXPECT_EQ(changedHeightsText(open(p, c.layout)), "");
}

INSTANTIATE_TEST_SUITE_P(Named, EarlierRule, ::testing::ValuesIn(earlierRuleCases()),
                         [](const ::testing::TestParamInfo<EarlierRuleCase>& i) { return i.param.name; });

// A job of a release that kept no record: route 1 K → L +0.1000 with K untyped, route 2 leaving L
// (at the junction, or from the middle of route 1 going on to N), route 3 A typed 134.4143 → K
// +0.2000. That release started route 1 from 0 m (K 0, L 0.1000 carried on to route 2's start);
// today the levelling counts K from route 3 (134.6143) and route 2 starts where route 1 puts L
// (134.7143). Read by its heights alone, route 2's start could be a typed 0.1000 (that route 1 is
// counted back from, keeping K at exactly 0 m, or that holds while route 1 moves): a start where
// the levelling from 0 m put it is that release's carry, and both heights are named.
TEST_F(StoredHeightChanges, OlderReleasesZeroFirstStartCarriedOnIsCountedAndNamed) {
    for (const bool junction : {true, false})
        for (const int grade : {1, 3}) {
            SCOPED_TRACE(std::string(junction ? "junction" : "route 2 from the middle of route 1") + ", grade " +
                         std::to_string(grade));
            Layout L = layoutOf("4", grade);
            L.routes = {{R1, {both("K", "L", Role::Plain, 1000)}},
                        {R2, {both("L", "M", Role::Plain, 2000)}},
                        {R3, {both("A", "K", Role::Plain, 2000)}}};
            if (!junction) L.routes[0].legs.push_back(both("L", "N", Role::Plain, 3000));
            L.typed = {{R3, "A", grade == 1 ? 1344143 : 1344140}};
            const std::string k = grade == 1 ? "134.6143" : "134.614", l = grade == 1 ? "134.7143" : "134.714";
            const std::string tenth = grade == 1 ? "0.1000" : "0.100", third = grade == 1 ? "0.3000" : "0.300";
            const std::string fourth = grade == 1 ? "0.4000" : "0.400";
            Pipeline p(job, *pf);
            p.clear();
            Gathered g;
            ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? "" : g.problems.front());
            ASSERT_EQ(storedHeight(p, R1, "K"), k);
            ASSERT_EQ(storedHeight(p, R2, "L"), l);
            {
                // As that release saved it: heights from 0 m.
                dao::Database db = p.open();
                db.Execute("UPDATE KansokuSeikaData SET 標高 = '0' WHERE 路線番号 = ? AND 標石番号 = 'K'", R1);
                if (junction) db.Execute("UPDATE KansokuSeikaData SET 標高 = NULL, 中数 = ? WHERE 路線番号 = ? AND 標石番号 = 'L'", tenth, R1);
                else db.Execute("UPDATE KansokuSeikaData SET 中数 = ? WHERE 路線番号 = ? AND 標石番号 = 'N'", fourth, R1);
                db.Execute("UPDATE KansokuSeikaData SET 標高 = ? WHERE 路線番号 = ? AND 標石番号 = 'L'", tenth, R2);
                db.Execute("UPDATE KansokuSeikaData SET 中数 = ? WHERE 路線番号 = ? AND 標石番号 = 'M'", third, R2);
                db.Execute("UPDATE KansokuSeikaData SET 標高区分 = NULL");
                db.Close();
            }
            const std::string text = changedHeightsText(open(p, L));
            EXPECT_NE(text.find("水準点 K：路線番号 " + R1 + " 0 → " + k + "（1行目）"), std::string::npos) << text;
            EXPECT_NE(text.find("水準点 L：路線番号 " + R2 + " " + tenth + " → " + l), std::string::npos) << text;
            EXPECT_EQ(text.find("水準点 A"), std::string::npos) << text;
            save(L);
            ASSERT_TRUE(took);
            EXPECT_EQ(storedHeight(p, R1, "K"), k);
            EXPECT_EQ(storedHeight(p, R2, "L"), l);
            EXPECT_EQ(changedHeightsText(open(p, L)), "");
        }
}

// Today's own saves of generated layouts, opened again with their record and without it: no
// height is named as changing (the reopen changes none: Pipeline::level holds that).
TEST_F(StoredHeightChanges, TodaysOwnSavesNameNothing) {
    Pipeline p(job, *pf);
    int levelled = 0;
    for (std::uint64_t seed = 1; seed <= 120; ++seed) {
        const Layout L = Generator(seed * 7919).make();
        p.clear();
        Gathered g;
        if (!p.level(L, g)) continue;
        ++levelled;
        Common::Messages told;
        p.reopenAndSave(L, true, &told);
        EXPECT_EQ(changedHeightsText(told), "") << L.describe();
        told.clear();
        p.reopenUnrecordedAndSave(L, &told);
        EXPECT_EQ(changedHeightsText(told), "") << "without the record\n" << L.describe();
    }
    EXPECT_GT(levelled, 60);
}

// A section deleted and the levelling saved: route 1 A typed 10.0000 → B +0.1000 → C +0.2000;
// route 2 B → C +0.2000 → D +0.3000 starts on route 1's B, the height the levelling carried there
// (10.1000). Route 2's first section deleted, route 2 starts at C (carried from route 1) and its
// row of B goes with the carried height: no height the office typed went, and nothing is named.
TEST_F(StoredHeightChanges, SectionDeletedAfterACarriedStartNamesNoDroppedHeight) {
    Layout L = layoutOf("0", 1);
    L.routes = {{R1, {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 2000)}},
                {R2, {both("B", "C", Role::Plain, 2000), both("C", "D", Role::Plain, 3000)}}};
    L.typed = {{R1, "A", 100000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? "" : g.problems.front());
    ASSERT_EQ(storedHeight(p, R2, "B"), "10.1000");

    Layout without = L;
    without.routes[1].legs.erase(without.routes[1].legs.begin());
    ASSERT_NO_FATAL_FAILURE(records(p, without));
    open(p, without);
    const fieldbook::Messages saved = save(without);
    ASSERT_TRUE(took) << (saved.empty() ? "" : saved.back().text);
    for (const Common::Message& m : saved) EXPECT_EQ(m.text.find("入力されていた標高"), std::string::npos) << m.text;
    EXPECT_EQ(storedHeight(p, R2, "B"), "(none)");
    EXPECT_EQ(storedHeight(p, R2, "C"), "10.3000");
    EXPECT_EQ(storedHeight(p, R1, "A"), "10.0000");
}

}  // namespace
}  // namespace heights
