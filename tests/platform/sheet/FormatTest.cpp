// The shown text of values under number formats, and what a text written into a cell becomes.

#include "sheet/NumberFormat.h"
#include "sheet/Sheet.h"
#include "support/CaseNames.h"
#include "vb/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sheet::formatValue;
using vb::Variant;

// Gives a day serial: whole days before the point and the time as a fraction, so 13:05 adds
// 785/1440, about 0.545. The time defaults to midnight.
double dateSerial(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    return vb::serialFromParts({y, m, d, h, mi, s});
}

// A value, the format it is shown under and the exact text expected. Format and value go straight
// to formatValue, with no cell or workbook involved.
struct FormatCase {
    std::string name;
    Variant value;
    std::string format;
    std::string expected;
};

class FormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTable, ShowsTheTextOfTheApplication) {
    const FormatCase& c = GetParam();
    // The format is added to the failure message because the two texts alone do not show which
    // rule was applied.
    EXPECT_EQ(formatValue(c.value, c.format), c.expected) << c.format;
}

// Halves round away from zero: 2.5 gives "3" and -2.5 gives "-3". A value rounded to nothing keeps
// its sign, so -0.04 is "-0.0". General has room for 11 characters: 1234.5678901234 is cut to
// 1234.567890 and loses its last zero, while the 12 digits of 123456789012 force the exponent
// form. "mm" means minutes next to hours or seconds and months otherwise.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatTable,
    ::testing::Values(
        // The height and correction formats of the reports.
        FormatCase{"height3", Variant(12.5), "###0.000", "12.500"},
        FormatCase{"height4", Variant(1234.56789), "###0.0000", "1234.5679"},
        FormatCase{"height4_small", Variant(0.00005), "###0.0000", "0.0001"},
        FormatCase{"correction_negative_zero", Variant(-0.04), "##0.0", "-0.0"},
        FormatCase{"hashes_zero_is_empty", Variant(0.0), "####", ""},
        FormatCase{"zero_digit_keeps_zero", Variant(0.0), "###0", "0"},
        FormatCase{"half_up", Variant(0.5), "#0", "1"},
        FormatCase{"half_up_2_5", Variant(2.5), "#0", "3"},
        FormatCase{"half_away_negative", Variant(-2.5), "#0", "-3"},
        FormatCase{"optional_decimals_two", Variant(12.345), "#0.0#", "12.35"},
        FormatCase{"optional_decimals_one", Variant(12.3), "#0.0#", "12.3"},
        FormatCase{"optional_decimals_whole", Variant(12.0), "#0.0#", "12.0"},
        FormatCase{"thousands", Variant(1234567.891), "#,##0.00", "1,234,567.89"},
        FormatCase{"percent", Variant(0.125), "0.0%", "12.5%"},
        FormatCase{"scientific", Variant(12345.0), "0.00E+00", "1.23E+04"},
        FormatCase{"scientific_tiny", Variant(0.000123), "0.00E+00", "1.23E-04"},
        FormatCase{"negative_section", Variant(-5.0), "0;(0)", "(5)"},
        FormatCase{"zero_section", Variant(0.0), "0;-0;\"-\"", "-"},
        FormatCase{"empty_negative_section", Variant(-5.0), "0;;", ""},
        FormatCase{"colour_ignored", Variant(-1.0), "[Red]0.0", "-1.0"},
        FormatCase{"padding_underscore", Variant(5.0), "0_)", "5 "},
        FormatCase{"fill_star", Variant(5.0), "* 0", "5"},
        FormatCase{"quoted_unit", Variant(3.0), "0\"km\"", "3km"},
        // General in English and in the local notation.
        FormatCase{"general_third", Variant(1.0 / 3.0), "General", "0.333333333"},
        FormatCase{"general_local_third", Variant(1.0 / 3.0), "G/標準", "0.333333333"},
        FormatCase{"general_negative", Variant(-1.5), "G/標準", "-1.5"},
        FormatCase{"general_sum", Variant(0.1 + 0.2), "General", "0.3"},
        FormatCase{"general_long_decimal", Variant(1234.5678901234), "General", "1234.56789"},
        FormatCase{"general_11_digits", Variant(99999999999.0), "General", "99999999999"},
        FormatCase{"general_12_digits", Variant(123456789012.0), "General", "1.23457E+11"},
        FormatCase{"general_small", Variant(0.0001), "General", "0.0001"},
        FormatCase{"general_tiny", Variant(0.00001), "General", "1E-05"},
        FormatCase{"general_integer", Variant(100000.0), "General", "100000"},
        FormatCase{"general_zero", Variant(0.0), "General", "0"},
        // Dates and times (day serials).
        FormatCase{"date_padded", Variant::date(dateSerial(2024, 1, 5)), "yyyy/mm/dd", "2024/01/05"},
        FormatCase{"date_short", Variant::date(dateSerial(2024, 1, 5)), "yyyy/m/d", "2024/1/5"},
        FormatCase{"date_two_digit_year", Variant::date(dateSerial(2024, 1, 5)), "yy/mm/dd", "24/01/05"},
        FormatCase{"date_kanji", Variant::date(dateSerial(2024, 1, 5)), "m\"月\"d\"日\"", "1月5日"},
        FormatCase{"date_from_number", Variant(dateSerial(2024, 1, 5)), "yyyy/mm/dd", "2024/01/05"},
        FormatCase{"era", Variant::date(dateSerial(2024, 1, 5)), "ggge\"年\"m\"月\"d\"日\"", "令和6年1月5日"},
        FormatCase{"era_initial_locale_tag", Variant::date(dateSerial(1995, 4, 1)), "[$-411]ge.m.d", "H7.4.1"},
        FormatCase{"time", Variant::date(dateSerial(2024, 1, 5, 13, 5)), "h:mm", "13:05"},
        FormatCase{"time_seconds", Variant::date(dateSerial(2024, 1, 5, 13, 5, 9)), "hh:mm:ss", "13:05:09"},
        FormatCase{"minutes_before_seconds", Variant::date(dateSerial(2024, 1, 5, 13, 5, 9)), "mm:ss", "05:09"},
        // Texts.
        FormatCase{"text_under_number_format", Variant("36°10"), "###0.000", "36°10"},
        FormatCase{"text_format", Variant("abc"), "@", "abc"},
        FormatCase{"text_section", Variant("abc"), "0;0;0;\"[\"@\"]\"", "[abc]"},
        FormatCase{"number_under_text_format", Variant(12.5), "@", "12.5"},
        FormatCase{"empty_cell", Variant(), "###0.000", ""},
        // A value that is no finite number belongs to no section (a two-section format has
        // no zero section to fall to): the application's error value.
        FormatCase{"nan_two_sections", Variant(std::nan("")), "0.0;-0.0", "#NUM!"},
        FormatCase{"nan_one_section", Variant(std::nan("")), "0.0", "#NUM!"},
        FormatCase{"nan_three_sections", Variant(std::nan("")), "0.0;-0.0;\"zero\"", "#NUM!"},
        FormatCase{"nan_general", Variant(std::nan("")), "General", "#NUM!"},
        FormatCase{"infinity_two_sections", Variant(HUGE_VAL), "0.0;-0.0", "#NUM!"},
        FormatCase{"minus_infinity_two_sections", Variant(-HUGE_VAL), "0.0;-0.0", "#NUM!"}),
    testsupport::ByNameMember{});

