#pragma once
// The day a stored or typed date names, in every form the suite's programs and older jobs
// keep it: the one reading of written days. The reports print date cells by it; a screen
// that takes a day in those forms reads it the same way.

#include "vb/CalendarDate.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace vb {

// The full-width forms of letters, digits and signs ("平成１７年４月１日") in their half-width
// forms, every other character as it stands.
std::string halfWidthSigns(std::string_view text);

// The day a text names: digits of either width or kanji numerals, a western year of four
// digits or an era's year (明治 to 令和, their first characters 明, 大, 昭, 平, 令, or M, T, S,
// H, R; 元 for its first year), or a year of one or two digits written as the runtime reads a
// date ("05/04/01", "05-04-01", "05年4月1日": the year its window names, yearOfTwoDigits),
// parted by 年月日 or by "/", "." or "-", with or without leading zeros, or eight digits.
// After the day a weekday may follow ("(金)", "（金）", "金曜日"), which must be that day's,
// and a time of day, written with colons ("0:00:00", right after the weekday's bracket
// "(金)12:34", or after "T": "2005-04-01T12:34:56") or in its units ("２３時５９分５９秒"),
// either after its half of the day ("午後１１時５９分５９秒"), which is left aside.
// Nothing when the text is none of these or names no day of the calendar (30 February, 31
// April, month 13, a time past 23:59:59). What a computation reads as a date at a place of its
// own is read by that place's rule (readDateAt).
//
// With `yearMayBeUnnamed` any other year of fewer than four digits without an era is taken
// too (the page renderer keeps "十七年四月一日" whole), as a leap year: only the month and day
// are checked.
//
// Without `twoDigitYearRead` a year of one or two digits without an era names no day.
std::optional<CalendarDate> writtenDay(const QString& text, bool yearMayBeUnnamed = false,
                                       bool twoDigitYearRead = true);

// The day a stored or typed date names (writtenDay with its year named): the reports print
// date cells by it; a screen that takes a day in those forms reads it the same way.
std::optional<CalendarDate> storedDay(std::string_view stored);

// The day a date the office types names: storedDay's forms with the year written whole (four
// digits, or an era's year with its era). A year of one or two digits ("17/4/1") is refused
// there, since an office may mean an era's year by it as well as the runtime's window; a
// stored text in that form still prints as the runtime reads it (storedDay).
std::optional<CalendarDate> typedDay(std::string_view typed);

// A stored date as a page reads it: the day the text names (storedDay), or the day it starts
// with where more follows that is no weekday or time of that day (a fraction of a second, a
// time zone, a time that names no time of day: "平成17年12月31日(土) 午後13時"). A weekday
// right after the day must be the day's. Nothing when the text starts with no day.
struct StoredDayRead {
    CalendarDate day;
    bool more = false;  // more was stored after the day than the day says
};
std::optional<StoredDayRead> readStoredDay(std::string_view stored);

// The text a page prints for a stored date: "yyyy/mm/dd" of its day, followed by "…" where
// more was stored (readStoredDay); nothing when it names no day.
std::optional<std::string> printedDay(std::string_view stored);

}  // namespace vb
