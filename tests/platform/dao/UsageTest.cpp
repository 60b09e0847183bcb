// Recordset and workspace behaviour as the suite's programs use it: text dump and
// reload of whole tables, emptying through table cursors, walks that step back,
// edit and add rows, recordsets that meet changes made by other statements,
// transactions whose databases close before the commit, 16-bit columns.

#include "DaoTestSupport.h"

#include "vb/Conversion.h"
#include "vb/DateTime.h"

#include <filesystem>
#include <map>

using namespace dao;
using daotest::expectError;

namespace {

using Strings = std::vector<std::string>;

class DaoUsage : public daotest::JobDatabaseTest {
protected:
    Strings column(Database& d, const std::string& sql, const std::string& col) {
        Strings out;
        auto rs = d.OpenRecordset(sql, dbOpenSnapshot);
        while (!rs.IsEOF()) {
            vb::Variant v = rs.Fields(col).Value();
            out.push_back(v.isNull() ? "<Null>" : vb::CStr(v));
            rs.MoveNext();
        }
        return out;
    }
    Strings column(const std::string& sql, const std::string& col) { return column(db, sql, col); }
};

// ---- text dump and reload --------------------------------------------------

// The value text of a column as the dump writes it.
std::string dumpText(const vb::Variant& v) {
    if (v.isNull()) return "Null";
    const std::string s = vb::CStr(v);
    return s.empty() ? "Space(0)" : s;
}

// Writes every user table as (name, columns, rows of value texts), walking the
// table definitions in index order and each table through a table-type cursor.
struct DumpedTable {
    std::string name;
    Strings fields;
    std::vector<Strings> rows;
};

std::vector<DumpedTable> dump(Database& d) {
    std::vector<DumpedTable> out;
    auto defs = d.TableDefs();
    for (int i = 0; i < defs.Count(); ++i) {
        DumpedTable t;
        t.name = defs(i).Name();
        for (auto& f : defs(i).Fields()) t.fields.push_back(f.Name);
        auto rs = d.OpenRecordset(t.name, dbOpenTable);
        while (!rs.IsEOF()) {
            Strings row;
            for (int k = 0; k < rs.Fields().Count(); ++k) row.push_back(dumpText(rs.Fields(k).Value()));
            t.rows.push_back(row);
            rs.MoveNext();
        }
        rs.Close();
        out.push_back(std::move(t));
    }
    return out;
}

// Deletes every row of every table through table-type cursors.
long clearAll(Database& d) {
    long n = 0;
    auto defs = d.TableDefs();
    for (int i = 0; i < defs.Count(); ++i) {
        auto rs = d.OpenRecordset(defs(i).Name(), dbOpenTable);
        while (!rs.IsEOF()) {
            rs.Delete();
            ++n;
            rs.MoveNext();
        }
    }
    return n;
}

// Reloads the dump: each row added through " select * from [name]", each value
// text handed to the field, which converts it to the column's kind.
void reload(Database& d, const std::vector<DumpedTable>& tables) {
    for (auto& t : tables) {
        auto rs = d.OpenRecordset(" select * from [" + t.name + "]", dbOpenDynaset);
        for (auto& row : t.rows) {
            rs.AddNew();
            for (size_t j = 0; j < t.fields.size(); ++j) {
                const std::string& text = row[j];
                if (text == "Null")
                    rs.Fields(t.fields[j]) = vb::Null;
                else if (text == "Space(0)")
                    rs.Fields(t.fields[j]) = "";
                else
                    rs.Fields(t.fields[j]) = text;
            }
            rs.Update();
        }
        rs.Close();
    }
}

TEST_F(DaoUsage, DumpAndReloadGiveBackEveryValueOfEveryKind) {
    db.Execute("CREATE TABLE ZenkaiData (JobId TEXT(1), 前回中数 DOUBLE, 前回観測日 TEXT(10), 比 SINGLE, n SHORT, "
               "l LONG, y BYTE, b BIT, m MEMO, dt DATETIME, c CURRENCY)");
    db.Execute("CREATE TABLE A_ExePath (Exe_Path TEXT(255), Exe_Dir TEXT(255))");
    db.Execute("CREATE TABLE Counted (k TEXT(5), UniqueKey COUNTER)");
    const Params rows[] = {
        {"A", 12.0, "2020/01/02", 0.5f, 32767, -5, 255, true, "一行目", vb::DateSerial(2021, 3, 4), 1.25},
        {"A", -0.1234, "", 1.5f, -32768, 2147483647, 0, false, "", vb::DateSerial(1999, 12, 31), 0.0},
        {vb::Null, 1e-5, vb::Null, vb::Null, vb::Null, vb::Null, vb::Null, false, vb::Null, vb::Null, vb::Null},
    };
    for (auto& r : rows) db.Execute("INSERT INTO ZenkaiData VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", r);
    db.Execute("INSERT INTO A_ExePath VALUES ('/opt/ravo/', NULL)");
    db.Execute("INSERT INTO Counted (k) VALUES ('x'), ('y'), ('z')");
    db.Execute("DELETE FROM Counted WHERE k = 'y'");

    const auto before = dump(db);
    // Definitions in index order, columns in field order, rows as stored.
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before[0].name, "A_ExePath");
    EXPECT_EQ(before[1].name, "Counted");
    EXPECT_EQ(before[2].name, "ZenkaiData");
    EXPECT_EQ(before[2].fields[1], "前回中数");
    EXPECT_EQ(before[2].rows[0][1], "12");  // a whole DOUBLE reads as 12, not 12.0
    EXPECT_EQ(before[2].rows[1][2], "Space(0)");
    EXPECT_EQ(before[2].rows[2][2], "Null");
    EXPECT_EQ(before[2].rows[0][7], "True");
    EXPECT_EQ(before[2].rows[1][7], "False");
    EXPECT_EQ(before[1].rows, (std::vector<Strings>{{"x", "1"}, {"z", "3"}}));

