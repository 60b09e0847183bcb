#include "VbTestUtil.h"
#include "support/CaseNames.h"

#include "vb/DateTime.h"
#include "vb/Format.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>

using vb::Variant;

namespace {

struct FormatCase {
    Variant value;
    const char* pattern;
    const char* expected;
};

class VbFormatNumbers : public ::testing::TestWithParam<FormatCase> {};

TEST_P(VbFormatNumbers, ShowsTheRuntimeText) {
    const auto& c = GetParam();
    EXPECT_EQ(vb::Format(c.value, c.pattern), c.expected) << vb::Format(c.value) << " with " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(Patterns, VbFormatNumbers, ::testing::Values(
    // Ties round half away from zero on the decimal form.
    FormatCase{2.5, "0", "3"}, FormatCase{-2.5, "0", "-3"}, FormatCase{0.5, "0", "1"},
    FormatCase{1.5, "0", "2"}, FormatCase{0.125, "0.00", "0.13"}, FormatCase{2.675, "0.00", "2.68"},
    FormatCase{1.005, "0.00", "1.01"}, FormatCase{-0.125, "0.00", "-0.13"},
    FormatCase{0.1234 + 0.00005, "0.0000", "0.1235"}, FormatCase{32767.5, "0", "32768"},
    // A negative value rounding to zero keeps its sign, as the runtime shows it.
    FormatCase{-0.0004, "0.000", "-0.000"}, FormatCase{-0.04, "#0.0", "-0.0"},
    // Heights and differences by grade.
    FormatCase{10.5, "###0.000", "10.500"}, FormatCase{0.5, "###0.000", "0.500"},
    FormatCase{-1.2345, "###0.0000", "-1.2345"}, FormatCase{12345.6789, "###0.000", "12345.679"},
    FormatCase{1234.56785, "####0.0000", "1234.5679"}, FormatCase{10.12345, "####0.####", "10.1235"},
    FormatCase{10.0, "####0.####", "10."}, FormatCase{12.3, "####0.0###", "12.3"},
    FormatCase{0.000049, "####0.0###", "0.0"}, FormatCase{1.5, "#0.0#", "1.5"},
    FormatCase{1.25, "#0.0#", "1.25"}, FormatCase{1.255, "#0.0#", "1.26"}, FormatCase{3.2, "#0.00#", "3.20"},
    FormatCase{-0.3, "#0.0", "-0.3"}, FormatCase{0.04, "#0", "0"}, FormatCase{5, "##0.0", "5.0"},
    FormatCase{12.34, "#0.000#", "12.340"}, FormatCase{5, "00.####", "05."},
    // Temperatures "##.0": no leading zero.
    FormatCase{5, "##.0", "5.0"}, FormatCase{0.0, "##.0", ".0"}, FormatCase{-0.04, "##.0", "-.0"},
    FormatCase{23.45, "##.0", "23.5"}, FormatCase{0.5, "#.00", ".50"},
    // Whole numbers and fixed digits.
    FormatCase{5, "00", "05"}, FormatCase{123, "00", "123"}, FormatCase{7, "0000-", "0007-"},
    FormatCase{1, "000", "001"}, FormatCase{0.0, "##", ""}, FormatCase{3, "##", "3"},
    FormatCase{15, "##", "15"}, FormatCase{0.0, "#", ""}, FormatCase{1234, "####", "1234"},
    FormatCase{12345, "####", "12345"}, FormatCase{1234.5, "####", "1235"}, FormatCase{-3, "##0", "-3"},
    FormatCase{42, "0000000000", "0000000042"}, FormatCase{3.14159, "000000.00", "000003.14"},
    // Thousands, scaling, percent, literals, sections.
    FormatCase{1234567.891, "#,##0.00", "1,234,567.89"}, FormatCase{-1234, "#,##0", "-1,234"},
    FormatCase{999.5, "#,##0", "1,000"}, FormatCase{1234567, "#,##0,", "1,235"},
    FormatCase{0.256, "0.0%", "25.6%"}, FormatCase{5, "\\$0", "$5"}, FormatCase{-5, "\\$0", "-$5"},
    FormatCase{5, "0\" km\"", "5 km"}, FormatCase{5, "(0)", "(5)"}, FormatCase{-5, "0;(0)", "(5)"},
    FormatCase{5, "0;(0)", "5"}, FormatCase{0.0, "0;(0);\"zero\"", "zero"}, FormatCase{0.0, "0;(0)", "0"},
    FormatCase{-5, "0;;\"zero\"", "-5"}, FormatCase{12.5, "0.0\\m", "12.5m"},
    // Scientific notation of the daily change.
    FormatCase{0.0, "0.00E+00", "0.00E+00"}, FormatCase{0.000123, "0.00E+00", "1.23E-04"},
    FormatCase{-0.0001234, "0.00E+00", "-1.23E-04"}, FormatCase{12345, "0.00E+00", "1.23E+04"},
    FormatCase{9.999, "0.00E+00", "1.00E+01"}, FormatCase{0.000125, "0.00E+00", "1.25E-04"},
    FormatCase{1.5e-7, "0.00E-00", "1.50E-07"}, FormatCase{1.5e7, "0.00E-00", "1.50E07"},
    // Texts that read as numbers are numbers; other texts come back unchanged.
    FormatCase{"12.5", "0.00", "12.50"}, FormatCase{" 3 ", "000", "003"}, FormatCase{"abc", "0.00", "abc"},
    FormatCase{" ", "0.00E+00", " "}, FormatCase{"", "0", ""}, FormatCase{"2024/01/05", "0", "2024/01/05"},
    FormatCase{true, "0", "-1"}, FormatCase{Variant(), "0.00", "0.00"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return testsupport::caseName(info.index, info.param.pattern, "is", info.param.expected); });

TEST(VbFormat, NullAndNoPattern) {
    EXPECT_EQ(vb::Format(vb::Null, "0.00"), "");
    EXPECT_EQ(vb::Format(vb::Null), "");
    EXPECT_EQ(vb::Format(Variant()), "");
    EXPECT_EQ(vb::Format(0.5), "0.5");
    EXPECT_EQ(vb::Format(1e16), "1E+16");
    EXPECT_EQ(vb::Format(12.0), "12");
    EXPECT_EQ(vb::Format("text"), "text");
    EXPECT_EQ(vb::Format(Variant::date(45296.0)), "2024/01/05");
}

class VbFormatDates : public ::testing::TestWithParam<FormatCase> {};

TEST_P(VbFormatDates, ShowsTheRuntimeText) {
    const auto& c = GetParam();
    EXPECT_EQ(vb::Format(c.value, c.pattern), c.expected) << c.pattern;
}

const double kJan5 = 45296.0;                                       // 2024/01/05, a Friday
const double kJan5Time = kJan5 + (13 * 3600 + 4 * 60 + 5) / 86400.0;  // 13:04:05
const double kMorning = kJan5 + (9 * 3600 + 7 * 60 + 3) / 86400.0;   // 09:07:03

INSTANTIATE_TEST_SUITE_P(Patterns, VbFormatDates, ::testing::Values(
    FormatCase{Variant::date(kJan5), "yyyy/mm/dd", "2024/01/05"},
    FormatCase{Variant::date(kJan5), "YYYY/MM/DD", "2024/01/05"},
    FormatCase{Variant::date(kJan5), "yy/m/d", "24/1/5"},
    FormatCase{Variant::date(kJan5Time), "yyyy/mm/dd hh:nn:ss", "2024/01/05 13:04:05"},
    FormatCase{Variant::date(kMorning), "h:nn:ss", "9:07:03"},
    FormatCase{Variant::date(kMorning), "hh:mm", "09:07"},
    FormatCase{Variant::date(kMorning), "h:m:s", "9:7:3"},
    FormatCase{Variant::date(kJan5), "yyyymmdd", "20240105"},
    FormatCase{Variant::date(kJan5), "yyyy年m月d日", "2024年1月5日"},
    FormatCase{Variant::date(kJan5), "ggge年mm月dd日", "令和6年01月05日"},
    FormatCase{"2019/04/30", "ggge年mm月dd日", "平成31年04月30日"},
    FormatCase{"2019/05/01", "ggge年mm月dd日", "令和1年05月01日"},
    FormatCase{"1989/01/07", "gge", "昭64"},
    FormatCase{"1989/01/08", "gee", "H01"},
    FormatCase{Variant::date(kJan5), "\\d\\a\\y d \"of\" m", "day 5 of 1"},
    FormatCase{Variant::date(kJan5), "w q ddd", "6 1 Fri"},
    FormatCase{"2024/01/05", "yyyy/mm/dd", "2024/01/05"},
    FormatCase{"2024-1-5 13:04:05", "yyyy/mm/dd", "2024/01/05"},
    FormatCase{45296.0, "yyyy/mm/dd", "2024/01/05"},
    FormatCase{"45296", "yyyy/mm/dd", "2024/01/05"},  // a number text is a day serial
    FormatCase{"abc", "yyyy/mm/dd", "abc"},
    FormatCase{"12/3x", "yyyy/mm/dd", "12/3x"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return testsupport::caseName(info.index, info.param.pattern, "is", info.param.expected); });

INSTANTIATE_TEST_SUITE_P(TextPatterns, VbFormatDates, ::testing::Values(
    FormatCase{"20240105", "@@@@/@@/@@", "2024/01/05"},
    FormatCase{"240105", "@@@@/@@/@@", "  24/01/05"},
    FormatCase{"1234567890", "@@@@/@@/@@", "123456/78/90"},
    FormatCase{"ab", "&&&&", "ab"},
    FormatCase{"ab", "!@@@@", "ab  "},
    FormatCase{"abc", ">", "ABC"},
    FormatCase{"ABC", "<@@@@", " abc"},
    FormatCase{20240105, "@@@@/@@/@@", "2024/01/05"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return testsupport::caseName(info.index, info.param.pattern, "is", info.param.expected); });

}  // namespace

namespace {

// Values no pattern can show: the runtime's overflow error, never a crash or a made-up text.
TEST(VbFormat, ValuesBeyondTheNumberRangeOverflow) {
    const std::pair<double, const char*> cases[] = {
        {1e308, "0.00E+00%"},  // finite, but infinite once scaled by the percent sign
        {1e308, "0.00%"},
        {std::numeric_limits<double>::infinity(), "0.00E+00"},
        {-std::numeric_limits<double>::infinity(), "#,##0"},
        {std::numeric_limits<double>::quiet_NaN(), "0.00E+00"},
        {1e300, "yyyy/mm/dd"},
    };
    for (const auto& [value, pattern] : cases)
        EXPECT_EQ(errorNumberOf([&] { vb::Format(Variant(value), pattern); }), 6) << value << " with " << pattern;
    // The largest finite values still format.
    EXPECT_EQ(vb::Format(Variant(1e308), "0.00E+00"), "1.00E+308");
}

}  // namespace
