// Workspace transactions, table rebuilds, compaction and copies of database files.

#include "DaoTestSupport.h"
#include "FaultVfs.h"

#include "vb/Conversion.h"
#include "vb/FileCalls.h"
#include "vb/TempSweep.h"

#include <sqlite3.h>

#include <cerrno>
#include <fstream>
#include <iterator>

using namespace dao;
using daotest::expectError;

namespace {

long countRows(Database& db, const std::string& table) {
    auto rs = db.OpenRecordset("SELECT COUNT(*) AS n FROM " + table);
    return vb::CLng(rs.Fields("n").Value());
}

class DaoTrans : public ::testing::Test {
protected:
    daotest::TempDir tmp;
    Workspace& ws = DBEngine::Workspaces(0);
    Database a = ws.CreateDatabase(tmp.path("a.mdb"));
    Database b = ws.CreateDatabase(tmp.path("b.mdb"));
    void SetUp() override {
        a.Execute("CREATE TABLE T (n LONG)");
        b.Execute("CREATE TABLE T (n LONG)");
    }
    void TearDown() override {
        while (ws.transactionLevel() > 0) ws.Rollback();
        a.Close();
        b.Close();
    }
};

TEST_F(DaoTrans, RollbackUndoesBothDatabases) {
    ws.BeginTrans();
    a.Execute("INSERT INTO T VALUES (1)");
    auto rs = b.OpenRecordset("T");
    rs.AddNew();
    rs.Fields("n") = 2;
    rs.Update();
    ws.Rollback();
    EXPECT_EQ(countRows(a, "T"), 0);
    EXPECT_EQ(countRows(b, "T"), 0);
    expectError(3034, [&] { ws.CommitTrans(); });
}

TEST_F(DaoTrans, CommitKeepsBothAndNestedRollbackUndoesInnerOnly) {
    ws.BeginTrans();
    a.Execute("INSERT INTO T VALUES (1)");
    ws.BeginTrans();
    b.Execute("INSERT INTO T VALUES (2)");
    a.Execute("INSERT INTO T VALUES (3)");
    ws.Rollback();
    b.Execute("INSERT INTO T VALUES (4)");
    ws.CommitTrans();
    EXPECT_EQ(ws.transactionLevel(), 0);
    // Seen from fresh connections: the work reached the files.
    Database a2 = ws.OpenDatabase(tmp.path("a.mdb"));
    Database b2 = ws.OpenDatabase(tmp.path("b.mdb"));
    EXPECT_EQ(countRows(a2, "T"), 1);
    EXPECT_EQ(countRows(b2, "T"), 1);
    EXPECT_EQ(vb::CLng(b2.OpenRecordset("T").Fields("n").Value()), 4);
    a2.Close();
    b2.Close();
}

TEST(DaoAlterColumn, RebuildKeepsRowsOrderIndexesAndCounter) {
    daotest::TempDir tmp;
    Database db = DBEngine::Workspaces(0).CreateDatabase(tmp.path("t.mdb"));
    db.Execute("CREATE TABLE Rireki (JobId TEXT(1), 等級 LONG, 新点緯度_秒 TEXT(20), RecNo COUNTER, z TEXT(3))");
    db.Execute("CREATE INDEX PrimaryKey ON Rireki (JobId, RecNo) WITH PRIMARY");
    db.Execute("INSERT INTO Rireki (JobId, 等級, 新点緯度_秒, z) VALUES ('A', 1, '12.5', 'cc')");
    db.Execute("INSERT INTO Rireki (JobId, 等級, 新点緯度_秒, z) VALUES ('A', 2, NULL, 'b')");
    db.Execute("INSERT INTO Rireki (JobId, 等級, 新点緯度_秒, z) VALUES ('A', 3, '', 'a')");
    db.Execute("DELETE FROM Rireki WHERE RecNo = 2");
    db.Execute("INSERT INTO Rireki (JobId, 等級, 新点緯度_秒, z) VALUES ('A', 4, '7', 'd')");

    db.Execute("ALTER TABLE Rireki ALTER COLUMN 等級 TEXT(1)");
    db.Execute("ALTER TABLE Rireki ALTER COLUMN 新点緯度_秒 DOUBLE");

    auto defs = db.TableDefs();
    auto& t = defs("Rireki");
    ASSERT_EQ(t.Fields().Count(), 5);
    const char* names[] = {"JobId", "等級", "新点緯度_秒", "RecNo", "z"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t.Fields()(i).Name, names[i]);
    EXPECT_EQ(t.Fields()(1).Type, dbText);
    EXPECT_EQ(t.Fields()(1).Size, 1);
    EXPECT_EQ(t.Fields()(2).Type, dbDouble);
    EXPECT_EQ(t.Fields()(3).Attributes & dbAutoIncrField, dbAutoIncrField);

    auto rs = db.OpenRecordset("Rireki");
    std::vector<std::string> seen;
    while (!rs.IsEOF()) {
        seen.push_back(rs.Fields("等級").Value().str() + "/" + rs.Fields("z").Value().str());
        rs.MoveNext();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1/cc", "3/a", "4/d"}));
    rs.MoveFirst();
    EXPECT_EQ(rs.Fields("新点緯度_秒").Value(), vb::Variant(12.5));
    // The unique index and the counter survived the rebuild.
    expectError(3022, [&] { db.Execute("INSERT INTO Rireki (JobId, RecNo) VALUES ('A', 1)"); });
    db.Execute("INSERT INTO Rireki (JobId) VALUES ('A')");
    EXPECT_EQ(vb::CLng(db.OpenRecordset("SELECT MAX(RecNo) AS m FROM Rireki").Fields("m").Value()), 5);
    // Narrowing below the data refuses and keeps everything.
    expectError(3163, [&] { db.Execute("ALTER TABLE Rireki ALTER COLUMN z TEXT(1)"); });
    expectError(3163, [&] { db.Execute("ALTER TABLE Rireki ALTER COLUMN JobId TEXT(1)"); db.Execute("UPDATE Rireki SET JobId = 'AB'"); });
    EXPECT_EQ(db.TableDefs()("Rireki").Fields()("z").Size, 3);
    db.Close();
}

TEST(DaoFiles, CompactCopyAndCopyRows) {
    daotest::TempDir tmp;
    Workspace& ws = DBEngine::Workspaces(0);
    {
        Database db = ws.CreateDatabase(tmp.path("src.mdb"));
        db.Execute("CREATE TABLE KansokuData (JobId TEXT(1), v DOUBLE, extra TEXT(5))");
        for (int i = 0; i < 50; ++i) db.Execute("INSERT INTO KansokuData VALUES ('A', ?, 'x')", i * 0.5);
        Database other = ws.CreateDatabase(tmp.path("dst.mdb"));
        other.Execute("CREATE TABLE KansokuData (v DOUBLE, JobId TEXT(1))");
        other.Close();
        db.Close();
    }
    DBEngine::CompactDatabase(tmp.path("src.mdb"), tmp.path("compact.mdb"));
    expectError(3204, [&] { DBEngine::CompactDatabase(tmp.path("src.mdb"), tmp.path("compact.mdb")); });
    expectError(3024, [&] { DBEngine::CompactDatabase(tmp.path("none.mdb"), tmp.path("c2.mdb")); });
    copyDatabaseFile(tmp.path("src.mdb"), tmp.path("copy.mdb"));
    for (const char* f : {"compact.mdb", "copy.mdb"}) {
        SCOPED_TRACE(f);
        Database db = ws.OpenDatabase(tmp.path(f));
        EXPECT_EQ(countRows(db, "KansokuData"), 50);
        db.Close();
    }
    // Rows copied by column name into a table of another shape.
    EXPECT_EQ(copyTableRows(tmp.path("src.mdb"), tmp.path("dst.mdb"), "kansokudata"), 50);
    Database dst = ws.OpenDatabase(tmp.path("dst.mdb"));
    auto rs = dst.OpenRecordset("SELECT * FROM KansokuData WHERE v = 24.5");
    EXPECT_EQ(rs.Fields("JobId").Value(), vb::Variant("A"));
    expectError(3078, [&] { copyTableRows(tmp.path("src.mdb"), tmp.path("dst.mdb"), "Nope"); });
    // The same through an attached file in one statement.
    dst.Attach(tmp.path("src.mdb"), "src");
    dst.Execute("INSERT INTO KansokuData (JobId, v) SELECT JobId, v FROM src.KansokuData WHERE v < ?", 1);
    EXPECT_EQ(dst.RecordsAffected(), 2);
    dst.Detach("src");
    expectError(3001, [&] { dst.Attach(tmp.path("src.mdb"), "x; DROP TABLE KansokuData"); });
    dst.Close();
}

}  // namespace

namespace {
// Fails every write after the first `allowed` with the disk full.
class FullDiskWrites : public vb::FileCalls {
public:
    explicit FullDiskWrites(int allowed) : allowed_(allowed) {}
    long write(int fd, const char* data, std::size_t n) override {
        if (allowed_-- > 0) return vb::FileCalls::write(fd, data, n);
        errno = ENOSPC;
        return -1;
    }

private:
    int allowed_;
};

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Copies `from` onto `to` with the file calls of `calls`: the copy fails with error `number`,
// its description names `named` and holds `said`, and `to` stays byte for byte as it was with
// no write temporary left in the folder.
void expectFailedCopyKeepsDestination(const daotest::TempDir& tmp, vb::FileCalls& calls, const std::string& from,
                                      const std::string& to, long number, const std::string& named,
                                      const std::string& said = "") {
    const std::string before = bytesOf(to);
    {
        vb::UseFileCalls use(calls);
        try {
            copyDatabaseFile(from, to);
            ADD_FAILURE() << "the copy succeeded";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number, number);
            EXPECT_NE(e.Description.find(named), std::string::npos) << e.Description;
            EXPECT_NE(e.Description.find(said), std::string::npos) << e.Description;
        }
    }
    EXPECT_EQ(bytesOf(to), before);
    daotest::expectNoWriteTemporaries(tmp);
}
}  // namespace