    EXPECT_EQ(clearAll(db), 6);
    for (auto& t : dump(db)) EXPECT_TRUE(t.rows.empty()) << t.name;

    reload(db, before);
    const auto after = dump(db);
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].name);
        EXPECT_EQ(after[i].rows, before[i].rows);
    }
    // Kinds survive as values, not only as texts.
    auto rs = db.OpenRecordset("SELECT * FROM ZenkaiData WHERE l = ?", dbOpenSnapshot, -5);
    EXPECT_EQ(rs.Fields("n").Value(), vb::Variant(static_cast<std::int16_t>(32767)));
    EXPECT_EQ(rs.Fields("前回中数").Value(), vb::Variant(12.0));
    EXPECT_TRUE(rs.Fields("dt").Value().isDate());
    EXPECT_EQ(rs.Fields("b").Value(), vb::Variant(true));
}

TEST_F(DaoUsage, CompactionRefusesAnOldTargetAndKeepsTheRows) {
    db.Execute("CREATE TABLE T (n LONG)");
    for (int i = 0; i < 20; ++i) db.Execute("INSERT INTO T VALUES (?)", i);
    clearAll(db);
    db.Execute("INSERT INTO T VALUES (99)");
    db.Close();
    DBEngine::CompactDatabase(tmp.path("job.mdb"), tmp.path("BkrstNEW.MDB"));
    expectError(3204, [&] { DBEngine::CompactDatabase(tmp.path("job.mdb"), tmp.path("BkrstNEW.MDB")); });
    copyDatabaseFile(tmp.path("BkrstNEW.MDB"), tmp.path("job.mdb"));
    db = ws.OpenDatabase(tmp.path("job.mdb"));
    EXPECT_EQ(column("SELECT * FROM T", "n"), Strings{"99"});
}

