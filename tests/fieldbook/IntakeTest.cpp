// Bad field books through both intake routes: the received import (FcTempImport) and the
// file read into the page grid (readFieldBookFile, then the save). Each broken listing is
// refused by both with the same words naming its line or page, stores nothing and leaves
// what was stored before; each good listing is stored alike by both and gives the same
// sections.

#include "CoreSupport.h"

#include "fieldbook/core/Listing.h"
#include "fieldbook/core/Pages.h"
#include "fieldbook/core/Parsers.h"
#include "fieldbook/core/ReceivedImport.h"
#include "fieldbook/core/SectionEdit.h"
#include "fieldbook/core/Text.h"
#include "vb/Sjis.h"

#include <functional>
#include <tuple>
#include <fstream>

using namespace fieldbook;
using fbtest::fixtureLines;

namespace {

using Lines = std::vector<std::string>;

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    const auto p = s.find(from);
    if (p != std::string::npos) s.replace(p, from.size(), to);
    return s;
}

// The fixture with the first line containing `key` changed by replacing `from` with `to`.
Lines edited(const std::string& fixture, const std::string& key, const std::string& from, const std::string& to) {
    Lines l = fixtureLines(fixture);
    for (std::string& s : l)
        if (s.find(key) != std::string::npos) {
            s = replaced(s, from, to);
            break;
        }
    return l;
}

std::string sjisFile(const Lines& lines) {
    std::string bytes;
    for (const std::string& l : lines) bytes += vb::toSjis(l) + "\r\n";
    return bytes;
}

// The text after the last line break of a message: what is wrong, as both routes say it.
std::string detail(const std::string& message) { return message.substr(message.rfind('\r') + 1); }

struct Refusal {
    const char* name;
    std::function<std::string()> bytes;
    const char* says;  // part of the detail
};

