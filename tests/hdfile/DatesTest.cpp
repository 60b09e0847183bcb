// The suite's date rule, and the observed height-difference file's dates from writer to
// reader: an impossible date is refused where it is written, and every date written is read
// back as the same day, in both date forms.

#include "hdfile/core/WsFile.h"
#include "hdfile/core/Zenkai.h"

#include "vb/CalendarDate.h"

#include <gtest/gtest.h>

using namespace hdfile::core;

namespace {

// Runs one table through vb::readDate. A case that should read is also written back with
// slashedDate, so both the parsed day and its zero-padded text are checked.
TEST(CalendarDate, OnlyDaysOfTheCalendarInTheAllowedForm) {
    using vb::DateForm;
    const struct {
        const char* text;
        DateForm form;
        // Supplies the century for the two-digit-year forms: "00/02/29" gives no date with 1900,
        // as 1900 had no leap day, but gives 2000/02/29 with 2000. The Slashed cases carry their
        // full year and pass 0.
        int century;
        const char* reads;  // nullptr: no date
    } cases[] = {
        {"2019/02/28", DateForm::Slashed, 0, "2019/02/28"}, {"2019/02/29", DateForm::Slashed, 0, nullptr},
        {"2020/02/29", DateForm::Slashed, 0, "2020/02/29"}, {"2000/02/29", DateForm::Slashed, 0, "2000/02/29"},
        {"1900/02/29", DateForm::Slashed, 0, nullptr},      {"2019/02/30", DateForm::Slashed, 0, nullptr},
        {"2019/04/30", DateForm::Slashed, 0, "2019/04/30"}, {"2019/04/31", DateForm::Slashed, 0, nullptr},
        {"2019/12/31", DateForm::Slashed, 0, "2019/12/31"}, {"2019/13/01", DateForm::Slashed, 0, nullptr},
        {"2019/00/01", DateForm::Slashed, 0, nullptr},      {"2019/01/00", DateForm::Slashed, 0, nullptr},
        {"0000/01/01", DateForm::Slashed, 0, nullptr},      {"2005/9/11 ", DateForm::Slashed, 0, nullptr},
        {" 2005/09/11", DateForm::Slashed, 0, nullptr},     {"2005-09-11", DateForm::Slashed, 0, nullptr},
        {"yyyy/mm/dd", DateForm::Slashed, 0, nullptr},      {"2005/09/1", DateForm::Slashed, 0, nullptr},
        {"05/09/11", DateForm::ShortSlashed, 2000, "2005/09/11"}, {"98/05/12", DateForm::ShortSlashed, 1900, "1998/05/12"},
        {"03/13/45", DateForm::ShortSlashed, 2000, nullptr},      {"05/9/11 ", DateForm::ShortSlashed, 2000, nullptr},
        {"00/02/29", DateForm::ShortSlashed, 1900, nullptr},      {"00/02/29", DateForm::ShortSlashed, 2000, "2000/02/29"},
        {"300512", DateForm::SixDigits, 2000, "2030/05/12"},      {"301301", DateForm::SixDigits, 2000, nullptr},
        {"30051", DateForm::SixDigits, 2000, nullptr},            {"3005 2", DateForm::SixDigits, 2000, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = vb::readDate(c.text, c.form, c.century);
        if (!c.reads) {
            EXPECT_FALSE(d.has_value());
            continue;
        }
        // Ends the test here when nothing was read, since the next line dereferences the optional.
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(vb::slashedDate(*d), c.reads);
    }
}

// Builds a row that differs between calls only in its date, so a refusal or a changed day comes
// from the date. The refusal test looks for recno 7 in the message.
HikoRow dated(const std::string& date) {
    HikoRow r;
    r.recno = 7;
    r.jigyo = "1";
    r.rosen = "1";
    r.rod = "1";
    r.date = date;
    r.kindFamily = "L";
    r.kindGrade = "01";
    r.number = vb::Variant(std::string("12"));
    r.distance = "100";
    r.setups = "3";
    r.height1 = "1.2345";
    r.height2 = "-1.2346";
    r.temperature = "20.0";
    return r;
}

TEST(HikoDates, ImpossibleDatesAreRefusedByTheWriter) {
    // Besides days missing from the calendar, the list has real days just outside 1900 to 2099
    // (1899/12/31 and 2100/01/01) and a real day with an unpadded month, 2019/4/30.
    for (const char* date : {"2019/02/30", "2019/13/01", "2019/00/00", "1999/02/29", "2019/04/31", "1899/12/31",
                             "2100/01/01", "2019/4/30", "yyyy/mm/dd"}) {
        SCOPED_TRACE(date);
        for (bool wareki : {true, false}) {
            HikoState state;
            try {
                hikoRecord(dated(date), '0', {wareki, 1}, state);
                // Reached only when hikoRecord returns without throwing, which means the date was
                // accepted.
                ADD_FAILURE() << "written";
            } catch (const FieldTooWide& e) {
                // The message must quote the date exactly as the row held it, and name the record.
                EXPECT_NE(e.Description.find(date), std::string::npos) << e.Description;
                EXPECT_NE(e.Description.find("RECNO 7"), std::string::npos) << e.Description;
            }
        }
    }
}

TEST(HikoDates, EveryDateWrittenIsReadBackAsTheSameDay) {
    // The pairs of neighbouring days sit on either side of an era change, such as 1989/01/07 in
    // Showa and 1989/01/08 in Heisei. The first and last entries are the ends of the accepted
    // range.
    for (const char* date : {"1900/01/01", "1905/06/07", "1912/07/29", "1912/07/30", "1926/12/24", "1926/12/25",
                             "1927/01/01", "1950/01/01", "1989/01/07", "1989/01/08", "2000/02/29", "2019/04/30",
                             "2019/05/01", "2027/03/04", "2050/01/01", "2099/12/31"}) {
        for (bool wareki : {true, false}) {
            SCOPED_TRACE(std::string(date) + (wareki ? " era" : " western"));
            HikoState state;
            const std::string record = hikoRecord(dated(date), '0', {wareki, 1}, state);
            TextLines text;
            text.lines = {"HIKO", record, "RIREKI"};
            // The reader gets the same era flag the record was written with.
            const ZenkaiRead r = readZenkai(text, wareki, [] { return RodTable{}; });
            // One record yields a pair of rows, with the date looked up in the first. The
            // assertion also guards the index below.
            ASSERT_EQ(r.rows.size(), 2u);
            EXPECT_EQ(r.rows[0][zcDate], date);
        }
    }
}

}  // namespace
