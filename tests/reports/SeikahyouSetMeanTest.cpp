// The mean of a forward/backward set on the ellipse results table: the two heights of the set
// averaged half up at the grade's unit on their decimal values (a grade-2 mean of 52.1030 and
// 52.1040 is 52.104, never a 52.1035 that prints 52.103 or 52.104 by binary rounding).

#include "SeikahyouFixture.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <ostream>

namespace seikahyou_set_mean_test {

namespace rc = reports::core;
using seikahyou_test::Row;

struct SetCase {
    std::string name;
    int tokyu;
    std::string first, second;  // the two heights of the set
    std::string setLine;        // the set's mean as its line holds it
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class SetMean : public seikahyou_test::SeikahyouJob, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetMean, OneHeightForTheSetsBenchmark) {
    const SetCase& c = GetParam();
    addRoute("0", "01000001",
             {{{"標石番号", "BM1"}, {"標高", "52.0000"}, {"観測年月日", "20230501"}, {"距離", "1000"}, {"測点数", "1"},
               {"中数", "0.1030"}},
              {{"標石番号", "BM2"}, {"RosenEndDataFlg", "-2"}, {"観測年月日", "20230502"}, {"距離", "1000"},
               {"測点数", "1"}},
              {{"標石番号", "BM2"}, {"RosenEndDataFlg", "-2"}, {"観測年月日", "20230503"}, {"距離", "1000"},
               {"測点数", "1"}, {"中数", "0.0010"}},
              {{"標石番号", "BM2"}, {"観測年月日", "20230504"}, {"距離", "1000"}, {"測点数", "1"}, {"中数", "0.1000"}},
              {{"標石番号", "BM3"}, {"RosenEndDataFlg", "-1"}}});
    const std::string daen = "KansokuSeikaDataDaen";
    addCorrection(daen, "0", "01000001", 1, "BM1", {{"標高", "52.0000"}, {"楕円補正値", "0"}});
    addCorrection(daen, "0", "01000001", 2, "BM2", {{"標高", c.first}, {"楕円補正値", "0"}});
    addCorrection(daen, "0", "01000001", 3, "BM2", {{"標高", c.second}, {"楕円補正値", "0"}});
    build(request(rc::SeikahyouKind::Daen, false, "", c.tokyu));
    const std::vector<std::string> got = read(rc::seikahyouDataTable(rc::SeikahyouKind::Daen), {"Col100", "Col108", "Col201", "Col208"});
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[2].substr(got[2].find("|FBSET|")), "|FBSET|" + c.setLine) << got[2];
}

INSTANTIATE_TEST_SUITE_P(
    Grades, SetMean,
    ::testing::Values(SetCase{"grade1_half_up", 1, "52.1030", "52.1035", "52.1033"},
                      SetCase{"grade2_half_of_the_last_digit_up", 2, "52.1030", "52.1040", "52.1040"},
                      SetCase{"grade2_below_half_down", 2, "52.1030", "52.1035", "52.1030"}),
    testsupport::ByNameMember());

}  // namespace seikahyou_set_mean_test