// A copy that cannot be finished (a full stick, say) leaves the database it was to replace
// as it was, with no cut copy beside it, and names the destination.
TEST(DaoFiles, ACopyCutShortLeavesTheOldDestinationWhole) {
    daotest::TempDir tmp;
    Workspace& ws = DBEngine::Workspaces(0);
    {
        Database db = ws.CreateDatabase(tmp.path("src.mdb"));
        db.Execute("CREATE TABLE T (s TEXT(200))");
        // Large enough to take several writes of the copy.
        for (int i = 0; i < 12000; ++i) db.Execute("INSERT INTO T VALUES (?)", std::string(200, 'a' + i % 26));
        db.Close();
        Database old = ws.CreateDatabase(tmp.path("old.mdb"));
        old.Execute("CREATE TABLE Kept (n LONG)");
        old.Execute("INSERT INTO Kept VALUES (7)");
        old.Close();
    }
    copyDatabaseFile(tmp.path("old.mdb"), tmp.path("backup.mdb"));
    for (int allowed : {0, 1}) {
        SCOPED_TRACE("onto a full disk after " + std::to_string(allowed) + " writes");
        FullDiskWrites full(allowed);
        expectFailedCopyKeepsDestination(tmp, full, tmp.path("src.mdb"), tmp.path("backup.mdb"), 61,
                                         tmp.path("backup.mdb"));
    }
    Database db = ws.OpenDatabase(tmp.path("backup.mdb"));
    EXPECT_EQ(countRows(db, "Kept"), 1);
    db.Close();
}

