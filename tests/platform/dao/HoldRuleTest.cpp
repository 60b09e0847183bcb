// The rule of a held database: while this process holds a database file, it reads, copies and
// replaces it only through the engine on the hold's connection. Another program (a real
// process) can then not take even a read lock on it for the whole change, and sees the old
// database or the new one.

#include "DaoTestSupport.h"
#include "OtherProcessReader.h"

#include "dao/Dao.h"
#include "dao/Hold.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using daotest::TempDir;

// A database of one table T holding the numbers 1..rows, each with a text of `letter`.
void makeNumbered(const std::string& path, int rows, char letter) {
    dao::Database db = dao::DBEngine::Workspaces(0).CreateDatabase(path);
    db.Execute("CREATE TABLE T (n LONG, s TEXT(200))");
    dao::Transaction tx;
    for (int i = 1; i <= rows; ++i) db.Execute("INSERT INTO T VALUES (?, ?)", i, std::string(200, letter));
    tx.commit();
    db.Close();
}

// What another connection reads: the rows of T, the letters they hold, and the engine's check.
std::string heldRuleContent(const std::string& path) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        const char* sql = "SELECT count(*) || ' ' || group_concat(DISTINCT substr(s, 1, 1)) || ' ' || "
                          "(SELECT integrity_check FROM pragma_integrity_check) FROM T";
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return out;
}

TEST(DatabaseHoldRule, NoOtherProgramReadsTheFileWhileItIsCopiedAndReplacedUnderTheHold) {
    TempDir dir;
    const std::string live = dir.path("job.mdb");
    const std::string staged = dir.path("staged.mdb");
    const std::string copy = dir.path("copy.mdb");
    makeNumbered(live, 3000, 'o');
    makeNumbered(staged, 500, 'n');
    daotest::OtherProcessReader other(live);
    ASSERT_GT(other.reads(), 0) << "the other program reads the job while nobody holds it";
    {
        dao::DatabaseHold hold(live);
        hold.holdWhole();
        EXPECT_EQ(dao::wholeHoldOf(live), &hold);
        other.changeBegins();
        other.awaitTries(5);
        // The copy reads through the hold's connection, and the staged pages go in through it.
        dao::copyDatabaseFile(live, copy);
        other.awaitTries(5);
        dao::replaceDatabaseContent(live, staged);
        other.awaitTries(5);
        other.changeEnds();
    }
    EXPECT_EQ(other.readsDuringChange(), 0) << "another program read the file during the change";
    EXPECT_GE(other.triesDuringChange(), 15);
    EXPECT_EQ(dao::wholeHoldOf(live), nullptr);
    EXPECT_EQ(heldRuleContent(copy), "3000 o ok");
    EXPECT_EQ(heldRuleContent(live), "500 n ok");
}

// Without a hold of its own the replacement takes one for the call, and another program that
// has the database open keeps it as it is: refused with 3045 naming the file.
TEST(DatabaseHoldRule, AReplacementIsRefusedWhileAnotherProgramHasTheDatabaseOpen) {
    TempDir dir;
    const std::string live = dir.path("job.mdb");
    const std::string staged = dir.path("staged.mdb");
    makeNumbered(live, 20, 'o');
    makeNumbered(staged, 5, 'n');
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(live.c_str(), &reader, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_exec(reader, "BEGIN; SELECT count(*) FROM T;", nullptr, nullptr, nullptr);
    try {
        dao::replaceDatabaseContent(live, staged);
        ADD_FAILURE() << "replaced under a reader";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number, 3045);
        EXPECT_NE(e.Description.find(live), std::string::npos) << e.Description;
    }
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(reader);
    EXPECT_EQ(heldRuleContent(live), "20 o ok");
    dao::replaceDatabaseContent(live, staged);
    EXPECT_EQ(heldRuleContent(live), "5 n ok");
}

// Between a hold of the saves and the whole hold, the saves are let go for a moment: a save
// another program makes there was not in what was read under the hold of the saves, so taking
// the file whole then refuses (3045) rather than go on without it.

void saveInTheMoment(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 1000);
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO T VALUES (9999, 'late')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(db);
}
void nothingInTheMoment(const std::string&) {}

TEST(DatabaseHoldRule, ASaveBetweenTheHoldOfTheSavesAndTheWholeHoldRefusesTheWholeHold) {
    TempDir dir;
    const std::string live = dir.path("job.mdb");
    makeNumbered(live, 10, 'o');
    struct Unhook {
        ~Unhook() { dao::setHoldStepHookForTests(nullptr); }
    } unhook;
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "a save in the moment" : "no save in the moment");
        dao::setHoldStepHookForTests(saved ? saveInTheMoment : nothingInTheMoment);
        dao::DatabaseHold hold(live);
        hold.holdSaves();
        if (!saved) {
            hold.holdWhole();
            EXPECT_TRUE(hold.whole());
            continue;
        }
        try {
            hold.holdWhole();
            ADD_FAILURE() << "taken whole without the save made in between";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number, 3045);
        }
        EXPECT_FALSE(hold.whole());
        EXPECT_EQ(dao::wholeHoldOf(live), nullptr);
    }
    EXPECT_EQ(heldRuleContent(live).substr(0, 3), "11 ");
}

}  // namespace
