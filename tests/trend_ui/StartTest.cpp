// What the menu and the report form read at their start: the program folder of A_ExePath
// and whether the job has observed results.
#include <gtest/gtest.h>

#include "dao/Dao.h"
#include "support/ProgramFolder.h"
#include "trend/core/PrelimForm.h"

#include <string>

namespace {

class TrendStart : public ::testing::Test {
protected:
    void SetUp() override { db = dao::DBEngine::Workspaces(0).OpenDatabase(pf.addJob('A')); }
    void TearDown() override { db.Close(); }
    ravo::test::ProgramFolder pf;
    dao::Database db;
};

TEST_F(TrendStart, ProgramFolderComesFromTheFirstRowWhenItHasOne) {
    EXPECT_EQ(trend::readExeDir(db), "");
    db.Execute("INSERT INTO A_ExePath (Exe_Path, Exe_Dir) VALUES ('x', NULL)");
    EXPECT_EQ(trend::readExeDir(db), "");
    db.Execute("UPDATE A_ExePath SET Exe_Dir = '/suite/'");
    EXPECT_EQ(trend::readExeDir(db), "/suite/");
}

TEST_F(TrendStart, ResultsOfAnotherJobDoNotCount) {
    EXPECT_FALSE(trend::seikaDataExists(db, "A"));
    db.Execute("INSERT INTO KansokuSeikaData (JobId, SaveOrder) VALUES ('B', 1)");
    EXPECT_FALSE(trend::seikaDataExists(db, "A"));
    db.Execute("INSERT INTO KansokuSeikaData (JobId, SaveOrder) VALUES ('A', 1)");
    EXPECT_TRUE(trend::seikaDataExists(db, "A"));
}

}  // namespace
