// The correction loads take a set's heights from the one walk of its routes: a route of a
// data-kind "1" set that starts at the benchmark the route before it ended with (a junction)
// stands at that route's end in every load and after a save and reopen, whatever its record
// stores; a route that starts elsewhere starts from its own stored height (0 when it has none).

#include "Fixture.h"
#include "support/CaseNames.h"

#include <functional>
#include <ostream>

using namespace corr::core;
using corr_test::Rec;

namespace set_walk_test {

struct LoadCase {
    std::string name;
    int bmCol, heightCol;
    std::function<void(dao::Database&, const SetKey&, const Formats&, TextGrid&)> load;
};
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class SetWalk : public corr_test::JobDb, public ::testing::WithParamInterface<LoadCase> {
protected:
    // The heights shown on the benchmark rows, by benchmark in grid order.
    std::vector<std::pair<std::string, std::string>> heights(const std::string& route) {
        const LoadCase& c = GetParam();
        TextGrid g;
        c.load(db, SetKey{"A", "R1", route8(route), "1"}, Formats(1), g);
        std::vector<std::pair<std::string, std::string>> out;
        for (int r = 1; r < g.Rows(); ++r)
            if (!g.at(r, c.bmCol).empty()) out.push_back({g.at(r, c.bmCol), g.at(r, c.heightCol)});
        return out;
    }
};

TEST_P(SetWalk, AJunctionInsideAKindOneSetStandsWhereTheRouteBeforeEnds) {
    // K1 5 + 0.5 = K2 5.5, where route 01A-1 ends; 02A-1 starts there without a stored height
    // (an older save) and goes on 0.25 to K3. 03A-1 starts at Z (not a junction) from 7.
    addResults({{"01A-1", 1, "K1", "1", "5", "0.5", "  ", "1"},
                {"01A-1", 2, "K2", vb::Null, vb::Null, vb::Null, "-1", "1"},
                {"02A-1", 3, "K2", "1", vb::Null, "0.25", "  ", "1"},
                {"02A-1", 4, "K3", vb::Null, vb::Null, vb::Null, "-1", "1"},
                {"03A-1", 5, "Z", "1", "7", "1", "  ", "1"},
                {"03A-1", 6, "Z2", vb::Null, vb::Null, vb::Null, "-1", "1"}});
    EXPECT_EQ(heights("01A-1"), (std::vector<std::pair<std::string, std::string>>{{"K1", "5.0000"},
                                                                                 {"K2", "5.5000"},
                                                                                 {"K2", "5.5000"},
                                                                                 {"K3", "5.7500"},
                                                                                 {"Z", "7.0000"},
                                                                                 {"Z2", "8.0000"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Loads, SetWalk,
    ::testing::Values(
        LoadCase{"orthometric", ortho::BM, ortho::HEIGHT,
                 [](dao::Database& db, const SetKey& k, const Formats& f, TextGrid& g) {
                     ortho::initGrid(g);
                     ortho::load(db, k, "", f, g);
                 }},
        LoadCase{"orthometric_reopened", ortho::BM, ortho::HEIGHT,
                 [](dao::Database& db, const SetKey& k, const Formats& f, TextGrid& g) {
                     ortho::initGrid(g);
                     ortho::load(db, k, "", f, g);
                     ortho::save(db, k, g);
                     ortho::initGrid(g);
                     ortho::reopen(db, k, f, g);
                 }},
        LoadCase{"ellipse", ellipse::BM, ellipse::HEIGHT,
                 [](dao::Database& db, const SetKey& k, const Formats& f, TextGrid& g) {
                     TextGrid g2;
                     ellipse::initGrids(g, g2);
                     ellipse::load(db, k, f, g);
                 }},
        LoadCase{"single_route", tanrosen::BM, tanrosen::HEIGHT,
                 [](dao::Database& db, const SetKey& k, const Formats& f, TextGrid& g) {
                     tanrosen::Lists lists;
                     tanrosen::initGrid(g);
                     tanrosen::load(db, k, f, g, lists);
                 }}),
    [](const auto& info) { return testsupport::nameOf(info.param.name); });

}  // namespace set_walk_test
