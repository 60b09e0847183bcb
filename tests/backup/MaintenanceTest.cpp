// Clearing and compaction of a job database, and the job-list line taken from it.

#include "Rows.h"
#include "../platform/dao/OtherProcessReader.h"

#include "backup/core/JobLine.h"
#include "backup/core/Maintenance.h"
#include "support/ErrorOf.h"
#include "support/ProgramFolder.h"
#include "vb/TempSweep.h"
#include "win/FileLock.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace backup::test;
namespace fs = std::filesystem;

class Maintenance : public ::testing::Test {
protected:
    ravo::test::ProgramFolder pf;
};

void addRows(const std::string& db, const std::string& table, int n) {
    dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
    for (int i = 0; i < n; ++i) d.Execute("INSERT INTO " + table + " (JobId) VALUES ('A')");
    d.Close();
}

TEST_F(Maintenance, ClearingEmptiesEveryTableAndCountsAcrossThem) {
    const std::string db = pf.addJob('A');
    addRows(db, "ComJigyoBangoMst", 10);
    addRows(db, "ZenkaiData", 5);
    std::vector<std::string> captions;
    EXPECT_TRUE(backup::ClearDataBase(db, [&](const std::string& c) { captions.push_back(c); }));
    EXPECT_EQ(captions, (std::vector<std::string>{"削除", "削除件数:10", "削除件数:15", "バックアップ・リストア"}));
    for (const std::string& t : tableNames(db)) EXPECT_TRUE(readTable(db, t).empty()) << t;
}

TEST_F(Maintenance, ClearingAnEmptyDatabaseShowsNoCount) {
    const std::string db = pf.addJob('A');
    std::vector<std::string> captions;
    EXPECT_TRUE(backup::ClearDataBase(db, [&](const std::string& c) { captions.push_back(c); }));
    EXPECT_EQ(captions, (std::vector<std::string>{"削除", "バックアップ・リストア"}));
}

TEST_F(Maintenance, AFailedClearingIsReportedAndDeletesNothing) {
    const std::string db = pf.addJob('A');
    addRows(db, "ComJigyoBangoMst", 3);
    // A table whose rows cannot be deleted: a trigger refuses.
    execute(db, {"CREATE TABLE ZZLocked (x TEXT(1))", "INSERT INTO ZZLocked VALUES ('a')"});
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TRIGGER keep BEFORE DELETE ON ZZLocked BEGIN SELECT RAISE(ABORT, 'kept'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    std::vector<backup::Message> notices;
    EXPECT_FALSE(backup::ClearDataBase(db, {}, [&](const backup::Message& n) { notices.push_back(n); }));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "ClearDataBase");
    EXPECT_EQ(notices[0].icon, backup::Icon::Critical);
    EXPECT_EQ(readTable(db, "ComJigyoBangoMst").size(), 3u);
}

// The work files are whole copies of the job: they go when the compaction is done.
TEST_F(Maintenance, CompactionKeepsTheRowsAndRemovesBothWorkFiles) {
    const std::string db = pf.addJob('A');
    fillEveryTable(db, 4, "A");
    execute(db, {"DELETE FROM ShuboData"});
    const auto before = readTable(db, "EditData");
    std::vector<std::string> made;
    EXPECT_TRUE(backup::OptimizeDataBase(db, pf.dir(), [&](const std::string& c) {
        if (c == "バックアップ・リストア")
            for (const char* f : {"BkrstNEW.MDB", "Bkrst.MDB"})
                if (fs::exists(pf.path(f))) made.push_back(f);
    }));
    EXPECT_TRUE(made.empty()) << ::testing::PrintToString(made);
    for (const char* f : {"BkrstNEW.MDB", "Bkrst.MDB"})
        for (const char* side : {"", "-wal", "-shm", "-journal"})
            EXPECT_FALSE(fs::exists(pf.path(std::string(f) + side))) << f << side;
    const auto after = readTable(db, "EditData");
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(rowText(after[i]), rowText(before[i]));
    // The database still takes rows, its counter carrying on.
    addRows(db, "EditData", 1);
    EXPECT_EQ(readTable(db, "EditData").size(), before.size() + 1);
}

