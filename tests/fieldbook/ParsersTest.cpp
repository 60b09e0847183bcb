// The two layout parsers on hand-written pages: the section rows each layout gives,
// the layout choice at a page head, a section cut short, pages of the other layout,
// and the stored-page read of the section editor.

#include "CoreSupport.h"

#include "fieldbook/core/Parsers.h"
#include "fieldbook/core/ReceivedImport.h"
#include "fieldbook/core/Text.h"

using namespace fieldbook;
using fbtest::fixtureLines;
using fbtest::gridTexts;

namespace {

// The fixture as the store holds it: cut into pages with their dates.
std::vector<LineRow> storedLines(const std::vector<std::string>& listing) {
    std::vector<StoredLine> stored;
    std::string error;
    EXPECT_TRUE(cutListing(listing, stored, &error)) << error;
    std::vector<LineRow> rows;
    for (const StoredLine& s : stored) rows.push_back({s.data, s.date});
    return rows;
}

struct LayoutCase {
    const char* name;
    const char* fixture;
    std::int16_t tokyu;
    std::vector<std::string> rows;  // rows after the grid's first empty row
    std::int16_t groups;
    std::int16_t sectionRows;
};

class LayoutFixtures : public ::testing::TestWithParam<LayoutCase> {
protected:
    void SetUp() override { resetForTests(); }
};

TEST_P(LayoutFixtures, GiveExactlyTheSectionRowsOfTheirPages) {
    const LayoutCase& c = GetParam();
    SectionGrid grid;
    const Messages messages = parsePages(storedLines(fixtureLines(c.fixture)), grid, c.tokyu).notices;
    EXPECT_TRUE(messages.empty()) << messages.front().text;
    EXPECT_EQ(gridTexts(grid, 2), c.rows);
    EXPECT_EQ(SectionGroupNo, c.groups);
    EXPECT_EQ(SectionRowCount, c.sectionRows);
    // Columns the field book does not give stay empty.
    for (int r = 2; r < grid.Rows(); ++r)
        for (int col : {colJigyo, colRosen, colKubun, colRun, colEdit, colResurvey, colOldGroup, colKey})
            EXPECT_EQ(grid.cell(r, col), "") << "row " << r << " column " << col;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, LayoutFixtures,
    ::testing::Values(
        // Grade 1, first layout: legs, last leg and total with temperatures; a section
        // without fixed points; a section cut short at its fixed point leaves nothing
        // (pending last leg, set-ups, temperatures) in the next one; 98/05/13 is 1998.
        LayoutCase{"FirstLayoutGrade1",
                   "first_grade1.txt",
                   1,
                   {"0001-001|BM101|01|2003/05/12| 120|2| +0.12345|12.8|12.5|13.0|  1",
                    "0001-002|01|02|2003/05/12| 080|1| -0.05432|13.2|13.0|13.5|  1",
                    "0001-003|02|BM102|2003/05/12| 060|3| +0.01111|13.2|13.5|14.0|  1",
                    "0001-999|BM101|BM102|2003/05/12|0260|6| +0.08024|13.9|||  1",
                    "",
                    "0002-999|BM102|BM103|2003/05/12|0100|1| +0.50000|15.2|14.8|15.0|  2",
                    "",
                    "0003-001|BM103|01|1998/05/13| 040|2| +0.00400|16.2|16.0|16.5|  3",
                    "0004-999|BM104|BM105|1998/05/13|0070|1| -0.30000|.0||17.0|  4",
                    ""},
                   4,
                   7},
        // Grade 3, first layout: the grade-1 page is skipped, set-ups from chars 24-26,
        // height differences with three decimals, no mean temperature.
        LayoutCase{"FirstLayoutGrade3",
                   "first_grade3.txt",
                   3,
                   {"0001-001|BM201|01|2005/01/09| 050|1|1.200||||  8",
                    "0001-002|01|BM202|2005/01/09| 030|2|-0.400||||  8",
                    "0001-999|BM201|BM202|2005/01/09|0080|3|0.800||||  8",
                    ""},
                   1,
                   3},
        // Grade 1, second layout: corrected distance on the total row, a section closed by
        // "S2=", and a field book that stops after a fixed point: that leg closes its group.
        LayoutCase{"SecondLayoutGrade1",
                   "second_grade1.txt",
                   1,
                   {"0001-001|BM301|01|2005/01/09| 150|2| +0.23456|10.8|10.5|11.0|  1",
                    "0001-002|01|BM302|2005/01/09| 090|2| -0.01234|11.2|11.0|11.5|  1",
                    "0001-999|BM301|BM302|2005/01/09|0241|4| +0.22222|11.2|||  1",
                    "",
                    "0002-999|BM302|BM303|2005/01/09|0100|1| +1.00000|12.2|12.0|12.4|  2",
                    "",
                    "0003-999|BM303|01|2005/01/10| 050|1| +0.00100|13.1|13.0|13.0|  3",
                    ""},
                   3,
                   5},
        // Grade 3, second layout: the "一等" page is skipped; a "３級" page has no
        // temperatures and counts set-ups at chars 21-23; a "二等" page has them.
        LayoutCase{"SecondLayoutGrade3",
                   "second_grade3.txt",
                   3,
                   {"0001-001|BM401|01|2006/02/01| 060|2|   +0.456||||  5",
                    "0001-002|01|BM402|2006/02/01| 040|1|   -0.123||||  5",
                    "0001-999|BM401|BM402|2006/02/01|0100|3|   +0.333||||  5",
                    "",
                    "0002-999|BM402|BM403|2006/02/01|0030|1|   +0.100|8.6|8.5|8.8|  6",
                    ""},
                   2,
                   4}),
    [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

TEST(PageLayout, IsChosenByTheByteWherePageStands) {
    struct Case {
        std::string line;
        std::int16_t layout;
    };
    const std::vector<Case> cases = {
        {std::string(64, ' ') + "PAGE= 1", 1},                        // byte 65
        {std::string(66, ' ') + "PAGE= 1", 1},                        // byte 67
        {std::string(65, ' ') + "PAGE= 1", 0},                        // byte 66
        {std::string(67, ' ') + "PAGE= 1", 0},                        // byte 68
        {"一等水準観測" + std::string(54, ' ') + "PAGE= 1", 1},       // character 61, byte 67
        {"一等水準観測" + std::string(58, ' ') + "PAGE= 1", 0},       // character 65, byte 71
    };
    for (const Case& c : cases) {
        std::vector<LineRow> rows{{"no head here", "2005/01/01"}, {c.line, "2005/01/01"}};
        LineCursor rs{rows, 0};
        EXPECT_EQ(FcGetPageLayout(rs), c.layout) << c.line;
        EXPECT_EQ(rs.pos, 1u);
    }
    std::vector<LineRow> none{{"a", "d"}, {"b", "d"}};
    LineCursor rs{none, 0};
    EXPECT_EQ(FcGetPageLayout(rs), 0);
    EXPECT_TRUE(rs.atEnd());
}

TEST(PageLayout, APageSentToTheWrongParserDoesNotTakeTheFollowingPages) {
    resetForTests();
    // The first second-layout page has one more full-width character before "PAGE"
    // (byte 69). The field book has no stop line, and a first-layout page follows the
    // second-layout ones.
    std::vector<LineRow> rows;
    bool first = true;
    for (const LineRow& r : storedLines(fixtureLines("second_grade1.txt"))) {
        if (r.data.find("S.P.") != std::string::npos) continue;
        const bool head = r.data.find("PAGE=") != std::string::npos;
        rows.push_back({head && first ? "　" + r.data : r.data, r.date});
        if (head) first = false;
    }
    for (const LineRow& r : storedLines(fixtureLines("first_grade3.txt"))) rows.push_back(r);

    SectionGrid grid;
    parsePages(rows, grid, 1);
    const std::vector<std::string> texts = gridTexts(grid, 2);
    // The misplaced page is still read by the second layout, its words naming it (its page
    // number stands out of place and reads blank); the next second-layout pages and the
    // grade-1 first-layout page 7 give their rows, each in its own group.
    ASSERT_EQ(texts.size(), 9u);
    EXPECT_EQ(texts[0], "0001-001|BM301|01|2005/01/09| 150|2| +0.23456|10.8|10.5|11.0|   ");
    EXPECT_EQ(texts[2], "0001-999|BM301|BM302|2005/01/09|0241|4| +0.22222|11.2|||   ");
    EXPECT_EQ(texts[3], "");
    EXPECT_EQ(texts[4], "0002-999|BM302|BM303|2005/01/09|0100|1| +1.00000|12.2|12.0|12.4|  2");
    EXPECT_EQ(texts[5], "");
    EXPECT_EQ(texts[6].substr(0, 18), "0003-001|BM303|01|");
    EXPECT_EQ(texts[7].rfind("0004-999|BM001|BM002|2005/01/09|0010||     +1.0|10.0|10.0|10.0|  7", 0), 0u) << texts[7];
    EXPECT_EQ(texts[8], "");
}

TEST(FirstLayout, WeatherDatesGetTheirCentury) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"03/05/12", "2003/05/12"}, {"98/05/12", "1998/05/12"}, {"49/01/01", "2049/01/01"}, {"50/01/01", "1950/01/01"}};
    for (const auto& [printed, shown] : cases) {
        resetForTests();
        std::vector<std::string> lines = fixtureLines("first_grade1.txt");
        std::vector<LineRow> rows;
        for (const std::string& l : lines) {
            std::string s = l;
            if (s.find("ﾃﾝｺｳ") != std::string::npos) {
                text::Line line(s);
                s = line.mid(1, 10) + printed + line.mid(19, 200);
            }
            rows.push_back({s, "same date"});
        }
        SectionGrid grid;
        parsePages(rows, grid, 1);
        EXPECT_EQ(text::trim(grid.cell(2, colDate)), shown) << printed;
    }
}

