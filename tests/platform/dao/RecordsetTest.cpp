// Recordsets: reading values, cursor movement, row edits, conversions, errors.

#include "DaoTestSupport.h"

#include "vb/Conversion.h"

using namespace dao;
using daotest::expectError;

namespace {

class DaoRecordset : public ::testing::Test {
protected:
    daotest::TempDir tmp;
    Database db = DBEngine::Workspaces(0).CreateDatabase(tmp.path("t.mdb"));
    void TearDown() override { db.Close(); }

    std::vector<std::string> column(const std::string& sql, const std::string& col, const Params& p = {}) {
        std::vector<std::string> out;
        auto rs = db.OpenRecordset(sql, dbOpenSnapshot, p);
        while (!rs.IsEOF()) {
            vb::Variant v = rs.Fields(col).Value();
            out.push_back(v.isNull() ? "<Null>" : vb::CStr(v));
            rs.MoveNext();
        }
        return out;
    }
};

using Strings = std::vector<std::string>;

TEST_F(DaoRecordset, ValuesReadAsTheEngineDeliveredThem) {
    db.Execute("CREATE TABLE T (t TEXT(10), d DOUBLE, s SHORT, l LONG, b BIT, m MEMO)");
    db.Execute("INSERT INTO T VALUES ('0012', 12, 7, 70000, -1, '0012')");
    db.Execute("INSERT INTO T VALUES ('', 12.5, NULL, NULL, 0, NULL)");
    auto rs = db.OpenRecordset("T");
    EXPECT_EQ(rs.Type(), dbOpenTable);
    // Text stays text even when it looks like a number; a whole DOUBLE reads as 12.
    EXPECT_EQ(rs.Fields("t").Value(), vb::Variant("0012"));
    EXPECT_EQ(rs.Fields("m").Value(), vb::Variant("0012"));
    EXPECT_EQ(rs.Fields("D").Value(), vb::Variant(12.0));
    EXPECT_EQ(vb::CStr(rs.Fields("d").Value()), "12");
    EXPECT_EQ(rs.Fields("s").Value(), vb::Variant(static_cast<std::int16_t>(7)));
    EXPECT_EQ(rs.Fields("l").Value(), vb::Variant(70000));
    EXPECT_EQ(rs.Fields("b").Value(), vb::Variant(true));
    rs.MoveNext();
    // The empty text is kept apart from Null.
    EXPECT_EQ(rs.Fields(0).Value(), vb::Variant(""));
    EXPECT_TRUE(rs.Fields("s").Value().isNull());
    EXPECT_TRUE(rs.Fields("m").Value().isNull());
    EXPECT_EQ(rs.Fields().Count(), 6);
    EXPECT_EQ(rs.Fields(1).Name(), "d");
    EXPECT_EQ(rs.Fields(1).Type(), dbDouble);
    EXPECT_EQ(rs.Fields(0).Size(), 10);
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    expectError(3021, [&] { rs.Fields("t").Value(); });
    expectError(3021, [&] { rs.MoveNext(); });
    expectError(3265, [&] { rs.Fields("nosuch"); });
}

TEST_F(DaoRecordset, ExpressionColumnsAndAggregates) {
    db.Execute("CREATE TABLE T (a TEXT(10), n LONG, d DOUBLE)");
    auto empty = db.OpenRecordset("SELECT MAX(n) AS m FROM T");
    EXPECT_TRUE(empty.Fields("m").Value().isNull());
    db.Execute("INSERT INTO T VALUES ('x', 4, 2.0), ('y', 9, 0.5)");
    auto rs = db.OpenRecordset("SELECT MAX(n) AS m, SUM(d) AS s, COUNT(*) FROM T");
    EXPECT_EQ(rs.Fields("m").Value(), vb::Variant(9));
    EXPECT_EQ(vb::CStr(rs.Fields("s").Value()), "2.5");
    EXPECT_EQ(rs.Fields(2).Value(), vb::Variant(2));
}

TEST_F(DaoRecordset, NocaseCompareAndBoundParametersWithQuotes) {
    db.Execute("CREATE TABLE P (name TEXT(30), k LONG)");
    const char* names[] = {"O'Brien", "' OR '1'='1", "abc", "ABD"};
    int k = 0;
    for (auto n : names) db.Execute("INSERT INTO P (name, k) VALUES (?, ?)", n, ++k);
    EXPECT_EQ(column("SELECT * FROM P WHERE name = ?", "k", {"o'brien"}), Strings{"1"});
    EXPECT_EQ(column("SELECT * FROM P WHERE name = ?", "k", {"' OR '1'='1"}), Strings{"2"});
    EXPECT_EQ(column("SELECT * FROM P WHERE name = ?", "k", {"x' OR 'a'='a"}), Strings{});
    EXPECT_EQ(column("SELECT * FROM P WHERE name = 'ABC'", "k"), Strings{"3"});
    EXPECT_EQ(column("SELECT * FROM P WHERE name >= 'abc' AND name < 'B' ORDER BY name", "name"), (Strings{"abc", "ABD"}));
    expectError(3061, [&] { db.OpenRecordset("SELECT * FROM P WHERE name = ? AND k = ?", dbOpenDynaset, "x"); });
    expectError(3061, [&] { db.OpenRecordset("SELECT SaveOrder FROM P"); });
    expectError(3078, [&] { db.OpenRecordset("NoTable"); });
    expectError(3078, [&] { db.OpenRecordset("SELECT * FROM NoTable"); });
}

struct BetweenCase {
    const char* where;
    Params params;
    Strings expected;
};

TEST_F(DaoRecordset, BetweenTakesBoundsInEitherOrder) {
    db.Execute("CREATE TABLE B (n LONG, t TEXT(10))");
    for (int i = 1; i <= 9; ++i) db.Execute("INSERT INTO B VALUES (?, ?)", i, "2020/0" + std::to_string(i));
    const BetweenCase cases[] = {
        {"n BETWEEN 3 AND 5", {}, {"3", "4", "5"}},
        {"n BETWEEN 5 AND 3", {}, {"3", "4", "5"}},
        {"n NOT BETWEEN 8 AND 2", {}, {"1", "9"}},
        {"n BETWEEN ? AND ?", {vb::Variant(7), vb::Variant(6)}, {"6", "7"}},
        {"t BETWEEN '2020/04' AND '2020/02' AND n > ?", {vb::Variant(2)}, {"3", "4"}},
        {"(n BETWEEN (1 + 1) AND 3) OR t = 'x'", {}, {"2", "3"}},
        {"n BETWEEN 9 AND 1 AND t = ?", {vb::Variant("2020/05")}, {"5"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(column(std::string("SELECT * FROM B WHERE ") + c.where + " ORDER BY n", "n", c.params), c.expected);
    }
    auto rs = db.OpenRecordset("SELECT 5 BETWEEN 9 AND 1 AS x, 'b' BETWEEN 'c' AND 'a' AS y");
    EXPECT_EQ(rs.Fields("x").Value(), vb::Variant(1));
    EXPECT_EQ(rs.Fields("y").Value(), vb::Variant(1));
}

TEST_F(DaoRecordset, LanguageFunctionsInStatements) {
    db.Execute("CREATE TABLE F (r TEXT(10), v TEXT(10))");
    db.Execute("INSERT INTO F VALUES ('A 1234  ', ' 12.5kg'), ('日本語テキスト', NULL)");
    auto rs = db.OpenRecordset(
        "SELECT Mid(r, 3, 4) AS m, Mid(r, 3) AS m2, Left(r, 2) AS l, Right(Trim(r), 2) AS rr, Len(r) AS n, "
        "Val(v) AS val, Nz(v, 'none') AS nz, IIf(Val(v) > 10, 'big', 'small') AS i, InStr(1, r, '4') AS p, "
        "UCase('ab') AS u, Int(-2.5) AS it, Fix(-2.5) AS fx, CLng('2.5') AS cl FROM F");
    EXPECT_EQ(rs.Fields("m").Value(), vb::Variant("1234"));
    EXPECT_EQ(rs.Fields("m2").Value(), vb::Variant("1234  "));
    EXPECT_EQ(rs.Fields("l").Value(), vb::Variant("A "));
    EXPECT_EQ(rs.Fields("rr").Value(), vb::Variant("34"));
    EXPECT_EQ(rs.Fields("n").Value(), vb::Variant(8));
    EXPECT_EQ(vb::CDbl(rs.Fields("val").Value()), 12.5);
    EXPECT_EQ(rs.Fields("nz").Value(), vb::Variant(" 12.5kg"));
    EXPECT_EQ(rs.Fields("i").Value(), vb::Variant("big"));
    EXPECT_EQ(rs.Fields("p").Value(), vb::Variant(6));
    EXPECT_EQ(rs.Fields("u").Value(), vb::Variant("AB"));
    EXPECT_EQ(vb::CDbl(rs.Fields("it").Value()), -3.0);
    EXPECT_EQ(vb::CDbl(rs.Fields("fx").Value()), -2.0);
    EXPECT_EQ(rs.Fields("cl").Value(), vb::Variant(2));
    rs.MoveNext();
    // Characters, not bytes.
    EXPECT_EQ(rs.Fields("m").Value(), vb::Variant("語テキス"));
    EXPECT_EQ(rs.Fields("n").Value(), vb::Variant(7));
    EXPECT_TRUE(rs.Fields("val").Value().isNull());
    EXPECT_EQ(rs.Fields("nz").Value(), vb::Variant("none"));
    // The routes compared by the middle of their numbers, as the result clean-up does.
    EXPECT_EQ(column("SELECT * FROM F WHERE MID(r, 3, 4) = '1234'", "v"), Strings{" 12.5kg"});
}

struct AssignCase {
    const char* column;
    vb::Variant in;
    vb::Variant stored;  // Empty: expect error `error`
    long error;
};

TEST_F(DaoRecordset, AssignmentConvertsToTheColumnKind) {
    db.Execute("CREATE TABLE C (t TEXT(4), s SHORT, l LONG, d DOUBLE, y BYTE, b BIT, u COUNTER)");
    const AssignCase cases[] = {
        {"s", "12", vb::Variant(static_cast<std::int16_t>(12)), 0},
        {"d", " 3.5 ", vb::Variant(3.5), 0},
        {"l", 2.5, vb::Variant(2), 0},
        {"l", "3.5", vb::Variant(4), 0},
        {"t", 12.0, vb::Variant("12"), 0},
        {"t", "", vb::Variant(""), 0},
        {"d", vb::Null, vb::Null, 0},
        {"b", "True", vb::Variant(true), 0},
        {"s", "abc", {}, 3421},
        {"d", "", {}, 3421},
        {"s", 40000, {}, 3349},
        {"l", 3e9, {}, 3349},
        {"y", 256, {}, 3349},
        {"t", "abcde", {}, 3163},
        {"t", "日本語です", {}, 3163},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " <- " + (c.in.isNull() ? "Null" : vb::CStr(c.in)));
        auto rs = db.OpenRecordset("C", dbOpenTable);
        rs.AddNew();
        if (c.error) {
            expectError(c.error, [&] { rs.Fields(c.column) = c.in; });
            rs.CancelUpdate();
            continue;
        }
        rs.Fields(c.column) = c.in;
        rs.Update();
        rs.MoveLast();
        EXPECT_EQ(rs.Fields(c.column).Value(), c.stored);
        auto again = db.OpenRecordset("SELECT * FROM C WHERE u = ?", dbOpenSnapshot, rs.Fields("u").Value());
        EXPECT_EQ(again.Fields(c.column).Value(), c.stored);
    }
}

TEST_F(DaoRecordset, CounterNumbersNewRows) {
    db.Execute("CREATE TABLE E (a TEXT(5), UniqueKey COUNTER)");
    db.Execute("INSERT INTO E (a) VALUES ('x')");
    db.Execute("INSERT INTO E (a) VALUES ('y')");
    auto rs = db.OpenRecordset("E");
    rs.AddNew();
    rs.Fields("a") = "z";
    rs.Update();
    EXPECT_EQ(column("SELECT * FROM E ORDER BY UniqueKey", "UniqueKey"), (Strings{"1", "2", "3"}));
    rs.MoveLast();
    EXPECT_EQ(rs.Fields("UniqueKey").Value(), vb::Variant(3));
    rs.Edit();
    expectError(3164, [&] { rs.Fields("UniqueKey") = 9; });
    rs.CancelUpdate();
}

TEST_F(DaoRecordset, DynasetEditsRowsOfATableWithoutKey) {
    db.Execute("CREATE TABLE S (k TEXT(3), v LONG)");
    for (int i = 1; i <= 4; ++i) db.Execute("INSERT INTO S VALUES (?, ?)", "k" + std::to_string(i), i);
    auto rs = db.OpenRecordset("SELECT v, k FROM S WHERE v >= ? ORDER BY v DESC", dbOpenDynaset, 2);
    EXPECT_TRUE(rs.Updatable());
    EXPECT_EQ(rs.Fields("v").Value(), vb::Variant(4));
    rs.Edit();
    rs.Fields("k") = "kk4";
    EXPECT_EQ(rs.Fields("k").Value(), vb::Variant("kk4"));
    rs.Update();
    rs.MoveNext();
    rs.Delete();  // v = 3
    expectError(3167, [&] { rs.Fields("v").Value(); });
    rs.MoveNext();
    EXPECT_EQ(rs.Fields("v").Value(), vb::Variant(2));
    rs.AddNew();
    rs.Fields("v") = 10;
    rs.Fields("k") = "new";
    rs.Update();
    // The current row is still the one before AddNew; the new row is at the end.
    EXPECT_EQ(rs.Fields("v").Value(), vb::Variant(2));
    rs.MoveNext();
    EXPECT_EQ(rs.Fields("k").Value(), vb::Variant("new"));
    rs.MoveNext();
    EXPECT_TRUE(rs.IsEOF());
    EXPECT_EQ(column("SELECT * FROM S ORDER BY rowid", "k"), (Strings{"k1", "k2", "kk4", "new"}));

    expectError(3020, [&] { rs.Update(); });
    rs.MoveFirst();
    expectError(3020, [&] { rs.Fields("k") = "x"; });
    auto snap = db.OpenRecordset("SELECT * FROM S", dbOpenSnapshot);
    expectError(3027, [&] { snap.Edit(); });
    auto joined = db.OpenRecordset("SELECT S.k, T2.k AS k2 FROM S LEFT JOIN S AS T2 ON S.v = T2.v");
    expectError(3027, [&] { joined.AddNew(); });
}

TEST_F(DaoRecordset, UpdateFailuresKeepTheEditAndTheStoredRow) {
    db.Execute("CREATE TABLE U (a TEXT(2), b LONG)");
    db.Execute("CREATE INDEX PrimaryKey ON U (a) WITH PRIMARY");
    db.Execute("INSERT INTO U VALUES ('x', 1), ('y', 2)");
    auto rs = db.OpenRecordset("U");
    rs.MoveLast();
    rs.Edit();
    rs.Fields("a") = "X";
    expectError(3022, [&] { rs.Update(); });
    rs.Fields("a") = "z";
    rs.Update();
    EXPECT_EQ(column("SELECT * FROM U ORDER BY b", "a"), (Strings{"x", "z"}));
}

TEST_F(DaoRecordset, CursorMovementRecordCountAndBookmarks) {
    db.Execute("CREATE TABLE M (n LONG)");
    auto none = db.OpenRecordset("SELECT * FROM M");
    EXPECT_TRUE(none.IsEOF());
    EXPECT_TRUE(none.IsBOF());
    EXPECT_EQ(none.RecordCount(), 0);
    expectError(3021, [&] { none.MoveFirst(); });
    for (int i = 0; i < 5; ++i) db.Execute("INSERT INTO M VALUES (?)", i);

    // A dynaset counts the rows visited so far until MoveLast; a table counts all.
    auto dyn = db.OpenRecordset("SELECT * FROM M ORDER BY n");
    EXPECT_EQ(dyn.RecordCount(), 1);
    dyn.MoveNext();
    EXPECT_EQ(dyn.RecordCount(), 2);
    dyn.MoveLast();
    EXPECT_EQ(dyn.RecordCount(), 5);
    EXPECT_EQ(db.OpenRecordset("M").RecordCount(), 5);

    dyn.MoveFirst();
    dyn.Move(3);
    EXPECT_EQ(dyn.AbsolutePosition(), 3);
    const std::string mark = dyn.Bookmark();
    dyn.MovePrevious();
    EXPECT_EQ(dyn.Fields("n").Value(), vb::Variant(2));
    dyn.setBookmark(mark);
    EXPECT_EQ(dyn.Fields("n").Value(), vb::Variant(3));
    dyn.Move(-10);
    EXPECT_TRUE(dyn.IsBOF());
    expectError(3021, [&] { dyn.MovePrevious(); });
    dyn.Move(10);
    EXPECT_TRUE(dyn.IsEOF());
}

TEST_F(DaoRecordset, TableCursorDeletesEveryRow) {
    db.Execute("CREATE TABLE D (n LONG)");
    for (int i = 0; i < 4; ++i) db.Execute("INSERT INTO D VALUES (?)", i);
    auto rs = db.OpenRecordset("D", dbOpenTable);
    int deleted = 0;
    while (!rs.IsEOF()) {
        rs.Delete();
        ++deleted;
        rs.MoveNext();
    }
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(db.OpenRecordset("D").RecordCount(), 0);
}

// A table cursor reads a large table a batch at a time as it walks. Every row reads back its
// own values whatever happens on the way: rows added, deleted or changed by a statement
// partway through, in an early batch or a late one.
TEST_F(DaoRecordset, TableCursorWalksALargeTableInBatches) {
    constexpr int kRows = 3000;
    struct Case {
        const char* name;
        int at;           // rows walked before the change
        const char* change;  // "add", "delete", "execute" or "" for none
    };
    const Case cases[] = {{"plain walk", 0, ""},          {"row added early", 5, "add"},
                          {"row added late", 2500, "add"}, {"row deleted in a batch", 40, "delete"},
                          {"rows ahead changed", 100, "execute"}};
    auto& ws = DBEngine::Workspaces(0);
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string table = "W" + std::to_string(++made);  // a fresh table for each case
        db.Execute("CREATE TABLE " + table + " (n LONG, name TEXT(40), h DOUBLE, note MEMO)");
        ws.BeginTrans();
        for (int i = 1; i <= kRows; ++i)
            db.Execute("INSERT INTO " + table + " VALUES (?, ?, ?, ?)", i, "BM" + std::to_string(i) + std::string(i % 30, 'x'),
                       i + 0.25, i % 7 == 0 ? vb::Null : vb::Variant("備考" + std::to_string(i)));
        ws.CommitTrans();
        auto rs = db.OpenRecordset(table, dbOpenTable);
        const std::string change = c.change;
        long expectNext = 1, seen = 0, deleted = -1;
        bool addedSeen = false;
        while (!rs.IsEOF()) {
            if (seen == c.at && change == "add") {
                rs.AddNew();
                rs.Fields("n") = 0;
                rs.Fields("name") = "added";
                rs.Update();
            } else if (seen == c.at && change == "delete") {
                deleted = rs.Fields("n").Value().toLong();
                rs.Delete();
                rs.MoveNext();
                ++expectNext;
                continue;
            } else if (seen == c.at && change == "execute") {
                db.Execute("UPDATE " + table + " SET name = 'changed' WHERE n > ?", c.at + 10);
            }
            const long n = rs.Fields("n").Value().toLong();
            ++seen;
            if (n == 0) {
                addedSeen = true;
                EXPECT_EQ(rs.Fields("name").Value(), vb::Variant("added"));
                EXPECT_TRUE(rs.Fields("note").Value().isNull());
            } else {
                ASSERT_EQ(n, expectNext) << "row " << seen;
                ++expectNext;
                const bool changed = change == "execute" && n > c.at + 10;
                EXPECT_EQ(rs.Fields("name").Value(),
                          vb::Variant(changed ? std::string("changed")
                                              : "BM" + std::to_string(n) + std::string(n % 30, 'x')));
                EXPECT_EQ(rs.Fields("h").Value(), vb::Variant(n + 0.25));
                if (n % 7 == 0) EXPECT_TRUE(rs.Fields("note").Value().isNull());
                else EXPECT_EQ(rs.Fields("note").Value(), vb::Variant("備考" + std::to_string(n)));
            }
            rs.MoveNext();
        }
        EXPECT_EQ(expectNext, kRows + 1);
        EXPECT_EQ(addedSeen, change == "add");
        // The first rows, given up as the walk went on, read again as stored.
        rs.MoveFirst();
        EXPECT_EQ(rs.Fields("n").Value(), vb::Variant(deleted == 1 ? 2 : 1));
        rs.Close();
    }
}

// A table cursor walks a table holding every kind of value the batches keep: numbers,
// Null in every field, texts short and long (one larger than a block of cells), bytes
// with zeros among them. Each row reads back as stored whether every field is asked for
// from the start or one field first and the others late, and after another connection
// changed and deleted rows already read and rows not yet read.
TEST_F(DaoRecordset, TableCursorReadsEveryKindOfValueAsStored) {
    constexpr int kRows = 5000;  // batches of every size
    constexpr int kHuge = 3333;  // its memo is larger than a block of cells
    const std::string bytes("\0\xff\0A", 4);
    const std::string path = tmp.path("t.mdb");
    struct Case {
        const char* name;
        int allFrom;  // the row from which every field is asked for (before it: m only)
        bool other;   // another connection changes rows at row 1000
    };
    const Case cases[] = {{"every field from the start", 1, false},
                          {"one field, the others late", 2500, false},
                          {"changes by another connection", 1, true},
                          {"one field, changes by another connection", 3000, true}};
    // What row n holds; `changed`: after the other connection's update.
    auto text = [](int n, bool changed) -> vb::Variant {
        if (changed) return vb::Variant("other");
        if (n % 11 == 0) return vb::Null;
        return vb::Variant("t" + std::to_string(n) + std::string(static_cast<size_t>(n % 50), 'y'));
    };
    auto memo = [&](int n, bool changed) -> vb::Variant {
        if (changed) return vb::Variant(std::string("\x01\0\x02", 3));
        if (n == kHuge) return vb::Variant(std::string((size_t{1} << 20) + 100, 'h'));
        if (n % 17 == 0) return vb::Variant(bytes);
        if (n % 7 == 0) return vb::Null;
        return vb::Variant("備考" + std::to_string(n));
    };
    auto& ws = DBEngine::Workspaces(0);
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string table = "K" + std::to_string(++made);
        db.Execute("CREATE TABLE " + table + " (n LONG, t TEXT(255), d DOUBLE, m MEMO, s SHORT)");
        ws.BeginTrans();
        for (int i = 1; i <= kRows; ++i)
            db.Execute("INSERT INTO " + table + " VALUES (?, ?, ?, ?, ?)", i, text(i, false),
                       i % 13 == 0 ? vb::Null : vb::Variant(i + 0.5), i % 17 == 0 ? vb::Null : memo(i, false),
                       static_cast<std::int16_t>(i % 300));
        db.Execute("UPDATE " + table + " SET m = X'00FF0041' WHERE n % 17 = 0");  // bytes, not text
        ws.CommitTrans();
        auto changedRow = [&](int n) { return c.other && ((n >= 1500 && n < 1600) || (n >= 4000 && n < 4100)); };
        auto deletedRow = [&](int n) { return c.other && (n == 2000 || n == 4500); };
        auto rs = db.OpenRecordset(table, dbOpenTable);
        int expect = 1;
        std::string scratch;
        while (!rs.IsEOF()) {
            if (c.other && expect == 1000) {
                Database other = ws.OpenDatabase(path);
                other.Execute("UPDATE " + table + " SET t = 'other', m = X'010002' WHERE (n >= 1500 AND n < 1600) OR "
                              "(n >= 4000 AND n < 4100)");
                other.Execute("DELETE FROM " + table + " WHERE n = 2000 OR n = 4500");
                other.Close();
            }
            if (expect == 2000 && deletedRow(expect)) {  // read before it was deleted
                expectError(3167, [&] { rs.Fields("m").Value(); });
                rs.MoveNext();
                ++expect;
                continue;
            }
            if (deletedRow(expect)) ++expect;  // not read yet: no longer in the table
            const bool changed = changedRow(expect);
            ASSERT_EQ(rs.Fields("m").Value(), memo(expect, changed)) << "row " << expect;
            if (expect >= c.allFrom) {
                ASSERT_EQ(rs.Fields("n").Value(), vb::Variant(expect));
                EXPECT_EQ(rs.Fields("t").Value(), text(expect, changed)) << "row " << expect;
                EXPECT_EQ(rs.Fields("d").Value(), expect % 13 == 0 ? vb::Null : vb::Variant(expect + 0.5));
                EXPECT_EQ(rs.Fields("s").Value(), vb::Variant(static_cast<std::int16_t>(expect % 300)));
                const vb::Variant t = text(expect, changed);
                EXPECT_EQ(rs.TextView(1, scratch), t.isNull() ? std::string() : t.str()) << "row " << expect;
            }
            rs.MoveNext();
            ++expect;
        }
        EXPECT_EQ(expect, kRows + 1);
        rs.setAbsolutePosition(kHuge - 1);  // a row given up on the way, read again (the row deleted after
                                            // it was read keeps its place)
        EXPECT_EQ(rs.Fields("m").Value(), memo(kHuge, false));
        rs.Close();
    }
}

