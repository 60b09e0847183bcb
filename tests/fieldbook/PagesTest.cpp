// Field-book files into the page grid, the save of the page grid into ShuboData, the
// stored dates and the read of stored lines, and the old-listing check.

#include "support/Notices.h"
#include "CoreSupport.h"

#include "fieldbook/core/Pages.h"

#include <fstream>

using namespace fieldbook;
using ravo::test::coded;
using ravo::test::took;
using fbtest::fixtureLines;
using fbtest::fixturePath;

namespace {

// "file|date|page|data" of the grid's rows from row 1.
std::vector<std::string> heads(const PageGrid& g) {
    // A row counts as a head when its file or page cell is filled; a date alone does not make one.
    // Row 0 is left out. Plain data rows leave both cells empty, so a file of many lines yields
    // one entry for each page.
    std::vector<std::string> out;
    for (int r = 1; r < g.Rows(); ++r)
        if (!g.cell(r, pcFile).empty() || !g.cell(r, pcPage).empty())
            out.push_back(g.cell(r, pcFile) + "|" + g.cell(r, pcDate) + "|" + g.cell(r, pcPage));
    return out;
}

// Runs the file reads without a database. Shared state is reset before each test, because values
// such as GridRowBuf live outside the grid and would carry over from one test to the next.
class PageFiles : public ::testing::Test {
protected:
    void SetUp() override { resetForTests(); }
    ravo::test::ProgramFolder pf;
    // Returns the full path, so the call can stand directly as the argument of the read under
    // test.
    std::string write(const std::string& name, const std::vector<std::string>& lines) {
        fbtest::writeLines(pf.path(name), lines);
        return pf.path(name);
    }
};

TEST_F(PageFiles, KindAFileGetsNamePageAndDateOnItsHeads) {
    PageGrid grid;
    const std::vector<std::string> lines = fixtureLines("file_kindA.txt");
    const ReadOutcome o = readFieldBookFile(fixturePath("file_kindA.txt"), "book.txt", grid);
    ASSERT_EQ(o.result, ReadResult::Read);
    EXPECT_EQ(o.outcome.notices, (Messages{{fixturePath("file_kindA.txt") + "を読み込みました", "", Icon::None}}));
    // A fresh grid has two rows, row 0 and an empty row 1. The read fills row 1 first and adds
    // rows only for the remaining lines, so the total is one more than the line count.
    ASSERT_EQ(grid.Rows(), 1 + static_cast<int>(lines.size()));  // the fresh empty row took the first line
    EXPECT_EQ(grid.cell(1, pcData), lines[0]);
    // The page cell keeps the padded text of the file, "  1" and not "1"; tests that look for a
    // page in a freshly read grid must compare with the blanks.
    EXPECT_EQ(heads(grid), (std::vector<std::string>{"book.txt|2005/01/09|  1", "book.txt|2005/01/10|  2"}));
}

TEST_F(PageFiles, KindBFileDatesGetTheirCenturyAndHeadsBeforeAnyKindAreDropped) {
    PageGrid grid;
    ASSERT_EQ(readFieldBookFile(fixturePath("file_kindB.txt"), "b.dat", grid).result, ReadResult::Read);
    // The four-digit years come from two-digit ones: 03 becomes 2003 and 98 becomes 1998, so the
    // century depends on the year and is not a fixed prefix.
    EXPECT_EQ(heads(grid), (std::vector<std::string>{"b.dat|2003/05/12|  1", "b.dat|1998/05/12|  2"}));

    // A file that never shows its layout is no field book: refused, the grid unchanged.
    PageGrid other;
    const std::string path = write("nokind.txt", {"PAGE= 1 before any kind", "plain line"});
    const ReadOutcome o = readFieldBookFile(path, "nokind.txt", other);
    ASSERT_EQ(o.result, ReadResult::Failed);
    ASSERT_EQ(o.outcome.notices.size(), 1u);
    EXPECT_NE(o.outcome.notices[0].text.find("手簿の形式を示す行"), std::string::npos);
    ASSERT_EQ(other.Rows(), 2);
    EXPECT_EQ(other.cell(1, pcData), "");
}

TEST_F(PageFiles, BrokenPagesLeaveTheGridAsItWas) {
    // Six wide characters and 54 spaces put PAGE= at display column 67. Keep the spacing, so that
    // each case below fails for the reason it names and not for a misplaced head.
    const std::string head = "一等水準観測" + std::string(54, ' ') + "PAGE= ";
    // Each case breaks one thing. The bad page number x1 is followed by a good date two lines
    // down, and the case without a date has three lines after its head, so it is not caught by the
    // rule on the last two lines.
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"head among the last two lines", {head + "  1", "(自水準点No.)"}},
        {"page number not a number", {head + " x1", "a", "観測日    2005/01/09"}},
        {"no date in the two lines after the head", {head + "  1", "a", "b", "c"}},
        {"kind B date not a number",
         {std::string(34, ' ') + "ﾄｳｷｭｳ= 1" + std::string(28, ' ') + "PAGE=  1", "x", " ﾃﾝｺｳ     ab/01/01"}},
    };
    for (const auto& [name, lines] : cases) {
        PageGrid grid;
        // The marker sits in the row that a read would fill first, so even a partly applied read
        // would overwrite it.
        grid.cell(1, pcData) = "kept";
        const ReadOutcome o = readFieldBookFile(write("broken.txt", lines), "broken.txt", grid);
        EXPECT_EQ(o.result, ReadResult::Failed) << name;
        ASSERT_EQ(o.outcome.notices.size(), 1u) << name;
        EXPECT_EQ(o.outcome.notices[0].title, "FcShRead") << name;
        EXPECT_EQ(grid.Rows(), 2) << name;
        EXPECT_EQ(grid.cell(1, pcData), "kept") << name;
        EXPECT_TRUE(grid.filesRead.empty()) << name;
    }
}

