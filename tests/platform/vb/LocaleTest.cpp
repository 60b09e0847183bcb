// Number and date texts read and write the same whatever the process locale says:
// the stored files and the survey figures always use a point.

#include "VbTestUtil.h"
#include "support/CommaLocale.h"

#include "vb/Conversion.h"
#include "vb/DateTime.h"
#include "vb/Format.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using vb::Variant;

namespace {

// Runs a table of conversions twice, first under the locale the process starts with and then under
// one that writes decimals with a comma, and expects identical texts both times. Each row pairs a
// call with its expected text, and runAll walks the table for either pass. The second pass depends
// on such a locale being installed; otherwise the test ends as skipped after the first.
struct LocaleCase {
    const char* name;
    // Holds the call rather than its result, so the conversion is done afresh in each pass; a
    // stored text would show only the starting locale.
    std::function<std::string()> run;
    const char* expected;
};

// The number goes back to text through numberToText, so a comma written there fails the row as
// well.
std::string num(double d) { return vb::numberToText(d); }

TEST(VbLocale, NumberAndDateTextsIgnoreACommaDecimalLocale) {
    // In "1,234.5" the comma is a thousands mark; read as a decimal comma it would give 1.234.
    // Rows expecting "6" check the overflow error number, whereas the too small 1.5E-400 quietly
    // becomes 0. CLng and CInt take halves to even (2.5 to 2), unlike Format (3.25 to 3.3).
    const LocaleCase cases[] = {
        {"CDbl of a negative decimal", [] { return num(vb::CDbl(Variant("-2.5"))); }, "-2.5"},
        {"CDbl with a thousands comma", [] { return num(vb::CDbl(Variant("1,234.5"))); }, "1234.5"},
        {"CDbl with an exponent", [] { return num(vb::CDbl(Variant("1.5E-3"))); }, "0.0015"},
        {"CDbl too large", [] { return std::to_string(errorNumberOf([] { vb::CDbl(Variant("1E400")); })); }, "6"},
        {"CDbl too small", [] { return num(vb::CDbl(Variant("1.5E-400"))); }, "0"},
        {"CLng rounds the decimal", [] { return std::to_string(vb::CLng(Variant("2.5"))); }, "2"},
        {"CInt of a decimal", [] { return std::to_string(vb::CInt(Variant("-3.5"))); }, "-4"},
        {"Val of a decimal", [] { return num(vb::Val("  -12.75 m")); }, "-12.75"},
        {"Val with an exponent", [] { return num(vb::Val("2.5D2")); }, "250"},
        {"Val too large", [] { return std::to_string(errorNumberOf([] { vb::Val("9E999"); })); }, "6"},
        {"IsNumeric of a decimal", [] { return std::string(vb::IsNumeric(Variant("0.125")) ? "yes" : "no"); }, "yes"},
        {"CStr of a decimal", [] { return vb::CStr(Variant(-2.5)); }, "-2.5"},
        {"CStr in the exponent form", [] { return vb::CStr(Variant(0.0000123)); }, "1.23E-05"},
        {"CStr of a single", [] { return vb::CStr(Variant(0.1f)); }, "0.1"},
        {"Format with decimals", [] { return vb::Format(Variant(1234.5), "#,##0.000"); }, "1,234.500"},
        {"Format rounding", [] { return vb::Format(Variant(2.675), "0.00"); }, "2.68"},
        {"Format in the exponent form", [] { return vb::Format(Variant(0.000123), "0.00E+00"); }, "1.23E-04"},
        {"Format of a decimal text", [] { return vb::Format(Variant("3.25"), "0.0"); }, "3.3"},
        {"CDate of a date and time text",
         [] { return vb::Format(vb::CDate(Variant("2026/12/13 10:30:05")), "yyyy/mm/dd hh:nn:ss"); },
         "2026/12/13 10:30:05"},
        {"date serial with a time", [] { return vb::dateToText(45296.5); }, "2024/01/05 12:00:00"},
    };
    auto runAll = [&](const std::string& where) {
        for (const auto& c : cases) EXPECT_EQ(c.run(), c.expected) << c.name << " " << where;
    };
    // Must come before the comma locale is set up: a row failing here is wrong regardless of the
    // locale.
    runAll("under the starting locale");
    testsupport::CommaDecimalLocale comma;
    // GTEST_SKIP returns from the test, but failures already recorded by the first pass still fail
    // it.
    if (!comma.active()) GTEST_SKIP() << "no comma-decimal locale installed (scripts/deps.sh makes de_DE.UTF-8)";
    runAll("under " + comma.name());
}

}  // namespace
