// A preliminary report started inside its route: its first benchmark stands at the height
// and the cumulative distance the report started at the route's first benchmark gives that
// benchmark, and every row after it is that report's row, whatever pairs stand before,
// around or after the start.
#include <gtest/gtest.h>

#include "support/CaseNames.h"
#include "support/Notices.h"
#include "trend/core/Prelim.h"
#include "PrelimFixture.h"

#include <set>
#include <string>
#include <vector>

using namespace trend;
using ravo::test::took;
using prelim_test::PrelimTest;
using prelim_test::Res;
using prelim_test::routeStart;

namespace prelim_start {

// The start height and 累計 a report from a position shows on its first row.
struct RouteStartWant {
    long position;
    const char* height;
    const char* ruikei;
};

struct RouteStartCase {
    const char* name;
    int tokyu;
    std::vector<Res> rows;
    // Positions where the report from the route's first benchmark shows a leg's own estimate
    // of a benchmark observed twice: a report starting there starts from the pair's mean.
    std::set<long> meanAt;
    const char* mean;
    std::vector<RouteStartWant> byHand;  // worked by hand, for some cases
};

Res withMark(Res r, const std::string& flag) {
    r.flag = flag;
    return r;
}

// A→B→C→D→E, starting 2000 m along the route.
RouteStartCase plainRoute() {
    return {"plain_route",
            1,
            {routeStart("2000"),
             {"B", "20260501", "150", "", "", "", "0.1234"},
             {"C", "20260501", "200", "", "", "", "-0.5000"},
             {"D", "20260501", "250", "", "", "", "2.0001"},
             {"E", "", "", "", "", "", ""}},
            {},
            "",
            {{2, "6.0000", "2100"}, {3, "6.1234", "2250"}, {4, "5.6234", "2450"}, {5, "7.6235", "2700"}}};
}

// A→B, B→CF, B→CB, CB→D: CF 100.4508 and CB 99.8218 give C 100.1363; the legs 1495 and
// 1042 count 1269 (1268.5 half up).
RouteStartCase shortPair(const char* name, int tokyu, std::vector<RouteStartWant> byHand = {}) {
    const bool g1 = tokyu == 1;
    return {name,
            tokyu,
            {{"A", "20260501", "268", "", "", g1 ? "100.0000" : "100.000", g1 ? "0.2904" : "0.290"},
             {"B", "20260501", "1495", "", "", "", g1 ? "0.1604" : "0.161"},
             withMark({"CF", "", "", "", "", "", ""}, "-3"),
             {"B", "20260501", "1042", "", "", "", g1 ? "-0.4686" : "-0.468"},
             {"CB", "20260501", "462", "", "", "", g1 ? "1.3294" : "1.329"},
             {"D", "", "", "", "", "", ""}},
            {5},
            g1 ? "100.1363" : "100.137",
            std::move(byHand)};
}

// BF→X, BB→X and no third X row: X1 88.1415 and X2 91.3067 give X 89.7241.
RouteStartCase longPairWithoutItsThirdRow() {
    return {"long_pair_without_its_third_row",
            1,
            {{"A", "20260501", "991", "", "", "87.6583", "1.4845"},
             {"BF", "20260501", "1497", "", "", "", "-1.0013"},
             {"X", "", "", "", "", "", ""},
             {"BB", "20260501", "1203", "", "", "", "2.1639"},
             {"X", "20260501", "1225", "", "", "", "-2.1826"},
             {"E", "20260501", "300", "", "", "", "0.1000"},
             {"F", "", "", "", "", "", ""}},
            {3, 5},
            "89.7241",
            {}};
}

// XF→Y, XB→Y with the third Y row (the mean line): Y1 11.5000 and Y2 11.5001 give Y 11.5001.
RouteStartCase longPairWithItsThirdRow() {
    return {"long_pair_with_its_third_row",
            1,
            {{"A", "20260501", "500", "", "", "10.0000", "1.0000"},
             {"XF", "20260501", "100", "", "", "", "0.5000"},
             {"Y", "20260501", "101", "", "", "", "-0.5000"},
             {"XB", "20260502", "103", "", "", "", "0.5001"},
             {"Y", "", "", "", "", "", ""},
             {"Y", "20260502", "400", "", "", "", "2.0000"},
             {"E", "20260502", "300", "", "", "", "-0.3000"},
             {"F", "", "", "", "", "", ""}},
            {3, 5},
            "11.5001",
            {}};
}

// Plain benchmarks, a short pair right before the start positions after it, grade 3: CF
// 100.451 and CB 99.822 give C 100.137 (100.1365 half up at 1 mm).
RouteStartCase pairBeforeTheStart() {
    RouteStartCase c = shortPair("grade_3_pair_before_the_start", 3,
                            {{2, "100.290", "268"},
                             {3, "100.451", "1537"},
                             {4, "100.290", "268"},
                             {5, "100.137", "1537"},
                             {6, "101.466", "1999"},
                             {7, "101.566", "2099"}});
    c.rows.back() = {"D", "20260502", "100", "", "", "", "0.100"};
    c.rows.push_back({"E", "", "", "", "", "", ""});
    return c;
}

class StartInsideTheRoute : public PrelimTest, public ::testing::WithParamInterface<RouteStartCase> {
protected:
    Outcome loadAt(long s, long e) {
        PrSelection sel{"0", "P1", "0001", s, e};
        st = PrState{};
        st.tokyu = GetParam().tokyu;
        return loadNewReport(db, job, sel, st, grid);
    }
};

TEST_P(StartInsideTheRoute, StartsWhereTheReportFromTheRouteStartStands) {
    const RouteStartCase& t = GetParam();
    addRoute("0001", t.rows);
    const long n = static_cast<long>(t.rows.size());
    Message m;
    ASSERT_TRUE(took(loadAt(1, n), m)) << m.text;
    std::vector<std::string> heights{""}, ruikei{""};
    for (long p = 1; p <= n; ++p) {
        heights.push_back(c(static_cast<int>(2 * p - 1), pcChusu));
        ruikei.push_back(c(static_cast<int>(2 * p - 1), pcRuikei));
    }
    const std::string total = c(static_cast<int>(2 * n - 1), pcDist);
    for (long s = 2; s <= n; ++s) {
        SCOPED_TRACE("report from position " + std::to_string(s));
        const std::string height = t.meanAt.count(s) ? std::string(t.mean) : heights[static_cast<std::size_t>(s)];
        // A long pair's rows show no distance until the row the pair's mean shows on, where
        // the route stands after the pair.
        std::string distance;
        for (long p = s; p <= n && distance.empty(); ++p) distance = ruikei[static_cast<std::size_t>(p)];
        ASSERT_TRUE(took(loadAt(s, n), m)) << m.text;
        EXPECT_EQ(c(1, pcChusu), height);
        EXPECT_EQ(c(1, pcRuikei), distance);
        EXPECT_EQ(c(1, pcDist), distance);
        // From there on the report is the report from the route's first benchmark, a pair
        // around the start included.
        for (long p = s + 1; p <= n; ++p) {
            const int row = static_cast<int>(2 * (p - s) + 1);
            EXPECT_EQ(c(row, pcChusu), heights[static_cast<std::size_t>(p)]) << "position " << p;
            EXPECT_EQ(c(row, pcRuikei), ruikei[static_cast<std::size_t>(p)]) << "position " << p;
        }
        EXPECT_EQ(c(static_cast<int>(2 * (n - s) + 1), pcDist), total);
        for (const RouteStartWant& w : t.byHand)
            if (w.position == s) {
                EXPECT_EQ(c(1, pcChusu), w.height) << "by hand";
                EXPECT_EQ(c(1, pcRuikei), w.ruikei) << "by hand";
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StartInsideTheRoute,
                         ::testing::Values(plainRoute(), shortPair("short_pair", 1), longPairWithoutItsThirdRow(),
                                           longPairWithItsThirdRow(), pairBeforeTheStart()),
    [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

}  // namespace prelim_start
