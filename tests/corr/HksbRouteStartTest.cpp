// The variation calculation book from results on the orthometric basis, built over routes
// whose first results row was saved without a height: the observed height of such a row is
// where the walk of the project's routes puts its benchmark (the end of the route before it,
// or an earlier route's benchmark), as on every other row, even where that route is not in
// the book; a route start that no route and no height gives stays blank.

#include "Fixture.h"
#include "corr/core/Hksb.h"

using namespace corr::core;
namespace k = corr::core::hksb;

namespace {

class BookRouteStart : public corr_test::JobDb {
protected:
    // Results of data kind "0": route, SaveOrder, benchmark, mean, mark, height.
    struct Res {
        std::string route;
        int order;
        std::string bm, mean, mark, height;
    };
    void results(const std::vector<Res>& rs) {
        std::vector<std::vector<vb::Variant>> rows;
        for (const Res& r : rs)
            rows.push_back({"A", "R1", route8(r.route), r.order, "0", r.bm,
                            r.mean.empty() ? vb::Null : vb::Variant(r.mean), r.mark, vb::Variant("20240401"),
                            r.height.empty() ? vb::Null : vb::Variant(r.height)});
        db.Close();
        ravo::test::ProgramFolder::insertRows(path, "KansokuSeikaData",
                                              {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "標石番号",
                                               "中数", "RosenEndDataFlg", "観測年月日", "標高"},
                                              rows);
        db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
    }
    // The benchmark rows' numbers and observed heights of the orthometric book of the routes.
    std::vector<std::string> heights(const std::vector<std::string>& routes) {
        std::vector<std::string> items;
        for (const std::string& r : routes) items.push_back(k::routeItem("R1", r));
        TextGrid g;
        k::initGrid(g, true);
        k::Period period;
        k::build(db, "A", true, 1, items, g, period);
        std::vector<std::string> out;
        for (int r = 1; r < g.Rows(); r += 2)
            if (!g.at(r, k::BM).empty()) out.push_back(g.at(r, k::BM) + "=" + g.at(r, k::HEIGHT));
        return out;
    }
};

// A-1 A→B→C (A 10.0000: C 11.5000), A-2 from C (its start saved without a height) to D, A-3
// from B (saved without a height) to E, A-4 from Z, which no route reaches and which has no
// height. Each book shows the heights the walk of all the routes gives, whichever routes it
// holds; Z and the benchmark after it stay blank.
TEST_F(BookRouteStart, StartSavedWithoutAHeightStandsWhereTheWalkPutsIt) {
    results({{"A-1", 1, "A", "1.0000", "  ", "10.0000"},
             {"A-1", 2, "B", "0.5000", "  ", ""},
             {"A-1", 3, "C", "", "-1", "11.5000"},
             {"A-2", 1, "C", "-0.2000", "  ", ""},
             {"A-2", 2, "D", "", "-1", "11.3000"},
             {"A-3", 1, "B", "0.3000", "  ", ""},
             {"A-3", 2, "E", "", "-1", "11.3000"},
             {"A-4", 1, "Z", "0.1000", "  ", ""},
             {"A-4", 2, "Y", "", "-1", ""}});
    const struct {
        std::vector<std::string> routes;
        std::vector<std::string> want;
    } cases[] = {
        {{"A-1", "A-2"}, {"A=10.0000", "B=11.0000", "C=11.5000", "D=11.3000"}},
        {{"A-2"}, {"C=11.5000", "D=11.3000"}},
        {{"A-3"}, {"B=11.0000", "E=11.3000"}},
        {{"A-2", "A-3"}, {"C=11.5000", "B=11.0000", "E=11.3000"}},
        {{"A-4"}, {"Z=", "Y="}},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const std::string& r : c.routes) name += r + " ";
        EXPECT_EQ(heights(c.routes), c.want) << name;
    }
}

}  // namespace
