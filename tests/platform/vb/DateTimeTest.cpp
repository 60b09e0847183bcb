/*
 * Checks the date functions: building serials, taking them apart, adding and counting intervals,
 * reading the clock, and the errors for values outside the calendar. Most rows are written as
 * texts, which D turns into dates and T turns back, so these tests also lean on CDate and CStr.
 * The clock is the one piece of shared state, and the test that fixes it must release it again.
 * The last test feeds huge, infinite and NaN values and expects error 5 or 6.
 */
#include "VbTestUtil.h"

#include "vb/Conversion.h"
#include "vb/DateTime.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>

using vb::Variant;

namespace {

// A text that CDate can't read raises here, so a mistyped row ends its test instead of comparing a
// wrong date.
Variant D(const char* text) { return vb::CDate(text); }
std::string T(const Variant& v) { return vb::CStr(v); }

// Parts outside their usual range carry over: month 13 is January of the next year, month 0 is the
// December before, and day 0 is the last day of the previous month. The leap year rows rest on
// that, asking for day 0 of March to get the end of February.
TEST(VbDates, SerialsAndParts) {
    EXPECT_DOUBLE_EQ(vb::DateSerial(2024, 1, 5).dateSerial(), 45296.0);
    EXPECT_DOUBLE_EQ(vb::DateSerial(1899, 12, 30).dateSerial(), 0.0);
    EXPECT_EQ(T(vb::DateSerial(2024, 13, 1)), "2025/01/01");
    EXPECT_EQ(T(vb::DateSerial(2024, 3, 0)), "2024/02/29");
    EXPECT_EQ(T(vb::DateSerial(2024, 0, 1)), "2023/12/01");
    // The century rule of leap years: 1900 and 2100 have no 29 February, 2000 has.
    for (const auto& [year, last] : {std::pair{1900, "1900/02/28"}, std::pair{2000, "2000/02/29"},
                                     std::pair{2100, "2100/02/28"}, std::pair{2023, "2023/02/28"}})
        EXPECT_EQ(T(vb::DateSerial(year, 3, 0)), last) << year;
    EXPECT_TRUE(vb::IsDate(Variant("2000/02/29")));
    EXPECT_FALSE(vb::IsDate(Variant("1900/02/29")));
    // Two days, because 29 February 2000 lies between them.
    EXPECT_DOUBLE_EQ(vb::DateSerial(2000, 3, 1).dateSerial() - vb::DateSerial(2000, 2, 28).dateSerial(), 2.0);
    // Two-digit years are placed in a century: 24 becomes 2024 and 99 becomes 1999.
    EXPECT_EQ(T(vb::DateSerial(24, 1, 5)), "2024/01/05");
    EXPECT_EQ(T(vb::DateSerial(99, 1, 5)), "1999/01/05");
    EXPECT_EQ(errorNumberOf([] { vb::DateSerial(10000, 1, 1); }), 5);
    EXPECT_EQ(T(vb::TimeSerial(13, 4, 5)), "13:04:05");
    // Minutes carry into hours, so 90 of them make 1:30:00.
    EXPECT_EQ(T(vb::TimeSerial(0, 90, 0)), "1:30:00");

    Variant d = D("2024/01/07 13:04:05");
    EXPECT_EQ(vb::Year(d), 2024);
    EXPECT_EQ(vb::Month(d), 1);
    EXPECT_EQ(vb::Day(d), 7);
    EXPECT_EQ(vb::Hour(d), 13);
    EXPECT_EQ(vb::Minute(d), 4);
    EXPECT_EQ(vb::Second(d), 5);
    EXPECT_EQ(vb::Weekday(d), 1);  // a Sunday
    EXPECT_EQ(vb::Weekday(D("2024/01/06")), 7);
    // The second argument names the day that counts as 1; without it the week starts on Sunday.
    EXPECT_EQ(vb::Weekday(D("2024/01/08"), vb::vbMonday), 1);
    // The part functions also take a date text or a plain serial and convert it first.
    EXPECT_EQ(vb::Year("2024/02/29"), 2024);
    EXPECT_EQ(vb::Day(Variant(45296.0)), 5);
    // Day -1 is 1899/12/29, and the .25 still counts forward from its midnight, which gives hour
    // 6.
    EXPECT_EQ(vb::Year(Variant::date(-1.25)), 1899);
    EXPECT_EQ(vb::Hour(Variant::date(-1.25)), 6);
    EXPECT_EQ(errorNumberOf([] { vb::Year(vb::Null); }), 94);
    EXPECT_EQ(errorNumberOf([] { vb::Year("abc"); }), 13);
    // 23:59:59.6 shows as the next second, which is the next day.
    EXPECT_EQ(T(Variant::date(45296.0 + 86399.6 / 86400.0)), "2024/01/06");
}

struct AddCase {
    const char* interval;
    double number;
    const char* from;
    const char* expected;
};

// Months, quarters and years keep the day where they can and otherwise use the last day of the
// target month: 2024/01/31 plus one month is 2024/02/29. The intervals d, y and w all add single
// days, and ww adds seven. The interval's case doesn't matter, the time of day is carried along,
// and a fraction of the number is dropped, so 1.9 days add one.
TEST(VbDates, DateAddKeepsTheDayWithinTheMonth) {
    const AddCase cases[] = {
        {"d", 1, "2024/02/28", "2024/02/29"},
        {"d", -1, "2024/03/01", "2024/02/29"},
        {"d", 183, "2024/01/05", "2024/07/06"},
        {"y", 1, "2024/12/31", "2025/01/01"},
        {"w", 2, "2024/01/05", "2024/01/07"},
        {"ww", 1, "2024/01/05", "2024/01/12"},
        {"m", 1, "2024/01/31", "2024/02/29"},
        {"m", -2, "2024/01/31", "2023/11/30"},
        {"M", 12, "2024/01/05", "2025/01/05"},
        {"q", 1, "2024/11/30", "2025/02/28"},
        {"yyyy", 1, "2024/02/29", "2025/02/28"},
        {"yyyy", -1, "2024/01/05 13:04:05", "2023/01/05 13:04:05"},
        {"h", 25, "2024/01/05", "2024/01/06 1:00:00"},
        {"n", -1, "2024/01/05", "2024/01/04 23:59:00"},
        {"s", 86400, "2024/01/05 13:04:05", "2024/01/06 13:04:05"},
        {"d", 1.9, "2024/01/05", "2024/01/06"},
    };
    for (const auto& c : cases) EXPECT_EQ(T(vb::DateAdd(c.interval, c.number, D(c.from))), c.expected) << c.interval << c.from;
    EXPECT_EQ(errorNumberOf([] { vb::DateAdd("x", 1, D("2024/01/05")); }), 5);
    // The year would be 10024, past the last calendar year 9999.
    EXPECT_EQ(errorNumberOf([] { vb::DateAdd("yyyy", 8000, D("2024/01/05")); }), 5);
}

struct DiffCase {
    const char* interval;
    const char* from;
    const char* to;
    long expected;
};

// Most intervals count the boundaries crossed, not the time elapsed: one second from 10:59:59 to
// 11:00:00 is one hour. The interval w counts whole weeks instead, so 13 days give 1, while ww
// counts the Sundays reached, so Saturday to Sunday is already 1. Going backwards gives negative
// counts: from 01:00 to 23:30 the day before is -2 hours.
TEST(VbDates, DateDiffCountsBoundaries) {
    const DiffCase cases[] = {
        {"yyyy", "2023/12/31", "2024/01/01", 1},
        {"yyyy", "2024/01/01", "2024/12/31", 0},
        {"m", "2024/01/31", "2024/02/01", 1},
        {"m", "2024/03/15", "2024/01/20", -2},
        {"q", "2024/03/31", "2024/04/01", 1},
        {"d", "2024/01/05 23:59", "2024/01/06 00:01", 1},
        {"d", "2024/01/06", "2024/01/05 23:00", -1},
        {"d", "2023/12/01", "2024/03/01", 91},
        {"y", "2024/01/01", "2024/12/31", 365},
        {"w", "2024/01/05", "2024/01/18", 1},
        {"w", "2024/01/18", "2024/01/05", -1},
        {"ww", "2024/01/06", "2024/01/07", 1},  // Saturday to Sunday
        {"ww", "2024/01/07", "2024/01/13", 0},
        {"h", "2024/01/05 10:59:59", "2024/01/05 11:00:00", 1},
        {"n", "2024/01/05 10:59:59", "2024/01/05 11:00:00", 1},
        {"s", "2024/01/05 10:59:59", "2024/01/05 11:00:01", 2},
        {"h", "2024/01/06 01:00", "2024/01/05 23:30", -2},
    };
    for (const auto& c : cases) EXPECT_EQ(vb::DateDiff(c.interval, D(c.from), D(c.to)), c.expected) << c.interval << " " << c.from << " " << c.to;
    // -1.25 belongs to day -1 and 0.5 to day 0, so one boundary lies between them. Rounding the
    // first down to -2 would give 2.
    EXPECT_EQ(vb::DateDiff("d", Variant::date(-1.25), Variant::date(0.5)), 1);
    EXPECT_EQ(errorNumberOf([] { vb::DateDiff("x", D("2024/01/05"), D("2024/01/05")); }), 5);
}

TEST(VbDates, TheClockCanBeSetForTests) {
    vb::setClockForTests(45296.0 + 0.5);
    EXPECT_EQ(T(vb::Now()), "2024/01/05 12:00:00");
    EXPECT_EQ(T(vb::Date()), "2024/01/05");
    EXPECT_EQ(T(vb::Time()), "12:00:00");
    // Gives the real clock back; otherwise later tests in the same process would still see noon on
    // 2024/01/05. The checks above are EXPECTs, so this line is reached even when one of them
    // fails.
    vb::setClockForTests(std::nullopt);
    EXPECT_GT(vb::Year(vb::Now()), 2000);
}

}  // namespace

