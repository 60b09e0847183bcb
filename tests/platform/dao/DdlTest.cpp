// Table definitions: kinds, sizes, column upgrades, indexes.

#include "DaoTestSupport.h"

#include <sqlite3.h>

using namespace dao;
using daotest::expectError;

namespace {

class DaoDdl : public ::testing::Test {
protected:
    daotest::TempDir tmp;
    Database db = DBEngine::Workspaces(0).CreateDatabase(tmp.path("t.mdb"));
    void TearDown() override { db.Close(); }
};

struct KindCase {
    const char* decl;
    int type;
    long size;
    long attributes;
};

TEST_F(DaoDdl, KindsReportTypeSizeAndAttributes) {
    const KindCase cases[] = {
        {"TEXT(8)", dbText, 8, dbVariableField},     {"TEXT", dbText, 255, dbVariableField},
        {"CHAR(3)", dbText, 3, dbVariableField},     {"VARCHAR(20)", dbText, 20, dbVariableField},
        {"MEMO", dbMemo, 0, dbVariableField},        {"LONGTEXT", dbMemo, 0, dbVariableField},
        {"BYTE", dbByte, 1, dbFixedField},           {"SHORT", dbInteger, 2, dbFixedField},
        {"SMALLINT", dbInteger, 2, dbFixedField},    {"LONG", dbLong, 4, dbFixedField},
        {"INTEGER", dbLong, 4, dbFixedField},        {"INT", dbLong, 4, dbFixedField},
        {"SINGLE", dbSingle, 4, dbFixedField},       {"REAL", dbSingle, 4, dbFixedField},
        {"DOUBLE", dbDouble, 8, dbFixedField},       {"FLOAT", dbDouble, 8, dbFixedField},
        {"CURRENCY", dbCurrency, 8, dbFixedField},   {"DATETIME", dbDate, 8, dbFixedField},
        {"DATE", dbDate, 8, dbFixedField},           {"BIT", dbBoolean, 1, dbFixedField},
        {"YESNO", dbBoolean, 1, dbFixedField},       {"COUNTER", dbLong, 4, dbFixedField | dbAutoIncrField},
        {"AUTOINCREMENT", dbLong, 4, dbFixedField | dbAutoIncrField},
    };
    std::string sql = "CREATE TABLE K (";
    for (size_t i = 0; i < std::size(cases); ++i) sql += (i ? ", c" : "c") + std::to_string(i) + " " + cases[i].decl;
    db.Execute(sql + ")");
    auto defs = db.TableDefs();
    auto& t = defs("k");
    ASSERT_EQ(t.Fields().Count(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].decl);
        const FieldDef& f = t.Fields()(static_cast<int>(i));
        EXPECT_EQ(f.Name, "c" + std::to_string(i));
        EXPECT_EQ(f.Type, cases[i].type);
        EXPECT_EQ(f.Size, cases[i].size);
        EXPECT_EQ(f.Attributes, cases[i].attributes);
    }
}

TEST_F(DaoDdl, DdlErrors) {
    db.Execute("CREATE TABLE T (a TEXT(2), b LONG)");
    expectError(3010, [&] { db.Execute("CREATE TABLE t (x LONG)"); });
    expectError(3191, [&] { db.Execute("CREATE TABLE U (x LONG, X TEXT)"); });
    expectError(3259, [&] { db.Execute("CREATE TABLE U (x WIDGET)"); });
    expectError(3380, [&] { db.Execute("ALTER TABLE T ADD COLUMN B SHORT"); });
    expectError(3078, [&] { db.Execute("ALTER TABLE Nope ADD COLUMN x SHORT"); });
    expectError(3078, [&] { db.Execute("DROP TABLE Nope"); });
    expectError(3265, [&] { db.Execute("ALTER TABLE T ALTER COLUMN zz TEXT(4)"); });
    expectError(3371, [&] { db.Execute("DROP INDEX PrimaryKey ON T"); });
    expectError(3290, [&] { db.Execute("CREATE TABLE V (a TEXT(2)"); });
    // The failed statements left the table as it was.
    EXPECT_EQ(db.TableDefs().Count(), 1);
}

