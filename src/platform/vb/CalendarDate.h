#pragma once
// The suite's one rule for dates that come in from files and screens: a date is taken only
// when it is written in one of the forms that place allows and names a day of the
// (proleptic Gregorian) calendar. Month 13, day 45, 30 February and 29 February of a
// common year are no dates; nothing is normalised into the next month.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

struct CalendarDate {
    int year = 0, month = 0, day = 0;
    bool operator==(const CalendarDate&) const = default;
};

// True when year (1 to 9999), month and day name a day of the calendar.
bool isCalendarDate(int year, int month, int day);

// The forms a date may be written in.
enum class DateForm {
    Slashed,         // "yyyy/mm/dd": four-digit year, two-digit month and day
    ShortSlashed,    // "yy/mm/dd"
    SixDigits,       // "yymmdd"
    AsPrinted,       // "yyyy/m/d": four-digit year, month and day of one or two digits, blanks
                     // before and after ("2005/1/9  ", "2005/09/11")
    ShortAsPrinted,  // "yy/m/d": year, month and day of one or two digits, blanks before and
                     // after ("05/1/9  ", "5/1/9", "98/05/12")
    EightDigits,     // "yyyymmdd"
};

// Reads text written in form (the exact forms take no blanks and every digit). For the
// two-digit forms the year is century + yy. Nothing when the text is not in the form or is
// no day of the calendar.
std::optional<CalendarDate> readDate(std::string_view text, DateForm form, int century = 2000);

// "yyyy/mm/dd".
std::string slashedDate(const CalendarDate& d);

// The places that read a date, each with the forms it takes (the table below).
enum class DatePlace {
    FirstLayoutHead,   // the date of a first-layout field-book page
    SecondLayoutHead,  // the date of a second-layout field-book page
    SectionDate,       // the section editor's 観測日 column and the join date taken from it
    SurveyDataFile,    // the dates written into a survey data file
    PreviousSurvey,    // the dates of a previous-survey set
    VariationPrevious, // the previous observation date typed in the variation form
    HistoryChange,     // the change date of the history editor
    CoverSheet,        // the period and dates on the cover sheets
    AccuracySheet,     // the check dates on the accuracy-control sheet
    DeviationPeriod,   // the observation period of a deviation table (screen and printed head)
    VariationReference,  // the reference date of the variation correction
};

// One row of the table: where the date is read, the forms taken there (tried in order), the
// century of a two-digit year, and why.
struct DatePlaceRule {
    DatePlace place;
    const char* where;
    std::vector<DateForm> forms;  // empty: the date is typed as separate numbers, no text form
    // A two-digit year at or above pivot is of the 1900s, below it of the 2000s; 0 when the
    // place has no two-digit year.
    int pivot = 0;
    const char* reason;
};

// The table of every place that reads a date:
//
// | place             | where                                              | forms                    | two-digit year   |
// |-------------------|----------------------------------------------------|--------------------------|------------------|
// | FirstLayoutHead   | head line 3 of a first-layout page: the received   | yy/mm/dd, yy/m/d         | 50-99: 19yy,     |
// |                   | listing, the field-book file, the section parser   | (blanks around)          | 00-49: 20yy      |
// | SecondLayoutHead  | head line 3 of a second-layout page: the received  | yyyy/mm/dd, yyyy/m/d     | none             |
// |                   | listing, the field-book file, the section parser   | (blanks around)          |                  |
// | SectionDate       | section editor: 観測日 column, join date           | yyyy/mm/dd, yyyy/m/d     | none             |
// | SurveyDataFile    | survey data file writer (height-difference data)   | yyyy/mm/dd               | none             |
// | PreviousSurvey    | previous-survey sets (grid and stored sets)        | yyyy/mm/dd               | none             |
// | VariationPrevious | variation form: previous observation date          | yyyy/mm/dd               | none             |
// | HistoryChange     | history editor: change date                        | era, year, month, day    | none             |
// | CoverSheet        | cover sheets: survey period, dates                 | yyyy/mm/dd, yyyy/m/d     | none             |
// | AccuracySheet     | accuracy-control sheet: check dates                | yyyy/mm/dd               | none             |
// | DeviationPeriod   | deviation tables: period of the head, screen and   | yyyymmdd, yyyy/mm/dd,    | none             |
// |                   | printed table                                      | yyyy/m/d                 |                  |
// | VariationReference| variation correction: the reference date (基準日)  | yyyy/mm/dd, yyyy/m/d,    | none             |
// |                   |                                                    | yyyymmdd                 |                  |
//
// The reasons are in the rows themselves (CalendarDate.cpp).
const std::vector<DatePlaceRule>& datePlaces();
const DatePlaceRule& datePlace(DatePlace place);

// Reads text as the place takes a date: the first of its forms that reads it. Nothing when
// no form of the place reads it or it is no day of the calendar.
std::optional<CalendarDate> readDateAt(DatePlace place, std::string_view text);

// A stored date as the place shows and prints it: "yyyy/mm/dd" when the trimmed text reads
// as a date there, else the trimmed text as it is stored ("" for blanks), never a date
// made of a text that names none.
std::string shownDateAt(DatePlace place, std::string_view text);

}  // namespace vb