TEST(FirstLayout, AnIncompleteHeadContinuesTheSectionInItsGroup) {
    resetForTests();
    // Section 1 of the grade-1 fixture breaks after its first fixed point; the next page
    // repeats the grade line, but a blank line stands where its from line belongs, so
    // the head is incomplete and the section goes on in group 1.
    const std::vector<std::string> all = fixtureLines("first_grade1.txt");
    std::vector<std::string> lines;
    std::size_t i = 0;
    for (; i < all.size(); ++i) {
        lines.push_back(all[i]);
        if (all[i].find("ｺﾃｲ ﾅﾝﾊﾞｰ") != std::string::npos) break;
    }
    const text::Line grade(all[1]);
    lines.push_back(grade.mid(1, 75) + "  2");  // page 2
    lines.push_back("");
    for (std::size_t k = 3; k <= 5; ++k) lines.push_back(all[k]);  // weather, rule, heading
    for (++i; i < all.size() && all[i].find("PAGE=") == std::string::npos; ++i) lines.push_back(all[i]);
    std::vector<LineRow> rows;
    for (const std::string& l : lines) rows.push_back({l, "d"});
    SectionGrid grid;
    parsePages(rows, grid, 1);
    const std::vector<std::string> texts = gridTexts(grid, 2);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0].substr(0, 23), "0001-001|BM101|01|2003/");
    EXPECT_EQ(texts[1].substr(0, 15), "0001-002|01|02|");
    EXPECT_EQ(texts[2].substr(0, 18), "0001-003|02|BM102|");
    EXPECT_EQ(texts[3].substr(0, 21), "0001-999|BM101|BM102|");
    EXPECT_EQ(texts[3].substr(texts[3].size() - 3), "  2");
    EXPECT_EQ(SectionGroupNo, 1);
}