TEST_F(PageFiles, TheRowLimitIsCheckedOnceBeforeReading) {
    // The limit looks at the rows already there, row 0 included, and not at the total after the
    // read: 3002 rows still take the whole file and grow past the limit, while 3003 are refused
    // with a beep.
    for (const auto& [rows, result] : {std::pair{3002, ReadResult::Read}, std::pair{3003, ReadResult::Refused}}) {
        PageGrid grid;
        grid.rows.resize(static_cast<std::size_t>(rows));
        // Text in the last row keeps the grid from ending in a free row that the read could start
        // on.
        grid.cell(rows - 1, pcData) = "last";
        const ReadOutcome o = readFieldBookFile(fixturePath("file_kindA.txt"), "a.txt", grid);
        EXPECT_EQ(o.result, result) << rows;
        EXPECT_EQ(o.beep, result == ReadResult::Refused);
    }
}

TEST_F(PageFiles, ConvertedFileFollowsTheRowsThereAndEndsWithAnEmptyRow) {
    PageGrid grid;
    ASSERT_EQ(readFieldBookFile(fixturePath("file_kindA.txt"), "a.txt", grid).result, ReadResult::Read);
    const int before = grid.Rows();
    const std::string last = grid.cell(before - 1, pcData);
    ASSERT_EQ(readConvertedFile(fixturePath("converted.txt"), "c.bin", grid).result, ReadResult::Read);
    EXPECT_EQ(grid.cell(before - 1, pcData), last);  // the last line read before is kept
    // The last row was filled, so the converted lines start below it, and one empty row is added
    // after them.
    EXPECT_EQ(grid.Rows(), before + static_cast<int>(fixtureLines("converted.txt").size()) + 1);
    EXPECT_EQ(grid.rows.back(), PageRow{});
    const std::vector<std::string> h = heads(grid);
    EXPECT_EQ(std::vector<std::string>(h.end() - 2, h.end()),
              (std::vector<std::string>{"c.bin|2005/03/01|  1", "c.bin|2005/03/02|  2"}));

    // A second converted file starts on that empty row.
    const int rows = grid.Rows();
    ASSERT_EQ(readConvertedFile(fixturePath("converted.txt"), "d.bin", grid).result, ReadResult::Read);
    // The first new line takes the empty row and a new empty row closes the grid, so the two
    // cancel out: 10 rows and a file of 4 lines give 14.
    EXPECT_EQ(grid.Rows(), rows + static_cast<int>(fixtureLines("converted.txt").size()));
}

class PageStore : public fbtest::JobDbTest {
protected:
    // The name is bound as a parameter, so names with quotes can be looked up too. The order is
    // that of SaveOrder, which lets tests compare the result with the file line by line.
    std::vector<std::string> lines(const std::string& file) {
        return column("SELECT FilData FROM ShuboData WHERE FilName = ? ORDER BY SaveOrder", "FilData", {file});
    }
    // Puts in a line of job A with an empty file name, which is how lines that came from no file
    // are told apart from those of a read file.
    void storeReceived(const std::string& date, const std::string& data, int order) {
        ravo::test::ProgramFolder::insertRows(job.dbPath, "ShuboData",
                                              {"JobId", "FilName", "Fil観測日", "FilPAGE", "FilData", "SaveOrder"},
                                              {{"A", "", date, 1, data, order}});
    }
};

