// What a connection keeps between calls (the worked-out form of statements and
// recordset sources) follows schema changes made through it or through another
// connection; a statement Execute keeps binds each run's own values, also across
// transaction levels; a table-type recordset that reads its rows late still holds the
// set of rows it had when it opened.

#include "DaoTestSupport.h"

#include "vb/Conversion.h"

#include <string>
#include <utility>
#include <vector>

using namespace dao;
using daotest::expectError;

namespace {

enum class Changer { SameConnection, OtherConnection };

class DaoKeptPlans : public ::testing::TestWithParam<Changer> {
protected:
    daotest::TempDir tmp;
    Workspace& ws = DBEngine::Workspaces(0);
    Database db = ws.CreateDatabase(tmp.path("job.mdb"));
    void TearDown() override { db.Close(); }

    void change(const std::string& sql) {
        if (GetParam() == Changer::SameConnection) {
            db.Execute(sql);
            return;
        }
        Database other = ws.OpenDatabase(tmp.path("job.mdb"));
        other.Execute(sql);
        other.Close();
    }

    // The field names of a recordset and the values of its first row.
    std::vector<std::string> shape(const std::string& source, int type, const Params& p = {}) {
        std::vector<std::string> out;
        auto rs = db.OpenRecordset(source, type, p);
        for (int i = 0; i < rs.Fields().Count(); ++i) {
            const vb::Variant v = rs.Fields(i).Value();
            out.push_back(rs.Fields(i).Name() + "=" + (v.isNull() ? "<Null>" : vb::CStr(v)));
        }
        return out;
    }
};

TEST_P(DaoKeptPlans, RecordsetsAndStatementsFollowSchemaChanges) {
    db.Execute("CREATE TABLE T (k TEXT(3), v LONG)");
    db.Execute("INSERT INTO T VALUES ('a', 1)");
    const std::string query = "SELECT * FROM T WHERE k = ?";
    const std::string insert = "INSERT INTO T (k, v) VALUES (?, ?)";
    db.Execute(insert, "b", 2);
    for (int type : {dbOpenDynaset, dbOpenSnapshot})
        EXPECT_EQ(shape(query, type, {vb::Variant("a")}), (std::vector<std::string>{"k=a", "v=1"}));
    EXPECT_EQ(shape("T", dbOpenTable), (std::vector<std::string>{"k=a", "v=1"}));

    change("ALTER TABLE T ADD COLUMN note TEXT(10)");
    change("UPDATE T SET note = 'x'");
    for (int type : {dbOpenDynaset, dbOpenSnapshot})
        EXPECT_EQ(shape(query, type, {vb::Variant("a")}), (std::vector<std::string>{"k=a", "v=1", "note=x"}));
    EXPECT_EQ(shape("T", dbOpenTable), (std::vector<std::string>{"k=a", "v=1", "note=x"}));
    db.Execute(insert, "c", 3);  // the kept INSERT still names its two columns

    // The same name for a table of another shape.
    change("DROP TABLE T");
    change("CREATE TABLE T (k TEXT(3), 標高 DOUBLE)");
    change("INSERT INTO T VALUES ('a', 12.5)");
    EXPECT_EQ(shape(query, dbOpenDynaset, {vb::Variant("a")}), (std::vector<std::string>{"k=a", "標高=12.5"}));
    EXPECT_EQ(shape("T", dbOpenTable), (std::vector<std::string>{"k=a", "標高=12.5"}));
    expectError(3265, [&] { db.OpenRecordset(query, dbOpenDynaset, {vb::Variant("a")}).Fields("v"); });

    // A kept recordset's table-type row edits the table as it is now.
    auto rs = db.OpenRecordset("T", dbOpenTable);
    rs.Edit();
    rs.Fields("標高") = 13;
    rs.Update();
    EXPECT_EQ(shape("T", dbOpenTable), (std::vector<std::string>{"k=a", "標高=13"}));
    rs.Close();

    // Gone altogether: the errors of a missing table, as before anything was kept.
    change("DROP TABLE T");
    expectError(3078, [&] { db.OpenRecordset(query, dbOpenDynaset, {vb::Variant("a")}); });
    expectError(3078, [&] { db.OpenRecordset("T", dbOpenTable); });
    expectError(3078, [&] { db.Execute(insert, "d", 4); });
}

// Field names are looked up once for a source and kept with it: after a schema change the
// same names find the columns where the table has them now.
TEST_P(DaoKeptPlans, FieldNamesFindTheirColumnsAfterASchemaChange) {
    struct Step {
        std::vector<std::string> changes;
        std::vector<std::pair<std::string, std::string>> reads;  // name, value ("" when missing: 3265)
    };
    const std::vector<Step> steps = {
        {{"CREATE TABLE T (a LONG, b TEXT(5))", "INSERT INTO T VALUES (1, 'x')"}, {{"b", "x"}, {"A", "1"}, {"c", ""}}},
        {{"ALTER TABLE T ADD COLUMN c TEXT(5)", "UPDATE T SET c = 'y'"}, {{"c", "y"}, {"b", "x"}, {"a", "1"}}},
        {{"DROP TABLE T", "CREATE TABLE T (c TEXT(5), b TEXT(5), a LONG)", "INSERT INTO T VALUES ('q', 'z', 2)"},
         {{"b", "z"}, {"a", "2"}, {"c", "q"}}},
        {{"DROP TABLE T", "CREATE TABLE T (b TEXT(5))", "INSERT INTO T VALUES ('w')"}, {{"b", "w"}, {"a", ""}}},
    };
    const std::vector<std::pair<std::string, int>> sources = {
        {"SELECT * FROM T", dbOpenDynaset}, {"SELECT * FROM T", dbOpenSnapshot}, {"T", dbOpenTable}};
    for (size_t k = 0; k < steps.size(); ++k) {
        for (const auto& sql : steps[k].changes) {
            if (k == 0) db.Execute(sql);
            else change(sql);
        }
        for (const auto& [source, type] : sources)
            for (int pass = 0; pass < 2; ++pass) {  // the second recordset finds the names kept
                auto rs = db.OpenRecordset(source, type);
                for (const auto& [name, value] : steps[k].reads) {
                    SCOPED_TRACE("step " + std::to_string(k) + ", " + source + " (" + std::to_string(type) +
                                 "), field " + name);
                    if (value.empty()) expectError(3265, [&] { rs.Fields(name); });
                    else EXPECT_EQ(vb::CStr(rs.Fields(name).Value()), value);
                }
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Changers, DaoKeptPlans, ::testing::Values(Changer::SameConnection, Changer::OtherConnection),
                         [](const auto& info) {
                             return info.param == Changer::SameConnection ? std::string("SameConnection")
                                                                          : std::string("OtherConnection");
                         });

// ---- statements Execute keeps ----------------------------------------------------

class DaoKeptStatements : public daotest::JobDatabaseTest {
protected:
    // Every row of a query, each as its values joined by '|' (Null as <Null>).
    static std::vector<std::string> rows(Database& from, const std::string& query) {
        std::vector<std::string> out;
        auto rs = from.OpenRecordset(query, dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::string line;
            for (int i = 0; i < rs.Fields().Count(); ++i) {
                const vb::Variant v = rs.Fields(i).Value();
                line += (i ? "|" : "") + (v.isNull() ? std::string("<Null>") : vb::CStr(v));
            }
            out.push_back(line);
        }
        return out;
    }
    std::vector<std::string> rows(const std::string& query) { return rows(db, query); }
};

TEST_F(DaoKeptStatements, EachRunStoresItsOwnValuesWhateverFormTheyCameIn) {
    db.Execute("CREATE TABLE T (k TEXT(40), v LONG, note TEXT(5))");
    const std::string insert = "INSERT INTO T (k, v, note) VALUES (?, ?, ?)";
    std::vector<std::string> expected;
    for (int i = 1; i <= 6; ++i) {
        // Texts longer than a string keeps in place, made for the call and gone after it;
        // a Null after a text and a text after a Null in the same place.
        const std::string key = "a key long enough to be allocated " + std::to_string(i);
        const vb::Variant note = i % 2 ? vb::Variant("日本語テキ") : vb::Null;
        if (i <= 2)
            db.Execute(insert, {std::string(key), i, note});
        else if (i <= 4)
            db.Execute(insert, Params{std::string(key), i, note});
        else
            db.Execute(insert, std::string(key), i, note);
        expected.push_back(key + "|" + std::to_string(i) + "|" + (i % 2 ? "日本語テキ" : "<Null>"));
    }
    EXPECT_EQ(rows("SELECT * FROM T ORDER BY v"), expected);

    // A text holding a NUL is stored whole; the length check still counts characters.
    db.Execute(insert, {std::string("a\0b", 3), 7, "12345"});
    auto rs = db.OpenRecordset("SELECT k FROM T WHERE v = 7", dbOpenSnapshot);
    EXPECT_EQ(rs.Fields(0).Value(), vb::Variant(std::string("a\0b", 3)));
    rs.Close();
    expectError(3163, [&] { db.Execute(insert, {"x", 8, "日本語テキス"}); });
    EXPECT_EQ(rows("SELECT COUNT(*) FROM T"), std::vector<std::string>{"7"});

    // Another statement in the same text buffer is run as itself, not as the one before.
    db.Execute("CREATE TABLE A (n LONG)");
    db.Execute("CREATE TABLE B (n LONG)");
    std::string sql = "INSERT INTO A (n) VALUES (?)";
    db.Execute(sql, {1});
    sql[12] = 'B';
    db.Execute(sql, {2});
    EXPECT_EQ(rows("SELECT n FROM A"), std::vector<std::string>{"1"});
    EXPECT_EQ(rows("SELECT n FROM B"), std::vector<std::string>{"2"});
}

TEST_F(DaoKeptStatements, KeptStatementFollowsDdlAndAFullCache) {
    const std::string insert = "INSERT INTO T (a, b) VALUES (?, ?)";
    db.Execute("CREATE TABLE T (a TEXT(3), b LONG)");
    db.Execute(insert, {"x", 1});
    // The same name for a table with its columns the other way round.
    db.Execute("DROP TABLE T");
    db.Execute("CREATE TABLE T (b LONG, a TEXT(3))");
    db.Execute(insert, {"y", 2});
    EXPECT_EQ(rows("SELECT a, b FROM T"), std::vector<std::string>{"y|2"});
    // More statements than the connection keeps: its kept statements are let go.
    for (int i = 0; i < 300; ++i) db.Execute("DELETE FROM T WHERE b = " + std::to_string(-1 - i));
    db.Execute(insert, {"z", 3});
    EXPECT_EQ(rows("SELECT a, b FROM T ORDER BY b"), (std::vector<std::string>{"y|2", "z|3"}));
}

TEST_F(DaoKeptStatements, LevelsUndoTheirOwnRowsAndAFailingRowUndoesTheWholeSave) {
    // Enough stored rows that undoing a level has far more than 64 KiB of pages to put back.
    db.Execute("CREATE TABLE T (k TEXT(100), n LONG)");
    const std::string insert = "INSERT INTO T (k, n) VALUES (?, ?)";
    const std::string pad(80, 'p');
    ws.BeginTrans();
    for (int i = 1; i <= 3000; ++i) db.Execute(insert, {pad + std::to_string(i), i});
    ws.CommitTrans();
    const auto stored = rows("SELECT * FROM T ORDER BY n");

    ws.BeginTrans();
    db.Execute("UPDATE T SET k = ? WHERE n <= ?", {"outer", 2});
    ws.BeginTrans();
    db.Execute("DELETE FROM T");
    for (int i = 1; i <= 100; ++i) db.Execute(insert, {"inner", i});
    ws.Rollback();
    db.Execute(insert, {"after", 3001});
    ws.CommitTrans();
    auto expected = stored;
    expected[0] = "outer|1";
    expected[1] = "outer|2";
    expected.push_back("after|3001");
    Database other = ws.OpenDatabase(tmp.path("job.mdb"));
    EXPECT_EQ(rows(other, "SELECT * FROM T ORDER BY n"), expected);
    other.Close();

    // A save whose last row is too long for its column stores nothing.
    expectError(3163, [&] {
        Transaction tx;
        db.Execute("DELETE FROM T");
        for (int i = 1; i <= 50; ++i) db.Execute(insert, {"saved", i});
        db.Execute(insert, {std::string(101, 'x'), 51});
        tx.commit();
    });
    EXPECT_EQ(ws.transactionLevel(), 0);
    EXPECT_EQ(rows("SELECT * FROM T ORDER BY n"), expected);
    // The kept statement runs on with the next values.
    db.Execute(insert, {"next", 3002});
    EXPECT_EQ(rows("SELECT k FROM T WHERE n = 3002"), std::vector<std::string>{"next"});
}

// ---- table-type recordsets read their rows late --------------------------------

class DaoLateRows : public daotest::JobDatabaseTest {};

TEST_F(DaoLateRows, TableRecordsetKeepsTheSetItOpenedWithAndItsOwnRowsAtTheEnd) {
    // More rows than one read brings in, so the walk crosses several reads.
    constexpr int kRows = 1000;
    db.Execute("CREATE TABLE T (n LONG, note TEXT(10), c COUNTER)");
    ws.BeginTrans();
    for (int i = 1; i <= kRows; ++i) db.Execute("INSERT INTO T (n, note) VALUES (?, 'x')", i);
    ws.CommitTrans();

    auto rs = db.OpenRecordset("T", dbOpenTable);
    // Another connection adds a row (not part of this recordset's set) and
    // changes one that is.
    {
        Database other = ws.OpenDatabase(tmp.path("job.mdb"));
        other.Execute("INSERT INTO T (n, note) VALUES (-1, 'other')");
        other.Execute("UPDATE T SET note = 'changed' WHERE n = 700");
        other.Close();
    }
    // Rows this recordset adds; the counter is filled in by the table.
    for (int i : {kRows + 1, kRows + 2}) {
        rs.AddNew();
        rs.Fields("n") = i;
        rs.Update();
    }
    EXPECT_EQ(rs.Fields("n").Value(), vb::Variant(1));  // still on the first row

    std::vector<int> seen;
    while (!rs.IsEOF()) {
        seen.push_back(vb::CLng(rs.Fields("n").Value()));
        if (seen.back() == 700) {
            EXPECT_EQ(rs.Fields("note").Value(), vb::Variant("changed"));
        }
        rs.MoveNext();
    }
    std::vector<int> expected;
    for (int i = 1; i <= kRows + 2; ++i) expected.push_back(i);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(rs.RecordCount(), kRows + 2);

    // Walking back reads the rows left behind again, with their stored values.
    rs.MoveLast();
    EXPECT_EQ(rs.Fields("c").Value(), vb::Variant(kRows + 3));  // after the other connection's row
    EXPECT_EQ(rs.Fields("note").Value(), vb::Null);
    rs.MoveFirst();
    EXPECT_EQ(rs.Fields("n").Value(), vb::Variant(1));
    rs.Edit();
    rs.Fields("note") = "first";
    rs.Update();
    rs.Move(699);
    EXPECT_EQ(rs.Fields("note").Value(), vb::Variant("changed"));
    const std::string mark = rs.Bookmark();
    rs.MoveFirst();
    EXPECT_EQ(rs.Fields("note").Value(), vb::Variant("first"));
    rs.setBookmark(mark);
    EXPECT_EQ(rs.Fields("n").Value(), vb::Variant(700));
    rs.Close();
}

TEST_F(DaoLateRows, AppendingThroughATableRecordsetOnAnEmptyOrFilledTable) {
    db.Execute("CREATE TABLE T (n LONG)");
    for (int filled : {0, 3}) {
        db.Execute("DELETE FROM T");
        for (int i = 1; i <= filled; ++i) db.Execute("INSERT INTO T VALUES (?)", i);
        auto rs = db.OpenRecordset("T", dbOpenTable);
        rs.AddNew();
        rs.Fields("n") = 100;
        rs.Update();
        // On an empty table the new row is the current one's successor, at the end;
        // on a filled one the first row stays current.
        if (filled == 0) {
            EXPECT_TRUE(rs.IsEOF());
            rs.MoveFirst();
            EXPECT_EQ(rs.Fields("n").Value(), vb::Variant(100));
        } else {
            EXPECT_EQ(rs.Fields("n").Value(), vb::Variant(1));
            rs.MoveLast();
            EXPECT_EQ(rs.Fields("n").Value(), vb::Variant(100));
        }
        EXPECT_EQ(rs.RecordCount(), filled + 1);
        rs.Close();
    }
}

}  // namespace
