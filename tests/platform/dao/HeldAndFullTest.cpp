// A database that another program holds whole (a backup or a restore), and one on a full disk:
// an open, a read and a save beside a hold say that the database named is locked, with the
// error number of a lock; a hold that cannot make the engine's log index or log for lack of room
// says the disk is full, naming the database, never the engine's reserved error.

#include "DaoTestSupport.h"
#include "dao/Hold.h"
#include "support/ForkedProcess.h"
#include "support/OwnMount.h"
#include "vb/Error.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace held_and_full {

using daotest::TempDir;

dao::Workspace& ws() { return dao::DBEngine::Workspaces(0); }

void makeJob(const std::string& path) {
    dao::Database db = ws().CreateDatabase(path);
    db.Execute("CREATE TABLE Job (Id LONG, Note MEMO)");
    for (int i = 1; i <= 50; ++i) db.Execute("INSERT INTO Job (Id, Note) VALUES (?, ?)", i, std::string(500, 'x'));
    db.Close();
}

vb::Error errorOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const vb::Error& e) {
        return e;
    }
    return vb::Error(0, "no error", "");
}

TEST(HeldDatabase, AnOpenAReadAndASaveBesideAHoldNameTheDatabase) {
    TempDir dir;
    const std::string path = dir.path("job.mdb");
    makeJob(path);
    dao::Database open = ws().OpenDatabase(path);
    open.Close();
    const int wait = dao::busyMilliseconds();
    dao::setBusyMillisecondsForTests(200);
    {
        testsupport::ForkedProcess backup([&](auto holdHere) {
            dao::DatabaseHold hold(path);
            hold.holdWhole();
            holdHere();
        });
        ASSERT_TRUE(backup.started());
        const struct {
            const char* name;
            std::function<void()> step;
        } cases[] = {
            {"open and read",
             [&] {
                 dao::Database db = ws().OpenDatabase(path);
                 dao::Recordset rs = db.OpenRecordset("SELECT COUNT(*) AS n FROM Job", dao::dbOpenSnapshot);
                 rs.Close();
                 db.Close();
             }},
            {"save",
             [&] {
                 dao::Database db = ws().OpenDatabase(path);
                 db.Execute("INSERT INTO Job (Id, Note) VALUES (99, 'late')");
                 db.Close();
             }},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const vb::Error e = errorOf(c.step);
            EXPECT_EQ(e.Number, 3260) << e.Description;
            EXPECT_NE(e.Description.find("'" + path + "'"), std::string::npos) << e.Description;
            EXPECT_NE(e.Description.find("バックアップやリストア"), std::string::npos) << e.Description;
        }
    }
    dao::setBusyMillisecondsForTests(wait);
}

// The database's log index (its "-shm" file) and log are made anew when it is first opened after
// the last program closed it: on a full disk that fails, and the hold says so.
TEST(HeldDatabase, AHoldOnAFullDiskSaysTheDiskIsFull) {
    TempDir dir;
    const std::string folder = dir.path("disk");
    std::filesystem::create_directories(folder);
    testsupport::OwnMount mount(folder);
    if (!mount.tmpfs("4m")) GTEST_SKIP() << "cannot mount a small tmpfs here (needs CAP_SYS_ADMIN)";
    const std::string path = folder + "/job.mdb";
    makeJob(path);
    testsupport::fillDisk(folder);
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole" : "saves");
        const vb::Error e = errorOf([&] {
            dao::DatabaseHold hold(path);
            if (whole) {
                hold.holdWhole();
                hold.writeFrom(std::string());
            } else {
                hold.holdSaves();
            }
        });
        EXPECT_EQ(e.Number, 61) << e.Description;
        EXPECT_NE(e.Description.find("'" + path + "'"), std::string::npos) << e.Description;
        EXPECT_EQ(e.Description.find("予約されたエラー"), std::string::npos) << e.Description;
    }
}

// A copy of a database on a full disk: with the source on that disk (its log index cannot be
// made there) or the copy going onto it, the copy says the disk is full, naming the copy that
// could not be written, in the operator's words.
TEST(HeldDatabase, ACopyOnAFullDiskSaysTheDiskIsFullNamingTheCopy) {
    TempDir dir;
    const std::string folder = dir.path("disk");
    std::filesystem::create_directories(folder);
    testsupport::OwnMount mount(folder);
    if (!mount.tmpfs("4m")) GTEST_SKIP() << "cannot mount a small tmpfs here (needs CAP_SYS_ADMIN)";
    const std::string onFull = folder + "/job.mdb", elsewhere = dir.path("other.mdb");
    makeJob(onFull);
    makeJob(elsewhere);
    testsupport::fillDisk(folder);
    const struct {
        const char* name;
        std::string from, to;
        std::string named;  // the file the message names
    } cases[] = {
        {"both on the full disk", onFull, folder + "/copy.mdb", folder + "/copy.mdb"},
        {"copy onto the full disk", elsewhere, folder + "/copy2.mdb", folder + "/copy2.mdb"},
        // The copy's disk has room: the source's log index could not be written on its own.
        {"source on the full disk", onFull, dir.path("copy.mdb"), onFull},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vb::Error e = errorOf([&] { dao::copyDatabaseFile(c.from, c.to); });
        EXPECT_EQ(e.Number, 61) << e.Description;
        EXPECT_EQ(e.Description, "ディスクの空き容量が不足しているため、'" + c.named + "' に書き込めませんでした。");
        EXPECT_FALSE(std::filesystem::exists(c.to));
    }
}

}  // namespace held_and_full
