// The comment masters without their form: classification codes, area lists and stored
// compositions, and every save, delete and read of the project numbers and the four
// masters, each save and delete all or nothing.

#include "mainframe/core/Codes.h"
#include "mainframe/core/Comments.h"

#include "dao/Dao.h"
#include "mainframe_masters/Support.h"
#include "support/ProgramFolder.h"
#include "vb/Conversion.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace mainframe::core;
using masters_test::column;
using ravo::test::ProgramFolder;

// ---- Codes, area lists, compositions ----

TEST(MastersCodes, NextCodeFollowsTheSequence) {
    // An empty next means that no code follows: "ﾝ" is the end of the sequence, and "0", "a" and
    // "ｦ" are not in it. "Z" goes on to the half-width "ｱ". "AB" gives "B", so just its first
    // character counts.
    struct Case {
        const char* highest;
        const char* next;
    } cases[] = {
        {"1", "2"}, {"8", "9"}, {"9", "A"}, {"A", "B"}, {"Y", "Z"}, {"Z", "ｱ"}, {"ｱ", "ｲ"},
        {"ﾜ", "ﾝ"}, {"ﾝ", ""},  {"0", ""},  {"a", ""},  {"ｦ", ""},  {"AB", "B"},
    };
    for (const auto& c : cases) EXPECT_EQ(codeAfter(c.highest), c.next) << c.highest;
}

// The sequence is 1 to 9 at indexes 0 to 8, A to Z at 9 to 34, and half-width ｱ to ﾝ at 35 to 79,
// which makes 9 + 26 + 45 = 80. The size is asserted first because the indexed checks below rely
// on it.
TEST(MastersCodes, SequenceHoldsEightyCodesInOrder) {
    const auto& seq = codeSequence();
    ASSERT_EQ(seq.size(), 80u);
    EXPECT_EQ(seq.front(), "1");
    EXPECT_EQ(seq[9], "A");
    EXPECT_EQ(seq[35], "ｱ");
    EXPECT_EQ(seq.back(), "ﾝ");
    // Ties the two functions together: each code but the last must lead to its neighbour in the
    // list. Writing i + 1 < size avoids the unsigned wrap that size() - 1 would have on an empty
    // list.
    for (size_t i = 0; i + 1 < seq.size(); ++i) EXPECT_EQ(codeAfter(seq[i]), seq[i + 1]);
}

// Expected entry count and both ends of the list for each work kind. Kinds 7 and 8 expect the same
// 46 entries, two fewer than the 11 + 23 + 14 = 48 of kinds 2, 3 and 4 together.
TEST(MastersCodes, AreaEntriesByWorkKind) {
    struct Case {
        char kind;
        size_t count;
        const char* first;
        const char* last;
    } cases[] = {
        {'1', 1, "00 全国", "00 全国"},         {'2', 11, "21 北海道", "31 その他諸島"},
        {'3', 23, "32 根室", "75 中越"},        {'4', 14, "51 札幌", "64 福井"},
        {'5', 1, "81 その他", "81 その他"},     {'7', 46, "21 北海道", "73 室戸岬"},
        {'8', 46, "21 北海道", "73 室戸岬"},
    };
    for (const auto& c : cases) {
        const auto e = areaEntriesFor(c.kind);
        // This has to be an ASSERT, since front() and back() on an empty list are undefined.
        ASSERT_EQ(e.size(), c.count) << c.kind;
        EXPECT_EQ(e.front(), c.first);
        EXPECT_EQ(e.back(), c.last);
    }
    // A kind without areas gives an empty list, not an error.
    for (char k : {'0', '6', '9'}) EXPECT_TRUE(areaEntriesFor(k).empty());
    const auto seven = areaEntriesFor('7');
    // The entry for 74 is left out of kind 7, while 49 must appear exactly once, which would catch
    // both a dropped and a doubled entry.
    EXPECT_EQ(std::count(seven.begin(), seven.end(), "74 足摺"), 0);
    EXPECT_EQ(std::count(seven.begin(), seven.end(), "49 東京湾"), 1);
}

