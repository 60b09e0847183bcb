/*
 * Reads dates from text in fixed or loosely printed forms and checks them against the calendar.
 * Text passes through partsOf, which splits it into numbers with -1 marking a mismatch, then a
 * two-digit year gets its century, and checked refuses days that do not exist. readDate takes form
 * and century from the caller, while readDateAt takes them from the table of places, whose rows
 * also describe where and why each form is accepted.
 */
#include "vb/CalendarDate.h"

#include <cstdio>

namespace vb {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

// The number of the n digits of s from pos, or -1 when one of them is no digit.
int digitsAt(std::string_view s, std::size_t pos, std::size_t n) {
    // The caller has checked the length, so pos + n lies within s. -1 cannot be mistaken for a
    // value, because digits alone give no negative number.
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (!digit(s[i])) return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

}  // namespace

bool isCalendarDate(int year, int month, int day) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it serves as an index into days.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    // A century year is a leap year only when 400 divides it: 29 February is accepted in 2000 and
    // refused in 1900.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// A number of one to maxDigits digits at pos, moving pos past it; -1 when there is none or
// it has more digits.
int numberAt(std::string_view s, std::size_t& pos, std::size_t maxDigits) {
    const std::size_t from = pos;
    int v = 0;
    while (pos < s.size() && digit(s[pos])) {
        // A digit beyond the limit fails the whole number instead of being left for the caller:
        // "123" with a limit of 2 gives -1. The limit also keeps v far from overflowing.
        if (pos - from == maxDigits) return -1;
        v = v * 10 + (s[pos++] - '0');
    }
    if (pos == from) return -1;
    return v;
}

// Year, month and day written year/month/day with blanks around: a year of yearMin to
// yearMax digits, month and day of one or two. Nothing read (-1s) when the text is not so.
CalendarDate printedParts(std::string_view text, std::size_t yearMin, std::size_t yearMax) {
    // Blanks and tabs are dropped at the ends only; one inside, as in "2005/ 1/9", makes numberAt
    // find no digit and the text is refused.
    std::size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    const std::string_view s = text.substr(b, e - b);
    const CalendarDate none{-1, -1, -1};
    std::size_t pos = 0;
    const int y = numberAt(s, pos, yearMax);
    // pos began at 0, so after the year it equals the number of year digits and can be compared
    // with yearMin. The size test must precede s[pos].
    if (y < 0 || pos < yearMin || pos >= s.size() || s[pos] != '/') return none;
    ++pos;
    const int m = numberAt(s, pos, 2);
    if (m < 0 || pos >= s.size() || s[pos] != '/') return none;
    ++pos;
    const int d = numberAt(s, pos, 2);
    // The day must end the text, so "2005/1/9x" is refused.
    if (d < 0 || pos != s.size()) return none;
    return {y, m, d};
}

// The fields of text in form, not yet checked against the calendar; -1 in a field when the
// text is not in the form.
CalendarDate partsOf(std::string_view text, DateForm form) {
    // The fixed forms test the exact length first, which keeps the positions read below within the
    // text. "2023/04/03" is cut at 0, 5 and 8, and "230403" at 0, 2 and 4.
    switch (form) {
    case DateForm::Slashed:
        if (text.size() != 10 || text[4] != '/' || text[7] != '/') return {-1, -1, -1};
        return {digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2)};
    case DateForm::ShortSlashed:
        if (text.size() != 8 || text[2] != '/' || text[5] != '/') return {-1, -1, -1};
        return {digitsAt(text, 0, 2), digitsAt(text, 3, 2), digitsAt(text, 6, 2)};
    case DateForm::SixDigits:
        if (text.size() != 6) return {-1, -1, -1};
        return {digitsAt(text, 0, 2), digitsAt(text, 2, 2), digitsAt(text, 4, 2)};
    case DateForm::EightDigits:
        if (text.size() != 8) return {-1, -1, -1};
        return {digitsAt(text, 0, 4), digitsAt(text, 4, 2), digitsAt(text, 6, 2)};
    // Minimum and maximum are both 4, so the year needs exactly four digits while month and day
    // may have one: "2005/1/9" reads as 2005, 1, 9.
    case DateForm::AsPrinted: return printedParts(text, 4, 4);
    case DateForm::ShortAsPrinted: return printedParts(text, 1, 2);
    }
    // Each case above returns, so this is reached only by a value that has no case.
    return {-1, -1, -1};
}