class Intake : public fbtest::JobDbTest {
protected:
    void SetUp() override {
        JobDbTest::SetUp();
        // Lines stored before: a received page and the earlier lines of the same file.
        ravo::test::ProgramFolder::insertRows(job.dbPath, "ShuboData",
                                              {"JobId", "FilName", "Fil観測日", "FilPAGE", "FilData", "SaveOrder"},
                                              {{"A", "", "2004/01/01", 1, "received before", 1},
                                               {"A", "book.txt", "2004/01/02", 2, "book.txt before", 2}});
    }
    std::string put(const std::string& bytes) {
        const std::string path = pf->path("book.txt");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Every stored line as "name|date|page|data", in SaveOrder.
    Lines stored() {
        dao::Database db = open();
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM ShuboData ORDER BY SaveOrder", dao::dbOpenSnapshot);
        Lines out;
        for (; !rs.IsEOF(); rs.MoveNext())
            out.push_back(vb::CStr(rs["FilName"].Value()) + "|" + vb::CStr(rs["Fil観測日"].Value()) + "|" +
                          vb::CStr(rs["FilPAGE"].Value()) + "|" + vb::CStr(rs["FilData"].Value()));
        return out;
    }
    // The stored lines of one route, without the name, as the section editor reads them.
    Lines storedBy(const std::string& name) {
        Lines out;
        for (const std::string& s : stored())
            if (s.substr(0, s.find('|')) == name && s.find("before") == std::string::npos)
                out.push_back(s.substr(s.find('|') + 1));
        return out;
    }
};

TEST_F(Intake, BrokenListingsAreRefusedAlikeByBothRoutesAndStoreNothing) {
    const std::string twelveFrom = std::string(" ﾃﾝｺｳ     ") + "03/05/12";
    const std::vector<Refusal> cases = {
        {"one-digit month", [] { return sjisFile(edited("first_grade1.txt", "ﾃﾝｺｳ", "03/05/12", "03/5/12 ")); },
         "4行目の観測日「03/5/12 」"},
        {"month 13 day 45", [] { return sjisFile(edited("second_grade1.txt", "観測日", "2005/01/09", "2005/13/45")); },
         "5行目の観測日「2005/13/45」"},
        {"second-layout date left as its pattern",
         [] { return sjisFile(edited("second_grade1.txt", "観測日", "2005/01/09", "yyyy/mm/dd")); }, "「yyyy/mm/dd」"},
        {"first-layout month 13", [] { return sjisFile(edited("first_grade1.txt", "ﾃﾝｺｳ", "03/05/12", "03/13/45")); },
         "「03/13/45」"},
        {"29 February of a common year",
         [] { return sjisFile(edited("second_grade1.txt", "観測日", "2005/01/09", "2005/02/29")); }, "「2005/02/29」"},
        {"page number past 16 bits", [] { return sjisFile(edited("first_grade1.txt", "PAGE", "PAGE=  1", "PAGE=40000")); },
         "2行目の頁番号「40000」"},
        {"blank page number", [] { return sjisFile(edited("second_grade1.txt", "PAGE", "PAGE=   1", "PAGE=    ")); },
         "3行目の頁番号「」"},
        {"page number with a letter", [] { return sjisFile(edited("first_grade1.txt", "PAGE", "PAGE=  1", "PAGE= 1a")); },
         "2行目の頁番号「1a」"},
        {"UTF-8 text", [] {
             std::string b;
             for (const std::string& l : fixtureLines("second_grade1.txt")) b += l + "\r\n";
             return b;
         }, "1行目にShift-JIS の文字でないバイト"},
        {"UTF-16 text", [] {
             std::string b = "\xFF\xFE";
             for (char c : std::string("ﾄｳｷｭｳ= 1 PAGE=  1\r\n")) b += std::string{c, '\0'};
             return b;
         }, "1行目に"},
        {"empty lines only", [] { return std::string("\r\n\r\n\r\n"); }, "手簿の形式を示す行"},
        {"a layout line but no page head", [] { return sjisFile({"ﾄｳｷｭｳ", "x"}); }, "頁の見出し"},
        {"cut inside the head of its last page",
         [] {
             const Lines l = fixtureLines("second_grade1.txt");
             return sjisFile(Lines(l.begin(), l.begin() + 23));
         }, "頁 2（22行目から）の途中でデータが終わっています"},
        {"cut between the two lines of a leg",
         [] {
             const Lines l = fixtureLines("second_grade1.txt");
             return sjisFile(Lines(l.begin(), l.end() - 2));
         }, "頁 3（35行目から）の44行目の次の行がないまま"},
        {"cut inside a line", [] {
             const std::string b = sjisFile(fixtureLines("first_grade1.txt"));
             return b.substr(0, b.size() - 20);
         }, "改行がなく"},
        {"cut before the date line of its last page",
         [] {
             const Lines l = fixtureLines("first_grade1.txt");
             return sjisFile(Lines(l.begin(), l.begin() + 21));
         }, "頁 2（20行目から）の途中でデータが終わっています"},
        {"line longer than the store takes",
         [] {
             Lines l = fixtureLines("second_grade1.txt");
             l[8] += std::string(300, ' ');
             return sjisFile(l);
         }, "9行目に長さが 3"},
        {"NUL bytes before the listing", [] { return std::string(300, '\0') + sjisFile(fixtureLines("second_grade3.txt")); },
         "1行目に制御文字（0x00）"},
        {"bytes that are no Shift-JIS",
         [] {
             Lines l = fixtureLines("first_grade1.txt");
             return replaced(sjisFile(l), "BM101", "BM\x81\x20");
         }, "Shift-JIS の文字でないバイト"},
    };
    const Lines before = stored();
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = put(c.bytes());
        const ImportOutcome imported = FcTempImport(job, path);
        EXPECT_FALSE(imported.stored);
        ASSERT_EQ(imported.messages.size(), 1u);
        EXPECT_EQ(imported.messages[0].icon, Icon::Exclamation);
        EXPECT_NE(imported.messages[0].text.find(path), std::string::npos) << imported.messages[0].text;
        EXPECT_NE(imported.messages[0].text.find(c.says), std::string::npos) << imported.messages[0].text;

        PageGrid grid;
        grid.cell(1, pcData) = "shown before";
        const ReadOutcome read = readFieldBookFile(path, "book.txt", grid);
        EXPECT_EQ(read.result, ReadResult::Failed);
        ASSERT_EQ(read.messages.size(), 1u);
        EXPECT_EQ(detail(read.messages[0].text), detail(imported.messages[0].text));
        EXPECT_EQ(grid.Rows(), 2);
        EXPECT_EQ(grid.cell(1, pcData), "shown before");
        EXPECT_EQ(stored(), before);
    }
}

