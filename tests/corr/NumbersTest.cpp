// The quick number texts of the correction grids give exactly what the runtime's Val and
// Format give, for plain texts and fixed patterns and for everything that goes the general way.

#include "corr/core/Corr.h"
#include "corr/core/Numbers.h"

#include "vb/NumberText.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

namespace d = corr::core::detail;

// Val, Format or an error number, as a text to compare.
template <class F>
std::string outcome(F f) {
    try {
        return f();
    } catch (const vb::Error& e) {
        return "error " + std::to_string(e.Number);
    }
}

std::string bits(double x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a", x);
    return buf;
}

const std::vector<std::string> kPatterns = {"###0.0000", "###0.000", "##0.0", "##0", "0.0000", "0.000",
                                            "#0.0#",     "#.00",     "0.00E+00",
                                            "0.0E+0",    "0.000E+000", "0.00E-00", "0.E+00",   "00.00E+00"};

std::vector<double> sampleValues() {
    std::vector<double> v = {0,         -0.0,      0.5,        -0.5,       2.5,        -2.5,       0.00005,
                             -0.00005,  0.00004,   -0.00004,   0.99995,    9999.99995, -9999.99995, 1.00005,
                             0.123456789, 1e15,    -1e15,      123456789012345.6, 1e20, 1e-10, -1e-10,
                             101236.99999999999,   0.1 + 0.2,  1.0 / 3,    -2.0 / 3,   12345.678949999999,
                             9.995,     -9.995,    9.9949999999999, 0.0009995, 8.2e-7,  -8.2e-7,    1e-300,
                             4.9e-324,  1.7976931348623157e308, 1e100, 1e-100, 99999.5};
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-2000, 2000);
    std::uniform_int_distribution<int> e(-6, 9);
    for (int i = 0; i < 3000; ++i) {
        v.push_back(u(rng));
        v.push_back(std::round(u(rng) * 100000) / 100000);  // five decimals: ties of four
        v.push_back(u(rng) * std::pow(10.0, e(rng)));
    }
    return v;
}

TEST(CorrNumbers, FormatOfNumberIsFormat) {
    for (const std::string& p : kPatterns)
        for (double x : sampleValues())
            ASSERT_EQ(outcome([&] { return d::formatNumber(x, p); }), outcome([&] { return vb::Format(x, p); }))
                << p << " " << bits(x);
    EXPECT_EQ(outcome([] { return d::formatNumber(INFINITY, "###0.0000"); }),
              outcome([] { return vb::Format(INFINITY, "###0.0000"); }));
}

TEST(CorrNumbers, FormatOfTextIsFormat) {
    std::vector<std::string> texts = {"",      "0",         "-0",    "1.23456", "-0.00005", " 12 ", "1,234.5",
                                      "(12)",  "2004/04/01", "abc",  "&H10",    "1e3",      "1D2",  "12.",
                                      ".5",    "-.5",       "+3",    "1e400",   "１２",     "3 4"};
    for (double x : sampleValues()) texts.push_back(vb::numberToText(x));
    // Texts as a fixed pattern writes them and near them: every count of decimals, a minus
    // before 0, leading zeros, nine and ten integer digits, and the smallest and largest.
    for (const char* t : {"0.0000", "-0.0000", "-0.000", "-0.000001", "0.000001", "01.1234", "-01.1234", "00.5000",
                          "999999999.999999", "-999999999.999999", "1234567890.1234", "123456789.1234567",
                          "99999.99995", "1.", "-.1234", "+1.1234", "1.1234 ", " 1.1234", "1.12 34"})
        texts.push_back(t);
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(-3000, 3000);
    std::uniform_int_distribution<int> e(-7, 9);
    char buf[80];
    for (int i = 0; i < 4000; ++i) {
        std::snprintf(buf, sizeof buf, "%.*f", i % 9, u(rng) * std::pow(10.0, e(rng)));
        texts.push_back(buf);
    }
    for (const std::string& p : kPatterns)
        for (const std::string& t : texts) {
            // A stored number by the one rule (an exponent as the database writes one included)
            // is formatted as Format formats it; any other text, also one a looser reading takes
            // for a number ("1,234.5", "1D2", "(12)"), stays as it is stored under a
            // fixed-decimals pattern.
            double d = 0;
            if (vb::readStoredNumberText(t, d) || vb::fixedDecimals(p) < 0)
                ASSERT_EQ(outcome([&] { return d::formatText(t, p); }),
                          outcome([&] { return vb::Format(vb::Variant(t), p); }))
                    << p << " '" << t << "'";
            else
                ASSERT_EQ(d::formatText(t, p), t) << p << " '" << t << "'";
        }
}

TEST(CorrNumbers, ValueIsVal) {
    std::vector<std::string> texts = {"",       "0",      "-0",       "12",       "-12.5",   "0012.3400", "1.",
                                      ".5",     "-.5",    " 12",      "12 ",      "1 2",     "1e3",       "-1E-3",
                                      "&H10",   "&O17",   "abc",      "-",        "--1",     "+5",        "1,5",
                                      "12abc",  "\t7",    "3.14159265358979323846",
                                      "123456789012345678901234567890123", "1" + std::string(400, '0')};
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> u(-5000, 5000);
    char buf[40];
    for (int i = 0; i < 3000; ++i) {
        std::snprintf(buf, sizeof buf, "%.*f", i % 9, u(rng));
        texts.push_back(buf);
    }
    for (const std::string& t : texts)
        ASSERT_EQ(outcome([&] { return bits(corr::core::value(t)); }), outcome([&] { return bits(vb::Val(t)); }))
            << "'" << t << "'";
}

// The 15-digit floor as CStr's text read back gives it.
TEST(CorrNumbers, Floor15ReadsCStrText) {
    auto viaText = [](double x) {
        double back = 0;
        if (!vb::parseNumber(vb::numberToText(x), back)) back = x;
        return std::floor(back);
    };
    std::vector<double> values = sampleValues();
    for (double x : std::initializer_list<double>{101236.99999999999, -101236.99999999999, 0.49999999999999994, 1e15 - 0.5, 12345678901234.25,
                     -12345678901234.25, 1e300, -1e-300, double(NAN), double(INFINITY), -double(INFINITY)})
        values.push_back(x);
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-1e8, 1e8);
    for (int i = 0; i < 3000; ++i) values.push_back(std::round(u(rng)) + 0.5 + (i % 3 - 1) * 1e-9);
    for (double x : values) ASSERT_EQ(bits(corr::core::floor15(x)), bits(viaText(x))) << bits(x);
}

}  // namespace