// Decided by exclusion: a form added later counts as having a two-digit year unless it is named
// here.
bool twoDigitYear(DateForm form) {
    return form != DateForm::Slashed && form != DateForm::AsPrinted && form != DateForm::EightDigits;
}

std::optional<CalendarDate> checked(CalendarDate d) {
    if (!isCalendarDate(d.year, d.month, d.day)) return std::nullopt;
    return d;
}

}  // namespace

std::optional<CalendarDate> readDate(std::string_view text, DateForm form, int century) {
    CalendarDate d = partsOf(text, form);
    // Must come before the century is added: a failed year of -1 plus 2000 would look like 1999.
    if (d.year < 0 || d.month < 0 || d.day < 0) return std::nullopt;
    // century is the full amount to add, such as 1900 or 2000: 98 with 1900 gives 1998. Forms with
    // a four-digit year ignore it.
    if (twoDigitYear(form)) d.year += century;
    return checked(d);
}

std::string slashedDate(const CalendarDate& d) {
    // A checked date takes 10 characters and the closing zero; snprintf cuts anything longer to
    // fit.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", d.year, d.month, d.day);
    return buf;
}

const std::vector<DatePlaceRule>& datePlaces() {
    using F = DateForm;
    // Built once, on the first call, and kept until the program ends, so references to its rows
    // stay valid. The order of forms in a row is the order in which they are tried, and the number
    // after them is the pivot for two-digit years. A row without forms makes readDateAt return
    // nothing for that place.
    static const std::vector<DatePlaceRule> table{
        {DatePlace::FirstLayoutHead,
         "head line 3 of a first-layout field-book page, characters 11 to 18: the received listing (temp.dat), "
         "the field-book file read in the file form, and the section parser",
         {F::ShortSlashed, F::ShortAsPrinted},
         50,
         "this layout prints a two-digit year; a year of 50 or more is of the 1900s, below 50 of the 2000s, and "
         "the sections carry the date with its century as yyyy/mm/dd. A collector that leaves out leading zeros "
         "(5/1/9) or pads the field with blanks prints the same day"},
        {DatePlace::SecondLayoutHead,
         "head line 3 of a second-layout field-book page, characters 11 to 20: the received listing (temp.dat), "
         "the field-book file read in the file form, and the section parser",
         {F::Slashed, F::AsPrinted},
         0,
         "the collector's head line 3 is taken as printed: a four-digit year, and a month and day with or "
         "without their leading zeros (2005/1/9 followed by blanks); the sections show the trimmed date "
         "right-aligned in 10 characters"},
        {DatePlace::SectionDate,
         "the section editor: the 観測日 column checked before a save, and the join date taken from the dates of "
         "the two groups joined",
         {F::Slashed, F::AsPrinted},
         0,
         "the column holds what the parsers wrote (the first layout's yyyy/mm/dd, the second layout's date as "
         "printed) or what the operator typed; dates are compared as they stand, so a date as printed stays as "
         "printed on the screen and only a text that names no day is refused; it is stored with its leading "
         "zeros, as yyyy/mm/dd, the form every reader of the stored sections takes"},
        {DatePlace::SurveyDataFile,
         "the survey data file writer: the observation date of each height-difference record",
         {F::Slashed},
         0,
         "the height-difference data hold yyyy/mm/dd, and the file's era code and six digits are cut from "
         "those positions; a record's six digits read back take their century from the era code"},
        {DatePlace::PreviousSurvey,
         "the previous-survey sets: dates typed into the set grid or read from a survey data file, checked "
         "before a set is stored",
         {F::Slashed},
         0,
         "the set grid shows and stores yyyy/mm/dd, the form a survey data file's dates are read into"},
        {DatePlace::VariationPrevious,
         "the variation form: the previous observation date typed for an interval",
         {F::Slashed},
         0,
         "the column keeps yyyy/mm/dd; the form reads a day typed in any written form by storedDay and keeps it so"},
        {DatePlace::HistoryChange,
         "the history editor: the change date",
         {},
         0,
         "typed as an era and an era year, a month and a day in boxes of their own; the three numbers must name "
         "a day of the calendar"},
        {DatePlace::CoverSheet,
         "the cover sheets: the survey period and the dates shown as era dates",
         {F::Slashed, F::AsPrinted},
         0,
         "the stored date text is read as a date before it is written as an era date, so a month or day "
         "without its leading zero reads the same"},
        {DatePlace::AccuracySheet,
         "the accuracy-control sheet: the check dates of instruments and rods",
         {F::Slashed},
         0,
         "the entry program stores yyyy/mm/dd, and the sheet cuts year, month and day from their positions"},
        {DatePlace::DeviationPeriod,
         "the deviation tables: the first and last observation dates of a table's head, shown on the screen and "
         "printed in the table's head",
         {F::EightDigits, F::Slashed, F::AsPrinted},
         0,
         "the save stores yyyymmdd; an older job holds the same date with its separators (2023/04/03), and both "
         "are the one day shown and printed as yyyy/mm/dd"},
        {DatePlace::VariationReference,
         "the variation correction: the reference date typed above the grid, to which every correction is "
         "computed, and the one stored with the route",
         {F::Slashed, F::AsPrinted, F::EightDigits},
         0,
         "a text that names no day (1-2, 2023/13/01) would leave every day count empty and every correction 0 "
         "without a word; it is refused before the computation and the save"},
    };
    return table;
}