// A text written into a cell whose format was set before.
struct EntryCase {
    std::string name;
    // The order is part of the case: a format that is already there decides how the text is read.
    std::string format;  // set through NumberFormatLocal before the value
    std::string text;
    // The text the cell displays, which may differ from the text written: "12.5" under "###0.000"
    // shows as "12.500".
    std::string shown;
    bool number;         // the cell holds a number or date afterwards
    // Differs from format only where a General cell takes over a format from the entry itself, as
    // "12%" brings "0%".
    std::string formatAfter;
};

class EntryTable : public ::testing::TestWithParam<EntryCase> {};

// Writes one text into a formatted cell and reads back three things: the shown text, whether the
// value became a number or date, and the format the cell ends up with.
TEST_P(EntryTable, TextReadAsTheApplicationReadsIt) {
    const EntryCase& c = GetParam();
    // An entry without a year takes it from the clock, so the clock is fixed: "1/5" must become
    // 2026/01/05 whatever the day of the run.
    vb::setClockForTests(dateSerial(2026, 12, 13, 20, 0));
    sheet::Application app;
    sheet::Worksheet& ws = app.addWorkbook().ActiveSheet();
    sheet::Range r = ws.range("C7");
    // Must come before setValue. With "@" set first "0012" stays as typed; in a General cell it
    // would become 12.
    r.setNumberFormatLocal(c.format);
    r.setValue(Variant(c.text));
    EXPECT_EQ(r.Text(), c.shown);
    EXPECT_EQ(r.Value().isNumber() || r.Value().isDate(), c.number);
    EXPECT_EQ(r.NumberFormatLocal(), c.formatAfter);
    // Gives the real clock back, since the setting outlives this test and would reach the ones
    // that follow. The checks above are EXPECTs, so a failed one still gets here.
    vb::setClockForTests(std::nullopt);
}

