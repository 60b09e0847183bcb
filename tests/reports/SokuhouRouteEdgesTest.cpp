// The preliminary report of a two-round-trip route whose group is saved in two runs apart: a
// short pair whose first leg ends the route before it in route order (another group's) and
// whose second leg opens the report is one pair in the subtotal.

#include "SokuhouFixture.h"

#include <gtest/gtest.h>

namespace sokuhou_test {

namespace {

struct SplitAcrossRunsCase {
    std::string name;
    std::string lastOfRouteBefore;  // the last benchmark of 00000201, saved between the group's runs
    std::string subtotal;
};
void PrintTo(const SplitAcrossRunsCase& c, std::ostream* os) { *os << c.name; }

class SokuhouSplitAcrossRuns : public SokuhouJob, public ::testing::WithParamInterface<SplitAcrossRunsCase> {
protected:
    // A levelled results row of data kind "1".
    static std::vector<vb::Variant> result(const std::string& route, int order, const std::string& bench,
                                           const std::string& date, const vb::Variant& distance) {
        return {"A", kProject, route, order, "1", bench, date, distance, date.empty() ? vb::Null : vb::Variant("0.1000")};
    }
};

}  // namespace

// Group 0001 saved as 00000101 (A, B) and, behind 00000201 (X, BM2, then 3F or 3), as 01000101
// (BM2, 3B, BM4), each run from SaveOrder 1. The report of 01000101 opens on BM2→3B (600 m);
// where 00000201 ends on BM2→3F (1000 m) that is the pair's second leg, counted in the route
// before (the legs' mean there), and the subtotal is 3B→BM4 alone: 1000. Where 00000201 ends
// on a plain benchmark it is an ordinary section: 600 + 1000.
TEST_P(SokuhouSplitAcrossRuns, PairSplitWithTheRouteBeforeInRouteOrderCountsOnce) {
    const SplitAcrossRunsCase& c = GetParam();
    const std::string route = "01000101";
    ravo::test::ProgramFolder::insertRows(
        dbPath, "KansokuSeikaData",
        {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "標石番号", "観測年月日", "距離", "中数"},
        {result("00000101", 1, "A", "20230401", "300"), result("00000101", 2, "B", "", vb::Null),
         result("00000201", 1, "X", "20230402", "500"), result("00000201", 2, "BM2", "20230402", "1000"),
         result("00000201", 3, c.lastOfRouteBefore, "", vb::Null), result(route, 1, "BM2", "20230403", "600"),
         result(route, 2, "3B", "20230403", "1000"), result(route, 3, "BM4", "", vb::Null)});
    addHead(route, "1", "器械A", "2023");
    std::vector<Row> rows = ordinaryRows(3);
    const char* benches[] = {"BM2", "3B", "BM4"};
    const char* distances[] = {"600", "1000", ""};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i]["標石番号"] = benches[i];
        rows[i]["距離"] = *distances[i] ? vb::Variant(distances[i]) : vb::Null;
    }
    rows[2]["速報EndDataFlg"] = "-1";
    rows[2]["観測年月日"] = vb::Null;
    addReport(rows, route, "1");
    chain("1", route);
    const std::vector<std::string> col102 = workColumn("SokuhoData", "Col102");
    ASSERT_EQ(col102.size(), 3u);
    EXPECT_EQ(workColumn("SokuhoData", "Col101")[2], "[小計]");
    EXPECT_EQ(col102[2], c.subtotal);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SokuhouSplitAcrossRuns,
                         ::testing::Values(SplitAcrossRunsCase{"route_before_ends_on_the_pairs_first_leg", "3F", "1000"},
                                           SplitAcrossRunsCase{"route_before_ends_on_a_plain_benchmark", "3", "1600"}),
                         [](const ::testing::TestParamInfo<SplitAcrossRunsCase>& i) { return i.param.name; });

}  // namespace sokuhou_test
