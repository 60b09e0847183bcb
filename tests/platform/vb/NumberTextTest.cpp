// The one reading of a text as a number: which texts are numbers, what a stored text is worth
// to the computations, and how a printer shows it. A text made only of number characters
// that is not one number ("1-2") is no number anywhere, and prints as it is stored, never as
// the date it might be read as.

#include "vb/Conversion.h"
#include "vb/NumberText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NumberCase {
    const char* text;
    bool number;
    double value;        // what the computations take (numberValue)
    const char* printed; // printedNumber(text, "##0.0")
};

const NumberCase kCases[] = {
    // Numbers: an optional sign, digits, at most one point, blanks around.
    {"-12", true, -12, "-12.0"},
    {"+0.5", true, 0.5, "0.5"},
    {".5", true, 0.5, "0.5"},
    {"12.", true, 12, "12.0"},
    {"-.5", true, -0.5, "-0.5"},
    {"  7 ", true, 7, "7.0"},
    {"0", true, 0, "0.0"},
    {"-0", true, 0, "0.0"},
    // Number characters that make no number: worth their leading number, printed as stored.
    {"1-2", false, 1, "1-2"},
    {"1-1", false, 1, "1-1"},
    {"0.7224-", false, 0.7224, "0.7224-"},
    {"-0.00051-2", false, -0.00051, "-0.00051-2"},
    {"--1", false, 0, "--1"},
    {"1.2.3", false, 1.2, "1.2.3"},
    {"+", false, 0, "+"},
    {".", false, 0, "."},
    {"-", false, 0, "-"},
    {"1 2", false, 12, "1 2"},
    // What a looser reading takes as a number or a date.
    {"1e3", false, 1000, "1000.0"},  // as stored: the database's text of a number
    {"1,000", false, 1, "1,000"},
    {"(5)", false, 0, "(5)"},
    {"&H10", false, 16, "&H10"},
    {"2023/04/03", false, 2023, "2023/04/03"},
    // Full-width digits and signs: no number (the keys make them half-width as typed).
    {"２", false, 0, "２"},
    {"－１２", false, 0, "－１２"},
    // Nothing there: no number, worth 0, printed blank.
    {"", false, 0, ""},
    {"   ", false, 0, ""},
};

TEST(NumberText, EveryReaderReadsTheSameTextTheSameWay) {
    for (const NumberCase& c : kCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(vb::isNumberText(c.text), c.number);
        double d = 99;
        EXPECT_EQ(vb::readNumberText(c.text, d), c.number);
        if (c.number) {
            EXPECT_DOUBLE_EQ(d, c.value);
            // A number text reads as the runtime's conversion reads it.
            EXPECT_DOUBLE_EQ(vb::CDbl(vb::Variant(std::string(c.text))), c.value);
        } else {
            EXPECT_EQ(d, 99);
        }
        EXPECT_DOUBLE_EQ(vb::numberValue(c.text), c.value);
        const vb::StoredNumber s = vb::readStoredNumber(c.text);
        EXPECT_EQ(s.number(), c.number || std::string(c.text) == "1e3");
        EXPECT_DOUBLE_EQ(s.value, c.value);
        EXPECT_EQ(vb::printedNumber(c.text, "##0.0"), c.printed);
        // The computations' value of a number is Val's: the screen's value on Enter is the
        // stored one.
        if (c.number) {
            EXPECT_DOUBLE_EQ(vb::Val(c.text), vb::numberValue(c.text));
        }
    }
}

TEST(NumberText, AStored1Minus2IsPrintedAsItsTextNeverAsADayNumber) {
    for (const char* pattern : {"##0.0", "###0.0000", "#0.0#", "", "0.00E+00"}) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(vb::printedNumber("1-2", pattern), "1-2");
        EXPECT_EQ(vb::printedNumber(" 1-1 ", pattern), "1-1");
    }
}

// A number column's number comes back as text with an exponent when it is very small or very
// large: read as that number by the readers of stored columns, never by the typed checks.
TEST(NumberText, AStoredNumberWithAnExponentIsThatNumber) {
    for (const auto& [text, value] : {std::pair{"4.0e-05", 4e-05}, {"4E-05", 4e-05}, {"-1.5E+16", -1.5e16},
                                      {"1e3", 1000.0}, {" 2.5e0 ", 2.5}}) {
        SCOPED_TRACE(text);
        double d = 0;
        EXPECT_TRUE(vb::readStoredNumberText(text, d));
        EXPECT_DOUBLE_EQ(d, value);
        EXPECT_FALSE(vb::isNumberText(text));
    }
    EXPECT_EQ(vb::printedNumber("4.0e-05", "#0.000"), "0.000");
    for (const char* none : {"1e", "e3", "1e3.5", "1-2e3", "1e+", "1.2.3e4", "1D2", "1e3x"}) {
        double d = 0;
        EXPECT_FALSE(vb::readStoredNumberText(none, d)) << none;
    }
}

TEST(NumberText, ANumberTooLargeForADoubleIsNone) {
    const std::string huge(400, '9');
    double d = 0;
    EXPECT_FALSE(vb::readNumberText(huge, d));
    EXPECT_EQ(vb::numberValue(huge), 0);
    EXPECT_EQ(vb::printedNumber(huge, "0"), huge);
}

}  // namespace
