#pragma once
// Dates and times of the runtime: a Date is a day serial counted from 1899-12-30,
// its fraction the time of day (for days before that date the fraction still counts
// forward from midnight: -1.25 is 1899-12-29 06:00).

#include "vb/Variant.h"

#include <optional>
#include <string>
#include <string_view>

namespace vb {

// Weekdays as Weekday returns them (Sunday = 1).
inline constexpr int vbSunday = 1;
inline constexpr int vbMonday = 2;
inline constexpr int vbSaturday = 7;

// A broken-down date and time (time rounded to whole seconds).
struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

// Serial of a calendar date and time; the date must be valid.
double serialFromParts(const DateParts& p);
DateParts partsFromSerial(double serial);

// The clock: the system's local time, or the fixed value set for tests.
Variant Now();
Variant Date();
Variant Time();
void setClockForTests(std::optional<double> serial);  // nullopt: back to the system clock

// The year a year of one or two digits names, by the runtime's window: 0..29 are 2000..2029,
// 30..99 are 1930..1999 (DateSerial, CDate and IsDate read such years by it).
int yearOfTwoDigits(int yy);

// DateSerial normalises months and days beyond their range (month 13 is January of
// the next year, day 0 the last day of the month before); years 0..29 are 2000..2029,
// 30..99 are 1930..1999; a result outside 100..9999 is error 5.
Variant DateSerial(int year, int month, int day);
Variant TimeSerial(int hour, int minute, int second);

// Interval codes: "yyyy", "q", "m", "y", "d", "w", "ww", "h", "n", "s".
Variant DateAdd(std::string_view interval, double number, const Variant& date);
// Counts the boundaries crossed between the two dates, as the runtime does
// ("yyyy": year numbers, "m": months, "d": days ignoring time, "ww": Sundays, ...).
long DateDiff(std::string_view interval, const Variant& date1, const Variant& date2, int firstDayOfWeek = vbSunday);

// Parts of a date (a Date, a number taken as a serial, or a text read as a date).
// Null raises 94, a text that is no date 13.
int Year(const Variant& d);
int Month(const Variant& d);
int Day(const Variant& d);
int Hour(const Variant& d);
int Minute(const Variant& d);
int Second(const Variant& d);
int Weekday(const Variant& d, int firstDayOfWeek = vbSunday);

// Reads a text as a date the way CDate does in the Japanese locale:
// "2024/01/05", "2024-1-5", "24/1/5", "2024年1月5日", with an optional time
// "13:04" or "13:04:05", or a time alone. Returns nullopt when it is no date.
std::optional<double> parseDate(std::string_view text);

// The text of a date as CStr shows it: "2024/01/05", "2024/01/05 13:04:05",
// a time alone "13:04:05" (hours without a leading zero: "9:05:00").
std::string dateToText(double serial);

// The serial of a value used as a date (Date, number, text read as a date).
double toDateSerial(const Variant& v);

}  // namespace vb