// ---- walks over dynasets -------------------------------------------------------

// A route walk as the landscape subtotal pass does it: at a route change, step
// back to the previous row, edit it, add a total row, step forward again; the
// added rows come at the end of the walk and are passed over there.
TEST_F(DaoUsage, WalkStepsBackEditsAndAddsRows) {
    db.Execute("CREATE TABLE W (DataKubun TEXT(1), 路線番号 TEXT(8), SaveOrder SHORT, Col201 TEXT(50), Col202 TEXT(50))");
    const char* routes[] = {"R1", "R1", "R1", "R2", "R2"};
    for (int i = 0; i < 5; ++i) db.Execute("INSERT INTO W VALUES ('0', ?, ?, NULL, ?)", routes[i], i + 1, i + 1);
    db.Execute("INSERT INTO W VALUES ('1', 'R1', 9, NULL, '100')");

    auto rs = db.OpenRecordset("SELECT * FROM W WHERE Datakubun = '0' ORDER BY 路線番号,SaveOrder", dbOpenDynaset);
    std::string route = vb::CStr(rs.Fields("路線番号").Value());
    double sum = 0;
    int seen = 0, passedOver = 0;
    while (!rs.IsEOF()) {
        const vb::Variant mark = rs.Fields("Col201").Value();
        if (!mark.isNull() && vb::CStr(mark) == "合計") {
            ++passedOver;
            rs.MoveNext();
            continue;
        }
        ++seen;
        const std::string r = vb::CStr(rs.Fields("路線番号").Value());
        if (r != route) {
            rs.MovePrevious();
            rs.Edit();
            rs.Fields("Col201") = "小計";
            rs.Update();
            rs.AddNew();
            rs.Fields("DataKubun") = "0";
            rs.Fields("路線番号") = route;
            rs.Fields("SaveOrder") = 99;
            rs.Fields("Col201") = "合計";
            rs.Fields("Col202") = sum;
            rs.Update();
            rs.MoveNext();
            EXPECT_EQ(vb::CStr(rs.Fields("路線番号").Value()), r);
            route = r;
            sum = 0;
        }
        sum += vb::CDbl(rs.Fields("Col202").Value());
        rs.MoveNext();
    }
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(passedOver, 1);
    rs.Close();
    EXPECT_EQ(column("SELECT * FROM W WHERE DataKubun = '0' ORDER BY 路線番号, SaveOrder", "Col201"),
              (Strings{"<Null>", "<Null>", "小計", "合計", "<Null>", "<Null>"}));
    EXPECT_EQ(column("SELECT * FROM W WHERE Col201 = '合計'", "Col202"), Strings{"6"});

    // The last route through its own statement, highest SaveOrder first.
    auto last = db.OpenRecordset("SELECT * FROM W WHERE Datakubun = '0' AND 路線番号 = ? ORDER BY SaveOrder DESC",
                                 dbOpenDynaset, "R2");
    EXPECT_EQ(last.Fields("SaveOrder").Value(), vb::Variant(static_cast<std::int16_t>(5)));
    // MovePrevious from the end reaches the last row; from the first row, BOF.
    last.MoveLast();
    last.MoveNext();
    ASSERT_TRUE(last.IsEOF());
    last.MovePrevious();
    EXPECT_EQ(last.Fields("SaveOrder").Value(), vb::Variant(static_cast<std::int16_t>(4)));
    last.MoveFirst();
    last.MovePrevious();
    EXPECT_TRUE(last.IsBOF());
}

