// The lists of the report form's two choice pages: data kind "0" also takes rows stored
// without a kind, kind "1" gathers the routes sharing their core number, a saved report's
// route compares padded to eight characters, and the start values of the menu.
#include <gtest/gtest.h>

#include "dao/Dao.h"
#include "support/ProgramFolder.h"
#include "trend/core/Prelim.h"
#include "trend/core/PrelimForm.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace trend;
using Strings = std::vector<std::string>;

namespace {

// Each test works on a job database of its own that starts without the rows it asks about: the two
// helpers insert observed results and saved reports, then the list functions under test read them
// back and the whole returned list is compared. The helpers pad the route before storing it, so a
// test may write "0001" both when inserting and when asking.
class TrendLists : public ::testing::Test {
protected:
    void SetUp() override {
        path = pf.addJob('A');
        db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
    }
    void TearDown() override { db.Close(); }
    // One observed-result row; kind "" is stored as Null.
    void result(const std::string& job, const std::string& project, const std::string& route, long order,
                const std::string& kind, const std::string& bench) {
        db.Execute("INSERT INTO KansokuSeikaData (JobId, 事業番号, 路線番号, SaveOrder, DataKubun, 標石番号)"
                   " VALUES (?, ?, ?, ?, ?, ?)",
                   dao::Params{vb::Variant(job), vb::Variant(project), vb::Variant(padRoute(route)), vb::Variant(order),
                               kind.empty() ? vb::Variant::null() : vb::Variant(kind), vb::Variant(bench)});
    }
    // The job is fixed to A and SaveOrder to 1, so a report here is one row. The number is stored
    // exactly as given, blanks included.
    void report(const std::string& project, const std::string& route, const std::string& kind,
                const std::string& number) {
        db.Execute("INSERT INTO KansokuData (JobId, 事業番号, 路線番号, DataKubun, 速報No, SaveOrder)"
                   " VALUES ('A', ?, ?, ?, ?, 1)",
                   dao::Params{vb::Variant(project), vb::Variant(padRoute(route)),
                               kind.empty() ? vb::Variant::null() : vb::Variant(kind), vb::Variant(number)});
    }

    // Declared before the database because members are destroyed in reverse order, which lets the
    // database object go before the folder that holds its file.
    ravo::test::ProgramFolder pf;
    std::string path;
    dao::Database db;
};

TEST_F(TrendLists, KindZeroAlsoTakesRowsWithoutAKindAndOtherJobsStayOut) {
    // P2 goes in before P1, so the expected {P1, P2} cannot come from insertion order.
    result("A", "P2", "0002", 1, "", "X");
    result("A", "P1", "0001", 1, "0", "A");
    result("A", "P1", "0001", 2, "0", "B");
    result("A", "P3", "0003", 1, "2", "C");
    result("B", "P9", "0009", 1, "0", "Z");
    EXPECT_EQ(resultProjects(db, "A", "0"), (Strings{"P1", "P2"}));
    EXPECT_EQ(resultProjects(db, "A", "2"), (Strings{"P3"}));
    EXPECT_EQ(resultProjects(db, "A", "4"), Strings{});
    EXPECT_EQ(resultProjects(db, "A", ""), Strings{});  // no kind chosen matches nothing
    EXPECT_EQ(resultRoutes(db, "A", "P2", "0"), (Strings{padRoute("0002")}));
    EXPECT_EQ(routeBenchmarks(db, "A", "P1", "0001", "0"),
              (std::vector<PrBenchmark>{{1, "A"}, {2, "B"}}));
    EXPECT_TRUE(seikaDataExists(db, "A"));
    EXPECT_FALSE(seikaDataExists(db, "C"));
}

TEST_F(TrendLists, KindOneGathersTheRoutesSharingTheirCoreNumber) {
    result("A", "P1", "1A0123", 1, "1", "A");
    result("A", "P1", "2B0123", 2, "1", "B");
    result("A", "P1", "2B0124", 3, "1", "C");
    result("A", "P1", "1A0123", 4, "0", "D");
    // Route 9Z0123 itself is not stored: the match rests on 0123 after the first two characters,
    // which takes in 1A0123 and 2B0123 and leaves out 2B0124.
    EXPECT_EQ(routeBenchmarks(db, "A", "P1", "9Z0123", "1"), (std::vector<PrBenchmark>{{1, "A"}, {2, "B"}}));
    // Kind "0" leaves out row 1 of the same route, which is stored under kind "1".
    EXPECT_EQ(routeBenchmarks(db, "A", "P1", "1A0123", "0"), (std::vector<PrBenchmark>{{4, "D"}}));
}

TEST_F(TrendLists, SavedReportsAreFoundUnderTheirPaddedRoute) {
    report("P1", "0001", "0", " 3 ");
    report("P1", "0001", "", "4");
    report("P1", "0001", "2", "5");
    // Begins like 0001 but fills all eight characters, so asking for 0001 must not return number
    // 6.
    report("P1", "00012345", "0", "6");
    EXPECT_EQ(reportProjects(db, "0"), (Strings{"P1"}));
    EXPECT_EQ(reportRoutes(db, "A", "P1", "2"), (Strings{padRoute("0001")}));
    Strings zero = reportNumbers(db, "P1", "0001", "0");
    // Sorted here because the test does not fix the order in which the numbers arrive.
    std::sort(zero.begin(), zero.end());
    EXPECT_EQ(zero, (Strings{"3", "4"}));
    EXPECT_EQ(reportNumbers(db, "P1", "  0001 ", "2"), (Strings{"5"}));
    // A longer route is cut to eight characters.
    EXPECT_EQ(reportNumbers(db, "P1", "000123456", "0"), (Strings{"6"}));
}

TEST_F(TrendLists, ProgramFolderComesFromTheFirstRowWhenItHasOne) {
    EXPECT_EQ(readExeDir(db), "");
    db.Execute("INSERT INTO A_ExePath (Exe_Path, Exe_Dir) VALUES ('x', NULL)");
    // A row whose folder is Null must read as empty text, just like a table without rows.
    EXPECT_EQ(readExeDir(db), "");
    db.Execute("UPDATE A_ExePath SET Exe_Dir = '/suite/'");
    EXPECT_EQ(readExeDir(db), "/suite/");
}

}  // namespace