const DatePlaceRule& datePlace(DatePlace place) {
    for (const DatePlaceRule& r : datePlaces())
        if (r.place == place) return r;
    return datePlaces().front();  // every place has its row
}

std::optional<CalendarDate> readDateAt(DatePlace place, std::string_view text) {
    const DatePlaceRule& rule = datePlace(place);
    // The first form that yields a real day wins. For DeviationPeriod "20230403" fits EightDigits
    // at once, while "2023/04/03" has the wrong length for it and is read as Slashed.
    for (DateForm form : rule.forms) {
        CalendarDate d = partsOf(text, form);
        // Tested before the century is added, as in readDate; here a mismatch moves on to the next
        // form.
        if (d.year < 0 || d.month < 0 || d.day < 0) continue;
        // The conditional picks the amount to add. With a pivot of 50, 50 becomes 1950 and 49
        // becomes 2049; with a pivot of 0 a two-digit year goes to the 2000s.
        if (twoDigitYear(form)) d.year += rule.pivot > 0 && d.year >= rule.pivot ? 1900 : 2000;
        // A text that fits the form but names no day, such as 2023/02/31, does not end the search;
        // the remaining forms are still tried.
        if (auto ok = checked(d)) return ok;
    }
    return std::nullopt;
}

std::string shownDateAt(DatePlace place, std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    // Trimmed here because the fixed forms compare exact lengths: a padded "2023/04/03 " would
    // fail Slashed.
    const std::string_view t = text.substr(b, e - b);
    if (const auto d = readDateAt(place, t)) return slashedDate(*d);
    // A text the place cannot read comes back without its outer blanks but otherwise as it stands.
    // "2005/1/9" becomes 2005/01/09 at SecondLayoutHead, but stays "2005/1/9" at PreviousSurvey,
    // which takes Slashed alone.
    return std::string(t);
}

}  // namespace vb