TEST(MastersCodes, Compositions) {
    // The parts are joined in argument order with one space after the first: "1", space, "4",
    // "05", "2", "21", "1". The year has to be padded beforehand, here from "5" to "05".
    EXPECT_EQ(composeJigyoNo("1", "4", padYear("5"), "2", "21", "1"), "1 4052211");
    EXPECT_EQ(padYear(" 12 "), "12");
    // An empty branch has two forms: padBranch stores "00", but the composed number ends in two
    // spaces. composeRosenNo therefore takes the branch as typed, and "5" still comes out as "05".
    struct Route {
        const char* base;
        const char* branch;
        const char* padded;
        const char* stored;
        const char* number;
    } routes[] = {
        {"12", "5", "0012", "05", "1 001205"},
        {"12", "", "0012", "00", "1 0012  "},
        {"1234", "10", "1234", "10", "1 123410"},
    };
    for (const auto& r : routes) {
        EXPECT_EQ(padBaseRoute(r.base), r.padded);
        EXPECT_EQ(padBranch(r.branch), r.stored);
        EXPECT_EQ(composeRosenNo("1", padBaseRoute(r.base), r.branch), r.number);
    }
    // The name fills 18 characters, then come a space and the number. "AB" gets 16 spaces, and the
    // 20-letter name is cut after "R". The four kanji get 14 spaces, so the width counts
    // characters and not bytes.
    EXPECT_EQ(composeKikaimei("AB", "123"), "AB" + std::string(16, ' ') + " 123");
    EXPECT_EQ(composeKikaimei("ABCDEFGHIJKLMNOPQRST", "9"), "ABCDEFGHIJKLMNOPQR 9");
    EXPECT_EQ(composeKikaimei("測量機械", "1"), "測量機械" + std::string(14, ' ') + " 1");
    EXPECT_EQ(composeHyoushakumei("ROD", "12", "34"), "ROD        12 34");
}