namespace {

// Dates far outside the calendar give the runtime's errors (5 for a result out of range,
// 6 for a date value that overflows), never undefined arithmetic.
TEST(VbDates, FarOutsideTheCalendarIsAnError) {
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with every bound, so a check that only looks for values too large or too
    // small lets it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Variant day = Variant::date(45296.0);
    // In the lowest month row, a wrapped month - 1 would be 2147483647, which is 178956970 years
    // and 7 months; added to year -178954946 that makes August 2024, a valid date instead of an
    // error.
    const std::pair<const char*, std::function<void()>> fives[] = {
        {"DateAdd yyyy 1e300", [&] { vb::DateAdd("yyyy", 1e300, day); }},
        {"DateAdd d 1e18", [&] { vb::DateAdd("d", 1e18, day); }},
        {"DateAdd s 9e18", [&] { vb::DateAdd("s", 9e18, day); }},
        {"DateAdd m -inf", [&] { vb::DateAdd("m", -inf, day); }},
        {"DateAdd d NaN", [&] { vb::DateAdd("d", nan, day); }},
        {"DateSerial max", [] { vb::DateSerial(2147483647, 2147483647, 2147483647); }},
        {"DateSerial min", [] { vb::DateSerial(-2147483647 - 1, -2147483647 - 1, -2147483647 - 1); }},
        // The lowest month counts as it is: a month - 1 that wrapped round in 32 bits would land
        // this far-back year in August 2024.
        {"DateSerial lowest month", [] { vb::DateSerial(-178954946, -2147483647 - 1, 1); }},
        {"TimeSerial max", [] { vb::TimeSerial(2147483647, 2147483647, 2147483647); }},
    };
    for (const auto& [name, f] : fives) EXPECT_EQ(errorNumberOf(f), 5) << name;
    // Making the date lies outside errorNumberOf, so the error has to come from the function that
    // reads the value.
    const Variant far = Variant::date(1e300);
    const std::pair<const char*, std::function<void()>> sixes[] = {
        {"CStr", [&] { vb::CStr(far); }},
        {"Year", [&] { vb::Year(far); }},
        {"Weekday", [&] { vb::Weekday(far); }},
        {"DateDiff", [&] { vb::DateDiff("s", Variant::date(-1e300), far); }},
        {"CDate", [] { vb::CDate(Variant(1e300)); }},
        {"Day of NaN", [&] { vb::Day(Variant::date(nan)); }},
    };
    for (const auto& [name, f] : sixes) EXPECT_EQ(errorNumberOf(f), 6) << name;
    // The last second of the calendar still counts.
    EXPECT_EQ(T(vb::DateAdd("s", 86399, Variant::date(2958465.0))), "9999/12/31 23:59:59");
}

}  // namespace