TEST_F(Intake, AnEmptyFileIsToldOnBothRoutes) {
    const std::string path = put("");
    EXPECT_EQ(FcTempImport(job, path).messages, (Messages{{"NO DATA", "", Icon::None}}));
    PageGrid grid;
    const ReadOutcome read = readFieldBookFile(path, "book.txt", grid);
    EXPECT_EQ(read.result, ReadResult::Failed);
    ASSERT_EQ(read.messages.size(), 1u);
    EXPECT_EQ(detail(read.messages[0].text), EmptyListing);
}

TEST_F(Intake, GoodListingsAreStoredAlikeByBothRoutesAndGiveTheSameSections) {
    const std::vector<std::tuple<const char*, Lines, std::int16_t>> listings = {
        {"first layout, grade 1", fixtureLines("first_grade1.txt"), 1},
        {"first layout, grades 1 and 3", fixtureLines("first_grade3.txt"), 3},
        {"second layout, grade 1", fixtureLines("second_grade1.txt"), 1},
        {"second layout, grades 1 and 3", fixtureLines("second_grade3.txt"), 3},
        {"three-digit page number after one blank", edited("first_grade1.txt", "PAGE", "PAGE=  1", "PAGE= 123"), 1},
        {"five-digit page number", edited("second_grade1.txt", "PAGE", "PAGE=   1", "PAGE=32767"), 1},
    };
    for (const auto& [name, lines, tokyu] : listings) {
        SCOPED_TRACE(name);
        SetUp();
        job.tokyu = tokyu;
        const std::string path = put(sjisFile(lines));
        const ImportOutcome imported = FcTempImport(job, path);
        ASSERT_TRUE(imported.stored);
        EXPECT_TRUE(imported.messages.empty());
        PageGrid grid;
        ASSERT_EQ(readFieldBookFile(path, "book.txt", grid).result, ReadResult::Read);
        Message saved;
        ASSERT_TRUE(FcShSave(job, grid, &saved)) << saved.text;
        const Lines received = storedBy(""), filed = storedBy("book.txt");
        EXPECT_EQ(static_cast<long>(received.size()), imported.rows);
        EXPECT_EQ(received, filed);

        // Both routes' lines read into the same sections.
        auto sections = [&](const Lines& rows) {
            std::vector<LineRow> lineRows;
            for (const std::string& s : rows) {
                const auto a = s.find('|'), b = s.find('|', a + 1);
                lineRows.push_back({s.substr(b + 1), s.substr(0, a)});
            }
            resetForTests();
            SectionGrid g;
            Messages m;
            parsePages(lineRows, g, job.tokyu, m);
            return fbtest::gridTexts(g);
        };
        EXPECT_EQ(sections(received), sections(filed));
        EXPECT_GT(sections(received).size(), 2u);
        TearDown();
    }
    SetUp();
}

TEST_F(Intake, APageNumberIsReadWholeAfterItsEqualsSign) {
    const std::vector<std::pair<std::string, std::string>> heads = {
        {"PAGE= 123", "123"}, {"PAGE=1000", "1000"}, {"PAGE = 7", "7"}, {"PAGE=   1", "1"}};
    for (const auto& [head, page] : heads) {
        const Lines l = edited("second_grade1.txt", "PAGE", "PAGE=   1", head);
        ListingText text;
        text.lines = l;
        text.empty = false;
        text.badBytes.assign(l.size(), false);
        ListingPages pages;
        std::string error;
        ASSERT_TRUE(cutPages(text, pages, error)) << head << ": " << error;
        EXPECT_EQ(std::to_string(pages.pages.front().page), page) << head;
    }
}

class EditorRead : public fbtest::JobDbTest {};

