// Saves against another program holding the database, a full disk and a folder that cannot
// be written: a save that reads before it writes waits the busy time for another program's
// write and then goes through, or says the database is locked and keeps the stored rows; two
// connections of one program to one file in one transaction neither wait on each other nor
// fail where one only reads; a full disk and a read-only folder are told as such, naming the
// file, and the data stored before stays.

#include "DaoTestSupport.h"
#include "support/CaseNames.h"
#include "support/OwnMount.h"
#include "vb/Conversion.h"
#include "vb/TempSweep.h"

#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using daotest::TempDir;

dao::Workspace& ws() { return dao::DBEngine::Workspaces(0); }

long rowCount(const std::string& path) {
    dao::Database db = ws().OpenDatabase(path);
    dao::Recordset rs = db.OpenRecordset("SELECT COUNT(*) AS n FROM Job", dao::dbOpenSnapshot);
    const long n = vb::CLng(rs.Fields("n").Value());
    rs.Close();
    db.Close();
    return n;
}

void makeJob(const std::string& path, int rows) {
    dao::Database db = ws().CreateDatabase(path);
    db.Execute("CREATE TABLE Job (Id LONG, Note MEMO)");
    for (int i = 1; i <= rows; ++i) db.Execute("INSERT INTO Job (Id, Note) VALUES (?, ?)", i, "stored");
    db.Close();
}

// ---- another program on the same database -------------------------------------------------

struct LockCase {
    std::string name;
    const char* otherBegin;  // what the other program begins with
    bool otherWrites;        // it adds a row of its own (Id 50)
    int holdMs;              // how long it holds its transaction
    bool saveSucceeds;
    bool saveByRecordset = false;  // the save writes through a recordset, not a statement
};

class SaveAgainstAnotherProgram : public ::testing::TestWithParam<LockCase> {};

// The save reads first and writes after, as most saves do: it stores the highest Id + 100.
void readThenWriteSave(dao::Database& db, bool byRecordset) {
    dao::Transaction tx;
    dao::Recordset rs = db.OpenRecordset("SELECT MAX(Id) AS m FROM Job", dao::dbOpenSnapshot);
    const long next = vb::CLng(rs.Fields("m").Value()) + 100;
    rs.Close();
    if (byRecordset) {
        dao::Recordset add = db.OpenRecordset("Job", dao::dbOpenTable);
        add.AddNew();
        add.Fields("Id") = next;
        add.Fields("Note") = "saved";
        add.Update();
        add.Close();
    } else {
        db.Execute("INSERT INTO Job (Id, Note) VALUES (?, ?)", next, "saved");
    }
    tx.commit();
}

long maxId(const std::string& path) {
    dao::Database db = ws().OpenDatabase(path);
    dao::Recordset rs = db.OpenRecordset("SELECT MAX(Id) AS m FROM Job", dao::dbOpenSnapshot);
    const long m = vb::CLng(rs.Fields("m").Value());
    rs.Close();
    db.Close();
    return m;
}

TEST_P(SaveAgainstAnotherProgram, SaveWaitsThenSucceedsOrSaysLocked) {
    const LockCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.path("job.mdb");
    makeJob(path, 3);
    dao::Database db = ws().OpenDatabase(path);

    // The other program: its own connection, holding its transaction for holdMs.
    std::promise<void> holding;
    std::thread other([&] {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(raw, 5000);
        sqlite3_exec(raw, c.otherBegin, nullptr, nullptr, nullptr);
        sqlite3_exec(raw, "SELECT COUNT(*) FROM Job", nullptr, nullptr, nullptr);
        if (c.otherWrites) sqlite3_exec(raw, "INSERT INTO Job (Id, Note) VALUES (50, 'other')", nullptr, nullptr, nullptr);
        holding.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    });
    holding.get_future().wait();
    try {
        readThenWriteSave(db, c.saveByRecordset);
        EXPECT_TRUE(c.saveSucceeds) << "the save went through while the other program held the lock";
    } catch (const vb::Error& e) {
        EXPECT_FALSE(c.saveSucceeds) << e.Number << " " << e.Description;
        EXPECT_EQ(e.Number, 3260) << e.Description;
        EXPECT_NE(e.Description.find("ロック"), std::string::npos) << e.Description;
    }
    other.join();
    EXPECT_EQ(ws().transactionLevel(), 0);
    db.Close();
    // Both programs' rows, or only the other's when the save was refused.
    EXPECT_EQ(rowCount(path), 3 + (c.otherWrites ? 1 : 0) + (c.saveSucceeds ? 1 : 0));
    // A save that waited read what the other program had stored: nothing was lost between
    // its read and its write.
    const long before = c.otherWrites ? 50 : 3;
    EXPECT_EQ(maxId(path), c.saveSucceeds ? before + 100 : before);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, SaveAgainstAnotherProgram,
    ::testing::Values(LockCase{"other_reads", "BEGIN", false, 300, true},
                      LockCase{"other_writes_briefly", "BEGIN IMMEDIATE", true, 1000, true},
                      LockCase{"other_reads_then_writes_briefly_save_by_recordset", "BEGIN", true, 1000, true, true},
                      LockCase{"other_writes_longer_than_the_busy_time", "BEGIN IMMEDIATE", true, 6500, false}),
    testsupport::ByNameMember{});

