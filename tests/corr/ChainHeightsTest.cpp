// A correction typed on a levelling layout with a benchmark observed twice, recomputed and
// saved as the correction program does: the stored corrected heights walk the chain the
// load walks (a pair's benchmark at the mean of its two estimates, a benchmark reached again
// after a spur at its own corrected height), and with no correction typed they are the load's.

#include "fieldbook/LayoutSupport.h"

#include "corr/core/Corr.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace corr_chain_test {

namespace cc = corr::core;
using fblayouts::kProject;
using fblayouts::LayoutCase;

// A correction typed on the interval that starts at the n-th benchmark row (1-based) of
// the first route, and the corrected heights stored for the route's rows, in SaveOrder order.
struct ChainCase {
    std::string name;
    LayoutCase layout;
    int interval = 0;  // 0: nothing typed
    std::string typed;
    std::vector<std::string> heights;
};

void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.name; }

class ChainHeights : public fblayouts::LayoutJob, public ::testing::WithParamInterface<ChainCase> {
protected:
    void SetUp() override {
        LayoutJob::SetUp();
        addProject(GetParam().layout);
        level(GetParam().layout);
    }

    const cc::SetKey key{"A", kProject, "00010001", "0"};

    // Types the case's correction, recomputes from its row and saves; returns the stored
    // corrected heights of the route.
    std::vector<std::string> typeAndSave(dao::Database& db, vb::TextGrid& g) {
        const ChainCase& c = GetParam();
        const cc::Formats f(static_cast<std::int16_t>(tokyu()));
        int row = 2;
        if (c.interval > 0) {
            row = 2 * c.interval;  // the interval row below the n-th benchmark row
            EXPECT_FALSE(g.at(row - 1, cc::ortho::BM).empty());
            EXPECT_EQ(cc::ortho::keyUse(g, row, cc::ortho::CORR), cc::ortho::KeyUse::EditEnterRecomputes);
            g.set(row, cc::ortho::CORR, c.typed);
        }
        cc::ortho::recompute(g, row, f);
        cc::ortho::save(db, key, g);
        return column("SELECT 標高 AS V FROM KansokuSeikaDataSeihyou WHERE 路線番号 = '00010001' ORDER BY SaveOrder",
                      "V");
    }
};

// Loaded from the results: typed, recomputed and saved.
TEST_P(ChainHeights, LoadedTypedRecomputedAndSaved) {
    if (HasFatalFailure()) return;
    const cc::Formats f(static_cast<std::int16_t>(tokyu()));
    dao::Database db = open();
    vb::TextGrid g;
    cc::ortho::initGrid(g);
    cc::ortho::load(db, key, "", f, g);
    EXPECT_EQ(typeAndSave(db, g), GetParam().heights);
    db.Close();
}

// Saved as loaded, reopened, then typed, recomputed and saved: the same heights.
TEST_P(ChainHeights, ReopenedTypedRecomputedAndSaved) {
    if (HasFatalFailure()) return;
    const cc::Formats f(static_cast<std::int16_t>(tokyu()));
    dao::Database db = open();
    vb::TextGrid g;
    cc::ortho::initGrid(g);
    cc::ortho::load(db, key, "", f, g);
    cc::ortho::save(db, key, g);
    cc::ortho::initGrid(g);
    cc::ortho::reopen(db, key, f, g);
    EXPECT_EQ(typeAndSave(db, g), GetParam().heights);
    db.Close();
}