TEST(FirstLayout, ADateChangeDropsTheSectionInProgress) {
    resetForTests();
    std::vector<LineRow> rows;
    std::vector<std::string> lines = fixtureLines("first_grade1.txt");
    // Section 1 up to its first fixed point under one date, the rest under another: the
    // parser waits for the next page head, so section 1 gets no further rows.
    bool changed = false;
    int fixedSeen = 0;
    for (const std::string& l : lines) {
        if (l.find("ｺﾃｲ ﾅﾝﾊﾞｰ") != std::string::npos && ++fixedSeen == 2) changed = true;
        rows.push_back({l, changed ? "2003/05/13" : "2003/05/12"});
    }
    SectionGrid grid;
    parsePages(rows, grid, 1);
    const std::vector<std::string> texts = gridTexts(grid, 2);
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0].substr(0, 8), "0001-001");
    EXPECT_EQ(texts[1], "0002-999|BM102|BM103|2003/05/12|0100|1| +0.50000|15.2|14.8|15.0|  2");
}

TEST(SecondLayout, TitleWithoutRoomForItsGradeIsReportedAndSkipped) {
    resetForTests();
    std::vector<LineRow> rows;
    for (const LineRow& r : storedLines(fixtureLines("second_grade1.txt"))) {
        const bool head = r.data.find("PAGE=") != std::string::npos;
        // "水準観測" at the start, "PAGE" still at byte 65: no room for the grade text.
        rows.push_back({head ? "水準観測" + std::string(56, ' ') + "PAGE=   1" : r.data, r.date});
    }
    SectionGrid grid;
    const Messages messages = parsePages(rows, grid, 1).notices;
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().icon, Icon::Critical);
    EXPECT_EQ(messages.front().title, "");
    EXPECT_EQ(gridTexts(grid, 2), std::vector<std::string>{});
}

