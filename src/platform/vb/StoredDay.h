#pragma once
// The day a stored or typed date names, in every form the suite's programs and older jobs
// keep it: the one reading of written days. The reports print date cells by it; a screen
// that takes a day in those forms reads it the same way.

#include "vb/CalendarDate.h"

#include <optional>
#include <string>
#include <string_view>

namespace vb {

// The full-width forms of letters, digits and signs ("平成１７年４月１日") in their half-width
// forms, every other character as it stands.
std::string halfWidthSigns(std::string_view text);

// The day a written date names: digits of either width or kanji numerals, a western year of
// four digits or an era's year (明治 to 令和, or M, T, S, H, R; 元 for its first year), parted
// by 年月日 or by "/", "." or "-", with or without leading zeros, or eight digits; a time after
// the day ("2005/04/01 0:00:00") is left aside. Nothing when the text names no day of the
// calendar. What a computation reads as a date at a place of its own is read by that place's
// rule (readDateAt).
std::optional<CalendarDate> storedDay(std::string_view stored);

}  // namespace vb