TEST_F(PageStore, SavingStoresThePagesAndReplacesAFileReadAgain) {
    storeReceived("2004/12/31", "received", 7);
    PageGrid grid;
    ASSERT_EQ(readFieldBookFile(fixturePath("file_kindA.txt"), "book.txt", grid).result, ReadResult::Read);
    Message m;
    ASSERT_TRUE(took(FcShSave(job, grid), m));
    EXPECT_EQ(m, (Message{"保存しました", "", Icon::None}));
    const std::vector<std::string> all = fixtureLines("file_kindA.txt");
    EXPECT_EQ(lines("book.txt"), std::vector<std::string>(all.begin() + 1, all.end()));  // not the line before the first head
    // Numbering goes on after the highest order the job has: the received line holds 7, so the
    // file starts at 8.
    EXPECT_EQ(column("SELECT MIN(SaveOrder) AS M FROM ShuboData WHERE FilName = 'book.txt'", "M")[0], "8");

    // With 100 now the highest order outside the file, the second save must remove the old lines
    // of book.txt and number the new ones from 101. An unchanged line count shows that nothing was
    // doubled.
    storeReceived("2004/12/31", "received later", 100);
    ASSERT_TRUE(took(FcShSave(job, grid), m));
    EXPECT_EQ(lines("book.txt").size(), all.size() - 1);
    EXPECT_EQ(column("SELECT MIN(SaveOrder) AS M FROM ShuboData WHERE FilName = 'book.txt'", "M")[0], "101");
    EXPECT_EQ(lines(""), (std::vector<std::string>{"received", "received later"}));
    std::vector<std::string> dates;
    EXPECT_TRUE(FcShSetListDate(job, dates));
    EXPECT_EQ(dates, (std::vector<std::string>{"2004/12/31", "2005/01/09", "2005/01/10"}));
}

TEST_F(PageStore, AFileNameWithQuotesReplacesOnlyItsOwnLines) {
    PageGrid grid;
    ASSERT_EQ(readFieldBookFile(fixturePath("file_kindA.txt"), "other.txt", grid).result, ReadResult::Read);
    ASSERT_TRUE(FcShSave(job, grid));
    // In a delete with the name pasted between quotes, the condition would read FilName = 'x' OR
    // 'a'='a.txt' and match none of this file's rows. The second save below would then double its
    // lines, which the last count would show.
    const std::string name = "x' OR 'a'='a.txt";
    PageGrid quoted;
    ASSERT_EQ(readFieldBookFile(fixturePath("file_kindB.txt"), name, quoted).result, ReadResult::Read);
    ASSERT_TRUE(FcShSave(job, quoted));
    ASSERT_TRUE(FcShSave(job, quoted));
    EXPECT_EQ(lines("other.txt").size(), fixtureLines("file_kindA.txt").size() - 1);
    EXPECT_EQ(lines(name).size(), fixtureLines("file_kindB.txt").size() - 1);
}

TEST_F(PageStore, ADeleteMarkDropsThePageAndAFailedSaveChangesNothing) {
    PageGrid grid;
    ASSERT_EQ(readFieldBookFile(fixturePath("file_kindA.txt"), "book.txt", grid).result, ReadResult::Read);
    ASSERT_TRUE(FcShSave(job, grid));
    const std::vector<std::string> stored = lines("book.txt");

    PageGrid failing = grid;
    // The extra row has no file or page of its own and comes after all good rows. The stored lines
    // must still be the old ones, so the removal and the inserts have to take effect together or
    // not at all.
    failing.rows.push_back({"", "", "", "", std::string(300, 'x')});
    Message m;
    EXPECT_FALSE(took(FcShSave(job, failing), m));
    EXPECT_EQ(m.title, "FcShSave");
    EXPECT_EQ(lines("book.txt"), stored);

    // Only the head row carries the page number, so one mark there must drop all lines of page 2,
    // including those stored by the first save.
    for (int r = 1; r < grid.Rows(); ++r)
        if (grid.cell(r, pcPage) == "  2") grid.cell(r, pcDelete) = "Del";
    ASSERT_TRUE(FcShSave(job, grid));
    EXPECT_EQ(column("SELECT DISTINCT FilPAGE FROM ShuboData", "FilPAGE"), std::vector<std::string>{"1"});
}

TEST_F(PageStore, StoredLinesShownForSomeDatesKeepTheFilesOtherDatesWhenSaved) {
    PageGrid grid;
    ASSERT_EQ(readFieldBookFile(fixturePath("file_kindA.txt"), "book.txt", grid).result, ReadResult::Read);
    ASSERT_TRUE(FcShSave(job, grid));
    const std::vector<std::string> stored = lines("book.txt");

    PageGrid shown;
    ASSERT_TRUE(FcShOpenSaved(job, "2005/01/10", " 2005/01/10 ", shown));
    // Blanks around the end date do no harm. The page comes back as "2" and not "  2", because the
    // padding is lost in the database.
    EXPECT_EQ(heads(shown), (std::vector<std::string>{"book.txt|2005/01/10|2"}));
    // This grid holds one of the file's two dates. The save may replace only the lines of that
    // date; replacing by file name alone would lose 2005/01/09.
    ASSERT_TRUE(FcShSave(job, shown));
    EXPECT_EQ(lines("book.txt").size(), stored.size());
    EXPECT_EQ(column("SELECT DISTINCT Fil観測日 FROM ShuboData ORDER BY Fil観測日", "Fil観測日"),
              (std::vector<std::string>{"2005/01/09", "2005/01/10"}));

    PageGrid unchanged;
    unchanged.cell(1, pcData) = "kept";
    // A range without stored lines and an empty start date both give false, and the grid must stay
    // as it is.
    EXPECT_FALSE(FcShOpenSaved(job, "2001/01/01", "2001/01/02", unchanged));
    EXPECT_FALSE(FcShOpenSaved(job, "", "2005/01/10", unchanged));
    EXPECT_EQ(unchanged.cell(1, pcData), "kept");
}