// Under General, "1,234" becomes the number 1234 and the cell takes "#,##0"; with a format set
// before, as in number_takes_format_set_before, the cell keeps its own. A text that only resembles
// a number or date stays a text: "12,34" has a group of two digits, and 30 February does not
// exist. An empty text empties the cell, while a single blank is kept as text.
INSTANTIATE_TEST_SUITE_P(
    Entries, EntryTable,
    ::testing::Values(
        EntryCase{"number_general", "G/標準", "12.5", "12.5", true, "G/標準"},
        EntryCase{"number_takes_format_set_before", "###0.000", "12.5", "12.500", true, "###0.000"},
        EntryCase{"trailing_zeros_dropped_by_general", "G/標準", "12.30", "12.3", true, "G/標準"},
        EntryCase{"negative_correction", "##0.0", "-0.04", "-0.0", true, "##0.0"},
        EntryCase{"leading_zeros_general", "G/標準", "0012", "12", true, "G/標準"},
        EntryCase{"leading_zeros_text_format", "@", "0012", "0012", false, "@"},
        EntryCase{"parentheses_negative", "G/標準", "(001234)", "-1234", true, "G/標準"},
        EntryCase{"parentheses_text_format", "@", "(001234)", "(001234)", false, "@"},
        EntryCase{"thousands_sets_format", "G/標準", "1,234", "1,234", true, "#,##0"},
        EntryCase{"percent_sets_format", "G/標準", "12%", "12%", true, "0%"},
        EntryCase{"exponent", "G/標準", "1.5E+3", "1.50E+03", true, "0.00E+00"},
        EntryCase{"date_general", "G/標準", "2024/1/5", "2024/1/5", true, "yyyy/m/d"},
        EntryCase{"date_takes_format_set_before", "yyyy/mm/dd", "2024/1/5", "2024/01/05", true, "yyyy/mm/dd"},
        EntryCase{"date_with_hyphens", "G/標準", "2024-01-05", "2024/1/5", true, "yyyy/m/d"},
        EntryCase{"date_in_kanji", "G/標準", "2024年1月5日", "2024年1月5日", true, "yyyy\"年\"m\"月\"d\"日\""},
        EntryCase{"month_day_this_year", "yyyy/mm/dd", "1/5", "2026/01/05", true, "yyyy/mm/dd"},
        EntryCase{"time", "G/標準", "13:05", "13:05", true, "h:mm"},
        EntryCase{"invalid_date_stays_text", "G/標準", "2024/2/30", "2024/2/30", false, "G/標準"},
        EntryCase{"latitude_text", "G/標準", "36°10", "36°10", false, "G/標準"},
        EntryCase{"page_heading", "G/標準", "Page:     2", "Page:     2", false, "G/標準"},
        EntryCase{"one_blank_stays", "###0.000", " ", " ", false, "###0.000"},
        EntryCase{"not_a_number", "###0.000", "1.2.3", "1.2.3", false, "###0.000"},
        EntryCase{"bad_thousands", "G/標準", "12,34", "12,34", false, "G/標準"},
        EntryCase{"empty_text_empties", "###0.000", "", "", false, "###0.000"}),
    testsupport::ByNameMember{});

TEST(GeneralFormat, NarrowColumnsShowFewerDigits) {
    struct Case {
        double value;
        // The room in characters, counting sign, point and exponent: 1/3 in 8 characters is "0."
        // and six digits.
        int width;
        const char* expected;
    } cases[] = {{1.0 / 3.0, 11, "0.333333333"}, {1.0 / 3.0, 8, "0.333333"}, {1234.56789, 7, "1234.57"},
                 {-2.5, 5, "-2.5"}, {123456789.0, 5, "1E+08"}, {99999.96, 8, "99999.96"}, {99999.96, 7, "100000"},
                 {0.00012345, 8, "0.000123"}, {0.00001234, 8, "1.23E-05"}};
    // Decimals are given up first: 99999.96 needs 8 characters, and in 7 it rounds to one decimal
    // as 100000.0, shown as "100000". When the whole part itself is too long, the exponent form
    // takes over, so 123456789 in 5 characters is "1E+08". For 0.00001234 the exponent form is
    // used as well, because plain decimals would leave hardly any digits.
    for (const Case& c : cases) EXPECT_EQ(sheet::generalText(c.value, c.width), c.expected) << c.value << " " << c.width;
}