// A compaction of another program on the same program folder (it holds the compaction's lock)
// keeps its work copies: this one is refused and touches neither them nor the database. The
// lock goes with the compaction that held it.
TEST_F(Maintenance, ACompactionBesideAnotherOneLeavesItsWorkCopies) {
    const std::string db = pf.addJob('A');
    fillEveryTable(db, 4, "A");
    const std::size_t rows = readTable(db, "EditData").size();
    for (const char* f : {"BkrstNEW.MDB", "BkrstNEW.MDB-journal", "Bkrst.MDB"}) std::ofstream(pf.path(f)) << "theirs";
    {
        win::FileLock other(pf.path(vb::CompactionLockFile));
        ASSERT_TRUE(other.held());
        EXPECT_FALSE(backup::OptimizeDataBase(db, pf.dir()));
        for (const char* f : {"BkrstNEW.MDB", "BkrstNEW.MDB-journal", "Bkrst.MDB"}) {
            std::ifstream in(pf.path(f));
            std::string text;
            in >> text;
            EXPECT_EQ(text, "theirs") << f;
        }
    }
    fs::remove(pf.path("BkrstNEW.MDB-journal"));
    EXPECT_TRUE(backup::OptimizeDataBase(db, pf.dir()));
    EXPECT_FALSE(fs::exists(pf.path(vb::CompactionLockFile)));
    EXPECT_EQ(readTable(db, "EditData").size(), rows);
}

// The compaction holds the job whole from beginning to end: another program (a real process)
// that tries to read the job all along never gets in while the copy of the database as it was
// is written and the compacted pages go in, and afterwards reads the job whole, rows unchanged.
TEST_F(Maintenance, NoOtherProgramReadsTheJobWhileTheCompactionHoldsIt) {
    const std::string db = pf.addJob('A');
    fillEveryTable(db, 40, "A");
    execute(db, {"DELETE FROM ShuboData"});
    const auto before = readTable(db, "EditData");
    daotest::OtherProcessReader other(db);
    {
        backup::DatabaseHold hold(db);
        hold.holdWhole();
        other.changeBegins();
        other.awaitTries(3);
        EXPECT_TRUE(backup::OptimizeDataBase(hold, pf.dir()));
        // A plain read of the file under the hold would have let go of its locks for good.
        other.awaitTries(10);
        other.changeEnds();
    }
    EXPECT_EQ(other.readsDuringChange(), 0) << "another program read the job during the compaction";
    EXPECT_GE(other.triesDuringChange(), 13);
    const auto after = readTable(db, "EditData");
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(rowText(after[i]), rowText(before[i]));
    EXPECT_FALSE(fs::exists(pf.path("Bkrst.MDB")));
}

// A compacted copy of an earlier run that cannot be removed must never replace the
// database: the compaction stops and the database stays as it is.
TEST_F(Maintenance, ACompactionThatFailsKeepsTheDatabaseNotAnOlderCopy) {
    const std::string db = pf.addJob('A');
    fs::create_directories(pf.path("BkrstNEW.MDB/locked"));
    addRows(db, "ComJigyoBangoMst", 2);
    EXPECT_FALSE(backup::OptimizeDataBase(db, pf.dir()));
    EXPECT_EQ(readTable(db, "ComJigyoBangoMst").size(), 2u);
}

struct LineCase {
    const char* name;
    std::vector<std::vector<vb::Variant>> rows;  // JobId, 等級名, 地区名, 地区名漢字
    std::string line;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class JobLine : public Maintenance, public ::testing::WithParamInterface<LineCase> {};

TEST_P(JobLine, IsOneLineOfFourFieldsFromTheFirstProject) {
    const LineCase& c = GetParam();
    const std::string db = pf.addJob('B');
    pf.insertRows(db, "ComJigyoBangoMst", {"JobId", "等級名", "地区名", "地区名漢字"}, c.rows);
    const std::string line = backup::fnc_GetJobDataLine(db);
    EXPECT_EQ(line, c.line);
    if (!line.empty()) {
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 3);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, JobLine,
    ::testing::Values(
        LineCase{"GradeOne", {{"B", "1級", "X", "Y"}}, "B,X,Y,1"},
        LineCase{"FirstOrder", {{"B", "一等", "西区", "西区漢字"}}, "B,西区,西区漢字,1"},
        LineCase{"SecondOrder", {{"B", "二等", "X", "Y"}}, "B,X,Y,2"},
        LineCase{"NullName", {{"B", vb::Null, vb::Null, "Y"}}, "B,,Y,2"},
        LineCase{"OnlyTheFirstRow", {{"B", "二等", "X", "Y"}, {"B", "1級", "Z", "W"}}, "B,X,Y,2"},
        LineCase{"CommaAndLineBreakInAName", {{"B", "1級", "北,南", "東\r\n西"}}, "B,北，南,東西,1"},
        LineCase{"LeadingBlank", {{" ", "1級", "X", "Y"}}, ""}, LineCase{"NoProject", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Maintenance, JobLineOfAMissingDatabaseRaises) {
    EXPECT_NE(ravo::test::errorOf([&] { backup::fnc_GetJobDataLine(pf.path("none.mdb")); }), 0);
}

}  // namespace
