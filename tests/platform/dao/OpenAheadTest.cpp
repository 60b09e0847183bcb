// A database opened ahead on a thread while the program starts: the next open of the same file
// takes that connection; a file replaced meanwhile, a file that is no database and a copy over
// the file each get what an open without it gets. A read run there right after the open hands
// its value to the open that takes the connection, only while it still holds.

#include "DaoTestSupport.h"

#include "dao/Internal.h"
#include "vb/Conversion.h"

#include <sqlite3.h>

#include <any>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <optional>
#include <thread>

using namespace dao;
using daotest::countRowsOfT;
using daotest::expectError;

namespace {

std::atomic<int> gOpened{0};  // connections opened, on any thread

void countOpen(sqlite3*) { ++gOpened; }

void makeAheadJob(const std::string& path, int rows) {
    Workspace& ws = DBEngine::Workspaces(0);
    Database db = ws.CreateDatabase(path);
    db.Execute("CREATE TABLE T (n LONG, s TEXT(10))");
    for (int i = 0; i < rows; ++i) db.Execute("INSERT INTO T (n, s) VALUES (" + std::to_string(i) + ", 'x')");
    db.Close();
}

class DaoOpenAhead : public ::testing::Test {
protected:
    daotest::TempDir tmp;
    Workspace& ws = DBEngine::Workspaces(0);
    std::string job = tmp.path("job.mdb");

    void SetUp() override {
        makeAheadJob(job, 3);
        gOpened = 0;
        detail::setConnectionHookForTests(&countOpen);
    }
    void TearDown() override {
        closeOpenedAhead();
        detail::setConnectionHookForTests(nullptr);
        while (ws.transactionLevel() > 0) ws.Rollback();
    }
};

TEST_F(DaoOpenAhead, TheNextOpenOfTheFileTakesTheConnectionAndWritesWithIt) {
    openAhead(job);
    Database db = ws.OpenDatabase(job);
    EXPECT_EQ(gOpened.load(), 1);
    EXPECT_EQ(countRowsOfT(db), 3);
    // The connection is this thread's now: a transaction spanning a second connection to the
    // same file commits as it would with two connections opened here.
    Database other = ws.OpenDatabase(job);
    EXPECT_EQ(gOpened.load(), 2);
    {
        Transaction tx;
        db.Execute("INSERT INTO T (n, s) VALUES (10, 'y')");
        tx.commit();
    }
    EXPECT_EQ(countRowsOfT(other), 4);
    db.Close();
    other.Close();
    // Taken once: a later open opens a connection of its own.
    Database again = ws.OpenDatabase(job);
    EXPECT_EQ(gOpened.load(), 3);
    EXPECT_EQ(countRowsOfT(again), 4);
    again.Close();
}

// Files this process holds open whose names begin with `prefix` (a database and its log files);
// with `replacedOnly`, only those that no longer have a name: a connection left on a file that was
// replaced.
int openFiles(const std::string& prefix, bool replacedOnly = false) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
        if (!ec && target.rfind(prefix, 0) == 0 && (!replacedOnly || target.find("(deleted)") != std::string::npos))
            ++n;
    }
    return n;
}

TEST_F(DaoOpenAhead, ATakenConnectionClosedIsClosedBehindAndTheFileOpensAgainAtOnce) {
    openAhead(job);
    Database db = ws.OpenDatabase(job);
    EXPECT_EQ(countRowsOfT(db), 3);
    db.Close();
    // Opened again and written while the first connection may still be closing.
    Database again = ws.OpenDatabase(job);
    {
        Transaction tx;
        again.Execute("INSERT INTO T (n, s) VALUES (30, 'w')");
        tx.commit();
    }
    EXPECT_EQ(countRowsOfT(again), 4);
    again.Close();
    closeOpenedAhead();  // waits for the close behind
    EXPECT_EQ(openFiles(job), 0);
    EXPECT_FALSE(std::filesystem::exists(job + "-wal"));
}

TEST_F(DaoOpenAhead, ATakenConnectionClosedInATransactionIsClosedWhenItIsRolledBack) {
    openAhead(job);
    Database db = ws.OpenDatabase(job);
    ws.BeginTrans();
    db.Execute("INSERT INTO T (n, s) VALUES (40, 'v')");
    db.Close();
    ws.Rollback();
    Database again = ws.OpenDatabase(job);
    EXPECT_EQ(countRowsOfT(again), 3);
    again.Close();
    closeOpenedAhead();
    EXPECT_EQ(openFiles(job), 0);
}

TEST_F(DaoOpenAhead, TheSameFileByAnotherNameTakesItAnotherFileDoesNot) {
    const std::string master = tmp.path("master.mdb");
    makeAheadJob(master, 7);
    gOpened = 0;
    openAhead(job);
    Database first = ws.OpenDatabase(master);
    EXPECT_EQ(gOpened.load(), 2);  // the job ahead, and the master of its own
    EXPECT_EQ(countRowsOfT(first), 7);
    const std::string sameFile = (std::filesystem::path(job).parent_path() / "." / "job.mdb").string();
    Database db = ws.OpenDatabase(sameFile);
    EXPECT_EQ(gOpened.load(), 2);
    EXPECT_EQ(countRowsOfT(db), 3);
    db.Close();
    first.Close();
}

TEST_F(DaoOpenAhead, AFileReplacedMeanwhileIsOpenedAfresh) {
    const std::string replacement = tmp.path("new.mdb");
    makeAheadJob(replacement, 9);
    gOpened = 0;
    openAhead(job);
    while (gOpened.load() == 0) std::this_thread::yield();  // opened on the file there before
    std::filesystem::rename(replacement, job);
    Database db = ws.OpenDatabase(job);
    EXPECT_EQ(gOpened.load(), 2);
    EXPECT_EQ(countRowsOfT(db), 9);
    db.Close();
}