TEST(SecondLayout, AnEmptyGradeTextIsReadOnAnyJob) {
    resetForTests();
    std::vector<LineRow> rows;
    for (const LineRow& r : storedLines(fixtureLines("second_grade1.txt"))) {
        std::string s = r.data;
        if (s.find("PAGE=") != std::string::npos) s = "  " + text::Line(s).mid(3, 200);  // two blanks before 水準観測
        rows.push_back({s, r.date});
    }
    SectionGrid grid;
    const Messages messages = parsePages(rows, grid, 1).notices;
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(gridTexts(grid, 2).size(), 8u);
}

class StoredPages : public fbtest::JobDbTest {};

TEST_F(StoredPages, AreReadByDateAndStoredOrderAfterAnEmptyRow) {
    std::vector<StoredLine> stored;
    ASSERT_TRUE(cutListing(fixtureLines("second_grade1.txt"), stored, nullptr));
    dao::Database db = open();
    int order = 0;
    for (const StoredLine& s : stored)
        db.Execute("INSERT INTO ShuboData VALUES (?,?,?,?,?,?)", "A", "", s.date, s.page, s.data, ++order);
    // A line of another job in the same range is not read.
    db.Execute("INSERT INTO ShuboData VALUES (?,?,?,?,?,?)", "B", "", "2005/01/09", 9, "一等水準観測" + std::string(54, ' ') + "PAGE=  9", 0);
    db.Close();

    SectionGrid grid;
    grid.cell(1, colLabel) = "0009-999";  // the grid ends with a section: an empty row is added first
    EXPECT_TRUE(readStoredPages(job, " 2005/01/09 ", "2005/01/09", grid));
    const std::vector<std::string> texts = gridTexts(grid, 2);
    ASSERT_EQ(texts.size(), 7u);
    EXPECT_EQ(texts[0], "");
    EXPECT_EQ(texts[1].substr(0, 8), "0001-001");
    EXPECT_EQ(texts[5].substr(0, 8), "0002-999");
    EXPECT_EQ(texts[6], "");

    SectionGrid none;
    EXPECT_FALSE(readStoredPages(job, "2001/01/01", "2001/12/31", none));
    EXPECT_FALSE(readStoredPages(job, "", "2005/01/09", none));
    EXPECT_EQ(none.Rows(), 2);
}

}  // namespace

namespace {

// A listing's field read as a number: by the suite's one rule, the field's blanks around it
// removed (a fixed-column field is padded), so that what is formatted, counted or stored as a
// number is one; any other field ("1-2", "1e3", "&H10", "12-", "1,000") stays the text it is
// and reads as 0 where a count is taken from it.
TEST(ListingField, IsANumberByTheOneRule) {
    struct Case {
        const char* field;
        bool number;
        double value;
    };
    const Case cases[] = {{"  12.345", true, 12.345}, {"-0.5 ", true, -0.5}, {"   0", true, 0},
                          {"+3", true, 3},           {"1-2", false, 0},     {"1e3", false, 0},
                          {"&H10", false, 0},        {"12-", false, 0},     {"1,000", false, 0},
                          {"", false, 0},            {"    ", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(fieldbook::text::isNumber(c.field), c.number);
        EXPECT_EQ(fieldbook::text::numberOr0(c.field), c.value);
        EXPECT_EQ(fieldbook::text::isNonZeroNumber(c.field), c.number && c.value != 0);
    }
}

}  // namespace