// Stored rows: short pair 5, 6, 6 (again), 7F, 6 (again), 7B, 8 (route end); long pair 5, 7F,
// 8 ("-2"), 7B, 8 ("-2"), 8 (the set's mean), 9 (route end). Grade 1: a typed 3 is 0.0003 m.
// 7 of the short pair goes on from the mean of 7F and 7B; 7B of the long pair starts at its
// forward twin's height.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ChainHeights,
    ::testing::Values(
        ChainCase{"short_pair_nothing_typed", fblayouts::pairThenJunction(), 0, "",
                  {"50.0000", "51.0000", "51.0000", "51.5000", "51.0000", "51.5004", "51.7002"}},
        ChainCase{"short_pair_before_the_pair", fblayouts::pairThenJunction(), 1, "3",
                  {"50.0000", "51.0003", "51.0003", "51.5003", "51.0003", "51.5007", "51.7005"}},
        ChainCase{"short_pair_on_the_forward_leg", fblayouts::pairThenJunction(), 3, "4",
                  {"50.0000", "51.0000", "51.0000", "51.5004", "51.0000", "51.5004", "51.7004"}},
        ChainCase{"short_pair_on_the_backward_leg", fblayouts::pairThenJunction(), 5, "6",
                  {"50.0000", "51.0000", "51.0000", "51.5000", "51.0000", "51.5010", "51.7005"}},
        ChainCase{"short_pair_after_the_pair", fblayouts::pairThenJunction(), 6, "7",
                  {"50.0000", "51.0000", "51.0000", "51.5000", "51.0000", "51.5004", "51.7009"}},
        ChainCase{"long_pair_nothing_typed", fblayouts::longPairThenJunction(), 0, "",
                  {"50.0000", "51.0000", "51.3000", "51.0000", "51.3004", "51.3002", "51.4002"}},
        ChainCase{"long_pair_before_the_set", fblayouts::longPairThenJunction(), 1, "3",
                  {"50.0000", "51.0003", "51.3003", "51.0003", "51.3007", "51.3005", "51.4005"}},
        ChainCase{"long_pair_on_the_forward_leg", fblayouts::longPairThenJunction(), 2, "4",
                  {"50.0000", "51.0000", "51.3004", "51.0000", "51.3004", "51.3004", "51.4004"}},
        ChainCase{"long_pair_on_the_backward_leg", fblayouts::longPairThenJunction(), 4, "6",
                  {"50.0000", "51.0000", "51.3000", "51.0000", "51.3010", "51.3005", "51.4005"}},
        ChainCase{"long_pair_after_the_set", fblayouts::longPairThenJunction(), 6, "7",
                  {"50.0000", "51.0000", "51.3000", "51.0000", "51.3004", "51.3002", "51.4009"}}),
    [](const ::testing::TestParamInfo<ChainCase>& i) { return i.param.name; });

class PairLayout : public fblayouts::LayoutJob {};

// The height before a pair of "-2" records may be typed over: the recompute keeps it and
// carries it on, where a height it computed itself follows the corrections.
TEST_F(PairLayout, TheHeightTypedBeforeTheSetIsKept) {
    const LayoutCase c = fblayouts::longPairThenJunction();
    addProject(c);
    level(c);
    if (HasFatalFailure()) return;
    const cc::Formats f(1);
    const cc::SetKey key{"A", kProject, "00010001", "0"};
    dao::Database db = open();
    vb::TextGrid g;
    cc::ortho::initGrid(g);
    cc::ortho::load(db, key, "", f, g);
    ASSERT_EQ(g.at(3, cc::ortho::BM), "7F");
    ASSERT_EQ(cc::ortho::keyUse(g, 3, cc::ortho::RESULT), cc::ortho::KeyUse::Edit);
    g.set(3, cc::ortho::RESULT, "51.1000");
    g.set(2, cc::ortho::CORR, "3");
    cc::ortho::recompute(g, 2, f);
    cc::ortho::save(db, key, g);
    db.Close();
    EXPECT_EQ(column("SELECT 標高 AS V FROM KansokuSeikaDataSeihyou ORDER BY SaveOrder", "V"),
              (std::vector<std::string>{"50.0000", "51.1000", "51.4000", "51.1000", "51.4004", "51.4002", "51.5002"}));
}