// A set replaced row by row: delete, move to the next row, until the end; only
// the rows of the selection go.
TEST_F(DaoUsage, DeletingASelectionWhileMovingToItsEnd) {
    db.Execute("CREATE TABLE K (JobId TEXT(1), 路線番号 TEXT(8), SaveOrder SHORT)");
    for (int i = 1; i <= 6; ++i) db.Execute("INSERT INTO K VALUES (?, ?, ?)", i % 2 ? "A" : "B", "R", i);
    auto rs = db.OpenRecordset("SELECT * FROM K WHERE JobId ='A' AND 路線番号 ='R'", dbOpenDynaset);
    int n = 0;
    while (!rs.IsEOF()) {
        rs.Delete();
        ++n;
        rs.MoveNext();
    }
    EXPECT_EQ(n, 3);
    for (int i = 1; i <= 2; ++i) {
        rs.AddNew();
        rs.Fields("JobId") = "A";
        rs.Fields("路線番号") = "R";
        rs.Fields("SaveOrder") = i * 10;
        rs.Update();
    }
    EXPECT_EQ(column("SELECT * FROM K ORDER BY SaveOrder", "SaveOrder"), (Strings{"2", "4", "6", "10", "20"}));
}

// A first row edited when there is one, else a row added (the axis minima, the
// variation rows): the edit leaves the columns it does not set as they were.
TEST_F(DaoUsage, EditTheFirstRowOrAddOne) {
    db.Execute("CREATE TABLE Knsb_MinValue (JobId TEXT(1), RptIndex LONG, Hendo SHORT, Hyoko SHORT)");
    for (int round = 0; round < 2; ++round) {
        auto rs = db.OpenRecordset("SELECT * FROM Knsb_MinValue WHERE RptIndex = 1 AND JobId ='A'");
        if (rs.IsEOF()) {
            rs.AddNew();
            rs.Fields("JobId") = "A";
            rs.Fields("RptIndex") = 1;
        } else {
            rs.Edit();
        }
        rs.Fields("Hendo") = -10 * (round + 1);
        if (round == 0) rs.Fields("Hyoko") = 5;
        rs.Update();
        rs.Close();
    }
    auto rs = db.OpenRecordset("Knsb_MinValue");
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Fields("Hendo").Value(), vb::Variant(static_cast<std::int16_t>(-20)));
    EXPECT_EQ(rs.Fields("Hyoko").Value(), vb::Variant(static_cast<std::int16_t>(5)));
}

// ---- recordsets and other writers --------------------------------------------

enum class Writer { SameConnection, OtherConnection, OtherRecordset };

class DaoUsageWriters : public DaoUsage, public ::testing::WithParamInterface<Writer> {
protected:
    // Runs an action statement through the writer under test.
    void write(const std::string& sql) {
        switch (GetParam()) {
        case Writer::SameConnection: db.Execute(sql); break;
        case Writer::OtherConnection: {
            Database other = ws.OpenDatabase(tmp.path("job.mdb"));
            other.Execute(sql);
            other.Close();
            break;
        }
        case Writer::OtherRecordset: {
            // Only the two statements below are needed through a recordset.
            auto rs = db.OpenRecordset("SELECT * FROM S WHERE k = 'k2'", dbOpenDynaset);
            if (sql.rfind("DELETE", 0) == 0) {
                rs.Delete();
            } else {
                rs.Edit();
                rs.Fields("v") = 20;
                rs.Update();
            }
            rs.Close();
            break;
        }
        }
    }
};

