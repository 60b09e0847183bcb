// The table of the places that read a date: each place takes the forms its row names and
// no other, every form only for a day of the calendar, and a two-digit year gets the
// century of its place.

#include "vb/CalendarDate.h"
#include "vb/Conversion.h"
#include "vb/Format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using vb::DatePlace;

namespace {

struct DateCase {
    const char* text;
    const char* reads;  // "yyyy/mm/dd", nullptr: refused
};

// Impossible days and texts that are no dates, refused at every place in every form.
const std::vector<std::string>& neverDates() {
    static const std::vector<std::string> texts = {
        "2005/13/01", "2005/1/45",  "2005/02/30", "2005/2/29",  "1900/02/29", "2005/00/09", "2005/01/00",
        "05/13/01",   "05/1/45",    "05/2/30",    "05/02/29",   "yyyy/mm/dd", "yy/mm/dd",   "2005/O1/09",
        "abc",        "",           "   ",        "2005-01-09", "2005/01",    "2005/1/9/1", "20050109"};
    return texts;
}

const std::vector<DateCase>& casesOf(DatePlace place) {
    // A first-layout head: two-digit years, padded or not, blanks around; 50 and above in
    // the 1900s.
    static const std::vector<DateCase> firstLayout = {
        {"03/05/12", "2003/05/12"}, {"98/05/12", "1998/05/12"}, {"49/12/31", "2049/12/31"},
        {"50/01/01", "1950/01/01"}, {"3/5/12  ", "2003/05/12"}, {"5/1/9   ", "2005/01/09"},
        {" 05/1/9 ", "2005/01/09"}, {"98/5/13 ", "1998/05/13"}, {"00/02/29", "2000/02/29"},
        {"04/2/29 ", "2004/02/29"}, {"50/02/29", nullptr},      {"05/9/31 ", nullptr},
        {"2005/1/9", nullptr},      {"005/1/9 ", nullptr},      {"05/001/9", nullptr},
        {"05/1/9x ", nullptr},      {"05 /1/9 ", nullptr},
    };
    // A second-layout head (and the section editor's column): the date as printed, four-digit
    // years only.
    static const std::vector<DateCase> asPrinted = {
        {"2005/01/09", "2005/01/09"}, {"2005/1/9  ", "2005/01/09"}, {"2005/9/11 ", "2005/09/11"},
        {" 2005/9/11", "2005/09/11"}, {"2005/10/1 ", "2005/10/01"}, {"2005/1/09 ", "2005/01/09"},
        {"2004/2/29 ", "2004/02/29"}, {"2000/2/29 ", "2000/02/29"}, {"2005/9/11\t", "2005/09/11"},
        {"05/1/9    ", nullptr},      {"05/01/09", nullptr},        {"2005/9/31 ", nullptr},
        {"2005/001/9", nullptr},      {"2005/1/9x ", nullptr},      {"2005 /1/9 ", nullptr},
        {"20005/1/9 ", nullptr},
    };
    // Places that take ten characters yyyy/mm/dd and nothing else.
    static const std::vector<DateCase> padded = {
        {"2005/01/09", "2005/01/09"}, {"2004/02/29", "2004/02/29"}, {"2005/1/9", nullptr},
        {"2005/01/9", nullptr},       {"2005/01/09 ", nullptr},     {" 2005/01/09", nullptr},
        {"05/01/09", nullptr},
    };
    static const std::vector<DateCase> none = {{"2005/01/09", nullptr}, {"2005/1/9", nullptr}};
    // The deviation period and the variation reference date: eight digits as well as the date
    // with its separators, the one day whichever form an older job stored.
    static const std::vector<DateCase> eightOrSlashed = {
        {"20230403", "2023/04/03"}, {"2023/04/03", "2023/04/03"}, {"2023/4/3", "2023/04/03"},
        {"20240229", "2024/02/29"}, {"20230229", nullptr},        {"2023043", nullptr},
        {"1-2", nullptr},           {"12", nullptr},              {"230403", nullptr},
    };
    switch (place) {
    case DatePlace::FirstLayoutHead: return firstLayout;
    case DatePlace::SecondLayoutHead:
    case DatePlace::SectionDate:
    case DatePlace::CoverSheet: return asPrinted;
    case DatePlace::SurveyDataFile:
    case DatePlace::PreviousSurvey:
    case DatePlace::VariationPrevious:
    case DatePlace::AccuracySheet: return padded;
    case DatePlace::HistoryChange: return none;
    case DatePlace::DeviationPeriod:
    case DatePlace::VariationReference: return eightOrSlashed;
    }
    return none;
}

TEST(DatePlaces, EveryPlaceHasOneRowWithItsReason) {
    std::set<DatePlace> seen;
    for (const vb::DatePlaceRule& r : vb::datePlaces()) {
        SCOPED_TRACE(r.where);
        EXPECT_TRUE(seen.insert(r.place).second);
        EXPECT_GT(std::string(r.where).size(), 10u);
        EXPECT_GT(std::string(r.reason).size(), 20u);
        EXPECT_EQ(&vb::datePlace(r.place), &r);
    }
    EXPECT_EQ(seen.size(), 11u);
}

TEST(DatePlaces, EachPlaceReadsTheFormsOfItsRowAndRefusesTheRest) {
    for (const vb::DatePlaceRule& r : vb::datePlaces()) {
        for (const DateCase& c : casesOf(r.place)) {
            SCOPED_TRACE(std::string(r.where).substr(0, 40) + " | \"" + c.text + "\"");
            const auto d = vb::readDateAt(r.place, c.text);
            if (!c.reads) {
                EXPECT_FALSE(d.has_value()) << vb::slashedDate(*d);
                continue;
            }
            ASSERT_TRUE(d.has_value());
            EXPECT_EQ(vb::slashedDate(*d), c.reads);
        }
        const bool eightDigits = std::find(r.forms.begin(), r.forms.end(), vb::DateForm::EightDigits) != r.forms.end();
        for (const std::string& t : neverDates()) {
            if (eightDigits && t == "20050109") continue;  // the eight-digit form's own date
            SCOPED_TRACE(std::string(r.where).substr(0, 40) + " | \"" + t + "\"");
            EXPECT_FALSE(vb::readDateAt(r.place, t).has_value());
        }
    }
}

// Where the code reads the date through the runtime's date conversion (the cover sheets),
// that conversion takes every form the row names as the same day.
TEST(DatePlaces, TheCoverSheetsConversionTakesTheFormsOfItsRow) {
    for (const DateCase& c : casesOf(DatePlace::CoverSheet)) {
        if (!c.reads) continue;
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vb::Format(vb::CDate(vb::Variant(std::string(c.text))), "yyyy/mm/dd"), c.reads);
    }
}

