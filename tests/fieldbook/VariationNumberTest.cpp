// The variation grid's number texts (var::CellFormat, fieldbook/core/VariationText.h) against Format
// itself, over a generated table of values: the previous heights in their fixed format and
// the variation in millimetres through the 15-digit value of the difference in metres.

#include "fieldbook/core/LevellingText.h"
#include "fieldbook/core/VariationText.h"
#include "vb/Conversion.h"
#include "vb/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace fieldbook;

namespace {

// Values that decide a rounding: both signs, zero and minus zero, halves at each pattern's
// last decimal (and at three more decimals, the millimetres' last) with the doubles either
// side of them, values beyond the quick path's range either way, texts read back as the grid
// holds them, differences of two four-decimal heights, and random values over every magnitude.
std::vector<double> table() {
    std::vector<double> v = {0.0,      -0.0,       1e-7,      -1e-7,         4.9999e-5,     5e-5,
                             -5e-5,    0.00005,    0.0034999999999998, -0.0034999999999998, 1e11, -1e11,
                             1e12,     123456789012.34567,  -99999999999.99995,  1e15,          -1e15,
                             1e20,     999999.99995,        -999999.99995,       0.99995,       9.5,
                             -9.5,     0.5,        -0.5,      0.05,          -0.05,         1e-300,
                             -1e-300,  std::numeric_limits<double>::denorm_min()};
    for (int scale = 0; scale <= 7; ++scale) {
        const double unit = std::pow(10.0, -scale);
        for (double k : {0.0, 1.0, 2.0, 7.0, 12.0, 99.0, 100.0, 12345.0, 999999.0, 26154.0, 123456789.0}) {
            const double half = (k + 0.5) * unit;
            for (double x : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300)}) {
                v.push_back(x);
                v.push_back(-x);
            }
        }
    }
    std::mt19937_64 rng(92);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-8, 13);
    std::uniform_int_distribution<long long> tenThousandths(-2000000000LL, 2000000000LL);
    char buf[64];
    for (int i = 0; i < 40000; ++i) {
        const double x = mantissa(rng) * std::pow(10.0, exponent(rng));
        v.push_back(i % 2 ? -x : x);
        // Heights as the grid holds them, and the differences the variation is made of.
        const long long a = tenThousandths(rng), b = tenThousandths(rng) % 100000;
        std::snprintf(buf, sizeof buf, "%lld.%04lld", a / 10000, std::llabs(a % 10000));
        const double h = lv::val(std::string(a < 0 && a > -10000 ? "-" : "") + buf);
        v.push_back(h);
        v.push_back(h - (h + static_cast<double>(b) / 10000));
        v.push_back(h - lv::val(buf) - static_cast<double>(b) / 1e4);
    }
    return v;
}

TEST(VariationNumber, FixedTextsAreFormats) {
    const std::vector<double> values = table();
    for (const std::string pattern : {"###0.0000", "#0.0", "#0", "##0.000", "#0.0000000"}) {
        const var::CellFormat text(pattern);
        for (double x : values) {
            ASSERT_EQ(text(x), vb::Format(vb::Variant(x), pattern)) << pattern << " " << x;
        }
    }
}

TEST(VariationNumber, MillimetresAreTheFifteenDigitValueTimesAThousand) {
    const std::vector<double> values = table();
    for (const std::string pattern : {"#0.0", "#0", "##0.00"}) {
        const var::CellFormat text(pattern);
        for (double metres : values) {
            const double mm = lv::decimal15(metres) * 1000;
            ASSERT_EQ(text.millimetres(metres), vb::Format(vb::Variant(mm), pattern)) << pattern << " " << metres;
        }
    }
}

// A pattern that is no fixed one goes to Format as it did.
TEST(VariationNumber, OtherPatternsGoToFormat) {
    struct Case {
        std::string pattern;
        double x;
    };
    for (const Case& c : std::vector<Case>{{"0.0;(0.0)", -1.25}, {"0.0;(0.0)", 0.0031}, {"#,##0.00", 12345.675}}) {
        const var::CellFormat text(c.pattern);
        EXPECT_EQ(text(c.x), lv::fmt(c.x, c.pattern)) << c.pattern << " " << c.x;
        EXPECT_EQ(text.millimetres(c.x), lv::fmt(lv::decimal15(c.x) * 1000, c.pattern)) << c.pattern << " " << c.x;
    }
}

}  // namespace
