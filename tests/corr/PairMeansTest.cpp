// A pair's mean at grades 2 to 4: half up at the millimetre on the decimal value, the same in
// the orthometric, ellipse and single-route loads, and the route going on from it.

#include "Fixture.h"

using namespace corr::core;
using corr_test::Rec;

namespace {

class PairMeans : public corr_test::JobDb {};

// A long pair as the levelling stores it: 7F → 8 0.300 and 7B → 8 0.301 give 8 at 51.300 and
// 51.301; their mean 51.3005 is 51.301 (the millimetre half up). A short pair from it, 9F at
// 51.501 and 9B at 51.504, has the mean 51.5025 → 51.503, and 10 stands 0.100 m on at 51.603
// (a mean kept to 0.1 mm gives 51.502 and 51.602). As the levelling stores a short pair the
// route goes on from 9B on a row of its own (the "-3" row's interval ends the section).
TEST_F(PairMeans, GradeTwoMeanIsHalfUpAtTheMillimetre) {
    addResults({{"P-1", 1, "5", "1000", "50.000", "1.000"},
                {"P-1", 2, "7F", "1000", vb::Null, "0.300"},
                {"P-1", 3, "8", vb::Null, vb::Null, vb::Null, "-2"},
                {"P-1", 4, "7B", "1000", vb::Null, "0.301"},
                {"P-1", 5, "8", "1000", vb::Null, "0.3005", "-2"},
                {"P-1", 6, "8", "1000", vb::Null, "0.200"},
                {"P-1", 7, "9F", vb::Null, vb::Null, vb::Null, "-3"},
                {"P-1", 8, "8", "1000", vb::Null, "0.203"},
                {"P-1", 9, "9B", vb::Null, vb::Null, vb::Null, "-3"},
                {"P-1", 10, "9B", "1000", vb::Null, "0.100"},
                {"P-1", 11, "10", vb::Null, vb::Null, vb::Null, "-1"}});
    const SetKey key{"A", "R1", route8("P-1"), "0"};
    const Formats f(2);
    // The height of a benchmark's last row (the mean row of 8).
    auto heightOf = [](const TextGrid& g, int bmCol, int col, const std::string& bm) {
        std::vector<std::string> out;
        for (int r = 1; r < g.Rows(); ++r)
            if (g.at(r, bmCol) == bm) out = {g.at(r, col)};
        return out;
    };
    TextGrid o;
    ortho::initGrid(o);
    ortho::load(db, key, "", f, o);
    EXPECT_EQ(heightOf(o, ortho::BM, ortho::HEIGHT, "8"), std::vector<std::string>{"51.301"});
    EXPECT_EQ(heightOf(o, ortho::BM, ortho::RESULT, "10"), std::vector<std::string>{"51.603"});
    ortho::recompute(o, 2, f);
    EXPECT_EQ(heightOf(o, ortho::BM, ortho::RESULT, "8"), std::vector<std::string>{"51.301"});
    EXPECT_EQ(heightOf(o, ortho::BM, ortho::RESULT, "10"), std::vector<std::string>{"51.603"});

    TextGrid e1, e2;
    ellipse::initGrids(e1, e2);
    ellipse::load(db, key, f, e1);
    EXPECT_EQ(heightOf(e1, ellipse::BM, ellipse::HEIGHT, "8"), std::vector<std::string>{"51.301"});
    EXPECT_EQ(heightOf(e1, ellipse::BM, ellipse::HEIGHT, "10"), std::vector<std::string>{"51.603"});

    TextGrid t;
    tanrosen::Lists lists;
    tanrosen::initGrid(t);
    tanrosen::load(db, key, f, t, lists);
    EXPECT_EQ(heightOf(t, tanrosen::BM, tanrosen::HEIGHT, "8"), std::vector<std::string>{"51.301"});
    EXPECT_EQ(heightOf(t, tanrosen::BM, tanrosen::HEIGHT, "10"), std::vector<std::string>{"51.603"});
}

}  // namespace

namespace {

// A short pair stored without marks (data kinds that store none): 1002F and 1002B both
// observed from 1001, each row showing its own estimate (11.0000, 11.0004); the route goes on
// from their mean, so 1003 stands at 11.5002 in every load and after a recompute.
TEST_F(PairMeans, AShortPairWithoutMarksIsFoundByItsShape) {
    addResults({{"S-1", 1, "1001", "1000", "10.0000", "1.0000"},
                {"S-1", 2, "1002F", vb::Null, vb::Null, vb::Null},
                {"S-1", 3, "1001", "1000", vb::Null, "1.0004"},
                {"S-1", 4, "1002B", "1000", vb::Null, "0.5000"},
                {"S-1", 5, "1003", vb::Null, vb::Null, vb::Null, "-1"}});
    const SetKey key{"A", "R1", route8("S-1"), "0"};
    const Formats f(1);
    const std::vector<std::string> expected{"10.0000", "11.0000", "10.0000", "11.0004", "11.5002"};
    auto benchColumn = [](const TextGrid& g, int bmCol, int col) {
        std::vector<std::string> out;
        for (int r = 1; r < g.Rows(); ++r)
            if (!g.at(r, bmCol).empty()) out.push_back(g.at(r, col));
        return out;
    };
    TextGrid o;
    ortho::initGrid(o);
    ortho::load(db, key, "", f, o);
    EXPECT_EQ(benchColumn(o, ortho::BM, ortho::HEIGHT), expected);
    ortho::recompute(o, 2, f);
    EXPECT_EQ(benchColumn(o, ortho::BM, ortho::RESULT), expected);
    TextGrid e1, e2;
    ellipse::initGrids(e1, e2);
    ellipse::load(db, key, f, e1);
    EXPECT_EQ(benchColumn(e1, ellipse::BM, ellipse::HEIGHT), expected);
    TextGrid t;
    tanrosen::Lists lists;
    tanrosen::initGrid(t);
    tanrosen::load(db, key, f, t, lists);
    EXPECT_EQ(benchColumn(t, tanrosen::BM, tanrosen::HEIGHT), expected);
}

}  // namespace