TEST_P(DaoUsageWriters, DynasetShowsChangesMadeElsewhere) {
    db.Execute("CREATE TABLE S (k TEXT(3), v LONG, note TEXT(10))");
    for (int i = 1; i <= 3; ++i) db.Execute("INSERT INTO S VALUES (?, ?, 'n')", "k" + std::to_string(i), i);
    auto dyn = db.OpenRecordset("SELECT * FROM S ORDER BY k", dbOpenDynaset);
    auto snap = db.OpenRecordset("SELECT * FROM S ORDER BY k", dbOpenSnapshot);
    dyn.MoveNext();
    snap.MoveNext();
    EXPECT_EQ(dyn.Fields("v").Value(), vb::Variant(2));

    write("UPDATE S SET v = 20 WHERE k = 'k2'");
    // Seen when the row is visited again, as the engine fetched rows afresh.
    dyn.MovePrevious();
    dyn.MoveNext();
    EXPECT_EQ(dyn.Fields("v").Value(), vb::Variant(20));
    EXPECT_EQ(snap.Fields("v").Value(), vb::Variant(2));  // a snapshot keeps what it read

    // An edit of that row starts from the stored values and keeps what it does not set.
    dyn.Edit();
    EXPECT_EQ(dyn.Fields("v").Value(), vb::Variant(20));
    dyn.Fields("note") = "edited";
    dyn.Update();
    EXPECT_EQ(column("SELECT * FROM S WHERE k = 'k2'", "v"), Strings{"20"});

    write("DELETE FROM S WHERE k = 'k2'");
    dyn.MovePrevious();
    dyn.MoveNext();
    expectError(3167, [&] { dyn.Fields("v").Value(); });
    expectError(3167, [&] { dyn.Edit(); });
    expectError(3167, [&] { dyn.Delete(); });
    dyn.MoveNext();
    EXPECT_EQ(dyn.Fields("k").Value(), vb::Variant("k3"));
    dyn.MoveFirst();
    EXPECT_EQ(dyn.Fields("k").Value(), vb::Variant("k1"));
}

INSTANTIATE_TEST_SUITE_P(Writers, DaoUsageWriters,
                         ::testing::Values(Writer::SameConnection, Writer::OtherConnection, Writer::OtherRecordset),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                             switch (info.param) {
                             case Writer::SameConnection: return std::string("SameConnection");
                             case Writer::OtherConnection: return std::string("OtherConnection");
                             case Writer::OtherRecordset: return std::string("OtherRecordset");
                             }
                             return std::to_string(info.index);
                         });

TEST_F(DaoUsage, AnEditOfARowDeletedMeanwhileFailsInsteadOfSavingNothing) {
    db.Execute("CREATE TABLE S (k TEXT(3), v LONG)");
    db.Execute("INSERT INTO S VALUES ('a', 1), ('b', 2)");
    auto rs = db.OpenRecordset("SELECT * FROM S ORDER BY k", dbOpenDynaset);
    rs.Edit();
    rs.Fields("v") = 10;
    db.Execute("DELETE FROM S WHERE k = 'a'");
    expectError(3167, [&] { rs.Update(); });
    EXPECT_EQ(column("SELECT * FROM S", "k"), Strings{"b"});
    // The recordset goes on with the next row.
    rs.MoveNext();
    rs.Edit();
    rs.Fields("v") = 30;
    rs.Update();
    EXPECT_EQ(column("SELECT * FROM S", "v"), Strings{"30"});
}

// ---- transactions -------------------------------------------------------------

TEST_F(DaoUsage, WorkOfADatabaseClosedBeforeTheCommitIsKept) {
    db.Execute("CREATE TABLE Rireki (JobId TEXT(1), RecNo LONG)");
    db.Close();

    // Open, begin, write, close the database, then commit.
    Database job = ws.OpenDatabase(tmp.path("job.mdb"));
    ws.BeginTrans();
    auto next = job.OpenRecordset("SELECT MAX(RecNo) FROM Rireki WHERE JobId = 'A'", dbOpenDynaset);
    EXPECT_TRUE(next.Fields(0).Value().isNull());
    next.Close();
    job.Execute("INSERT INTO Rireki Values('A', 1)");
    job.Close();
    EXPECT_FALSE(job.isOpen());
    expectError(3420, [&] { job.Execute("INSERT INTO Rireki Values('A', 2)"); });
    ws.CommitTrans();

    // The same with a rollback undoes the work.
    job = ws.OpenDatabase(tmp.path("job.mdb"));
    ws.BeginTrans();
    job.Execute("INSERT INTO Rireki Values('A', 2)");
    job.Close();
    ws.Rollback();

    // And a handle simply let go inside the transaction.
    ws.BeginTrans();
    ws.OpenDatabase(tmp.path("job.mdb")).Execute("INSERT INTO Rireki Values('A', 3)");
    ws.CommitTrans();

    db = ws.OpenDatabase(tmp.path("job.mdb"));
    EXPECT_EQ(column("SELECT * FROM Rireki ORDER BY RecNo", "RecNo"), (Strings{"1", "3"}));
}