// The ellipse correction of a section over the short pair (5 to 8) is shared by the distance
// along the route as the heights run: 6, reached three times, takes one correction; 7F and
// 7B, each one leg from 6, take one; 8 takes the whole. The spur's way back adds no distance.
TEST_F(PairLayout, EllipseSharesFollowTheRoute) {
    const LayoutCase c = fblayouts::pairThenJunction();
    addProject(c);
    level(c);
    if (HasFatalFailure()) return;
    const cc::Formats f(1);
    const cc::SetKey key{"A", kProject, "00010001", "0"};
    dao::Database db = open();
    vb::TextGrid g1, g2;
    cc::ellipse::initGrids(g1, g2);
    cc::ellipse::load(db, key, f, g1);
    const auto result = cc::ellipse::computeSection(g1, g2, {"5", "8", "30", "0", "40", "0", ""}, f);
    ASSERT_TRUE(result.has_value());
    ASSERT_NE(result->E, 0);
    std::map<std::string, std::set<std::string>> corrections;
    for (int r = 1; r < g1.Rows(); r += 2) {
        const std::string bm = g1.at(r, cc::ellipse::BM);
        corrections[bm == "7B" ? std::string("7F") : bm].insert(g1.at(r, cc::ellipse::CORR));
        // Each corrected height is the benchmark's height plus its correction.
        EXPECT_NEAR(std::stod(g1.at(r, cc::ellipse::RESULT)),
                    std::stod(g1.at(r, cc::ellipse::HEIGHT)) + std::stod(g1.at(r, cc::ellipse::CORR)) / 1000, 1e-9)
            << "row " << r;
    }
    auto one = [&](const std::string& bm) {
        EXPECT_EQ(corrections[bm].size(), 1u) << bm;
        return corrections[bm].empty() ? 0.0 : std::stod(*corrections[bm].begin());
    };
    EXPECT_EQ(one("5"), 0);
    EXPECT_NEAR(one("6"), result->E / 3, 0.051);
    EXPECT_NEAR(one("7F"), result->E * 2 / 3, 0.051);
    EXPECT_NEAR(one("8"), result->E, 0.051);
    db.Close();
}

// The single-route closure between the route's start and its end (a known height 1.2 mm above
// the computed one) spread by the distance along the route as the heights run, every leg
// 0.001 km: on the short pair 6 (reached three times) takes a third, 7F and 7B two thirds;
// on the long pair the benchmarks after the set's mean line are found and 8 takes two thirds.
// The corrections and corrected heights stored for the route's benchmarks, in order ("-2"
// records take none).
struct ClosureCase {
    std::string name;
    LayoutCase layout;
    std::string end;
    std::vector<std::string> corrections, results;
};
void PrintTo(const ClosureCase& c, std::ostream* os) { *os << c.name; }

class Closure : public fblayouts::LayoutJob, public ::testing::WithParamInterface<ClosureCase> {};

TEST_P(Closure, SpreadAlongTheRouteAndStored) {
    const ClosureCase& c = GetParam();
    addProject(c.layout);
    level(c.layout);
    if (HasFatalFailure()) return;
    const cc::Formats f(1);
    const cc::SetKey key{"A", kProject, "00010001", "0"};
    dao::Database db = open();
    vb::TextGrid g;
    cc::tanrosen::Lists lists;
    cc::tanrosen::initGrid(g);
    cc::tanrosen::load(db, key, f, g, lists);
    int endLine = 0;
    for (int r = 1; r < g.Rows(); ++r)
        if (g.at(r, cc::tanrosen::BM) == c.end && g.at(r, cc::tanrosen::FLAG) == "-1") endLine = r;
    ASSERT_NE(endLine, 0);
    g.set(endLine, cc::tanrosen::RESULT, fbtest::fixed4(fbtest::unitsOf(g.at(endLine, cc::tanrosen::HEIGHT)) + 12));
    const std::vector<std::string> known{"5", c.end};
    ASSERT_EQ(cc::tanrosen::knownWithoutHeight(g, "0", known), "");
    cc::tanrosen::compute(g, "0", known, f);
    cc::tanrosen::save(db, key, g);
    db.Close();
    EXPECT_EQ(column("SELECT 単路線補正数 AS V FROM KansokuSeikaDataTanrosen ORDER BY SaveOrder", "V"), c.corrections);
    EXPECT_EQ(column("SELECT 単路線補正結果 AS V FROM KansokuSeikaDataTanrosen ORDER BY SaveOrder", "V"), c.results);
}

// Rows: short pair 5, 6, 6, 7F, 6, 7B, 8; long pair 5, 7F, 8 ("-2"), 7B, 8 ("-2"), 8, 9.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Closure,
    ::testing::Values(
        ClosureCase{"short_pair", fblayouts::pairThenJunction(), "8",
                    {"0", "4", "4", "8", "4", "8", "12"},
                    {"50.0000", "51.0004", "51.0004", "51.5008", "51.0004", "51.5012", "51.7014"}},
        ClosureCase{"long_pair", fblayouts::longPairThenJunction(), "9",
                    {"0", "4", "", "4", "", "8", "12"},
                    {"50.0000", "51.0004", "", "51.0004", "", "51.3010", "51.4014"}}),
    [](const ::testing::TestParamInfo<ClosureCase>& i) { return i.param.name; });

}  // namespace corr_chain_test