// Lines stored by an earlier intake with a one-digit month and a trailing blank are still
// read for the date the lists show them under.
TEST_F(EditorRead, StoredDatesWithBlanksAreReadByTheirTrimmedDate) {
    std::vector<StoredLine> lines;
    ASSERT_TRUE(cutListing(fixtureLines("first_grade1.txt"), lines, nullptr));
    dao::Database db = open();
    int order = 0;
    for (const StoredLine& s : lines)
        db.Execute("INSERT INTO ShuboData VALUES (?,?,?,?,?,?)", "A", "", "2003/5/12 ", s.page, s.data, ++order);
    db.Close();
    job.tokyu = 1;
    SectionGrid grid;
    Messages messages;
    ASSERT_TRUE(readStoredPages(job, "2003/5/12", "2003/5/12", grid, messages));
    int closings = 0;
    for (const std::string& t : fbtest::gridTexts(grid))
        if (t.size() >= 8 && t.substr(5, 3) == "999") ++closings;
    EXPECT_EQ(closings, 3);

    PageGrid pages;
    ASSERT_TRUE(FcShOpenSaved(job, "2003/5/12", "2003/5/12", pages));
    EXPECT_EQ(pages.Rows(), 1 + static_cast<int>(lines.size()));
}

TEST_F(EditorRead, TheStoredPageReadShowsOnlyTheLinesOfItsOwnJob) {
    ravo::test::ProgramFolder::insertRows(job.dbPath, "ShuboData",
                                          {"JobId", "FilName", "Fil観測日", "FilPAGE", "FilData", "SaveOrder"},
                                          {{"A", "a.txt", "2005/01/09", 1, "job A", 1},
                                           {"B", "b.txt", "2005/01/09", 1, "job B", 2}});
    PageGrid grid;
    ASSERT_TRUE(FcShOpenSaved(job, "2005/01/09", "2005/01/09", grid));
    ASSERT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.cell(1, pcData), "job A");
}

// A second-layout page whose "PAGE" stands one byte away from the second layout's places,
// after first-layout pages, is still read by the second layout's parser.
TEST(PageHandOver, ASecondLayoutHeadIsKnownByItsWordsWhereverPageStands) {
    auto rows = [](const Lines& lines, const std::string& date) {
        std::vector<LineRow> out;
        for (const std::string& l : lines) out.push_back({l, date});
        return out;
    };
    Lines second = fixtureLines("second_grade1.txt");
    for (std::string& s : second)
        if (s.find("PAGE") != std::string::npos) s = replaced(s, "PAGE", " PAGE");
    auto parse = [](const std::vector<LineRow>& r) {
        resetForTests();
        SectionGrid g;
        Messages m;
        parsePages(r, g, 1, m);
        return fbtest::gridTexts(g);
    };
    std::vector<LineRow> both = rows(fixtureLines("first_grade1.txt"), "2003/05/12");
    const std::vector<LineRow> secondRows = rows(second, "2003/05/12");
    both.insert(both.end(), secondRows.begin(), secondRows.end());
    auto closings = [](const Lines& texts) {
        Lines out;
        for (const std::string& t : texts)
            if (t.size() > 8 && t.substr(5, 3) == "999") out.push_back(t.substr(9, t.rfind('|') - 9));
        return out;
    };
    Lines expected = closings(parse(rows(fixtureLines("first_grade1.txt"), "2003/05/12")));
    // The page column aside, the moved heads give the sections of the listing as written.
    const Lines secondOnly = closings(parse(rows(fixtureLines("second_grade1.txt"), "2003/05/12")));
    ASSERT_FALSE(secondOnly.empty());
    expected.insert(expected.end(), secondOnly.begin(), secondOnly.end());
    EXPECT_EQ(closings(parse(both)), expected);
}

}  // namespace

namespace {

// The section editor takes a typed date only when it is a day of the calendar.
TEST(SectionDates, TheSaveCheckRefusesDatesThatAreNoCalendarDays) {
    const std::vector<std::pair<std::string, bool>> dates = {
        {"2005/01/09", true},  {" 2005/01/09", true}, {"2004/02/29", true},  {"2005/02/29", false},
        {"2005/13/45", false}, {"2005/9/11", false},  {"yyyy/mm/dd", false}, {"20050109", false}};
    for (const auto& [date, taken] : dates) {
        SCOPED_TRACE(date);
        SectionGrid g;
        g.cell(1, colLabel) = "0001-999";
        g.cell(1, colJigyo) = "1";
        g.cell(1, colRosen) = "1";
        g.cell(1, colDate) = date;
        Message m;
        EXPECT_EQ(FcEditCheckBeforeSave(g, &m), taken);
        if (!taken) {
            EXPECT_NE(m.text.find("0001-999 の観測日「" + text::trim(date) + "」"), std::string::npos) << m.text;
        }
    }
}

}  // namespace