namespace {
// A database of one table T (s TEXT) holding `rows` rows of the letter.
void makeDatabase(const std::string& path, int rows, char letter) {
    Database db = DBEngine::Workspaces(0).CreateDatabase(path);
    db.Execute("CREATE TABLE T (s TEXT(200))");
    for (int i = 0; i < rows; ++i) db.Execute("INSERT INTO T VALUES (?)", std::string(200, letter));
    db.Close();
}

// The rows of T that are not of the letter, and the engine's check of the file.
std::pair<long, std::string> otherRowsAndCheck(const std::string& path, char letter) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    long other = -1;
    if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM T WHERE s <> ?1", -1, &st, nullptr) == SQLITE_OK) {
        const std::string want(200, letter);
        sqlite3_bind_text(st, 1, want.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) other = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
    std::string check;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) check += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return {other, check};
}
}  // namespace

// A copy whose read of the source fails part-way (a bad sector, a stick pulled) leaves the
// database it was to replace as it was, with no cut copy beside it, and names the source.
TEST(DaoFiles, ACopyWhoseReadFailsLeavesTheOldDestinationWhole) {
    daotest::TempDir tmp;
    makeDatabase(tmp.path("src.mdb"), 400, 's');
    makeDatabase(tmp.path("old.mdb"), 3, 'o');
    copyDatabaseFile(tmp.path("old.mdb"), tmp.path("backup.mdb"));
    for (int allowed : {0, 3}) {
        SCOPED_TRACE("of an unreadable source after " + std::to_string(allowed) + " reads");
        // The source is read through the engine only: its reads fail in the engine's file layer.
        daotest::FaultVfs failing(daotest::FaultVfs::Fail::Reads, "src.mdb", allowed);
        vb::FileCalls plain;
        // The engine's disk error, in the operator's words, naming the source it could not read.
        expectFailedCopyKeepsDestination(tmp, plain, tmp.path("src.mdb"), tmp.path("backup.mdb"), 3043,
                                         "'" + tmp.path("src.mdb") + "' の読み込み中にディスクまたはネットワークのエラーが発生しました。");
    }
    EXPECT_EQ(otherRowsAndCheck(tmp.path("backup.mdb"), 'o'), (std::pair<long, std::string>{0, "ok"}));
}