// The history editor takes its date as separate numbers: they must name a day.
TEST(DatePlaces, TheHistoryEditorsNumbersMustNameADay) {
    EXPECT_TRUE(vb::datePlace(DatePlace::HistoryChange).forms.empty());
    EXPECT_TRUE(vb::isCalendarDate(2004, 2, 29));
    EXPECT_TRUE(vb::isCalendarDate(2000, 2, 29));
    EXPECT_FALSE(vb::isCalendarDate(2005, 2, 29));
    EXPECT_FALSE(vb::isCalendarDate(1900, 2, 29));
    EXPECT_FALSE(vb::isCalendarDate(2005, 2, 30));
    EXPECT_FALSE(vb::isCalendarDate(2005, 13, 1));
    EXPECT_FALSE(vb::isCalendarDate(2005, 1, 45));
    EXPECT_FALSE(vb::isCalendarDate(0, 1, 1));
}

// The forms themselves, read with a given century.
TEST(DatePlaces, TheFormsWithoutLeadingZeros) {
    using vb::DateForm;
    const struct {
        const char* text;
        DateForm form;
        int century;
        const char* reads;
    } cases[] = {
        {"2005/1/9", DateForm::AsPrinted, 0, "2005/01/09"},
        {"  2005/12/31  ", DateForm::AsPrinted, 0, "2005/12/31"},
        {"2005/1/9", DateForm::Slashed, 0, nullptr},
        {"5/1/9", DateForm::ShortAsPrinted, 2000, "2005/01/09"},
        {"5/1/9", DateForm::ShortAsPrinted, 1900, "1905/01/09"},
        {"00/2/29", DateForm::ShortAsPrinted, 1900, nullptr},
        {"00/2/29", DateForm::ShortAsPrinted, 2000, "2000/02/29"},
        {"5/1/9", DateForm::ShortSlashed, 2000, nullptr},
        {"99999999999/1/9", DateForm::AsPrinted, 0, nullptr},
        {"1/99999999999/9", DateForm::ShortAsPrinted, 2000, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = vb::readDate(c.text, c.form, c.century);
        if (!c.reads) {
            EXPECT_FALSE(d.has_value());
            continue;
        }
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(vb::slashedDate(*d), c.reads);
    }
}

}  // namespace