TEST_F(DaoUsage, AFailingStatementIsSkippedAndTheTransactionStillCommits) {
    db.Execute("CREATE TABLE JobData (JobId TEXT(1), 地区名 TEXT(4))");
    db.Execute("CREATE TABLE EditData (JobId TEXT(1))");
    db.Execute("INSERT INTO JobData VALUES ('A', 'x')");
    db.Execute("INSERT INTO EditData VALUES ('A')");
    ws.BeginTrans();
    db.Execute("UPDATE JobData SET JobId = 'B'");
    expectError(3163, [&] { db.Execute("UPDATE JobData SET 地区名 = 'too long'"); });
    db.Execute("UPDATE EditData SET JobId = 'B'");
    ws.CommitTrans();
    EXPECT_EQ(column("SELECT * FROM JobData", "JobId"), Strings{"B"});
    EXPECT_EQ(column("SELECT * FROM JobData", "地区名"), Strings{"x"});
    EXPECT_EQ(column("SELECT * FROM EditData", "JobId"), Strings{"B"});
}

TEST_F(DaoUsage, ClosingTheWorkspaceRollsBackAndLeavesItUsable) {
    db.Execute("CREATE TABLE EditData (JobId TEXT(1), GroupCount LONG)");
    db.Execute("INSERT INTO EditData VALUES ('A', 1)");
    ws.BeginTrans();
    db.Execute("DELETE * FROM EditData WHERE JOBID = 'A'");
    ws.Close();
    EXPECT_EQ(ws.transactionLevel(), 0);
    EXPECT_FALSE(db.isOpen());
    db = ws.OpenDatabase(tmp.path("job.mdb"));
    EXPECT_EQ(column("SELECT * FROM EditData", "GroupCount"), Strings{"1"});
    // A database opened after BeginTrans takes part in the transaction too.
    db.Close();
    ws.BeginTrans();
    db = ws.OpenDatabase(tmp.path("job.mdb"));
    db.Execute("DELETE * FROM EditData WHERE JOBID = 'A'");
    ws.Rollback();
    EXPECT_EQ(column("SELECT * FROM EditData", "GroupCount"), Strings{"1"});
}

// ---- 16-bit columns, missing columns, table definitions ---------------------

struct ShortCase {
    vb::Variant in;
    long error;  // 0: stored
};

TEST_F(DaoUsage, SixteenBitColumnsHoldUpTo32767) {
    db.Execute("CREATE TABLE KansokuSeikaDataDaen (SaveOrder SHORT, wPage SHORT)");
    const ShortCase cases[] = {
        {32767, 0}, {-32768, 0}, {"32767", 0}, {32767.4, 0}, {32768, 3349}, {-32769, 3349}, {"32768", 3349}, {32767.5, 3349},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(vb::CStr(c.in));
        auto rs = db.OpenRecordset("KansokuSeikaDataDaen", dbOpenDynaset);
        rs.AddNew();
        if (c.error) {
            expectError(c.error, [&] { rs.Fields("SaveOrder") = c.in; });
            rs.CancelUpdate();
        } else {
            rs.Fields("SaveOrder") = c.in;
            rs.Update();
        }
    }
    EXPECT_EQ(column("SELECT * FROM KansokuSeikaDataDaen ORDER BY SaveOrder", "SaveOrder"),
              (Strings{"-32768", "32767", "32767", "32767"}));
    // A number beyond the range that a statement stored reads as itself, not wrapped.
    db.Execute("INSERT INTO KansokuSeikaDataDaen VALUES (40000, 70000)");
    auto rs = db.OpenRecordset("SELECT * FROM KansokuSeikaDataDaen WHERE wPage IS NOT NULL");
    EXPECT_EQ(vb::CLng(rs.Fields("SaveOrder").Value()), 40000);
    EXPECT_EQ(vb::CLng(rs.Fields("wPage").Value()), 70000);
}