// A table cursor's later batches copy only the fields asked for so far. A field first
// asked for partway through the walk, an edit, and a statement's change on the way
// all still read the stored values.
TEST_F(DaoRecordset, TableCursorReadsFieldsFirstAskedLateInTheWalk) {
    constexpr int kRows = 3000;
    db.Execute("CREATE TABLE L (n LONG, name TEXT(40), h DOUBLE, note MEMO)");
    auto& ws = DBEngine::Workspaces(0);
    ws.BeginTrans();
    for (int i = 1; i <= kRows; ++i)
        db.Execute("INSERT INTO L VALUES (?, ?, ?, ?)", i, "BM" + std::to_string(i), i + 0.25,
                   i % 7 == 0 ? vb::Null : vb::Variant("備考" + std::to_string(i)));
    ws.CommitTrans();
    auto rs = db.OpenRecordset("L", dbOpenTable);
    long seen = 0;
    while (!rs.IsEOF()) {
        const long n = rs.Fields("n").Value().toLong();
        ASSERT_EQ(n, ++seen);
        if (n == 1500) db.Execute("UPDATE L SET name = 'changed' WHERE n = 1600");
        if (n == 2000) {  // an edit of one field keeps the others
            rs.Edit();
            rs.Fields("h") = -1.0;
            rs.Update();
        }
        if (n > 1000) {  // asked for from here on only
            EXPECT_EQ(rs.Fields("name").Value(), vb::Variant(n == 1600 ? std::string("changed") : "BM" + std::to_string(n)));
            EXPECT_EQ(rs.Fields("h").Value(), vb::Variant(n == 2000 ? -1.0 : n + 0.25));
            if (n % 7 == 0) EXPECT_TRUE(rs.Fields("note").Value().isNull());
            else EXPECT_EQ(rs.Fields("note").Value(), vb::Variant("備考" + std::to_string(n)));
        }
        rs.MoveNext();
    }
    EXPECT_EQ(seen, kRows);
    rs.MovePrevious();
    EXPECT_EQ(rs.Fields("name").Value(), vb::Variant("BM3000"));
    rs.setAbsolutePosition(21);  // a row given up on the way
    EXPECT_EQ(rs.Fields("note").Value(), vb::Variant("備考22"));
    rs.Close();
}

