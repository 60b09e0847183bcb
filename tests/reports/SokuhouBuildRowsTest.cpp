// Values of the preliminary report's rows: the cumulative distance shown after a "-3" row (a
// short pair's forward benchmark, or a route end) is that row's own, and a temperature stored
// as 0 with no rod correction beside it (never measured) prints blank, by the one rule the
// results tables follow.

#include "SokuhouFixture.h"
#include "reports/core/SeikahyouRowsText.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <ostream>

namespace sokuhou_test {

struct CumulativeCase {
    std::string name;
    int markedRow;  // index of the row marked "-3" (-1: none)
    std::vector<std::string> shown;  // Col102 of the six rows
};
void PrintTo(const CumulativeCase& c, std::ostream* os) { *os << c.name; }

class CumulativeAfterMark : public SokuhouJob, public ::testing::WithParamInterface<CumulativeCase> {};

// Six rows of 累計 1100 .. 1600: the first and the last show theirs, the row after a "-3" row
// its own (never the report's first).
TEST_P(CumulativeAfterMark, ShowsTheRowsOwnCumulativeDistance) {
    const CumulativeCase& c = GetParam();
    std::vector<Row> rows = ordinaryRows(6);
    if (c.markedRow >= 0) rows[static_cast<std::size_t>(c.markedRow)]["RosenEndDataFlg"] = "-3";
    addReport(rows);
    chain();
    EXPECT_EQ(workColumn("SokuhoData", "Col102"), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, CumulativeAfterMark,
    ::testing::Values(CumulativeCase{"no_mark", -1, {"1100", "<Null>", "<Null>", "<Null>", "<Null>", "1600"}},
                      CumulativeCase{"pair_forward_benchmark", 1, {"1100", "<Null>", "1300", "<Null>", "<Null>", "1600"}},
                      CumulativeCase{"mark_before_the_last_row", 4, {"1100", "<Null>", "<Null>", "<Null>", "<Null>", "1600"}}),
    testsupport::ByNameMember{});

struct TemperatureCase {
    std::string name;
    vb::Variant sign, temperature, rodCorrection;
    std::string shown;  // Col205, "<Null>" for blank
};
void PrintTo(const TemperatureCase& c, std::ostream* os) { *os << c.name; }

class TemperatureShown : public SokuhouJob, public ::testing::WithParamInterface<TemperatureCase> {};

TEST_P(TemperatureShown, BlankWhereNeverMeasured) {
    const TemperatureCase& c = GetParam();
    std::vector<Row> rows = ordinaryRows(3);
    rows[1]["温度符号"] = c.sign;
    rows[1]["温度"] = c.temperature;
    rows[1]["補正値"] = c.rodCorrection;
    addReport(rows);
    chain();
    EXPECT_EQ(workColumn("SokuhoData", "Col205")[1], c.shown);
    // The one rule the results tables print by.
    const std::string signedText = (c.sign.isNull() ? "" : vb::CStr(c.sign)) +
                                   (c.temperature.isNull() ? "" : vb::CStr(c.temperature));
    EXPECT_EQ(rc::temperatureNotGiven(signedText, c.rodCorrection.isNull() ? "" : vb::CStr(c.rodCorrection)),
              c.shown == "<Null>");
}

INSTANTIATE_TEST_SUITE_P(
    Temperatures, TemperatureShown,
    ::testing::Values(TemperatureCase{"zero_without_correction", vb::Null, vb::Variant("0"), vb::Null, "<Null>"},
                      TemperatureCase{"signed_zero_without_correction", vb::Variant("+"), vb::Variant("0"),
                                      vb::Variant(" "), "<Null>"},
                      TemperatureCase{"zero_with_its_correction", vb::Null, vb::Variant("0"), vb::Variant("0.0"), "0"},
                      TemperatureCase{"measured_without_correction", vb::Variant("-"), vb::Variant("3"), vb::Null, "-3"},
                      TemperatureCase{"none_stored", vb::Null, vb::Null, vb::Null, "<Null>"}),
    testsupport::ByNameMember{});

}  // namespace sokuhou_test