TEST_F(DaoUsage, MissingColumnIsFoundByItsErrorAndAppended) {
    db.Execute("CREATE TABLE ZenkaiData (JobId TEXT(1), FilName TEXT(50))");
    db.Execute("INSERT INTO ZenkaiData VALUES ('A', 'f')");
    db.Execute("CREATE TABLE SeikahyouFoot (路線番号 TEXT(8))");
    try {
        db.OpenRecordset("SELECT SaveOrder FROM ZenkaiData");
        ADD_FAILURE() << "a missing column must fail";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number, 3061);
        db.Execute("ALTER TABLE ZenkaiData ADD COLUMN SaveOrder LONG");
    }
    EXPECT_EQ(column("SELECT SaveOrder FROM ZenkaiData", "SaveOrder"), Strings{"<Null>"});

    // Through the table definition: compared by exact name, appended last.
    auto defs = db.TableDefs();
    auto& foot = defs("SeikahyouFoot");
    bool found = false;
    for (auto& f : foot.Fields()) found = found || f.Name == "標石番号";
    ASSERT_FALSE(found);
    for (auto [name, size] : {std::pair{"標石番号", 12L}, {"自", 50L}, {"至", 50L}}) {
        auto f = foot.CreateField(name, dbText, size);
        f.AllowZeroLength = true;
        foot.Fields().Append(f);
    }
    ASSERT_EQ(foot.Fields().Count(), 4);
    EXPECT_EQ(foot.Fields()(3).Name, "至");
    EXPECT_EQ(foot.Fields()(1).Size, 12);
    EXPECT_EQ(db.TableDefs()("SeikahyouFoot").Fields()(2).Type, dbText);
    auto rs = db.OpenRecordset("SeikahyouFoot", dbOpenDynaset);
    rs.AddNew();
    rs.Fields("自") = "";
    rs.Fields("標石番号") = "123456789012";
    rs.Update();
    rs.MoveFirst();
    EXPECT_EQ(rs.Fields("自").Value(), vb::Variant(""));
    EXPECT_TRUE(rs.Fields("至").Value().isNull());
    EXPECT_EQ(rs.Fields().Count(), 4);
}


// ---- result columns that share a name ----------------------------------------

// A shared name is qualified on the columns taken straight from a table (by the
// table's alias, else its name); an AS alias and a unique name stay as they are.
struct NamingCase {
    const char* sql;
    Strings names;
    std::vector<std::pair<std::string, std::string>> lookups;  // field, value ("#3265": not found)
};