// ---- a file copy while another program reads ----------------------------------------------

struct CopyCase {
    std::string name;
    int holdMs;           // how long the other program keeps reading its older state
    bool copySucceeds;
};

class CopyAgainstAReader : public ::testing::TestWithParam<CopyCase> {};

// A copy of the file (a backup, a job copied) holds every committed row: while another
// program reads a state from before the last saves (which keeps them in the log), the copy,
// read through the engine, still takes them, whether the reader ends soon or reads on past
// the engine's wait.
TEST_P(CopyAgainstAReader, CopyHoldsEverySavedRowOrSaysInUse) {
    const CopyCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.path("job.mdb");
    const std::string copy = dir.path("copy.mdb");
    makeJob(path, 3);
    std::promise<void> reading;
    std::promise<void> saved;
    std::thread other([&] {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_exec(raw, "SELECT COUNT(*) FROM Job", nullptr, nullptr, nullptr);
        reading.set_value();
        saved.get_future().wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    });
    reading.get_future().wait();
    {
        dao::Database db = ws().OpenDatabase(path);
        for (int i = 4; i <= 6; ++i) db.Execute("INSERT INTO Job (Id, Note) VALUES (?, ?)", i, "saved");
        db.Close();
    }
    saved.set_value();
    try {
        dao::copyDatabaseFile(path, copy);
        EXPECT_TRUE(c.copySucceeds) << "copied while the other program held the saves in the log";
    } catch (const vb::Error& e) {
        EXPECT_FALSE(c.copySucceeds) << e.Number << " " << e.Description;
        EXPECT_EQ(e.Number, 3045) << e.Description;
        EXPECT_NE(e.Description.find(path), std::string::npos) << e.Description;
    }
    other.join();
    if (c.copySucceeds) {
        EXPECT_EQ(rowCount(copy), 6);
    } else {
        EXPECT_FALSE(std::filesystem::exists(copy));
        daotest::expectNoWriteTemporaries(dir);
    }
    // Stored rows are all there either way.
    EXPECT_EQ(rowCount(path), 6);
}

INSTANTIATE_TEST_SUITE_P(Copies, CopyAgainstAReader,
                         ::testing::Values(CopyCase{"reader_ends_within_the_wait", 300, true},
                                           CopyCase{"reader_holds_past_the_wait", 5500, true}),
                         testsupport::ByNameMember{});

// ---- two connections of this program to one file --------------------------------------------

// What one step of a transaction does through one of the two connections.
enum class Use { Read, Write };
struct Step {
    int via;  // 0: the first connection, 1: the second, 2: one of another workspace (no transaction)
    Use use;
};

struct TwoConnectionCase {
    std::string name;
    std::vector<Step> steps;
    bool succeeds;  // else the step writing beside the other's write fails as locked, at once
};

class TwoConnectionsOfOneProgram : public ::testing::TestWithParam<TwoConnectionCase> {};

TEST_P(TwoConnectionsOfOneProgram, OneTransactionNeitherWaitsOnItselfNorRefusesAReader) {
    const TwoConnectionCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.path("job.mdb");
    makeJob(path, 3);
    dao::Workspace outside;  // a workspace of its own: its database takes no part in the transaction
    dao::Database dbs[3] = {ws().OpenDatabase(path), ws().OpenDatabase(path), outside.OpenDatabase(path)};
    long next = 100;
    int writes = 0;
    try {
        dao::Transaction tx;
        for (const Step& s : c.steps) {
            if (s.use == Use::Read) {
                dao::Recordset rs = dbs[s.via].OpenRecordset("SELECT COUNT(*) AS n FROM Job", dao::dbOpenSnapshot);
                EXPECT_GE(vb::CLng(rs.Fields("n").Value()), 3);
                rs.Close();
            } else {
                dbs[s.via].Execute("INSERT INTO Job (Id, Note) VALUES (?, ?)", next++, "saved");
                if (s.via != 2) ++writes;
            }
        }
        tx.commit();
        EXPECT_TRUE(c.succeeds) << "two connections wrote in one transaction";
    } catch (const vb::Error& e) {
        EXPECT_FALSE(c.succeeds) << e.Number << " " << e.Description;
        EXPECT_EQ(e.Number, 3260) << e.Description;
        writes = 0;  // the transaction was undone
    }
    EXPECT_EQ(ws().transactionLevel(), 0);
    long outsideWrites = 0;
    for (const Step& s : c.steps) outsideWrites += s.via == 2 && s.use == Use::Write;
    for (auto& db : dbs) db.Close();
    EXPECT_EQ(rowCount(path), 3 + writes + outsideWrites);
}