TEST_F(DaoDdl, AddColumnAppendsLastAndTableDefsHideInternals) {
    db.Execute("CREATE TABLE ZenkaiData (JobId TEXT(1), 等級標石番号 TEXT(12), UniqueKey COUNTER)");
    db.Execute("ALTER TABLE ZenkaiData ADD COLUMN SaveOrder LONG");
    db.Execute("CREATE TABLE Abc (x LONG)");
    auto defs = db.TableDefs();
    ASSERT_EQ(defs.Count(), 2);
    EXPECT_EQ(defs(0).Name(), "Abc");
    EXPECT_EQ(defs(1).Name(), "ZenkaiData");
    auto& z = defs("ZENKAIDATA");
    ASSERT_EQ(z.Fields().Count(), 4);
    EXPECT_EQ(z.Fields()(3).Name, "SaveOrder");
    EXPECT_EQ(z.Fields()(3).Type, dbLong);
    EXPECT_EQ(z.Fields()("等級標石番号").Size, 12);
}

// One table's definition looked up alone: found whatever the case of the name asked for,
// named as stored, with the same columns as the whole collection reads; a view, the
// layer's own tables and a missing name are not tables (3265).
TEST_F(DaoDdl, TableDefOfFindsOneTableRegardlessOfCase) {
    db.Execute("CREATE TABLE ZenkaiData (JobId TEXT(1), 等級標石番号 TEXT(12), UniqueKey COUNTER)");
    db.Execute("CREATE TABLE Abc (x LONG)");
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(tmp.path("t.mdb").c_str(), &raw), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(raw, "CREATE VIEW Zview AS SELECT JobId FROM ZenkaiData", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    auto defs = db.TableDefs();
    for (const char* asked : {"ZenkaiData", "zenkaidata", "ZENKAIDATA", "zEnKaIdAtA"}) {
        SCOPED_TRACE(asked);
        const TableDef t = db.TableDefOf(asked);
        EXPECT_EQ(t.Name(), "ZenkaiData");
        const auto& whole = defs("ZenkaiData").Fields();
        ASSERT_EQ(t.Fields().Count(), whole.Count());
        for (int i = 0; i < whole.Count(); ++i) {
            EXPECT_EQ(t.Fields()(i).Name, whole(i).Name);
            EXPECT_EQ(t.Fields()(i).Type, whole(i).Type);
            EXPECT_EQ(t.Fields()(i).Size, whole(i).Size);
            EXPECT_EQ(t.Fields()(i).Attributes, whole(i).Attributes);
        }
    }
    EXPECT_EQ(db.TableDefOf("abc").Fields()("X").Type, dbLong);
    for (const char* missing : {"Zview", "sqlite_master", "Zenkai", "ZenkaiData2", ""}) {
        SCOPED_TRACE(missing);
        expectError(3265, [&] { db.TableDefOf(missing); });
    }
    // Read when asked for: a column added since shows in the next lookup.
    db.Execute("ALTER TABLE ZenkaiData ADD COLUMN SaveOrder LONG");
    EXPECT_TRUE(db.TableDefOf("zenkaidata").Fields().contains("saveorder"));
}

TEST_F(DaoDdl, CreateFieldAppendAddsColumn) {
    db.Execute("CREATE TABLE T (a TEXT(2))");
    auto defs = db.TableDefs();
    auto& t = defs("T");
    FieldDef f = t.CreateField("RosenEndFlg", dbText, 2);
    f.AllowZeroLength = true;
    t.Fields().Append(f);
    ASSERT_EQ(t.Fields().Count(), 2);
    EXPECT_EQ(t.Fields()(1).Name, "RosenEndFlg");
    EXPECT_EQ(t.Fields()(1).Size, 2);
    defs.Refresh();
    EXPECT_TRUE(defs("T").Fields().contains("rosenendflg"));
}

TEST_F(DaoDdl, PrimaryKeyIndexRefusesDuplicatesAndCanBeDroppedAndRecreated) {
    db.Execute("CREATE TABLE EditData (JobId TEXT(1), 鎖部No TEXT(8), GroupCount LONG, UniqueKey COUNTER)");
    db.Execute("CREATE INDEX PrimaryKey ON EditData (JobId, 鎖部No, GroupCount) WITH PRIMARY");
    db.Execute("INSERT INTO EditData (JobId, 鎖部No, GroupCount) VALUES (?, ?, ?)", "A", "0001-001", 1);
    EXPECT_EQ(db.RecordsAffected(), 1);
    // Text keys compare without regard to case.
    expectError(3022, [&] {
        db.Execute("INSERT INTO EditData (JobId, 鎖部No, GroupCount) VALUES (?, ?, ?)", "a", "0001-001", 1);
    });
    expectError(3375, [&] { db.Execute("CREATE INDEX PrimaryKey ON EditData (JobId) WITH PRIMARY"); });
    db.Execute("DROP INDEX PrimaryKey ON EditData");
    db.Execute("INSERT INTO EditData (JobId, 鎖部No, GroupCount) VALUES ('A', '0001-001', 1)");
    // Re-creating it over duplicate rows fails and leaves no index behind.
    expectError(3022, [&] { db.Execute("CREATE INDEX PrimaryKey ON EditData (JobId, 鎖部No, GroupCount) WITH PRIMARY"); });
    db.Execute("DELETE * FROM EditData WHERE rowid = 2");
    EXPECT_EQ(db.RecordsAffected(), 1);
    db.Execute("CREATE INDEX PrimaryKey ON EditData (JobId,鎖部No,GroupCount) WITH PRIMARY");
}

// A partial index holds the rows its condition takes, survives a rebuild of its table, and is
// used only by a query that states its condition.
TEST_F(DaoDdl, PartialIndexHoldsItsRowsAndServesOnlyQueriesStatingItsCondition) {
    db.Execute("CREATE TABLE T (JobId TEXT(1), No TEXT(9), Note TEXT(10))");
    db.Execute("CREATE INDEX TNumbers ON T (JobId, No) WHERE No = No;");
    db.Execute("INSERT INTO T (JobId, No) VALUES ('A', '1'), ('A', NULL), ('B', '2')");
    const auto one = [&](const std::string& sql) {
        Recordset rs = db.OpenRecordset(sql, dbOpenSnapshot);
        std::string out = rs.IsEOF() ? "" : vb::CStr(rs.Fields(0).Value());
        rs.Close();
        return out;
    };
    const auto plan = [&](const std::string& where) {
        std::string out;
        Recordset rs = db.OpenRecordset("EXPLAIN QUERY PLAN SELECT No FROM T WHERE " + where, dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) out += vb::CStr(rs.Fields(3).Value());
        rs.Close();
        return out;
    };
    EXPECT_EQ(one("SELECT \"partial\" FROM pragma_index_list('T') WHERE name = 'TNumbers'"), "1");
    EXPECT_EQ(one("SELECT count(*) FROM T INDEXED BY TNumbers WHERE No = No"), "2");
    EXPECT_NE(plan("JobId = 'A' AND No = No").find("TNumbers"), std::string::npos);
    EXPECT_EQ(plan("JobId = 'A' AND No = '1'").find("TNumbers"), std::string::npos);
    db.Execute("ALTER TABLE T ALTER COLUMN Note TEXT(20)");
    EXPECT_EQ(one("SELECT \"partial\" FROM pragma_index_list('T') WHERE name = 'TNumbers'"), "1");
    expectError(3291, [&] { db.Execute("CREATE INDEX TEmpty ON T (JobId) WHERE"); });
    expectError(3291, [&] { db.Execute("CREATE INDEX TEmpty ON T (JobId) WHERE ;"); });
}

TEST_F(DaoDdl, TextLongerThanColumnFailsInPlainStatements) {
    db.Execute("CREATE TABLE T (a TEXT(3), m MEMO)");
    db.Execute("INSERT INTO T (a, m) VALUES (?, ?)", "日本語", std::string(1000, 'x'));
    expectError(3163, [&] { db.Execute("INSERT INTO T (a) VALUES (?)", "abcd"); });
    expectError(3163, [&] { db.Execute("UPDATE T SET a = a || 'x'"); });
    expectError(3061, [&] { db.Execute("UPDATE T SET nosuch = 1"); });
    expectError(3061, [&] { db.Execute("UPDATE T SET a = ?"); });
    expectError(3065, [&] { db.Execute("SELECT * FROM T"); });
    expectError(3078, [&] { db.Execute("DELETE FROM Missing"); });
}

// What another connection sees of a database file: every schema object and every row of one table.
std::string committedState(const std::string& path, const std::string& table) {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        return "cannot open";
    }
    std::string out;
    auto dump = [&](const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            out += "error: " + std::string(sqlite3_errmsg(raw)) + "\n";
            return;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* v = sqlite3_column_text(st, i);
                out += std::to_string(sqlite3_column_type(st, i)) + ":" + (v ? reinterpret_cast<const char*>(v) : "") + "|";
            }
            out += "\n";
        }
        sqlite3_finalize(st);
    };
    dump("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
    dump("SELECT rowid, * FROM \"" + table + "\" ORDER BY rowid");
    sqlite3_close(raw);
    return out;
}