// A table cursor walked forward gives up the rows behind it. Every way back to them
// finds them as stored, in their places: a step back, MoveFirst, a bookmark, an absolute
// position; on a table whose rowids have gaps, after a delete on the way, and when the
// cursor then walks the whole table again.
TEST_F(DaoRecordset, TableCursorFindsTheRowsItWalkedPast) {
    constexpr int kRows = 9000;  // several batches
    db.Execute("CREATE TABLE G (n LONG, name TEXT(40))");
    auto& ws = DBEngine::Workspaces(0);
    ws.BeginTrans();
    for (int i = 1; i <= kRows; ++i) db.Execute("INSERT INTO G VALUES (?, ?)", i, "BM" + std::to_string(i));
    ws.CommitTrans();
    db.Execute("DELETE FROM G WHERE n % 3 = 0 AND n < 5000");  // gaps in the rowids
    std::vector<long> stored;  // n of the rows in table order
    for (int i = 1; i <= kRows; ++i)
        if (!(i % 3 == 0 && i < 5000)) stored.push_back(i);
    const long total = static_cast<long>(stored.size());
    enum Way { StepBack, First, Mark, Position, DeleteThenFirst };
    for (Way way : {StepBack, First, Mark, Position, DeleteThenFirst}) {
        SCOPED_TRACE(static_cast<int>(way));
        auto rs = db.OpenRecordset("G", dbOpenTable);
        std::string mark;
        long at = 0;
        for (; at < 4500; ++at) {
            ASSERT_EQ(rs.Fields("n").Value().toLong(), stored[static_cast<size_t>(at)]);
            if (at == 7) mark = rs.Bookmark();
            rs.MoveNext();
        }
        EXPECT_EQ(rs.AbsolutePosition(), 4500);
        EXPECT_EQ(rs.RecordCount(), total);
        std::vector<long> expect = stored;
        long back = 0;  // where the way back lands
        switch (way) {
        case StepBack:
            for (int k = 0; k < 3; ++k) rs.MovePrevious();
            back = 4497;
            break;
        case First: rs.MoveFirst(); break;
        case Mark:
            rs.setBookmark(mark);
            back = 7;
            break;
        case Position:
            rs.setAbsolutePosition(1234);
            back = 1234;
            break;
        case DeleteThenFirst:
            rs.Delete();
            expect.erase(expect.begin() + 4500);
            rs.MoveFirst();
            break;
        }
        EXPECT_EQ(rs.AbsolutePosition(), back);
        EXPECT_EQ(rs.Fields("name").Value(), vb::Variant("BM" + std::to_string(expect[static_cast<size_t>(back)])));
        // From there to the end and back to the start: every row in its place.
        for (long k = back; k < static_cast<long>(expect.size()); ++k) {
            ASSERT_FALSE(rs.IsEOF()) << k;
            ASSERT_EQ(rs.Fields("n").Value().toLong(), expect[static_cast<size_t>(k)]) << k;
            rs.MoveNext();
        }
        EXPECT_TRUE(rs.IsEOF());
        rs.MoveFirst();
        long k = 0;
        for (; !rs.IsEOF(); rs.MoveNext(), ++k) ASSERT_EQ(rs.Fields("n").Value().toLong(), expect[static_cast<size_t>(k)]);
        EXPECT_EQ(k, static_cast<long>(expect.size()));
        EXPECT_EQ(rs.RecordCount(), static_cast<long>(expect.size()));
        rs.Close();
        if (way == DeleteThenFirst) db.Execute("INSERT INTO G VALUES (?, ?)", stored[4500], "BM" + std::to_string(stored[4500]));
    }
}