INSTANTIATE_TEST_SUITE_P(
    Locks, TwoConnectionsOfOneProgram,
    ::testing::Values(
        TwoConnectionCase{"one_reads_the_other_reads_and_writes", {{0, Use::Read}, {1, Use::Read}, {1, Use::Write}}, true},
        TwoConnectionCase{"one_reads_the_other_writes_first", {{0, Use::Read}, {1, Use::Write}}, true},
        TwoConnectionCase{"one_writes_the_other_reads", {{0, Use::Write}, {1, Use::Read}, {0, Use::Write}}, true},
        TwoConnectionCase{"one_reads_the_other_reads_then_the_first_writes",
                          {{0, Use::Read}, {1, Use::Read}, {0, Use::Write}}, true},
        TwoConnectionCase{"transaction_reads_another_workspace_writes",
                          {{0, Use::Read}, {2, Use::Write}, {0, Use::Read}}, true},
        TwoConnectionCase{"both_write", {{0, Use::Write}, {1, Use::Write}}, false}),
    testsupport::ByNameMember{});

// ---- a full disk and a folder that cannot be written ----------------------------------------

using testsupport::fillDisk;
using testsupport::OwnMount;

void expectNamedError(const vb::Error& e, long number, const std::string& path, const char* words) {
    EXPECT_EQ(e.Number, number) << e.Description;
    EXPECT_NE(e.Description.find(path), std::string::npos) << e.Description;
    EXPECT_NE(e.Description.find(words), std::string::npos) << e.Description;
}

TEST(FullDisk, SaveSaysTheDiskIsFullNamesTheFileAndKeepsTheStoredRows) {
    TempDir dir;
    const std::string mountDir = dir.path("disk");
    std::filesystem::create_directories(mountDir);
    OwnMount disk(mountDir);
    if (!disk.tmpfs("2m")) GTEST_SKIP() << "cannot mount a small tmpfs here (needs root with CAP_SYS_ADMIN)";
    const std::string path = mountDir + "/job.mdb";
    makeJob(path, 5);

    dao::Database db = ws().OpenDatabase(path);
    fillDisk(mountDir);
    const std::string note(64 * 1024, 'n');
    try {
        dao::Transaction tx;
        for (int i = 0; i < 200; ++i) db.Execute("INSERT INTO Job (Id, Note) VALUES (?, ?)", 100 + i, note);
        tx.commit();
        ADD_FAILURE() << "the save went through on a full disk";
    } catch (const vb::Error& e) {
        expectNamedError(e, 3026, path, "ディスクの空き容量が不足");
    }
    EXPECT_EQ(ws().transactionLevel(), 0);
    db.Close();

    // Opening on the full disk: it opens, or says the disk is full; never "not a database".
    try {
        dao::Database again = ws().OpenDatabase(path);
        again.Close();
    } catch (const vb::Error& e) {
        expectNamedError(e, 3026, path, "ディスクの空き容量が不足");
    }
    std::filesystem::remove(mountDir + "/filler");
    EXPECT_EQ(rowCount(path), 5);
}

TEST(ReadOnlyFolder, OpenAndCreateSayTheFolderCannotBeWrittenAndKeepTheFile) {
    TempDir dir;
    const std::string jobDir = dir.path("job");
    std::filesystem::create_directories(jobDir);
    const std::string path = jobDir + "/job.mdb";
    makeJob(path, 4);

    OwnMount folder(jobDir);
    if (::geteuid() == 0) {
        if (!folder.readOnlyBind()) GTEST_SKIP() << "cannot bind the folder read-only here (needs CAP_SYS_ADMIN)";
    } else {
        std::filesystem::permissions(jobDir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    try {
        dao::Database db = ws().OpenDatabase(path);
        db.Execute("INSERT INTO Job (Id, Note) VALUES (9, 'x')");
        db.Close();
        ADD_FAILURE() << "a row was written into a read-only folder";
    } catch (const vb::Error& e) {
        expectNamedError(e, 3027, path, "読み取り専用");
    }
    const std::string fresh = jobDir + "/new.mdb";
    try {
        ws().CreateDatabase(fresh).Close();
        ADD_FAILURE() << "a database was made in a read-only folder";
    } catch (const vb::Error& e) {
        expectNamedError(e, 3027, fresh, "読み取り専用");
    }
    folder.unmount();
    std::filesystem::permissions(jobDir, std::filesystem::perms::owner_all);
    EXPECT_EQ(rowCount(path), 4);
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

}  // namespace
