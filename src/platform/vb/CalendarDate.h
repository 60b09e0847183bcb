#pragma once
// The suite's one rule for dates that come in from files and screens: a date is taken only
// when it is written in one of the forms that place allows and names a day of the
// (proleptic Gregorian) calendar. Month 13, day 45, 30 February and 29 February of a
// common year are no dates; nothing is normalised into the next month.

#include <optional>
#include <string>
#include <string_view>

namespace vb {

struct CalendarDate {
    int year = 0, month = 0, day = 0;
    bool operator==(const CalendarDate&) const = default;
};

// True when year (1 to 9999), month and day name a day of the calendar.
bool isCalendarDate(int year, int month, int day);

// The forms a date may be written in.
enum class DateForm {
    Slashed,       // "yyyy/mm/dd": four-digit year, two-digit month and day
    ShortSlashed,  // "yy/mm/dd"
    SixDigits,     // "yymmdd"
};

// Reads text written exactly in form (no blanks, every digit present). For the two-digit
// forms the year is century + yy. Nothing when the text is not in the form or is no day
// of the calendar.
std::optional<CalendarDate> readDate(std::string_view text, DateForm form, int century = 2000);

// "yyyy/mm/dd".
std::string slashedDate(const CalendarDate& d);

}  // namespace vb
