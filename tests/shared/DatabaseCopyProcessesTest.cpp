// Database copies made by processes of their own: two processes copying databases to one target
// each write under a temporary of their own, so that neither copy fails and every read of the
// target finds one whole database; a copy touches nothing else beside its target (a file another
// copy wrote stays); a copy killed part-way leaves its temporary, which the start's sweep
// removes, while the temporary of a copy still running stays.

#include "shared/Journal.h"

#include "dao/Dao.h"
#include "support/CopyProcesses.h"
#include "support/ForkedProcess.h"
#include "vb/Conversion.h"
#include "vb/FileCalls.h"
#include "vb/TempSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace database_copy_processes {

namespace fs = std::filesystem;

using testsupport::readAll;
using testsupport::writeAll;

// A database whose table M holds `rows` rows with the text `mark`.
void makeDatabase(const std::string& path, const std::string& mark, int rows) {
    fs::create_directories(fs::path(path).parent_path());
    dao::Workspace ws;
    dao::Database db = ws.CreateDatabase(path);
    db.Execute("CREATE TABLE M (v TEXT(255))");
    {
        dao::Transaction tx;
        for (int i = 0; i < rows; ++i) db.Execute("INSERT INTO M VALUES (?)", vb::Variant(mark + std::string(200, 'x')));
        tx.commit();
    }
    db.Close();
}

// "mark:count" of a database file, read from a private copy of its bytes as another program
// finds the file; "" when the bytes are no whole database.
std::string contentOf(const std::string& bytes, const std::string& scratch) {
    for (const char* side : {"", "-wal", "-shm", "-journal"}) fs::remove(scratch + side);
    writeAll(scratch, bytes);
    try {
        dao::Workspace ws;
        dao::Database db = ws.OpenDatabase(scratch);
        dao::Recordset rs =
            db.OpenRecordset("SELECT MIN(substr(v, 1, 1)) AS m, COUNT(*) AS n FROM M", dao::dbOpenSnapshot);
        const std::string out = vb::CStr(rs["m"].Value()) + ":" + vb::CStr(rs["n"].Value());
        rs.Close();
        db.Close();
        return out;
    } catch (const std::exception&) {
        return "";
    }
}

using testsupport::othersIn;
using testsupport::StopsAfterFirstWrite;

class DatabaseCopyProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/dbcopyXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        prog = dir + "/prog/";
        fs::create_directories(prog + "A");
        makeDatabase(dir + "/src/a.mdb", "a", 300);
        makeDatabase(dir + "/src/b.mdb", "b", 120);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string dir, prog;
};

TEST_F(DatabaseCopyProcesses, TwoCopiesToOneTargetEachGiveAWholeDatabase) {
    const std::string target = prog + "A/RAVOBASE.mdb.BAK";
    Common::copyDatabaseAtomically(dir + "/src/a.mdb", target);
    // A file beside the target that no copy of this process made stays.
    writeAll(target + ".copying", "another's");

    constexpr int rounds = 100;
    std::vector<pid_t> copiers;
    for (const char* source : {"/src/a.mdb", "/src/b.mdb"}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int code = 0;
            try {
                for (int i = 0; i < rounds; ++i) Common::copyDatabaseAtomically(dir + source, target);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "copy failed: %s\n", e.what());
                code = 1;
            }
            std::_Exit(code);
        }
        ASSERT_GT(pid, 0);
        copiers.push_back(pid);
    }
    // A reader beside them finds one whole database every time.
    int reads = 0;
    std::vector<std::string> broken;
    for (;;) {
        int running = 0;
        for (pid_t p : copiers) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(p), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0)
                ++running;
        }
        const std::string seen = contentOf(readAll(target), dir + "/scratch.mdb");
        ++reads;
        if (seen != "a:300" && seen != "b:120" && broken.size() < 5) broken.push_back(seen);
        if (running == 0) break;
    }
    for (pid_t p : copiers) {
        int status = 0;
        ASSERT_EQ(::waitpid(p, &status, 0), p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy failed";
    }
    EXPECT_GT(reads, 2);
    EXPECT_TRUE(broken.empty()) << ::testing::PrintToString(broken);
    EXPECT_EQ(othersIn(prog + "A", {"RAVOBASE.mdb.BAK"}), std::vector<std::string>{"RAVOBASE.mdb.BAK.copying"});
    EXPECT_EQ(readAll(target + ".copying"), "another's");
}

TEST_F(DatabaseCopyProcesses, TheStartsSweepRemovesAKilledCopysTemporaryOnly) {
    const std::string target = prog + "A/RAVOBASE.mdb.BAK";
    Common::copyDatabaseAtomically(dir + "/src/b.mdb", target);
    const auto copier = [&](auto holdHere) {
        StopsAfterFirstWrite calls([&] { holdHere(); });
        vb::UseFileCalls use(calls);
        Common::copyDatabaseAtomically(dir + "/src/a.mdb", target);
    };
    testsupport::ForkedProcess killed(copier);
    testsupport::ForkedProcess running(copier);
    ASSERT_TRUE(killed.started());
    ASSERT_TRUE(running.started());
    const std::vector<std::string> both = othersIn(prog + "A", {"RAVOBASE.mdb.BAK"});
    ASSERT_EQ(both.size(), 2u) << "each copy writes a file of its own: " << ::testing::PrintToString(both);
    for (const std::string& n : both) EXPECT_TRUE(vb::isWriteTemporaryName(n)) << n;
    killed.kill();

    EXPECT_EQ(vb::sweepProgramFolder(prog), 1);
    const std::vector<std::string> after = othersIn(prog + "A", {"RAVOBASE.mdb.BAK"});
    ASSERT_EQ(after.size(), 1u) << "the running copy's file went, or the killed one's stayed";
    EXPECT_NE(std::find(both.begin(), both.end(), after[0]), both.end());
    EXPECT_EQ(contentOf(readAll(target), dir + "/scratch.mdb"), "b:120");
    running.kill();
    EXPECT_EQ(vb::sweepProgramFolder(prog), 1);
    EXPECT_TRUE(othersIn(prog + "A", {"RAVOBASE.mdb.BAK"}).empty());
}

}  // namespace database_copy_processes