TEST(NumberFormatLocal, GeneralHasItsLocalName) {
    sheet::Application app;
    sheet::Worksheet& ws = app.addWorkbook().ActiveSheet();
    sheet::Range r = ws.range("A1");
    EXPECT_EQ(r.NumberFormat(), "General");
    EXPECT_EQ(r.NumberFormatLocal(), "G/標準");
    // Another format is set first, so that the next line has to bring the cell back to General and
    // not merely leave it there.
    r.setNumberFormatLocal("###0.000");
    r.setNumberFormatLocal("G/標準");
    EXPECT_EQ(r.NumberFormat(), "General");
    // The name is translated inside a section too, not only when it is the whole format.
    r.setNumberFormat("0;-0;General");
    EXPECT_EQ(r.NumberFormatLocal(), "0;-0;G/標準");
}

TEST(CellValues, NumbersAndDatesKeepTheirKindAndNullEmpties) {
    sheet::Application app;
    sheet::Worksheet& ws = app.addWorkbook().ActiveSheet();
    ws.range("A1").setNumberFormatLocal("###0.0000");
    // A number passed as a number is not parsed; only its display follows the format set before.
    ws.range("A1").setValue(Variant(3));
    EXPECT_EQ(ws.range("A1").Text(), "3.0000");
    ws.range("A2").setValue(Variant::date(dateSerial(2024, 1, 5)));
    // A date put into an unformatted cell shows as a date and not as its day number.
    EXPECT_EQ(ws.range("A2").Text(), "2024/1/5");
    // Null clears the value only; the number format set at the start must survive it.
    ws.range("A1").setValue(vb::Null);
    EXPECT_TRUE(ws.range("A1").Value().isEmpty());
    EXPECT_EQ(ws.range("A1").NumberFormat(), "###0.0000");  // the format stays
    // A value written to a range goes into every cell.
    ws.range("B1:C2").setValue(Variant("7"));
    // C2 is the far corner of B1:C2, so its value shows that the whole range was filled. The text
    // "7" has been read as a number on the way.
    EXPECT_EQ(ws.range("C2").Value().toDouble(), 7.0);
}

// A text written into a cell formatted for numbers is a number or stays the text it is: a
// mistyped number "1-2" is never the date 2 January (whose day number a "##0.0" cell would
// show). A General cell still takes a date as the application does; a leading apostrophe
// keeps any text a text.
TEST(CellValues, ANumberCellNeverReadsATextAsADate) {
    sheet::Application app;
    sheet::Worksheet& ws = app.addWorkbook().ActiveSheet();
    // The same cell runs through all the formats, so every round starts with what the round before
    // left in it.
    for (const char* format : {"##0.0", "###0.0000", "#0.0#", "0;-0"}) {
        SCOPED_TRACE(format);
        ws.range("A1").setNumberFormatLocal(format);
        // In a General cell a text such as "2024/1/5" is read as a date; under these number
        // formats the same kind of text must stay a string and be shown unchanged.
        for (const char* text : {"1-2", "1-1", "2023/04/03", "1/2"}) {
            ws.range("A1").setValue(Variant(text));
            EXPECT_TRUE(ws.range("A1").Value().isString()) << text;
            EXPECT_EQ(ws.range("A1").Text(), text);
        }
        // The cell held a text just before; that must not keep it from taking a proper number now.
        ws.range("A1").setValue(Variant("-12"));
        EXPECT_DOUBLE_EQ(ws.range("A1").Value().toDouble(), -12.0);
    }
    // The contrast to the loop: B1 still has the General format, so the text does become a date.
    ws.range("B1").setValue(Variant("2024/01/05"));
    EXPECT_TRUE(ws.range("B1").Value().isDate());
    // B2 is General as well, where "1-2" could be read as a date; textEntry marks it as a text.
    // The value read back is the bare text, without any mark.
    ws.range("B2").setValue(Variant(sheet::textEntry("1-2")));
    EXPECT_EQ(ws.range("B2").Value().str(), "1-2");
    EXPECT_EQ(ws.range("B2").Text(), "1-2");
    // Only a format for plain numbers counts here. General, date formats and "@" do not, which is
    // why the cells above treat the same text differently.
    EXPECT_TRUE(sheet::isNumberFormat("##0.0"));
    EXPECT_FALSE(sheet::isNumberFormat("General"));
    EXPECT_FALSE(sheet::isNumberFormat("yyyy/mm/dd"));
    EXPECT_FALSE(sheet::isNumberFormat("@"));
}

}  // namespace
