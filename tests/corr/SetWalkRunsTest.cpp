// A two-round-trip set whose route numbers have a route of another group between them: the
// later run starts where the routes before it in route-number order leave its first benchmark
// (its group's own height there when its group reached it, else the route between), and a
// height typed for its start holds, in every correction load.

#include "Fixture.h"
#include "support/CaseNames.h"

#include <functional>
#include <ostream>

using namespace corr::core;
using corr_test::Rec;

namespace set_walk_runs_test {

using Lines = std::vector<std::pair<std::string, std::string>>;

struct Load {
    std::string name;
    int bmCol, heightCol;
    std::function<void(dao::Database&, const SetKey&, const Formats&, TextGrid&)> load;
};

const std::vector<Load>& loads() {
    static const std::vector<Load> all = {
        {"orthometric", ortho::BM, ortho::HEIGHT,
         [](dao::Database& db, const SetKey& k, const Formats& f, TextGrid& g) {
             ortho::initGrid(g);
             ortho::load(db, k, "", f, g);
         }},
        {"orthometric result", ortho::BM, ortho::RESULT,
         [](dao::Database& db, const SetKey& k, const Formats& f, TextGrid& g) {
             ortho::initGrid(g);
             ortho::load(db, k, "", f, g);
         }},
        {"ellipse", ellipse::BM, ellipse::HEIGHT,
         [](dao::Database& db, const SetKey& k, const Formats& f, TextGrid& g) {
             TextGrid g2;
             ellipse::initGrids(g, g2);
             ellipse::load(db, k, f, g);
         }},
        {"single-route closure", tanrosen::BM, tanrosen::HEIGHT,
         [](dao::Database& db, const SetKey& k, const Formats& f, TextGrid& g) {
             tanrosen::Lists lists;
             tanrosen::initGrid(g);
             tanrosen::load(db, k, f, g, lists);
         }}};
    return all;
}

// Group 0001: 00000101 A 5.0000 +0.5 to B (5.5000); 00000201 between: X 7.0000 +1 to Y
// (8.0000); 01000101 from `start` (stored height `stored`, Null for none) +0.25 to T.
struct RunCase {
    std::string name;
    std::string start;
    vb::Variant stored;
    Lines want;  // the later run's lines
};
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class LaterRun : public corr_test::JobDb, public ::testing::WithParamInterface<RunCase> {};

TEST_P(LaterRun, StartsWhereTheRoutesBeforeItInRouteOrderLeaveItsFirstBenchmark) {
    const RunCase& c = GetParam();
    addResults({{"00000101", 1, "A", "100", "5", "0.5", "  ", "1"},
                {"00000101", 2, "B", vb::Null, vb::Null, vb::Null, "-1", "1"},
                {"00000201", 1, "X", "100", "7", "1", "  ", "1"},
                {"00000201", 2, "Y", vb::Null, vb::Null, vb::Null, "-1", "1"},
                {"01000101", 1, c.start, "100", c.stored, "0.25", "  ", "1"},
                {"01000101", 2, "T", vb::Null, vb::Null, vb::Null, "-1", "1"}});
    Lines want{{"A", "5.0000"}, {"B", "5.5000"}};
    want.insert(want.end(), c.want.begin(), c.want.end());
    for (const Load& l : loads()) {
        TextGrid g;
        l.load(db, SetKey{"A", "R1", "00000101", "1"}, Formats(1), g);
        Lines shown;
        for (int r = 1; r < g.Rows(); ++r)
            if (!g.at(r, l.bmCol).empty()) shown.push_back({g.at(r, l.bmCol), g.at(r, l.heightCol)});
        EXPECT_EQ(shown, want) << l.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, LaterRun,
    ::testing::Values(
        // The office's known height for B, 0.3 mm off the group's: it holds.
        RunCase{"typed on the group's end", "B", "5.5003", {{"B", "5.5003"}, {"T", "5.7503"}}},
        // The height the levelling carried: the group's.
        RunCase{"carried on the group's end", "B", "5.5", {{"B", "5.5000"}, {"T", "5.7500"}}},
        // A junction on the route between (an older save without a stored start).
        RunCase{"on the end of the route between", "Y", vb::Null, {{"Y", "8.0000"}, {"T", "8.2500"}}},
        // A benchmark the route between passed.
        RunCase{"where the route between passed", "X", vb::Null, {{"X", "7.0000"}, {"T", "7.2500"}}}),
    [](const auto& info) { return testsupport::nameOf(info.param.name); });

}  // namespace set_walk_runs_test