// Field::Text and Recordset::TextView give CStr of the value (Null read as "") for every kind
// and storage class, in every recordset type, the fields read in any order; in an edit, the
// value being written.
TEST_F(DaoRecordset, TextIsTheValueAsCStrWritesIt) {
    db.Execute("CREATE TABLE K (t TEXT(10), m MEMO, l LONG, s SHORT, d DOUBLE, b BIT, w DATETIME, n LONG)");
    db.Execute("INSERT INTO K VALUES (' 0012 ', 'memo', 70000, 7, 12.5, -1, 45000.25, -2147483648)");
    db.Execute("INSERT INTO K VALUES (NULL, '', NULL, NULL, NULL, 0, NULL, 2147483648)");
    // Storage classes that differ from the column's kind, as a statement may store them.
    db.Execute("INSERT INTO K VALUES (12, 3.5, '123', '8', 'x', 2, 'text', 1.5)");
    const auto expected = [](const Field& f) {
        const vb::Variant v = f.Value();
        return v.isNull() ? std::string() : vb::CStr(v);
    };
    for (const int type : {dbOpenTable, dbOpenDynaset, dbOpenSnapshot}) {
        SCOPED_TRACE(type);
        Recordset rs = type == dbOpenTable ? db.OpenRecordset("K") : db.OpenRecordset("SELECT * FROM K", type);
        std::string scratch;
        for (int row = 0; !rs.IsEOF(); ++row, rs.MoveNext()) {
            SCOPED_TRACE(row);
            const int n = rs.Fields().Count();
            // Last field first, then the others: a field is found wherever the one read before lies.
            for (int k = n - 1; k >= 0; --k) {
                EXPECT_EQ(std::string(rs.TextView(k, scratch)), expected(rs.Fields(k))) << k;
                EXPECT_EQ(rs.Fields(k).Text(), expected(rs.Fields(k))) << k;
            }
            EXPECT_EQ(std::string(rs.TextView(2, scratch)), expected(rs.Fields(2)));
            EXPECT_EQ(std::string(rs.TextView(0, scratch)), expected(rs.Fields(0)));
        }
        expectError(3021, [&] { rs.TextView(0, scratch); });
        expectError(3021, [&] { rs.Fields(0).Text(); });
        expectError(3265, [&] { rs.TextView(8, scratch); });
    }
    Recordset rs = db.OpenRecordset("SELECT * FROM K", dbOpenDynaset);
    rs.Edit();
    rs.Fields("t") = vb::Variant("new");
    std::string scratch;
    EXPECT_EQ(rs.Fields("t").Text(), "new");
    EXPECT_EQ(std::string(rs.TextView(0, scratch)), "new");
    EXPECT_EQ(std::string(rs.TextView(2, scratch)), "70000");
    rs.CancelUpdate();
    EXPECT_EQ(std::string(rs.TextView(0, scratch)), " 0012 ");
}