// Log and journal files that another database left beside a copy's destination (a kill, a
// file copied by hand) hold pages of that database: the copy never takes them in. The log
// holds committed frames not yet written back, the journal is hot (a write part-way).
TEST(DaoFiles, StaleLogAndJournalBesideTheDestinationAreNeverReplayedIntoTheCopy) {
    daotest::TempDir tmp;
    makeDatabase(tmp.path("src.mdb"), 50, 's');
    std::string wal, shm, journal;
    {
        // The other database with frames in its log while a connection holds it open.
        makeDatabase(tmp.path("other.mdb"), 50, 'x');
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(tmp.path("other.mdb").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; UPDATE T SET s = upper(s)", nullptr,
                     nullptr, nullptr);
        wal = bytesOf(tmp.path("other.mdb-wal"));
        shm = bytesOf(tmp.path("other.mdb-shm"));
        sqlite3_close_v2(db);
    }
    {
        // The other database in the middle of a write in rollback mode, its journal synced.
        makeDatabase(tmp.path("other2.mdb"), 50, 'y');
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(tmp.path("other2.mdb").c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA cache_size=1; BEGIN; UPDATE T SET s = upper(s);", nullptr,
                     nullptr, nullptr);
        journal = bytesOf(tmp.path("other2.mdb-journal"));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
    }
    ASSERT_GT(wal.size(), 32u);
    ASSERT_GT(journal.size(), 512u);
    for (const char* dest : {"fresh.mdb", "old.mdb"}) {
        SCOPED_TRACE(dest);
        const std::string to = tmp.path(dest);
        if (std::string(dest) == "old.mdb") makeDatabase(to, 3, 'o');
        for (const auto& [side, bytes] : {std::pair<const char*, std::string>{"-wal", wal}, {"-shm", shm}, {"-journal", journal}}) {
            std::ofstream out(to + side, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        copyDatabaseFile(tmp.path("src.mdb"), to);
        for (const char* side : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(std::filesystem::exists(to + side)) << side;
        EXPECT_EQ(otherRowsAndCheck(to, 's'), (std::pair<long, std::string>{0, "ok"}));
    }
}
