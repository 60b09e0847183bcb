#pragma once
// The reading of a written date as the pages show it: the day a text names in any form the
// suite's programs and older jobs keep it in. One reading for the renderer (which keeps a date
// whole on its line) and the reports (which print a stored date as the day it names).

#include "vb/CalendarDate.h"

#include <QString>

#include <optional>

namespace sheet {

// The day a text names: digits of either width or kanji numerals, a western year of four
// digits or an era's year (明治 to 令和, or M, T, S, H, R; 元 for its first year), parted by 年月日
// or by "/", "." or "-", with or without leading zeros, or eight digits. After the day a
// weekday may follow ("(金)", "（金）", "金曜日"), which must be that day's, and a time of day,
// written with colons ("0:00:00") or in its units ("２３時５９分５９秒"), which is left aside.
// Nothing when the text is none of these or names no day of the calendar (30 February, 31
// April, month 13, a time past 23:59:59).
//
// With `yearMayBeUnnamed` a year of fewer than four digits without an era is taken too (the
// renderer keeps "17年4月1日" whole), as a leap year: only the month and day are checked.
std::optional<vb::CalendarDate> writtenDay(const QString& text, bool yearMayBeUnnamed = false);

}  // namespace sheet
