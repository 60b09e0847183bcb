// Statement forms and functions that the suite's programs run: correlated deletes with
// an alias, placeholders glued to the next word, value counts of INSERT, and the
// language functions used in conditions, joins and ordering.

#include "DaoTestSupport.h"

#include "vb/Conversion.h"

using namespace dao;
using daotest::expectError;

namespace {

using Strings = std::vector<std::string>;

class DaoStatements : public ::testing::Test {
protected:
    daotest::TempDir tmp;
    Database db = DBEngine::Workspaces(0).CreateDatabase(tmp.path("t.mdb"));

    void SetUp() override {
        // Results (R) and the height-difference rows they come from (E), keyed by job,
        // project, route and data kind, as the levelling save pairs them.
        db.Execute("CREATE TABLE R (JobId TEXT(1), 事業番号 TEXT(9), 路線番号 TEXT(8), DataKubun TEXT(1), "
                   "SaveOrder LONG, 鎖部No TEXT(8), 鎖部数 TEXT(10))");
        db.Execute("CREATE TABLE E (JobId TEXT(1), 事業番号 TEXT(9), 路線番号 TEXT(8), DataKubun TEXT(1))");
        db.Execute("INSERT INTO R VALUES ('A', 'P1', '00010001', '0', 1, '0001-001', '10')");
        db.Execute("INSERT INTO R VALUES ('A', 'P1', '00020001', '0', 2, '0001-999', '9')");
        db.Execute("INSERT INTO R VALUES ('A', 'P1', '01010002', '1', 3, '0002-001', '100')");
        db.Execute("INSERT INTO R VALUES ('B', 'P1', '00030001', NULL, 4, '0002-999', ' 2.5')");
        db.Execute("INSERT INTO E VALUES ('A', 'P1', '00010001', '0')");
        db.Execute("INSERT INTO E VALUES ('A', 'P1', '99010099', '1')");
    }
    void TearDown() override { db.Close(); }

