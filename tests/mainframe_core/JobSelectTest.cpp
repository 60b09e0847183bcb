// Marking the chosen job: the job row and A_ExePath change together or not at all.

#include "mainframe/core/JobSelect.h"

#include "dao/Dao.h"
#include "support/ProgramFolder.h"
#include "vb/Conversion.h"

#include <gtest/gtest.h>

namespace {

namespace core = mainframe::core;
using ravo::test::ProgramFolder;

// Every row of a table as "a|b|…" in rowid order ("<Null>" for Null).
std::vector<std::string> tableRows(const std::string& dbPath, const std::string& table) {
    dao::Workspace ws;
    dao::Database db = ws.OpenDatabase(dbPath);
    dao::Recordset rs = db.OpenRecordset("SELECT * FROM " + table + " ORDER BY rowid", dao::dbOpenSnapshot);
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::string row;
        for (int i = 0; i < rs.Fields().Count(); ++i) {
            const vb::Variant v = rs.Fields()(i).Value();
            row += (i ? "|" : "") + (v.isNull() ? std::string("<Null>") : vb::CStr(v));
        }
        out.push_back(row);
    }
    rs.Close();
    db.Close();
    return out;
}

// A program folder with job A's database.
struct JobDatabase {
    ProgramFolder pf;
    std::string db = pf.addJob('A');

    void mark(const core::ChosenJob& job, const std::string& appDir) {
        dao::Workspace& ws = dao::DBEngine::Workspaces(0);
        dao::Database d = ws.OpenDatabase(db);
        try {
            core::markChosenJob(d, job, appDir);
        } catch (...) {
            d.Close();
            throw;
        }
        d.Close();
    }
};

struct MarkChosenJob : ::testing::Test, JobDatabase {};

TEST_F(MarkChosenJob, MarksTheJobAndNamesTheProgramFolder) {
    struct Case {
        const char* name;
        std::vector<std::vector<vb::Variant>> jobs;       // JobData before
        std::vector<std::vector<vb::Variant>> exePath;    // A_ExePath before
        std::vector<std::string> jobsAfter;
    } cases[] = {
        {"new job row, empty A_ExePath", {}, {}, {"A|地区|地区漢字|2|1"}},
        {"row updated, mark taken from another job",
         {{"B", "b", "い", 1, 1}, {"A", "old", "古", 1, 0}},
         {{"/old/RAVOEXPORT.exe", "/old/"}},
         {"B|b|い|1|0", "A|地区|地区漢字|2|1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            dao::Workspace ws;
            dao::Database d = ws.OpenDatabase(db);
            d.Execute("DELETE FROM JobData");
            d.Execute("DELETE FROM A_ExePath");
            d.Close();
        }
        if (!c.jobs.empty())
            ProgramFolder::insertRows(db, "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu", "JikkouFlg"}, c.jobs);
        if (!c.exePath.empty()) ProgramFolder::insertRows(db, "A_ExePath", {"Exe_Path", "Exe_Dir"}, c.exePath);
        mark({"A", "地区", "地区漢字", "2"}, pf.dir());
        EXPECT_EQ(tableRows(db, "JobData"), c.jobsAfter);
        EXPECT_EQ(tableRows(db, "A_ExePath"), std::vector<std::string>{pf.dir() + "RAVOEXPORT.exe|" + pf.dir()});
        EXPECT_EQ(dao::DBEngine::Workspaces(0).transactionLevel(), 0);
    }
}

// A program folder path longer than A_ExePath's columns fails the second write: the job
// rows written before it are rolled back, and no transaction is left open.
TEST(MarkChosenJobFailure, AFailedProgramFolderWriteLeavesTheJobRowsAsTheyWere) {
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "A_ExePath row present" : "A_ExePath empty");
        JobDatabase t;  // a fresh job database per case
        ProgramFolder::insertRows(t.db, "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu", "JikkouFlg"},
                                  {{"B", "b", "い", 1, 1}, {"A", "old", "古", 1, 0}});
        if (stored)
            ProgramFolder::insertRows(t.db, "A_ExePath", {"Exe_Path", "Exe_Dir"}, {{"/old/RAVOEXPORT.exe", "/old/"}});
        const auto jobsBefore = tableRows(t.db, "JobData");
        const auto pathBefore = tableRows(t.db, "A_ExePath");
        const std::string longDir = "/" + std::string(300, 'x') + "/";
        EXPECT_ANY_THROW(t.mark({"A", "新", "新漢字", "2"}, longDir));
        EXPECT_EQ(dao::DBEngine::Workspaces(0).transactionLevel(), 0);
        EXPECT_EQ(tableRows(t.db, "JobData"), jobsBefore);
        EXPECT_EQ(tableRows(t.db, "A_ExePath"), pathBefore);
        // A folder that fits is written after the failure.
        t.mark({"A", "新", "新漢字", "2"}, t.pf.dir());
        EXPECT_EQ(tableRows(t.db, "JobData"), (std::vector<std::string>{"B|b|い|1|0", "A|新|新漢字|2|1"}));
        EXPECT_EQ(tableRows(t.db, "A_ExePath"), std::vector<std::string>{t.pf.dir() + "RAVOEXPORT.exe|" + t.pf.dir()});
    }
}

}  // namespace