// A snapshot of many rows of growing and shrinking sizes (its cells kept in several blocks)
// reads every value back, walking forward, backward and by position.
TEST_F(DaoRecordset, SnapshotOfManyRowsOfUnevenSizesReadsEveryValue) {
    db.Execute("CREATE TABLE U (k LONG, t MEMO)");
    auto textOf = [](int k) { return std::string(static_cast<std::size_t>((k * 37) % 1500 + (k % 97 == 0 ? 20000 : 0)), static_cast<char>('a' + k % 26)); };
    constexpr int rows = 3000;
    {
        Transaction tx;
        for (int k = 0; k < rows; ++k) db.Execute("INSERT INTO U VALUES (?, ?)", k, textOf(k));
        tx.commit();
    }
    Recordset rs = db.OpenRecordset("SELECT k, t FROM U ORDER BY k", dbOpenSnapshot);
    std::string scratch;
    int k = 0;
    for (; !rs.IsEOF(); ++k, rs.MoveNext()) {
        ASSERT_EQ(rs.Fields(0).Value(), vb::Variant(k));
        ASSERT_EQ(rs.TextView(1, scratch), textOf(k)) << k;
    }
    EXPECT_EQ(k, rows);
    rs.MoveLast();
    for (k = rows - 1; !rs.IsBOF(); --k, rs.MovePrevious()) ASSERT_EQ(rs.Fields(1).Text(), textOf(k)) << k;
    for (const long at : {0L, 97L, 1499L, 2999L}) {
        rs.setAbsolutePosition(at);
        EXPECT_EQ(rs.Fields("t").Value(), vb::Variant(textOf(static_cast<int>(at))));
    }
}

}  // namespace