TEST_F(DaoUsage, SharedResultNamesAreQualifiedByTheirTable) {
    db.Execute("CREATE TABLE KansokuSeikaData (JobId TEXT(1), 点名 TEXT(20), 標高 DOUBLE, 補正値 DOUBLE)");
    db.Execute("CREATE TABLE HOSEI (点名 TEXT(20), 正標高補正数 DOUBLE)");
    db.Execute("CREATE TABLE Kijun (点名 TEXT(20), 標高 DOUBLE)");
    db.Execute("INSERT INTO KansokuSeikaData VALUES ('A', 'P1', 10.5, 0.25)");
    db.Execute("INSERT INTO HOSEI VALUES ('P1', 0.75)");
    db.Execute("INSERT INTO Kijun VALUES ('P1', 99)");

    const NamingCase cases[] = {
        {"SELECT KansokuSeikaData.*, HOSEI.正標高補正数 AS 補正値 FROM KansokuSeikaData INNER JOIN HOSEI "
         "ON KansokuSeikaData.点名 = HOSEI.点名",
         {"JobId", "点名", "標高", "KansokuSeikaData.補正値", "補正値"},
         {{"補正値", "0.75"}, {"kansokuseikadata.補正値", "0.25"}, {"標高", "10.5"}, {"KansokuSeikaData.標高", "10.5"}}},
        {"SELECT A.*, B.標高 FROM KansokuSeikaData A, Kijun B WHERE A.点名 = B.点名",
         {"JobId", "点名", "A.標高", "補正値", "B.標高"},
         {{"A.標高", "10.5"}, {"b.標高", "99"}, {"標高", "#3265"}, {"C.標高", "#3265"}, {"補正値", "0.25"}}},
        {"SELECT A.*, B.標高 FROM KansokuSeikaData AS A LEFT JOIN Kijun AS B ON A.点名 = B.点名 WHERE A.JobId = 'A'",
         {"JobId", "点名", "A.標高", "補正値", "B.標高"},
         {{"B.標高", "99"}, {"A.点名", "P1"}}},
        {"SELECT * FROM KansokuSeikaData K, Kijun WHERE K.点名 = Kijun.点名",
         {"JobId", "K.点名", "K.標高", "補正値", "Kijun.点名", "Kijun.標高"},
         {{"Kijun.標高", "99"}, {"K.標高", "10.5"}, {"点名", "#3265"}}},
        {"SELECT A.標高, B.標高 FROM KansokuSeikaData A, KansokuSeikaData B", {"A.標高", "B.標高"}, {{"B.標高", "10.5"}}},
        {"SELECT [A].[標高], B.標高 AS 基準高 FROM [KansokuSeikaData] [A], Kijun B",
         {"標高", "基準高"},
         {{"標高", "10.5"}, {"基準高", "99"}, {"A.標高", "10.5"}}},
        {"SELECT * FROM KansokuSeikaData WHERE JobId = 'A'",
         {"JobId", "点名", "標高", "補正値"},
         {{"補正値", "0.25"}, {"T.標高", "10.5"}, {"正標高補正数", "#3265"}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.sql);
        for (int type : {dbOpenDynaset, dbOpenSnapshot}) {
            auto rs = db.OpenRecordset(c.sql, type);
            Strings names;
            for (int i = 0; i < rs.Fields().Count(); ++i) names.push_back(rs.Fields(i).Name());
            EXPECT_EQ(names, c.names);
            ASSERT_FALSE(rs.IsEOF());
            for (auto& lookup : c.lookups) {
                const std::string& field = lookup.first;
                const std::string& want = lookup.second;
                SCOPED_TRACE(field);
                if (want == "#3265")
                    expectError(3265, [&] { (void)rs.Fields(field); });
                else
                    EXPECT_EQ(vb::CStr(rs.Fields(field).Value()), want);
            }
        }
    }
}

TEST_F(DaoUsage, TableRecordsetWithSharedNameStillWritesItsColumns) {
    db.Execute("CREATE TABLE KansokuSeikaData (点名 TEXT(20), 標高 DOUBLE)");
    db.Execute("INSERT INTO KansokuSeikaData VALUES ('P1', 1)");
    // One table read twice: both columns are the table's, the alias keeps its name.
    auto rs = db.OpenRecordset("SELECT T.*, T.標高 AS 標高 FROM KansokuSeikaData T", dbOpenDynaset);
    ASSERT_TRUE(rs.Updatable());
    EXPECT_EQ(rs.Fields(1).Name(), "T.標高");
    EXPECT_EQ(rs.Fields(2).Name(), "標高");
    rs.Edit();
    rs.Fields("T.標高") = 5;
    rs.Update();
    EXPECT_EQ(column("SELECT 標高 FROM KansokuSeikaData", "標高"), Strings{"5"});
}

}  // namespace