    Strings orders(const std::string& sql, const Params& p = {}) {
        Strings out;
        auto rs = db.OpenRecordset(sql, dbOpenSnapshot, p);
        while (!rs.IsEOF()) {
            out.push_back(vb::CStr(rs.Fields("SaveOrder").Value()));
            rs.MoveNext();
        }
        return out;
    }
};

// The clean-up delete of the levelling save names its target with an alias and no AS;
// the rows whose key has no height-difference row go, the others stay.
TEST_F(DaoStatements, DeleteWithAliasWithoutAs) {
    struct Case {
        const char* sql;
        Strings left;
    };
    const Case cases[] = {
        {"DELETE FROM R K WHERE EXISTS  (SELECT * FROM R A LEFT JOIN E B ON A.JobId = B.JobId "
         "AND A.事業番号 = B.事業番号 AND A.路線番号 = B.路線番号 AND A.DataKubun = B.DataKubun "
         "Where (B.事業番号 IS NULL OR B.路線番号 IS NULL OR B.DataKubun IS NULL) AND (A.JobId = K.JobId "
         "AND A.事業番号 = K.事業番号 AND A.路線番号 = K.路線番号 AND A.DataKubun = K.DataKubun))",
         {"1", "4"}},
        // Route characters 3 to 6 pair the rows of data kind 1.
        {"DELETE FROM R K WHERE EXISTS (SELECT * FROM R A LEFT JOIN E B ON A.JobId = B.JobId "
         "AND A.事業番号 = B.事業番号 AND MID(A.路線番号,3,4) = MID(B.路線番号,3,4) AND A.DataKubun = B.DataKubun "
         "Where (B.事業番号 IS NULL) AND (A.JobId = K.JobId AND A.事業番号 = K.事業番号 "
         "AND MID(A.路線番号,3,4) = MID(K.路線番号,3,4) AND A.DataKubun = K.DataKubun))",
         {"1", "3", "4"}},
        {"DELETE * FROM [R] K WHERE K.SaveOrder > 2", {"1", "2"}},
        {"DELETE FROM R AS K WHERE K.SaveOrder = 1", {"2", "3", "4"}},
        {"DELETE * FROM R WHERE SaveOrder <> 2", {"2"}},
        {"DELETE FROM R", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        DBEngine::Workspaces(0).BeginTrans();
        db.Execute(c.sql);
        EXPECT_EQ(orders("SELECT SaveOrder FROM R ORDER BY SaveOrder"), c.left);
        DBEngine::Workspaces(0).Rollback();
    }
}

// A value closed by a quote may run into the next word ("'x'AND"); with placeholders
// that becomes "?AND", which must still bind as one value followed by the word.
TEST_F(DaoStatements, PlaceholderGluedToTheNextWord) {
    EXPECT_EQ(orders("SELECT * FROM R WHERE 事業番号 = ?AND JobId = ?ORDER BY SaveOrder DESC",
                     {vb::Variant("P1"), vb::Variant("A")}),
              (Strings{"3", "2", "1"}));
    EXPECT_EQ(orders("SELECT * FROM R WHERE JobId ='B'AND 事業番号 ='P1'"), (Strings{"4"}));
    db.Execute("DELETE FROM R WHERE 事業番号 = ?AND JobId = ?", {vb::Variant("P1"), vb::Variant("A")});
    EXPECT_EQ(db.RecordsAffected(), 3);
}

// A placeholder numbered by the caller takes the value of its number wherever it stands,
// once bound however often it is used; a statement mixing the two forms, leaving a number
// out or naming its values is refused, and the values given must be the values used.
TEST_F(DaoStatements, NumberedPlaceholders) {
    const Params aP1{vb::Variant("A"), vb::Variant("P1")};
    struct Read {
        const char* sql;
        Params params;
        Strings orders;
    };
    const Read reads[] = {
        {"SELECT * FROM R WHERE 事業番号 = ?2 AND JobId = ?1 ORDER BY SaveOrder", aP1, {"1", "2", "3"}},
        {"SELECT * FROM R WHERE JobId = ?1AND 事業番号 = ?2ORDER BY SaveOrder DESC", aP1, {"3", "2", "1"}},
        {"SELECT * FROM R WHERE JobId = ?1 OR 鎖部No = ?1 OR 鎖部数 = ?1 ORDER BY SaveOrder", {vb::Variant("B")},
         {"4"}},
        {"SELECT * FROM R WHERE SaveOrder BETWEEN ?2 AND ?1 ORDER BY SaveOrder", {vb::Variant(3), vb::Variant(2)},
         {"2", "3"}},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(r.sql);
        EXPECT_EQ(orders(r.sql, r.params), r.orders);
    }

    // An update that writes a value and compares with it binds it once.
    db.Execute("UPDATE R SET 鎖部数 = ?1 WHERE SaveOrder = ?2 AND NOT (鎖部数 IS ?1)",
               {vb::Variant("11"), vb::Variant(1)});
    EXPECT_EQ(db.RecordsAffected(), 1);
    db.Execute("UPDATE R SET 鎖部数 = ?1 WHERE SaveOrder = ?2 AND NOT (鎖部数 IS ?1)",
               {vb::Variant("11"), vb::Variant(1)});
    EXPECT_EQ(db.RecordsAffected(), 0);
    EXPECT_EQ(orders("SELECT * FROM R WHERE 鎖部数 = '11'"), (Strings{"1"}));

    struct Refused {
        const char* sql;
        Params params;
        long error;
    };
    const Refused refused[] = {
        {"DELETE FROM R WHERE JobId = ?1 AND 事業番号 = ?", aP1, 3075},  // both forms
        {"DELETE FROM R WHERE JobId = ? AND 事業番号 = ?2", aP1, 3075},
        {"DELETE FROM R WHERE JobId = ?2", aP1, 3075},                    // number 1 left out
        {"DELETE FROM R WHERE JobId = ?0", {vb::Variant("A")}, 3075},
        {"DELETE FROM R WHERE JobId = ?32767", {vb::Variant("A")}, 3075},
        {"DELETE FROM R WHERE JobId = ?0000001", {vb::Variant("A")}, 3075},
        {"DELETE FROM R WHERE JobId = :job", {vb::Variant("A")}, 3075},
        {"DELETE FROM R WHERE JobId = @job", {vb::Variant("A")}, 3075},
        {"DELETE FROM R WHERE JobId = ?1 AND 事業番号 = ?2", {vb::Variant("A")}, 3061},  // too few
        {"DELETE FROM R WHERE JobId = ?1", aP1, 3001},                                   // too many
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.sql);
        expectError(r.error, [&] { db.Execute(r.sql, r.params); });
        // The same condition read by a recordset ("DELETE FROM R" is 13 characters).
        expectError(r.error, [&] { orders("SELECT * FROM R" + std::string(r.sql).substr(13), r.params); });
    }
    EXPECT_EQ(orders("SELECT * FROM R ORDER BY SaveOrder"), (Strings{"1", "2", "3", "4"}));
}

// A positional INSERT whose value count differs from the table's columns fails with
// the engine's error, and nothing is written.
TEST_F(DaoStatements, InsertValueCountMismatch) {
    const char* bad[] = {
        "INSERT INTO E VALUES ('A', 'P1', '00010001')",
        "INSERT INTO E VALUES ('A', 'P1', '00010001', '0', 'x')",
        "INSERT INTO E (JobId, 事業番号) VALUES ('A')",
    };
    for (auto sql : bad) {
        SCOPED_TRACE(sql);
        expectError(3346, [&] { db.Execute(sql); });
    }
    EXPECT_EQ(vb::CStr(db.OpenRecordset("SELECT COUNT(*) AS n FROM E").Fields("n").Value()), "2");
}

// Conditions and orderings as the programs write them.
TEST_F(DaoStatements, ConditionsOfThePrograms) {
    struct Case {
        const char* sql;
        Strings saveOrders;
    };
    const Case cases[] = {
        // A comparison with Null never holds: only kind "0" rows come back.
        {"SELECT * FROM R WHERE (DataKubun = '0' OR DataKubun = NULL) ORDER BY SaveOrder", {"1", "2"}},
        {"SELECT * FROM R WHERE (DataKubun = '0' OR DataKubun IS NULL) ORDER BY SaveOrder", {"1", "2", "4"}},
        // Closing rows end in 999.
        {"SELECT * FROM R WHERE RIGHT(鎖部No,3) <> '999' ORDER BY SaveOrder", {"1", "3"}},
        {"SELECT * FROM R WHERE MID(路線番号,3,4) = '0300' ORDER BY SaveOrder", {"4"}},
        // Chain counts stored as text order by their numeric value.
        {"SELECT * FROM R ORDER BY val(鎖部数)", {"4", "2", "1", "3"}},
        {"SELECT * FROM R ORDER BY 鎖部数", {"4", "1", "3", "2"}},
        {"SELECT DISTINCTROW * FROM R WHERE JobId = 'a' AND SaveOrder BETWEEN 3 And 1 ORDER BY SaveOrder",
         {"1", "2", "3"}},
        {"SELECT DISTINCT R.SaveOrder FROM R WHERE JobId ='B' WITH OWNERACCESS OPTION;", {"4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(orders(c.sql), c.saveOrders);
    }
}

}  // namespace