// The parts of a stored project number as the lists show them; the call-up's area names
// know no name for 74 and 75, which the work-kind list offers.
TEST(MastersCodes, StoredPartsAsTheListsShowThem) {
    // A value without a name is shown as it is stored. "7" is such a value for the era but has a
    // name as a work kind, and an empty value stays empty.
    const struct {
        const char* stored;
        const char* era;
        const char* kind;
    } cases[] = {{"1", "1 明治", "1 改測"},  {"5", "5 令和", "5 単独再設"}, {"6", "6", "6"},
                 {"7", "7", "7 本作業での検測"}, {"0", "0", "0"},           {"x", "x", "x"},
                 {"", "", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(eraEntry(c.stored), c.era) << c.stored;
        EXPECT_EQ(workKindEntry(c.stored), c.kind) << c.stored;
    }
    // The list is indexed by area number, and a number without a name holds an empty string. Index
    // 99 is read too, so the list needs at least 100 elements.
    const auto& names = callUpAreaNames();
    EXPECT_EQ(names[0], "全国");
    EXPECT_EQ(names[73], "室戸岬");
    EXPECT_EQ(names[74], "");
    EXPECT_EQ(names[81], "その他");
    EXPECT_EQ(names[99], "");
}

// ---- Saves, deletes and reads on a job database ----

struct Comments : ::testing::Test {
    ProgramFolder pf;
    // Members are initialised in declaration order, so pf must stay above path, whose initialiser
    // calls it.
    std::string path = pf.addJob('A');
    dao::Database db;

    void SetUp() override { db = dao::DBEngine::Workspaces(0).OpenDatabase(path); }
    // Runs after each test of this fixture, so a save or delete that leaves a transaction open
    // fails the test that caused it.
    void TearDown() override {
        db.Close();
        EXPECT_EQ(dao::DBEngine::Workspaces(0).transactionLevel(), 0);
    }
    // Reads the table by file path instead of through db. Sorting by job and then by the column
    // itself puts the rows of job A before those of B, whatever order they were saved in.
    std::vector<std::string> rows(const std::string& table, const std::string& col) {
        return column(path, "SELECT * FROM " + table + " ORDER BY JobId, " + col, col);
    }
    static std::string text(const std::optional<CommentRow>& row, const char* col) {
        return row ? vb::CStr(row->at(col)) : std::string("<none>");
    }
};

// The result is the highest stored value plus one: "4" and "2" give 5, and "9" gives 10, so it is
// not held to one digit. No rows, or a value that is not a number, give 1.
TEST_F(Comments, NextProjectClassificationFollowsTheJobsHighest) {
    struct Case {
        std::vector<std::string> stored;
        int next;
    } cases[] = {{{}, 1}, {{"4", "2"}, 5}, {{"9"}, 10}, {{"x"}, 1}};
    for (const auto& c : cases) {
        // Clears the rows of both jobs, including the one for B from the previous round, so each
        // case starts from an empty table.
        db.Execute("DELETE FROM ComJigyoBangoMst");
        for (const auto& a : c.stored) db.Execute("INSERT INTO ComJigyoBangoMst (JobId, 事業番号A) VALUES ('A', ?)", a);
        // Were this row counted, the first case would give 9 instead of 1.
        db.Execute("INSERT INTO ComJigyoBangoMst (JobId, 事業番号A) VALUES ('B', '8')");  // another job's
        EXPECT_EQ(nextProjectClassification(db, "A"), c.next) << c.stored.size();
    }
}

TEST_F(Comments, ProjectNumberIsAddedEditedListedAndDeleted) {
    const ProjectNumber p{"1", "4", "05", "2", "21", "1"};
    ASSERT_EQ(p.number(), "1 4052211");
    saveProjectNumber(db, "A", p, "二等", "ﾁｸﾒｲ", "地区名漢字");
    saveProjectNumber(db, "B", p, "一等", "other", "他");  // another job, the same number
    // Saving the number again edits its row: the grade and names change, the parts stay.
    saveProjectNumber(db, "A", ProjectNumber{"9", "9", "99", "9", "99", "9"}, "3級", "ﾁｸﾒｲ2", "漢字2");
    // The row is found by job and composed number, so this changes the first row of job A and adds
    // none. The save before it has a different number and did add a row, which leaves A with two
    // rows and B with one.
    saveProjectNumber(db, "A", p, "3級", "ﾁｸﾒｲ2", "漢字2");
    EXPECT_EQ(rows("ComJigyoBangoMst", "事業番号"), (std::vector<std::string>{"1 4052211", "9 9999999", "1 4052211"}));
    const auto row = projectNumberRow(db, "A", "1 4052211");
    EXPECT_EQ(text(row, "等級名"), "3級");
    EXPECT_EQ(text(row, "地区名漢字"), "漢字2");
    EXPECT_EQ(text(row, "事業番号C"), "05");
    EXPECT_EQ(text(projectNumberRow(db, "B", "1 4052211"), "等級名"), "一等");
    // Differs from a stored number in the last digit alone, so the lookup must match the whole
    // number.
    EXPECT_FALSE(projectNumberRow(db, "A", "1 4052212"));
    EXPECT_EQ(projectNumbers(db, "A"), (std::vector<std::string>{"1 4052211", "9 9999999"}));

    // Job B holds the same number, and its row has to survive this delete.
    deleteProjectNumber(db, "A", "1 4052211");
    EXPECT_EQ(projectNumbers(db, "A"), std::vector<std::string>{"9 9999999"});
    EXPECT_EQ(projectNumbers(db, "B"), std::vector<std::string>{"1 4052211"});
}

// Saving the masters: what each stores, and the call-up lists that show them.
TEST_F(Comments, MastersStoreTheirCompositionsAndListThem) {
    // saveRoute composes the number, stores it and returns it. The arguments are job,
    // classification code, padded base route and branch as typed.
    EXPECT_EQ(saveRoute(db, "A", "1", "0012", "5"), "1 001205");
    EXPECT_EQ(saveRoute(db, "A", "2", "0034", ""), "2 0034  ");
    // The classification code identifies the row, so the new branch replaces the number "1 001205"
    // and no third row appears.
    EXPECT_EQ(saveRoute(db, "A", "1", "0012", "07"), "1 001207");  // the same code is edited
    EXPECT_EQ(rows("ComRosenBangoMst", "路線番号"), (std::vector<std::string>{"1 001207", "2 0034  "}));
    // Sorted by branch here, so "00" of code 2 comes before "07" of code 1.
    EXPECT_EQ(rows("ComRosenBangoMst", "枝番"), (std::vector<std::string>{"00", "07"}));
    // The list shows the stored branch, so route 2 reads "00" although its number ends in two
    // spaces.
    EXPECT_EQ(callUpEntries(db, "A", CommentMaster::Route), (std::vector<std::string>{"1 0012 07", "2 0034 00"}));

    saveObserver(db, "A", "1", "ﾔﾏﾀﾞ", "");
    saveObserver(db, "A", "2", "ｽｽﾞｷ", "鈴木");
    // An empty kanji name is stored as a single space.
    EXPECT_EQ(rows("ComKansokushameiMst", "観測者名漢字"), (std::vector<std::string>{" ", "鈴木"}));
    EXPECT_EQ(callUpEntries(db, "A", CommentMaster::Observer), (std::vector<std::string>{"1 ﾔﾏﾀﾞ", "2 ｽｽﾞｷ"}));

    saveInstrument(db, "A", "1", "AB", "123");
    EXPECT_EQ(rows("ComShiyouKIkaimeiMst", "使用機械名"), std::vector<std::string>{"AB" + std::string(16, ' ') + " 123"});
    EXPECT_EQ(rows("ComShiyouKIkaimeiMst", "使用機械番号"), std::vector<std::string>{"123"});

    // The name and the two numbers after it form the stored 使用標尺名, and the fifth value, "6", is
    // read back from 膨張べき数.
    saveRod(db, "A", "3", {"ROD", "11", "22", "0", "6", "0"});
    EXPECT_EQ(text(masterRow(db, "A", CommentMaster::Rod, "3"), "使用標尺名"), "ROD        11 22");
    EXPECT_EQ(text(masterRow(db, "A", CommentMaster::Rod, "3"), "膨張べき数"), "6");
    EXPECT_EQ(callUpEntries(db, "A", CommentMaster::Rod), std::vector<std::string>{"3 ROD        11 22"});
    EXPECT_FALSE(masterRow(db, "B", CommentMaster::Rod, "3"));
    EXPECT_TRUE(callUpEntries(db, "B", CommentMaster::Rod).empty());
}

// A value longer than its column fails the save: a new row is not added, an edited row
// keeps what it held, and no transaction stays open.
TEST_F(Comments, AFailedSaveChangesNothing) {
    saveObserver(db, "A", "1", "ﾔﾏﾀﾞ", "山田");
    const std::string tooLong(79, 'n');
    // Code 1 exists, so this is a failing edit, and the next line with code 2 is a failing add.
    // The kanji name is short enough by itself, yet it must not be stored when the other name is
    // refused.
    EXPECT_ANY_THROW(saveObserver(db, "A", "1", tooLong, "別人"));
    EXPECT_ANY_THROW(saveObserver(db, "A", "2", tooLong, "新人"));
    EXPECT_ANY_THROW(saveInstrument(db, "A", "1", "AB", std::string(60, '9')));
    EXPECT_ANY_THROW(saveRod(db, "A", "1", {"ROD", "1234567", "22", "0", "6", "0"}));
    EXPECT_ANY_THROW(saveProjectNumber(db, "A", {"1", "4", "05", "2", "21", "1"}, "二等", std::string(81, 'x'), ""));
    // Checked here as well as in TearDown, before the tables are read back.
    EXPECT_EQ(dao::DBEngine::Workspaces(0).transactionLevel(), 0);
    // One row with the first name proves both points: the edit left row 1 as it was, and code 2
    // was not added.
    EXPECT_EQ(rows("ComKansokushameiMst", "観測者名漢字"), std::vector<std::string>{"山田"});
    EXPECT_TRUE(rows("ComShiyouKIkaimeiMst", "使用機械名").empty());
    EXPECT_TRUE(rows("ComShiyouHyoushakuMeiMst", "使用標尺名").empty());
    EXPECT_TRUE(rows("ComJigyoBangoMst", "事業番号").empty());
}

// Deletes take the typed code as a value: a quote or an SQL-looking text matches only a
// code that is that text; another job's rows stay.
TEST_F(Comments, DeletesBindTheCodeAndKeepOtherJobs) {
    // The rows are inserted directly, which allows a quote as a code without going through
    // saveObserver.
    pf.insertRows(path, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名"},
                  {{"A", "1", "ONE"}, {"A", "'", "QUOTE"}, {"B", "1", "OTHER JOB"}});
    pf.insertRows(path, "ComRosenBangoMst", {"JobId", "路線_分類番号", "路線番号"},
                  {{"A", "1", "1 001205"}, {"A", "2", "2 0034  "}, {"B", "1", "1 001205"}});
    // The cases build on each other: left is what remains after this delete and the ones before
    // it. The first code matches no row, so all three stay.
    const struct {
        const char* code;
        std::vector<std::string> left;
    } cases[] = {
        {"' OR '1'='1", {"ONE", "QUOTE", "OTHER JOB"}},
        {"'", {"ONE", "OTHER JOB"}},
        {"1", {"OTHER JOB"}},
    };
    for (const auto& c : cases) {
        deleteMasterRow(db, "A", CommentMaster::Observer, c.code);
        EXPECT_EQ(rows("ComKansokushameiMst", "観測者名"), c.left) << c.code;
    }
    // Routes are deleted by their composed number, not by classification code. Job B has a route
    // with the same number, which must stay.
    deleteRoute(db, "A", "1 001205");
    EXPECT_EQ(column(path, "SELECT * FROM ComRosenBangoMst ORDER BY JobId", "JobId"),
              (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(rows("ComRosenBangoMst", "路線番号"), (std::vector<std::string>{"2 0034  ", "1 001205"}));
}

// Stepping through a master: past the boundary in code order, back in reverse order, the
// first of all rows when asked, nothing past either end. Routes step by route number.
TEST_F(Comments, StepsReachTheNeighbouringRow) {
    // Job B gets code "4", just past the last code of A. The step forward from "3" would reach it
    // if the job were not part of the search.
    for (const char* code : {"1", "2", "3"}) saveObserver(db, "A", code, std::string("N") + code, "");
    saveObserver(db, "B", "4", "OTHER", "");
    // With all set, the boundary is not used, and the step takes the first row in the chosen
    // order: ascending gives "1", and allDescending or a backward step gives "3". The boundary
    // need not be a stored code: going back from "Z" reaches "3".
    const struct {
        const char* boundary;
        bool forward, all, allDescending;
        const char* reached;  // "<none>": past the end
    } cases[] = {
        {"1", true, false, false, "2"},  {"2", false, false, false, "1"}, {"3", true, false, false, "<none>"},
        {"1", false, false, false, "<none>"}, {"", true, true, false, "1"}, {"", true, true, true, "3"},
        {"", false, true, false, "3"},   {"Z", false, false, false, "3"},
    };
    for (const auto& c : cases) {
        const auto row = stepRow(db, "A", CommentMaster::Observer, c.boundary, c.forward, c.all, c.allDescending);
        EXPECT_EQ(text(row, "観測者名_分類番号"), c.reached)
            << c.boundary << (c.forward ? " forward" : " back") << (c.all ? " all" : "");
    }
    // The base routes run against the codes, 0050 for code 1 and 0010 for code 2. The composed
    // number starts with the code, so "1 0050  " still sorts before "2 0010  ", and a step back
    // from the latter reaches code 1. The boundary must include the two spaces that stand for the
    // empty branch.
    saveRoute(db, "A", "1", "0050", "");
    saveRoute(db, "A", "2", "0010", "");
    EXPECT_EQ(text(stepRow(db, "A", CommentMaster::Route, "1 0050  ", false, false, false), "路線_分類番号"), "<none>");
    EXPECT_EQ(text(stepRow(db, "A", CommentMaster::Route, "2 0010  ", false, false, false), "路線_分類番号"), "1");
}

}  // namespace