TEST_F(DaoOpenAhead, AFileThatIsNoDatabaseOrIsMissingIsReportedByTheOpen) {
    const std::string garbage = tmp.path("garbage.mdb");
    std::ofstream(garbage, std::ios::binary) << std::string(4096, 'x');
    openAhead(garbage);
    expectError(3343, [&] { ws.OpenDatabase(garbage); });
    closeOpenedAhead();

    const std::string missing = tmp.path("missing.mdb");
    openAhead(missing);
    expectError(3024, [&] { ws.OpenDatabase(missing); });
    // Nothing was started for the missing file: the job is still opened ahead.
    gOpened = 0;
    openAhead(job);
    Database db = ws.OpenDatabase(job);
    EXPECT_EQ(gOpened.load(), 1);
    EXPECT_EQ(countRowsOfT(db), 3);
    db.Close();
}

TEST_F(DaoOpenAhead, ACopyOverTheFileClosesTheConnectionNobodyTook) {
    const std::string source = tmp.path("source.mdb");
    makeAheadJob(source, 5);
    gOpened = 0;
    openAhead(job);
    while (gOpened.load() == 0) std::this_thread::yield();  // open on the file there before
    copyDatabaseFile(source, job);
    EXPECT_EQ(openFiles(std::filesystem::path(job).parent_path().string(), true), 0);
    Database db = ws.OpenDatabase(job);
    EXPECT_EQ(countRowsOfT(db), 5);
    db.Close();
}

// ---- a read run ahead -------------------------------------------------------------------

std::atomic<bool> gReadDone{false};  // the read ahead has read what it gives

std::any countAhead(Database& db) {
    const long n = countRowsOfT(db);
    gReadDone = true;
    return n;
}
std::any failingAhead(Database& db) {
    gReadDone = true;
    db.OpenRecordset("SELECT n FROM Missing");
    return 0L;
}
std::any closingAhead(Database& db) {
    const long n = countRowsOfT(db);
    db.Close();
    gReadDone = true;
    return n;
}
std::any transactionLeftAhead(Database& db) {
    const long n = countRowsOfT(db);
    db.Execute("BEGIN");
    gReadDone = true;
    return n;
}

// Commits a row to T through a connection of its own, as another program would.
void commitElsewhere(const std::string& path) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO T (n, s) VALUES (99, 'z')", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(other);
}

// Another program commits as the read ends: what it read is out of date by then.
std::any overtakenAhead(Database& db) {
    const long n = countRowsOfT(db);
    commitElsewhere(db.Name());
    gReadDone = true;
    return n;
}

enum class Meanwhile { Nothing, CommitElsewhere, ReplaceFile };

TEST_F(DaoOpenAhead, AReadAheadIsGivenOnceToTheOpenThatTakesItsConnectionWhileItHolds) {
    const struct {
        const char* name;
        AheadRead read;
        Meanwhile meanwhile;  // after the read, before the open
        std::optional<long> given;
        int opened;  // connections opened in all
        long rows;   // what the open reads
    } cases[] = {
        {"read", countAhead, Meanwhile::Nothing, 3, 1, 3},
        {"no read", nullptr, Meanwhile::Nothing, std::nullopt, 1, 3},
        {"another program commits", countAhead, Meanwhile::CommitElsewhere, std::nullopt, 1, 4},
        {"another program commits as the read ends", overtakenAhead, Meanwhile::Nothing, std::nullopt, 1, 4},
        {"file replaced", countAhead, Meanwhile::ReplaceFile, std::nullopt, 2, 9},
        {"read fails", failingAhead, Meanwhile::Nothing, std::nullopt, 1, 3},
        {"read closes the database", closingAhead, Meanwhile::Nothing, std::nullopt, 2, 3},
        {"read leaves a transaction", transactionLeftAhead, Meanwhile::Nothing, std::nullopt, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(job);
        makeAheadJob(job, 3);
        const std::string replacement = tmp.path("new.mdb");
        if (c.meanwhile == Meanwhile::ReplaceFile) makeAheadJob(replacement, 9);
        gOpened = 0;
        gReadDone = false;
        openAhead(job, c.read);
        if (c.meanwhile != Meanwhile::Nothing)
            while (!gReadDone) std::this_thread::yield();
        if (c.meanwhile == Meanwhile::CommitElsewhere) commitElsewhere(job);
        if (c.meanwhile == Meanwhile::ReplaceFile) std::filesystem::rename(replacement, job);
        Database db = ws.OpenDatabase(job);
        const std::optional<std::any> given = takeAheadRead(db);
        ASSERT_EQ(given.has_value(), c.given.has_value());
        if (c.given) {
            const long* n = std::any_cast<long>(&*given);
            ASSERT_NE(n, nullptr);
            EXPECT_EQ(*n, *c.given);
        }
        EXPECT_FALSE(takeAheadRead(db).has_value()) << "given twice";
        EXPECT_EQ(gOpened.load(), c.opened);
        EXPECT_EQ(countRowsOfT(db), c.rows);
        // The connection serves as one opened here: it writes, and the write is read back.
        {
            Transaction tx;
            db.Execute("INSERT INTO T (n, s) VALUES (50, 'u')");
            tx.commit();
        }
        EXPECT_EQ(countRowsOfT(db), c.rows + 1);
        db.Close();
        closeOpenedAhead();
        EXPECT_EQ(openFiles(job), 0);
    }
}

}  // namespace
