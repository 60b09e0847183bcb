// Number pictures, fixed fields and era dates of the observed height-difference file.

#include "hdfile/core/Era.h"
#include "hdfile/core/Pictures.h"

#include "support/ErrorOf.h"

#include <gtest/gtest.h>

using namespace hdfile::core;
namespace pic = hdfile::core::pictures;

// A picture sets a least width, not a limit: 12345.6 in 0000.0000 keeps its five whole digits, and
// 99.96 in 00.0 rounds up to 100.0. The minus stands before the padded digits, so -3.25 gives
// -03.3, one character wider than a positive value. A # drops a leading zero, so 0.4 in ### rounds
// to zero and comes out empty, while the point stays even with no decimals behind it, as in "12.".
TEST(Pictures, TableOfCases) {
    struct Case {
        const char* value;
        Picture picture;
        const char* name;
        const char* expected;
    } cases[] = {
        // half away from zero on the digits of the text
        {"1.00005", pic::P0000_0000, "0000.0000", "0001.0001"},
        {"1.00004", pic::P0000_0000, "0000.0000", "0001.0000"},
        {"-1.00005", pic::P0000_0000, "0000.0000", "-0001.0001"},
        {"9999.99995", pic::P0000_0000, "0000.0000", "10000.0000"},
        {"12345.6", pic::P0000_0000, "0000.0000", "12345.6000"},
        {"0", pic::P0000_0000, "0000.0000", "0000.0000"},
        {"4E-05", pic::P0000_0000, "0000.0000", "0000.0000"},
        {"5E-05", pic::P0000_0000, "0000.0000", "0000.0001"},
        {"23.45", pic::P00_0, "00.0", "23.5"},
        {"-3.25", pic::P00_0, "00.0", "-03.3"},
        {"99.96", pic::P00_0, "00.0", "100.0"},
        {"1234.5", pic::P00000, "00000", "01235"},
        {"0", pic::Hash3, "###", ""},
        {"0.4", pic::Hash3, "###", ""},
        {"0.5", pic::Hash3, "###", "1"},
        {"12", pic::Hash3, "###", "12"},
        {"-12.35", pic::P_0_0, "##0.0", "-12.4"},
        {"0", pic::P_0_0, "##0.0", "0.0"},
        {"1.255", pic::P0_00, "#0.00", "1.26"},
        {"7", pic::P00, "00", "07"},
        {"139", pic::P000, "000", "139"},
        {"12", pic::P00_4, "00.####", "12."},
        {"7.5", pic::P00_4, "00.####", "07.5"},
        {"12.34565", pic::P00_4, "00.####", "12.3457"},
        {"0.00004", pic::P00_4, "00.####", "00."},
        {"979799.125", pic::P000000_00, "000000.00", "979799.13"},
        {"", pic::P0000_0000, "0000.0000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " in " + c.name);
        const auto got = formatPicture(c.value, c.picture);
        // An empty text gives a present but empty result, so has_value tells a blank from a text
        // that is no number, such as 12A below. ASSERT leaves the test before *got could read an
        // empty optional.
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, c.expected);
    }
    EXPECT_FALSE(formatPicture("12A", pic::P0000_0000).has_value());
}

// The picture is applied first and its result then padded with blanks on the left to the field
// width, so 12 in ### becomes two blanks and 12 in a field of four. A result wider than the field
// throws instead of losing digits, since a cut number would still look valid in the file.
TEST(Pictures, FixedFieldsAlignOrRefuseToCut) {
    const FieldPlace at{"EditTextData", "RECNO 7"};
    EXPECT_EQ(fitNumber(at, "距離", "12", pic::P00000, 5), "00012");
    EXPECT_EQ(fitNumber(at, "往復点数", "12", pic::Hash3, 4), "  12");
    EXPECT_EQ(fitNumber(at, "往復点数", "", pic::Hash3, 4), "    ");
    EXPECT_EQ(fitRight(at, "使用機械番号", "12345", 8), "   12345");
    EXPECT_EQ(fitRight(at, "使用機械番号", "  12345678", 8), "12345678");  // only blanks go
    EXPECT_EQ(fitZeroFilled(at, "水準点", "12", 10), "0000000012");

    // The width is checked on the formatted text: -1234 in ##0.0 becomes -1234.0, seven characters
    // for a field of six. A text that is no number, such as abc, is refused with the same
    // exception type.
    struct Refused {
        std::function<void()> call;
        const char* field;
        const char* value;
    } refused[] = {
        {[&] { fitNumber(at, "距離", "100000", pic::P00000, 5); }, "距離", "100000"},
        {[&] { fitNumber(at, "膨張定数", "-1234", pic::P_0_0, 6); }, "膨張定数", "-1234"},
        {[&] { fitNumber(at, "温度", "abc", pic::P00_0, 4); }, "温度", "abc"},
        {[&] { fitRight(at, "使用機械番号", "123456789", 8); }, "使用機械番号", "123456789"},
        {[&] { fitZeroFilled(at, "水準点", "12345678901", 10); }, "水準点", "12345678901"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.field);
        try {
            r.call();
            ADD_FAILURE() << "not refused";
        } catch (const FieldTooWide& e) {
            // The message has to lead the user to the record, so it names the table, the row, the
            // column and the value as it was passed in, not as the picture shows it.
            const std::string m = e.Description;
            EXPECT_NE(m.find("EditTextData"), std::string::npos) << m;
            EXPECT_NE(m.find("RECNO 7"), std::string::npos) << m;
            EXPECT_NE(m.find(r.field), std::string::npos) << m;
            EXPECT_NE(m.find(r.value), std::string::npos) << m;
        }
    }
}

// The dates carry two-digit years, with or without slashes, and century2000 picks 1900 or 2000 as
// their base. An era changes on a day, not at New Year: 120729 is still 明治45 and 120730 is 大正01.
// The last row takes 99 as 2099, which gives 2099 - 2018 = 81.
TEST(Era, EveryBoundaryDayAndItsEve) {
    struct Case {
        const char* date;
        bool century2000;
        const char* expected;
    } cases[] = {
        {"00/01/01", false, "明治33年01月01日"},
        {"11/12/31", false, "明治44年12月31日"},   {"120729", false, "明治45年07月29日"},
        {"120730", false, "大正01年07月30日"},     {"13/01/01", false, "大正02年01月01日"},
        {"25/12/31", false, "大正14年12月31日"},   {"261224", false, "大正15年12月24日"},
        {"261225", false, "昭和01年12月25日"},     {"27/01/01", false, "昭和02年01月01日"},
        {"88/12/31", false, "昭和63年12月31日"},   {"890107", false, "昭和64年01月07日"},
        {"890108", false, "平成01年01月08日"},     {"90/01/01", false, "平成02年01月01日"},
        {"000304", true, "平成12年03月04日"},      {"190430", true, "平成31年04月30日"},
        {"190501", true, "令和01年05月01日"},      {"19/12/31", true, "令和01年12月31日"},
        {"200101", true, "令和02年01月01日"},      {"990304", false, "平成11年03月04日"},
        {"990304", true, "令和81年03月04日"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + (c.century2000 ? " 20xx" : " 19xx"));
        EXPECT_EQ(FcToWareki(c.date, c.century2000), c.expected);
    }
    const WarekiParts p = splitWareki(FcToWareki("890108", false));
    EXPECT_EQ(eraCode(p.eraName), '4');
    EXPECT_EQ(p.year + p.month + p.day, "010108");
    // The offset is the western year before the era's first, so 2019 - 2018 gives year 1.
    EXPECT_EQ(eraByCode('5')->offset, 2018);
}
