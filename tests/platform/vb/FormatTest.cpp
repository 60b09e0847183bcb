#include "VbTestUtil.h"
#include "support/CaseNames.h"

#include "vb/DateTime.h"
#include "vb/FixedFormat.h"
#include "vb/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <random>
#include <limits>
#include <string>
#include <utility>
#include <vector>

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

// The edges of the number path: ties on the 15-digit decimal form (not on the
// binary value), the limit of 15 significant digits, negative zero, values far
// from 1, and each way the sections are chosen.
INSTANTIATE_TEST_SUITE_P(Edges, VbFormatNumbers, ::testing::Values(
    // Binary values just below a tie round up, because their 15-digit form is the tie.
    FormatCase{0.49999999999999994, "0", "1"}, FormatCase{0.15, "0.0", "0.2"}, FormatCase{1.45, "0.0", "1.5"},
    FormatCase{9.995, "0.00", "10.00"}, FormatCase{0.045, "0.00", "0.05"}, FormatCase{-9.995, "0.00", "-10.00"},
    FormatCase{0.4499999, "0.0", "0.4"}, FormatCase{99.95, "0.0", "100.0"}, FormatCase{0.95, "0", "1"},
    FormatCase{0.94999, "0.0", "0.9"}, FormatCase{0.0, "0.0000", "0.0000"},
    // 15 significant digits and no more.
    FormatCase{123456789012345.6, "0", "123456789012346"}, FormatCase{1e15, "0", "1000000000000000"},
    FormatCase{1234567890123456789.0, "0", "1234567890123460000"}, FormatCase{1e16, "0", "10000000000000000"},
    FormatCase{0.1 + 0.2, "0.0000000000000000", "0.3000000000000000"},
    FormatCase{0.1, "0.00000000000000000000", "0.10000000000000000000"},
    FormatCase{2.5e-16, "0.000000000000000", "0.000000000000000"},
    FormatCase{5e-16, "0.000000000000000", "0.000000000000001"},
    FormatCase{0.000001234, "0.000000000", "0.000001234"}, FormatCase{123.456, "0", "123"},
    // The 15-digit form itself rounds ties to even, on both sides of 1e15 and of 2^-26.
    FormatCase{123456789012345.5, "0", "123456789012346"}, FormatCase{123456789012344.5, "0", "123456789012344"},
    FormatCase{999999999999999.9, "0.0", "1000000000000000.0"}, FormatCase{1e15 + 2, "0", "1000000000000000"},
    FormatCase{1.4901161193847656e-8, "0.00000000000000000000000", "0.00000001490116119384770"},
    FormatCase{1.4e-8, "0.0000000000", "0.0000000140"}, FormatCase{1.49e-8, "0.00000000E+00", "1.49000000E-08"},
    FormatCase{999999999999999.0, "#,##0", "999,999,999,999,999"},
    // Negative zero is zero; tiny negatives keep their sign.
    FormatCase{-0.0, "0.000", "0.000"}, FormatCase{-0.0, "0;(0);\"zero\"", "zero"},
    FormatCase{-1e-20, "0.00", "-0.00"}, FormatCase{1e-20, "0.00", "0.00"},
    FormatCase{-0.0004, "0.000;(0.000)", "(0.000)"}, FormatCase{-0.00049, "#", "-"},
    // Huge and tiny values.
    FormatCase{1e21, "0.00", "1000000000000000000000.00"}, FormatCase{1e20, "#,##0", "100,000,000,000,000,000,000"},
    FormatCase{999999.5, "#,##0", "1,000,000"}, FormatCase{1e100, "0.00E+00", "1.00E+100"},
    FormatCase{1e-300, "0.00E+00", "1.00E-300"}, FormatCase{2.2250738585072014e-308, "0.00E+00", "2.23E-308"},
    FormatCase{-1.7976931348623157e308, "0.0E+0", "-1.8E+308"},
    // Exponent forms: carry into a new digit, one digit, lower case, several integer digits.
    FormatCase{9.995, "0.00E+00", "1.00E+01"}, FormatCase{9.9999, "0.0E+0", "1.0E+1"},
    FormatCase{12345, "0.0E+0", "1.2E+4"}, FormatCase{12345, "0.00e-00", "1.23e04"},
    FormatCase{0.00012345, "0.00e-00", "1.23e-04"}, FormatCase{12345, "##0.0E+00", "123.5E+02"},
    FormatCase{0.5, "0E+00", "5E-01"}, FormatCase{-0.0, "0.00E+00", "0.00E+00"},
    FormatCase{1234.5, "0.00E+00 \"m\"", "1.23E+03 m"},
    // Percent and scaling commas.
    FormatCase{0.005, "0%", "1%"}, FormatCase{0.0049, "0%", "0%"}, FormatCase{-0.256, "0.0%", "-25.6%"},
    FormatCase{1500, "0,", "2"}, FormatCase{1234567, "0,,.0", "1.2"}, FormatCase{-1500, "#,##0,", "-2"},
    // Sections: an empty negative or zero section falls back to the first; a quoted ';' is no separator.
    FormatCase{-5, "0;", "-5"}, FormatCase{0.0, "0;(0);", "0"}, FormatCase{-0.001, "0.00;(0.00);\"-\"", "(0.00)"},
    FormatCase{0.0, "0.00;(0.00);\"-\"", "-"}, FormatCase{12, "0\";\"0", "1;2"}, FormatCase{12, "0\\;0", "1;2"},
    FormatCase{-2.5, "0.0;\"minus \"0.0", "minus 2.5"}, FormatCase{1234.5, "#,##0.0;-#,##0.0", "1,234.5"},
    // Placeholders: none at all, hashes only, zeros before hashes.
    FormatCase{5, "\"abc\"", "5abc"}, FormatCase{0.0, "#,###", ""}, FormatCase{0.4, "#.##", ".4"},
    FormatCase{1234567.0, "#,###", "1,234,567"}, FormatCase{12.0, "0#", "12"}, FormatCase{7.0, "0#", "07"},
    FormatCase{1234.5678, "0.0000", "1234.5678"}, FormatCase{-1234.5678, "#,##0.0", "-1,234.6"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return testsupport::caseName(info.index, info.param.pattern, "is", info.param.expected); });

// The same pattern used with many values, and many patterns in turn, gives what
// each call alone gives (patterns are kept between calls).
TEST(VbFormat, RepeatedAndInterleavedPatternsGiveTheSameTexts) {
    const char* patterns[] = {"0.0000", "#,##0.0", "0.0", "yyyy/mm/dd", "0;(0);\"zero\"", "@@@@/@@/@@", "0.00E+00"};
    const double values[] = {0.0, -0.0, 1.5, -2.25, 45296.5, 1234567.891, -0.00004};
    std::vector<std::string> first;
    for (const char* p : patterns)
        for (double v : values) first.push_back(vb::Format(Variant(v), p));
    for (int round = 0; round < 3; ++round) {
        size_t i = 0;
        for (const char* p : patterns)
            for (double v : values) EXPECT_EQ(vb::Format(Variant(v), p), first[i++]) << p << " " << v;
    }
    // Many distinct patterns (more than any cache keeps) still format correctly.
    for (int i = 0; i < 2000; ++i) {
        const std::string p = "0\"#" + std::to_string(i) + "\"";
        EXPECT_EQ(vb::Format(Variant(7), p), "7#" + std::to_string(i));
    }
    EXPECT_EQ(vb::Format(Variant(1.5), "0.0000"), "1.5000");
}

// Texts longer than a cell's: many integer digits, many decimals, long literals.
TEST(VbFormat, LongTextsComeWhole) {
    const std::string zeros100(100, '0');
    EXPECT_EQ(vb::Format(Variant(1e100), "0"), "1" + zeros100);
    EXPECT_EQ(vb::Format(Variant(-1e100), "0.00"), "-1" + zeros100 + ".00");
    std::string grouped = "100";
    for (int i = 0; i < 66; ++i) grouped += ",000";
    EXPECT_EQ(vb::Format(Variant(1e200), "#,##0"), grouped);
    EXPECT_EQ(vb::Format(Variant(0.5), "0." + std::string(150, '0')), "0.5" + std::string(149, '0'));
    EXPECT_EQ(vb::Format(Variant(25), "0\"" + std::string(130, 'x') + "\"0"), "2" + std::string(130, 'x') + "5");
    EXPECT_EQ(vb::Format(Variant::date(45296.0), "yyyy\"" + std::string(130, 'x') + "\"dd"),
              "2024" + std::string(130, 'x') + "05");
}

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

// The writers' fixed-decimal path gives Format's texts on both sides of its short range
// (1e-6 to below 1e15, up to 8 decimals), at halves, carries and minus values that round to
// zero; and its read-back gives what Val gives.
TEST(VbFixedFormat, WritesFormatsTextsAndReadsBackAsVal) {
    const double values[] = {0.0, -0.0, 0.5, -0.5, 0.05, 1.005, 2.675, 9.9995, -9.9995, 999999.99995, 0.00005,
                             -0.00004999, 1e-6, 0.9999999e-6, 1e-7, 123456789012345.0, 999999999999999.4, 1e15,
                             -1e15, 5e20, 144.49999999999997, 1.0000500000000001, 0.1 + 0.2, 1234.56785};
    for (const char* pattern : {"#0", "#0.0", "###0.000", "###0.0000", "0.00000000", "0.000000000"}) {
        const int decimals = vb::fixedDecimals(pattern);
        ASSERT_GE(decimals, 0) << pattern;
        for (double x : values) {
            const std::string text = vb::formatFixed(x, decimals);
            EXPECT_EQ(text, vb::Format(vb::Variant(x), pattern)) << pattern << " " << x;
            EXPECT_EQ(vb::readDecimal(text), vb::Val(std::string_view(text))) << text;
        }
    }
    for (const char* t : {"", "  ", "-", ".", "12.", ".5", "-0", "+3.5", "1e3", "12a", "&H10", " 7 ", "1..2"})
        EXPECT_EQ(vb::readDecimal(t), vb::Val(std::string_view(t))) << "[" << t << "]";
    double d = 1;
    EXPECT_FALSE(vb::plainDecimal("1" + std::string(400, '0'), d));  // out of range: Val decides
    EXPECT_TRUE(vb::plainDecimal("-0.000", d));
    EXPECT_TRUE(std::signbit(d));
}

// The fixed-decimal writer's quick path (one multiplication) against the 15 digits worked out
// exactly, on values as the grids hold them (sums of 4-decimal figures), values at and beside
// halves of the last decimal, and values over the whole short range: the same text each time.
TEST(VbFixedFormat, QuickPathGivesTheExactDigitsText) {
    std::mt19937_64 rng(20261217);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i) {
        const double a = std::floor(unit(rng) * 4e6) / 1e4, b = std::floor(unit(rng) * 4e4) / 1e4;
        values.insert(values.end(), {a + b, a - b, (a + b) / 2, a * 0.1, b / 3});
        const int d = static_cast<int>(unit(rng) * 9);
        const double half = (std::floor(unit(rng) * 1e6) + 0.5) / std::pow(10.0, d);
        values.insert(values.end(), {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300), -half,
                                     half * (1 + 1e-12), half * (1 - 1e-12)});
        values.push_back(std::pow(10.0, unit(rng) * 21 - 6) * (unit(rng) < 0.5 ? -1 : 1));
    }
    for (const double x : values) {
        if (!(std::fabs(x) >= 1e-6 && std::fabs(x) < 1e15)) continue;
        for (int decimals = 0; decimals <= 8; ++decimals)
            ASSERT_EQ(vb::detail::formatFixedShort(x, decimals), vb::detail::formatFixedExact(x, decimals))
                << std::setprecision(17) << x << " with " << decimals << " decimals";
    }
}
