// The number formats the reports print with, each on both sides of its rounding edge and of
// zero: halves away from zero on the value's 15-digit form, carries into a new digit, a
// negative that rounds to zero keeping its sign, a zero (also a negative zero or a signed zero
// text) without one, trailing zeros kept to the last 0 placeholder, Null giving nothing (Empty a zero).

#include "support/CaseNames.h"

#include "vb/Format.h"

#include <gtest/gtest.h>

using vb::Variant;

namespace {

// Compares Format's text with a fixed string for rows held in five tables. Each row is an
// EdgeCase; a table's instantiation hands its rows one by one to the single parameterized test
// body, which reads them through GetParam. A lambda at the end of each table passes the row's
// index, pattern and expected text on for the case name. Rows share no state and need no order, so
// another edge is just another row, though one put in the middle shifts the index of those after
// it.
struct EdgeCase {
    // Rows fill this from a double, a text, vb::Null or an empty Variant, so the double -0.0 and
    // the text "-0.0" are separate inputs that must both lose the sign.
    Variant value;
    const char* pattern;
    const char* expected;
};

class VbFormatReportEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(VbFormatReportEdges, ShowsTheRuntimeText) {
    const EdgeCase& c = GetParam();
    // The streamed Format call without a pattern identifies the input when a row fails; for a Null
    // row it adds nothing.
    EXPECT_EQ(vb::Format(c.value, c.pattern), c.expected) << vb::Format(c.value) << " with " << c.pattern;
}

// The double 0.15 lies slightly below 0.15, yet its 15-digit form is exactly the half, so it gives
// 0.2; rounding the binary value would give 0.1. Likewise 9.95 carries to 10.0. The ±1.78e-12 pair
// stands for the residue of a subtraction: too small to show, but the negative one still prints
// its minus.
INSTANTIATE_TEST_SUITE_P(Tenths, VbFormatReportEdges, ::testing::Values(
    // Corrections and changes in mm: "#0.0" and "##0.0".
    EdgeCase{0.05, "#0.0", "0.1"}, EdgeCase{0.0499999, "#0.0", "0.0"}, EdgeCase{-0.05, "#0.0", "-0.1"},
    EdgeCase{-0.0499999, "#0.0", "-0.0"}, EdgeCase{0.0, "#0.0", "0.0"}, EdgeCase{-0.0, "#0.0", "0.0"},
    EdgeCase{0.15, "#0.0", "0.2"}, EdgeCase{0.35, "#0.0", "0.4"}, EdgeCase{-0.25, "#0.0", "-0.3"},
    EdgeCase{9.95, "#0.0", "10.0"}, EdgeCase{-9.95, "#0.0", "-10.0"}, EdgeCase{9.9499, "#0.0", "9.9"},
    EdgeCase{99.95, "##0.0", "100.0"}, EdgeCase{-0.04, "##0.0", "-0.0"}, EdgeCase{0.0, "##0.0", "0.0"},
    EdgeCase{1.7763568394002505e-12, "#0.0", "0.0"}, EdgeCase{-1.7763568394002505e-12, "#0.0", "-0.0"},
    EdgeCase{"-0.0", "##0.0", "0.0"}, EdgeCase{"-0", "#0.0", "0.0"}, EdgeCase{"+0.05", "#0.0", "0.1"},
    EdgeCase{"-0.05", "##0.0", "-0.1"}, EdgeCase{" -0.25 ", "#0.0", "-0.3"}, EdgeCase{vb::Null, "#0.0", ""}, EdgeCase{Variant(), "#0.0", "0.0"}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) {
        // Rows may share both pattern and expected text, as 0.05 and "+0.05" do here, and
        // GoogleTest needs unique names within an instantiation, hence the index.
        return testsupport::caseName(info.index, info.param.pattern, "is", info.param.expected);
    });

// 2.5 must give 3, which rounding halves to even would turn into 2. Placeholders set no maximum
// width: 9999.5 under "###0" becomes the five digits 10000. "####" has no 0 placeholder, so zero
// prints no digit at all and -0.4 leaves just its minus sign.
INSTANTIATE_TEST_SUITE_P(Wholes, VbFormatReportEdges, ::testing::Values(
    // Grade-2 corrections, temperatures, day counts: "#0", "##0", "###0" and "####".
    EdgeCase{0.5, "#0", "1"}, EdgeCase{0.49, "#0", "0"}, EdgeCase{-0.5, "#0", "-1"}, EdgeCase{-0.49, "#0", "-0"},
    EdgeCase{2.5, "#0", "3"}, EdgeCase{-2.5, "##0", "-3"}, EdgeCase{0.0, "#0", "0"}, EdgeCase{"-0.0", "#0", "0"},
    EdgeCase{1234.5, "###0", "1235"}, EdgeCase{9999.5, "###0", "10000"}, EdgeCase{0.0, "###0", "0"},
    EdgeCase{0.0, "####", ""}, EdgeCase{0.4, "####", ""}, EdgeCase{0.5, "####", "1"}, EdgeCase{30.0, "####", "30"},
    EdgeCase{-0.4, "####", "-"}, EdgeCase{vb::Null, "###0", ""}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) {
        return testsupport::caseName(info.index, info.param.pattern, "is", info.param.expected);
    });

// Rows just under a half guard against rounding twice: 0.37449 taken first to 0.3745 and then to
// three decimals would end as 0.375 instead of 0.374. In 9999.9995 the carry runs through every
// nine and adds an integer digit, giving 10000.000.
INSTANTIATE_TEST_SUITE_P(Heights, VbFormatReportEdges, ::testing::Values(
    // Heights and distances: "###0.000", "###0.0000", "####0.0000", "#0.000".
    EdgeCase{0.0005, "###0.000", "0.001"}, EdgeCase{0.00049, "###0.000", "0.000"},
    EdgeCase{-0.0005, "###0.000", "-0.001"}, EdgeCase{-0.00049, "###0.000", "-0.000"},
    EdgeCase{0.0, "###0.000", "0.000"}, EdgeCase{12.0005, "###0.000", "12.001"},
    EdgeCase{9999.9995, "###0.000", "10000.000"}, EdgeCase{1234.5 / 1000, "###0.000", "1.235"},
    EdgeCase{10.00005, "###0.0000", "10.0001"}, EdgeCase{10.000049, "###0.0000", "10.0000"},
    EdgeCase{-0.00005, "###0.0000", "-0.0001"}, EdgeCase{-0.000049, "###0.0000", "-0.0000"},
    EdgeCase{10.1 + 0.2, "###0.0000", "10.3000"}, EdgeCase{"+0.5123", "###0.0000", "0.5123"},
    EdgeCase{"-0.0000", "###0.0000", "0.0000"}, EdgeCase{12345.00005, "####0.0000", "12345.0001"},
    EdgeCase{0.12355, "####0.0000", "0.1236"}, EdgeCase{-0.12355, "####0.0000", "-0.1236"},
    EdgeCase{0.3745, "#0.000", "0.375"}, EdgeCase{0.37449, "#0.000", "0.374"}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) {
        return testsupport::caseName(info.index, info.param.pattern, "is", info.param.expected);
    });

// With an optional last place, rounding uses all the decimals and only then drops a trailing zero:
// 0.9995 under "#0.00#" becomes 1.000, then 1.00, while 1.2345 keeps its third digit as 1.235. The
// sign survives both steps, so -0.004 under "#0.0#" ends as -0.0.
INSTANTIATE_TEST_SUITE_P(Deviations, VbFormatReportEdges, ::testing::Values(
    // Standard deviations and sums: at least the 0 placeholders, trailing zeros kept to them.
    EdgeCase{1.5, "#0.00#", "1.50"}, EdgeCase{2.0, "#0.00#", "2.00"}, EdgeCase{0.0, "#0.00#", "0.00"},
    EdgeCase{1.2345, "#0.00#", "1.235"}, EdgeCase{1.23449, "#0.00#", "1.234"}, EdgeCase{0.9995, "#0.00#", "1.00"},
    EdgeCase{1.2, "#0.00#", "1.20"}, EdgeCase{1.005, "###0.00", "1.01"}, EdgeCase{1.0049, "###0.00", "1.00"},
    EdgeCase{9.995, "###0.00", "10.00"}, EdgeCase{1.5, "###0.00", "1.50"}, EdgeCase{0.005, "#0.00", "0.01"},
    EdgeCase{-0.005, "#0.00", "-0.01"}, EdgeCase{-0.0049, "#0.00", "-0.00"}, EdgeCase{2.345, "#0.0#", "2.35"},
    EdgeCase{2.3449, "#0.0#", "2.34"}, EdgeCase{2.3, "#0.0#", "2.3"}, EdgeCase{2.0, "#0.0#", "2.0"},
    EdgeCase{-1.255, "#0.0#", "-1.26"}, EdgeCase{0.0, "#0.0#", "0.0"}, EdgeCase{-0.004, "#0.0#", "-0.0"},
    EdgeCase{"2.35", "#0.0", "2.4"}, EdgeCase{"1.5", "#0.00#", "1.50"}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) {
        return testsupport::caseName(info.index, info.param.pattern, "is", info.param.expected);
    });

// A carry in the mantissa must move the exponent: 9.995e-6 rounds to 10.00E-06 and is shown as
// 1.00E-05. Zero gets the exponent +00. The single space does not read as a number, so it comes
// back unchanged.
INSTANTIATE_TEST_SUITE_P(DailyChanges, VbFormatReportEdges, ::testing::Values(
    // Daily changes: three significant digits in "0.00E+00".
    EdgeCase{1.925e-6, "0.00E+00", "1.93E-06"}, EdgeCase{-1.925e-6, "0.00E+00", "-1.93E-06"},
    EdgeCase{1.9249e-6, "0.00E+00", "1.92E-06"}, EdgeCase{9.995e-6, "0.00E+00", "1.00E-05"},
    EdgeCase{-9.995e-6, "0.00E+00", "-1.00E-05"}, EdgeCase{0.0, "0.00E+00", "0.00E+00"},
    EdgeCase{-0.0, "0.00E+00", "0.00E+00"}, EdgeCase{0.0034 / 1771, "0.00E+00", "1.92E-06"},
    EdgeCase{"1.925E-06", "0.00E+00", "1.93E-06"}, EdgeCase{" ", "0.00E+00", " "}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) {
        return testsupport::caseName(info.index, info.param.pattern, "is", info.param.expected);
    });

}  // namespace