TEST_F(PageFiles, OldListingIsToldByItsTwelveCaptions) {
    std::string answer = "unset";
    // Code -1 means the check reached an answer, Old or New. An empty file gives 1 and a missing
    // one 0, and the empty file leaves the answer untouched.
    EXPECT_EQ(FcShOldNewCheck(fixturePath("old_listing.txt"), answer).code, -1);
    EXPECT_EQ(answer, "Old");
    EXPECT_EQ(GridRowBuf[0], "鎖部No");
    EXPECT_EQ(GridRowBuf[11], "再測");
    // One leading space moves the captions out of place, which is enough to make the answer New.
    EXPECT_EQ(FcShOldNewCheck(write("shifted.txt", {" " + fixtureLines("old_listing.txt")[0]}), answer).code, -1);
    EXPECT_EQ(answer, "New");
    answer = "unset";
    EXPECT_EQ(FcShOldNewCheck(write("empty.txt", {}), answer).code, 1);
    EXPECT_EQ(answer, "unset");
    Message m;
    EXPECT_EQ(coded(FcShOldNewCheck(pf.path("missing.txt"), answer), m), 0);
    EXPECT_EQ(m.icon, Icon::Critical);
}

TEST_F(PageFiles, FileNamesOfTheIntake) {
    EXPECT_EQ(convertedFileName("book.dat"), "book.txt");
    // The name is cut at the first dot, not the last. Without a dot nothing is left of it, and the
    // result is the bare "txt".
    EXPECT_EQ(convertedFileName("a.b.c"), "a.txt");
    EXPECT_EQ(convertedFileName("nodot"), "txt");
    EXPECT_EQ(FcShJoinPath("/x/", "a"), "/x/a");
    EXPECT_EQ(FcShJoinPath("/x", "a"), "/x/a");
    {
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete on disk before the checks open them. The second one writes nothing and leaves a
        // file of length zero.
        std::ofstream(pf.path("esc.bin"), std::ios::binary) << '\x1b' << "data";
        std::ofstream(pf.path("empty.bin"), std::ios::binary);
    }
    EXPECT_TRUE(isCollectorFile(pf.path("esc.bin")));
    EXPECT_FALSE(isCollectorFile(pf.path("empty.bin")));
    EXPECT_FALSE(isCollectorFile(fixturePath("file_kindA.txt")));
    std::string line;
    EXPECT_FALSE(readCheckAnswer(pf.path("SyuboRtn.txt"), line));
    // The blanks around OK must be gone from the line that is handed back.
    write("SyuboRtn.txt", {" OK "});
    EXPECT_TRUE(readCheckAnswer(pf.path("SyuboRtn.txt"), line));
    EXPECT_EQ(line, "OK");
}

// A database may hold the lines of other jobs (the master before the split does): a save
// replaces and numbers only the lines of its own job.
TEST_F(PageStore, ASaveTouchesOnlyTheLinesOfItsOwnJob) {
    // The line of job B shares file name, date and page with the lines saved below, so the job
    // alone tells them apart. Its order of 500 must not count either: job A still starts at 1,
    // also on the second save.
    ravo::test::ProgramFolder::insertRows(job.dbPath, "ShuboData",
                                          {"JobId", "FilName", "Fil観測日", "FilPAGE", "FilData", "SaveOrder"},
                                          {{"B", "book.txt", "2005/01/09", 1, "other job", 500}});
    PageGrid grid;
    ASSERT_EQ(readFieldBookFile(fixturePath("file_kindA.txt"), "book.txt", grid).result, ReadResult::Read);
    ASSERT_TRUE(FcShSave(job, grid));
    ASSERT_TRUE(FcShSave(job, grid));
    EXPECT_EQ(column("SELECT FilData FROM ShuboData WHERE JobId = 'B'", "FilData"),
              std::vector<std::string>{"other job"});
    EXPECT_EQ(column("SELECT MIN(SaveOrder) AS M FROM ShuboData WHERE JobId = 'A'", "M")[0], "1");
}

}  // namespace
