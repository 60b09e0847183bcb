// Workspace transactions, table rebuilds, compaction and copies of database files.

#include "DaoTestSupport.h"

#include "vb/Conversion.h"
#include "vb/FileCalls.h"
#include "vb/TempSweep.h"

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
    const std::string before = bytesOf(tmp.path("backup.mdb"));
    for (int allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        FullDiskWrites full(allowed);
        vb::UseFileCalls use(full);
        try {
            copyDatabaseFile(tmp.path("src.mdb"), tmp.path("backup.mdb"));
            ADD_FAILURE() << "the copy onto a full disk succeeded";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number, 61);
            EXPECT_NE(e.Description.find(tmp.path("backup.mdb")), std::string::npos) << e.Description;
        }
    }
    EXPECT_EQ(bytesOf(tmp.path("backup.mdb")), before);
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path("")))
        EXPECT_FALSE(vb::isWriteTemporaryName(entry.path().filename().string())) << entry.path();
    Database db = ws.OpenDatabase(tmp.path("backup.mdb"));
    EXPECT_EQ(countRows(db, "Kept"), 1);
    db.Close();
}