struct FailedChangeCase {
    const char* name;
    const char* statement;
    long error;
};

// A schema change that fails after its first steps leaves nothing of itself: the same schema
// objects and rows as before, no open savepoint, and a database that takes the next change.
// Each case fails at a later step than the one that changes the table.
TEST(DaoSchemaChange, FailurePartWayLeavesNothing) {
    const FailedChangeCase cases[] = {
        // The column is added, then its unique index fails over the default value.
        {"AddUniqueColumnOverDuplicates", "ALTER TABLE Kijun ADD COLUMN d LONG DEFAULT 1 UNIQUE", 3022},
        // The column is added, then the index name is taken.
        {"AddPrimaryKeyWhenOneExists", "ALTER TABLE Kijun ADD COLUMN k LONG PRIMARY KEY", 3375},
        // The table is rebuilt and renamed, then its unique index fails ('1' and '01' both become 1).
        {"AlterToNumberCollidesInIndex", "ALTER TABLE Kijun ALTER COLUMN code LONG", 3022},
        // The rebuild table is made, then the copy of the rows fails.
        {"AlterNarrowerThanData", "ALTER TABLE Kijun ALTER COLUMN code TEXT(1)", 3163},
    };
    daotest::TempDir tmp;
    Workspace& ws = DBEngine::Workspaces(0);
    int n = 0;
    for (const auto& c : cases) {
        for (bool inTransaction : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inTransaction ? " inside a transaction" : ""));
            const std::string path = tmp.path("k" + std::to_string(++n) + ".mdb");
            Database db = ws.CreateDatabase(path);
            db.Execute("CREATE TABLE Kijun (code TEXT(4), n LONG, RecNo COUNTER)");
            db.Execute("CREATE INDEX PrimaryKey ON Kijun (code) WITH PRIMARY");
            db.Execute("INSERT INTO Kijun (code, n) VALUES ('1', 10)");
            db.Execute("INSERT INTO Kijun (code, n) VALUES ('01', 20)");
            const std::string before = committedState(path, "Kijun");

            if (inTransaction) ws.BeginTrans();
            db.Execute("INSERT INTO Kijun (code, n) VALUES ('x', 30)");
            expectError(c.error, [&] { db.Execute(c.statement); });
            // The work before the failed change stands; the database takes the next change.
            db.Execute("DELETE FROM Kijun WHERE code = 'x'");
            EXPECT_EQ(db.RecordsAffected(), 1);
            if (inTransaction) {
                EXPECT_EQ(ws.transactionLevel(), 1);
                ws.CommitTrans();
            }
            EXPECT_EQ(ws.transactionLevel(), 0);
            // Another connection sees exactly what was there before: nothing is left half made or uncommitted.
            EXPECT_EQ(committedState(path, "Kijun"), before);
            EXPECT_EQ(db.TableDefs()("Kijun").Fields().Count(), 3);
            EXPECT_EQ(db.TableDefs()("Kijun").Fields()("code").Type, dbText);
            db.Execute("ALTER TABLE Kijun ADD COLUMN later TEXT(2)");
            EXPECT_EQ(db.TableDefs()("Kijun").Fields().Count(), 4);
            db.Close();
        }
    }
}

TEST(DaoFiles, OpenMissingFileFailsWithoutCreatingIt) {
    daotest::TempDir tmp;
    const std::string p = tmp.path("none.mdb");
    expectError(3024, [&] { DBEngine::Workspaces(0).OpenDatabase(p); });
    EXPECT_FALSE(std::filesystem::exists(p));
    DBEngine::Workspaces(0).CreateDatabase(p).Close();
    expectError(3204, [&] { DBEngine::Workspaces(0).CreateDatabase(p); });
}

}  // namespace
