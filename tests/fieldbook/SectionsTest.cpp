// The section save into EditData (one transaction, groups numbered anew), the load back,
// the deletion flag, and the master lists and benchmark display numbers.

#include "support/Notices.h"
#include "CoreSupport.h"

#include "fieldbook/core/HeightDiff.h"
#include "fieldbook/core/Masters.h"
#include "fieldbook/core/Pages.h"
#include "fieldbook/core/Sections.h"

#include <functional>

using namespace fieldbook;
using ravo::test::took;

namespace {

// Builds a section row the save accepts. Some cells are bait for the tests: old group 77 and key
// 12345 must not reach the table, since the save numbers groups itself and the table gives the
// keys, and ".0" is stored as it is but loads as empty.
SectionRow row(const std::string& label, const std::string& from, const std::string& to) {
    SectionRow r;
    r[colLabel] = label;
    r[colJigyo] = "1 4050100";
    r[colRosen] = "1 0001  ";
    r[colKubun] = "0";
    r[colFrom] = from;
    r[colTo] = to;
    r[colDate] = "2005/01/09";
    r[colDist] = " 120";
    r[colHeight] = " +0.12345";
    r[colMeanTemp] = ".0";
    r[colOldGroup] = "77";
    r[colKey] = "12345";
    return r;
}

// Starts each test with one stored section for job A and one for job B. A's row is what a save
// replaces or, when it fails, must leave; B's shows whether a save reaches beyond its own job.
class SectionStore : public fbtest::JobDbTest {
protected:
    void SetUp() override {
        JobDbTest::SetUp();
        ravo::test::ProgramFolder::insertRows(
            job.dbPath, "EditData", {"JobId", "鎖部No", "GroupCount"}, {{"A", "0001-999", 1}, {"B", "0001-999", 1}});
    }
    // Reads the group numbers in key order. As keys follow grid order, entry k belongs to the k-th
    // stored row.
    std::vector<std::string> groups() {
        return column("SELECT GroupCount FROM EditData WHERE JobId = 'A' ORDER BY UniqueKey", "GroupCount");
    }
};

TEST_F(SectionStore, SaveReplacesTheJobsRowsAndNumbersGroupsFromClosingRows) {
    SectionGrid grid;
    // Two groups sharing label digits, a closing row first in the grid, a quote in a cell.
    grid.rows.push_back(row("0001-999", "BM1", "BM2"));
    grid.rows.push_back(row("0001-001", "O'Hara", "01"));
    grid.rows.push_back(row("0001-999", "BM2", "BM3"));
    // A blank separator row is not stored: six grid rows give five records.
    grid.rows.push_back(SectionRow{});
    grid.rows.push_back(row("0001-001", "BM3", "02"));
    grid.rows.push_back(row("0002-001", "02", "BM4"));
    ASSERT_EQ(saveSections(job, grid), 0);
    // The number rises after a row ending in -999, whatever the label's first digits say. The
    // first row closes group 1 alone, the next two form group 2, and the last two share group 3
    // although their labels start with 0001 and 0002 and neither closes it.
    EXPECT_EQ(groups(), (std::vector<std::string>{"1", "2", "2", "3", "3"}));
    EXPECT_EQ(column("SELECT 自水準点 FROM EditData WHERE JobId = 'A' ORDER BY UniqueKey", "自水準点")[1], "O'Hara");
    EXPECT_EQ(column("SELECT 平均温度 FROM EditData WHERE JobId = 'A' ORDER BY UniqueKey", "平均温度")[0], ".0");
    // An empty cell is stored as one space, which the load turns back into an empty one.
    EXPECT_EQ(column("SELECT 編集 FROM EditData WHERE JobId = 'A' ORDER BY UniqueKey", "編集")[0], " ");
    EXPECT_EQ(column("SELECT COUNT(*) AS N FROM EditData WHERE JobId = 'B'", "N")[0], "1");
    EXPECT_EQ(column("SELECT COUNT(*) AS N FROM EditData WHERE UniqueKey = 12345", "N")[0], "0");

    const SectionGrid loaded = loadSections(job);
    EXPECT_EQ(SectionGroupNo, 3);
    EXPECT_EQ(SectionRowCount, 5);
    std::vector<std::string> labels;
    for (int r = 1; r < loaded.Rows(); ++r) labels.push_back(loaded.cell(r, colLabel));
    // The load writes labels anew from the stored groups and puts a blank row before each: three
    // blanks and five sections make eight entries. The stored 0001-001 and 0002-001 of group 3
    // become 0003-001 and 0003-002, while closing rows keep -999.
    EXPECT_EQ(labels, (std::vector<std::string>{"", "0001-999", "", "0002-001", "0002-999", "", "0003-001", "0003-002"}));
    EXPECT_EQ(loaded.cell(2, colMeanTemp), "");   // ".0" shows empty
    EXPECT_EQ(loaded.cell(2, colEdit), "");       // " " comes back empty
    EXPECT_EQ(loaded.cell(2, colOldGroup), "1");
    EXPECT_NE(loaded.cell(2, colKey), "");
}

// A date shown as the collector printed it is stored yyyy/mm/dd, as every reader of the
// stored sections takes it; a padded date and a text that is no date are stored as they stand.
TEST_F(SectionStore, ADateAsPrintedIsStoredWithItsLeadingZeros) {
    // 2005/9/31 looks like a date, but September has 30 days, so it must not be padded to
    // 2005/09/31. The empty date becomes the single space used for empty cells.
    const std::vector<std::pair<std::string, std::string>> dates = {
        {"  2005/1/9", "2005/01/09"}, {"2005/9/11", "2005/09/11"}, {"2005/01/09", "2005/01/09"},
        {" 2005/1/31", "2005/01/31"}, {"", " "}, {"2005/9/31", "2005/9/31"}};
    SectionGrid grid;
    for (const auto& [shown, kept] : dates) {
        SectionRow r = row("0001-00" + std::to_string(grid.Rows()), "BM1", "01");
        r[colDate] = shown;
        grid.rows.push_back(r);
    }
    std::string error;
    ASSERT_EQ(saveSections(job, grid, &error), 0) << error;
    std::vector<std::string> expected;
    for (const auto& d : dates) expected.push_back(d.second);
    EXPECT_EQ(column("SELECT 観測日 FROM EditData WHERE JobId = 'A' ORDER BY UniqueKey", "観測日"), expected);
}

TEST_F(SectionStore, AFailingSaveLeavesTheStoredSectionsAsTheyWere) {
    SectionGrid grid;
    grid.rows.push_back(row("0001-001", "BM1", "01"));
    // The bad row follows a good one, so a save that kept what it could would leave the good row
    // behind.
    SectionRow bad = row("0001-999", "BM1", "BM2");
    bad[colDate] = "2005/01/09 long";  // wider than the stored date may be
    grid.rows.push_back(bad);
    std::string err;
    EXPECT_EQ(saveSections(job, grid, &err), -1);
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(groups(), std::vector<std::string>{"1"});
    // The save's return code picks the notice: -1 the critical one, 0 the information one.
    EXPECT_EQ(FcSaveMsg(-1), (Message{"システムエラーが発生しました", "Mission Incomplete!", Icon::Critical}));
    EXPECT_EQ(FcSaveMsg(0), (Message{"保存しました", "Mission Complete!", Icon::Information}));

    SectionGrid separators;  // only separator rows: the job's sections are all removed
    ASSERT_EQ(saveSections(job, separators), 0);
    EXPECT_TRUE(groups().empty());
}

// Large saves: every row stored once, in grid order (the keys the table gives follow it),
// with its own cells and group; a bad row anywhere, even the last of many, stores nothing.
TEST_F(SectionStore, ManyRowsAreStoredInGridOrderAndABadLastRowStoresNone) {
    // The counts include one and two rows and the neighbours of 128, 256 and 512. Every pass saves
    // into the same job, so each must also clear away the rows of the pass before.
    for (const int sections : {1, 2, 127, 128, 129, 255, 256, 257, 300, 511, 513, 700}) {
        SCOPED_TRACE(sections);
        SectionGrid grid;
        std::vector<std::string> labels, pages, expectedGroups;
        for (int i = 0; i < sections; ++i) {
            // Groups of three rows: two members and the closing row, then a separator row.
            const bool closing = i % 3 == 2 || i + 1 == sections;
            // With i = 4 the label is 0001-002, and i = 5 closes the group with 0001-999. The last
            // row closes its group even when that is short, as i = 1 does with two sections. All
            // labels start with 0001, so only closing rows can raise the group number.
            SectionRow r = row((closing ? "0001-999" : "0001-00" + std::to_string(i % 3 + 1)), "BM" + std::to_string(i),
                               "BM" + std::to_string(i + 1));
            r[colPage] = std::to_string(i);
            r[colDate] = i % 2 ? "2005/1/9" : "2005/01/10";
            grid.rows.push_back(r);
            // The last section is always a closing row, so the grid ends in a separator and the
            // last section sits at size() - 2, where the failing save below puts its bad date.
            if (closing) grid.rows.push_back(SectionRow{});
            labels.push_back(r[colLabel]);
            pages.push_back(r[colPage]);
            // Integer division gives the group: rows 0 to 2 are in group 1, row 3 opens group 2.
            expectedGroups.push_back(std::to_string(i / 3 + 1));
        }
        ASSERT_EQ(saveSections(job, grid), 0);
        const std::string byKey = " FROM EditData WHERE JobId = 'A' ORDER BY UniqueKey";
        EXPECT_EQ(column("SELECT 頁" + byKey, "頁"), pages);
        EXPECT_EQ(column("SELECT 鎖部No" + byKey, "鎖部No"), labels);
        EXPECT_EQ(groups(), expectedGroups);
        const std::vector<std::string> dates = column("SELECT 観測日" + byKey, "観測日");
        ASSERT_EQ(dates.size(), static_cast<std::size_t>(sections));
        // The last index is sections - 1, so an odd count ends on an even row, dated 2005/01/10,
        // and an even count on an odd row, whose 2005/1/9 is stored padded.
        EXPECT_EQ(dates.back(), sections % 2 ? "2005/01/10" : "2005/01/09");
        const std::vector<std::string> keys = column("SELECT UniqueKey" + byKey, "UniqueKey");
        // Keys are compared as numbers because as text "10" sorts before "9". Only the step
        // between neighbours is checked, not the first key's value.
        for (std::size_t k = 1; k < keys.size(); ++k) EXPECT_EQ(std::stol(keys[k]), std::stol(keys[k - 1]) + 1);

        // The same rows with the last one too wide for its column: the save fails whole.
        grid.rows[grid.rows.size() - 2][colDate] = "2005/01/09 long";
        EXPECT_EQ(saveSections(job, grid), -1);
        EXPECT_EQ(column("SELECT 頁" + byKey, "頁"), pages);
        // Equal keys show that the old records themselves remained; rows deleted and written again
        // could match in every other cell.
        EXPECT_EQ(column("SELECT UniqueKey" + byKey, "UniqueKey"), keys);
    }
}

// Every way a save can end leaves no transaction open: a failed step, a record given up
// between its steps, a failed page save, a failed height-difference save.
TEST_F(SectionStore, NoSaveLeavesATransactionOpen) {
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    SectionGrid bad;
    SectionRow tooWide = row("0001-999", "BM1", "BM2");
    tooWide[colDate] = "2005/01/09 long";
    bad.rows.push_back(tooWide);
    // The lambdas hold the locals by reference, so they must run while this test's variables live,
    // as the loop below does.
    const std::vector<Case> cases = {
        {"a section save whose insert fails", [&] { EXPECT_EQ(saveSections(job, bad), -1); }},
        {"a transaction record given up after deleting",
         [&] {
             // The record goes out of scope with its transaction open and the deletion pending.
             // Its end alone must take the deletion back, as the loop then expects A's row to be
             // there.
             TranRec tr;
             tr.TranMode = 1;
             ASSERT_EQ(FcAccTran(job, tr), 0);
             ASSERT_EQ(FcAccDelEditData(job, tr), 0);
         }},
        {"a transaction record committed twice",
         [&] {
             TranRec tr;
             tr.TranMode = 1;
             ASSERT_EQ(FcAccTran(job, tr), 0);
             ASSERT_EQ(FcAccDelEditData(job, tr), 0);
             // Mode 3 ends the transaction and undoes the deletion, since A's row must still be
             // stored afterwards.
             tr.TranMode = 3;
             ASSERT_EQ(FcAccTran(job, tr), 0);
             tr.TranMode = 2;
             EXPECT_EQ(FcAccTran(job, tr), 0);  // nothing open: nothing to do
         }},
        {"a page save with a line too long",
         [&] {
             PageGrid pages;
             pages.rows.push_back({"book.txt", "2005/01/09", "1", "", std::string(300, 'x')});
             EXPECT_FALSE(FcShSave(job, pages));
         }},
        {"a height-difference save into a missing folder",
         [&] {
             // The text file cannot be created in a folder that does not exist, and EditTextData
             // must then stay empty too.
             TextGrid g;
             g.cell(1, tcJigyo) = "P";
             EXPECT_FALSE(FcTextSave(job, g, pf->path("missing/Ravotext.txt"), {}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        // Checked after each case, so a transaction left open is reported under the name of the
        // case that caused it.
        EXPECT_EQ(dao::DBEngine::Workspaces(0).transactionLevel(), 0);
        EXPECT_EQ(groups(), std::vector<std::string>{"1"});
        EXPECT_EQ(count("ShuboData"), 0);
        EXPECT_EQ(count("EditTextData"), 0);
    }
}

TEST_F(SectionStore, DeleteFlagMarksOnlyTheRowOfTheKey) {
    const std::string key = column("SELECT UniqueKey FROM EditData WHERE JobId = 'A'", "UniqueKey")[0];
    EXPECT_TRUE(FccAccSetDelFlg(job, key, -1));
    EXPECT_EQ(column("SELECT DelFlg FROM EditData ORDER BY JobId", "DelFlg"), (std::vector<std::string>{"-1", ""}));
    fieldbook::Job missing = job;
    // Only the copy points to a database that does not exist; the fixture's job keeps its path.
    missing.dbPath = pf->path("none.mdb");
    Message m;
    EXPECT_FALSE(ravo::test::took(FccAccSetDelFlg(missing, key, -1), m));
    EXPECT_EQ(m.title, "FccAccSetDelFlg");
}

TEST_F(SectionStore, MasterListsAndDisplayNumbers) {
    using ravo::test::ProgramFolder;
    // The name is trimmed for the list, a null code shows as one space, and job B's observer is
    // left out.
    ProgramFolder::insertRows(job.dbPath, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名"},
                              {{"A", "3", " 山田 "}, {"A", vb::Null, "無番"}, {"B", "4", "other"}});
    ProgramFolder::insertRows(job.dbPath, "ComJigyoBangoMst", {"JobId", "事業番号"}, {{"A", "2 4050101"}, {"A", "1 4050100"}, {"A", "1 4050100"}});
    ProgramFolder::insertRows(job.dbPath, "ComRosenBangoMst", {"JobId", "路線番号"}, {{"A", "2 0002  "}, {"A", "1 0001  "}});
    dao::Database db = open();
    std::vector<std::string> items;
    EXPECT_TRUE(FcAccSetCmbKansokushamei(db, job, items));
    EXPECT_EQ(items, (std::vector<std::string>{"3;山田", " ;無番"}));
    EXPECT_TRUE(FcAccSetCmbShiyouKikaimei(db, job, items));
    // The list still held two observers, so the call must empty it; a master without rows counts
    // as success.
    EXPECT_TRUE(items.empty());
    db.Close();
    EXPECT_TRUE(FcAccComJigyoBangoMstSetCmb(job, items));
    // The list is sorted and holds a repeated number once. Route numbers below keep their trailing
    // spaces, unlike observer names.
    EXPECT_EQ(items, (std::vector<std::string>{"1 4050100", "2 4050101"}));
    EXPECT_TRUE(FcAccComRosenBangoMstSetCmb(job, items));
    EXPECT_EQ(items, (std::vector<std::string>{"1 0001  ", "2 0002  "}));

    ProgramFolder::insertRows(job.dbPath, "KansokuSeikaData", {"JobId", "事業番号", "標石番号", "標石番号Dum"},
                              {{"A", "1 4050100", "O'1", "表'1"}, {"A", "1 4050100", "B2", vb::Null}, {"A", "9", "C3", "x"}});
    ProgramFolder::insertRows(job.dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"}, {{"A", "O'1", "old"}, {"A", "N", vb::Null}});
    // The number is matched without its outer spaces. B2 is added, O'1 gets its new display
    // number, N stays although no result row has it, and C3 belongs to another number and is not
    // copied.
    EXPECT_TRUE(FcHyousekiNoSave(job, " 1 4050100 "));
    EXPECT_EQ(column("SELECT 標石番号 FROM HyousekiNo ORDER BY 標石番号", "標石番号"),
              (std::vector<std::string>{"B2", "N", "O'1"}));
    std::string shown;
    // B2, copied from a null display number, shows empty, while N, stored here with a null, and
    // ZZ, which has no row, show their own number. A number that is not found still returns true.
    for (const auto& [no, expected] : {std::pair{"O'1", "表'1"}, std::pair{"B2", ""}, std::pair{"N", "N"}, std::pair{"ZZ", "ZZ"}}) {
        EXPECT_TRUE(FcHyousekiNoLook(job, no, shown));
        EXPECT_EQ(shown, expected) << no;
    }
    EXPECT_TRUE(FcHyousekiNoSave(job, "  "));
}

}  // namespace
