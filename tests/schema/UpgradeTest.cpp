// The upgrades of a job database made by an earlier release, through the one entry point:
// every old layout ends in the master's layout with its rows kept, a second run changes
// nothing, and a step that fails is undone and names its table.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "dao/Dao.h"
#include "schema/Schema.h"
#include "schema/Upgrade.h"
#include "vb/Conversion.h"

namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

// The layout of a database as SQLite reports it: PRAGMA table_info of every table, then
// every index with its uniqueness, whether it is partial, and its columns. One line per
// column or index.
Lines layoutOf(const std::string& path) {
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    Lines out;
    const char* queries[] = {
        "SELECT m.name || '|' || p.cid || '|' || p.name || '|' || p.type || '|' || p.\"notnull\" || '|' || "
        "IFNULL(p.dflt_value, '-') || '|' || p.pk FROM sqlite_master m, pragma_table_info(m.name) p "
        "WHERE m.type = 'table' ORDER BY m.name, p.cid",
        "SELECT m.tbl_name || '|' || m.name || '|' || l.\"unique\" || '|' || l.partial || '|' || "
        "(SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_index_info(m.name) ORDER BY seqno)) "
        "FROM sqlite_master m, pragma_index_list(m.tbl_name) l WHERE m.type = 'index' AND l.name = m.name "
        "ORDER BY m.name",
    };
    for (const char* q : queries) {
        sqlite3_stmt* st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(raw, q, -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return out;
}

class SchemaUpgrade : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("ravo_upgrade_" + std::to_string(::getpid()) + "_" + info->name());
        for (char& c : dirName = dir.filename().string())
            if (c == '/') c = '_';
        dir = dir.parent_path() / dirName;
        fs::remove_all(dir);
        fs::create_directories(dir);
        masterPath = (dir / "master.mdb").string();
        schema::createMaster(masterPath);
        path = (dir / "RAVOBASE.mdb").string();
        schema::createMaster(path);
        db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
    }
    void TearDown() override {
        dao::DBEngine::Workspaces(0).Close();
        fs::remove_all(dir);
    }
    void run(const std::vector<std::string>& statements) {
        for (const std::string& s : statements) db.Execute(s);
    }
    // The values of the named columns of every row of a table, as text ("" for Null), one line a row.
    Lines rows(const std::string& table, const std::string& columns) {
        Lines out;
        dao::Recordset rs = db.OpenRecordset("SELECT " + columns + " FROM " + table + " ORDER BY rowid", dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::string line;
            for (int i = 0; i < rs.Fields().Count(); ++i) {
                const vb::Variant v = rs.Fields(i).Value();
                line += (i ? "," : "") + (v.isNull() ? std::string() : vb::CStr(v));
            }
            out.push_back(line);
        }
        rs.Close();
        return out;
    }
    dao::FieldDef field(const std::string& table, const std::string& column) {
        return db.TableDefs()(table).Fields()(column);
    }

    fs::path dir;
    std::string dirName;
    std::string masterPath;
    std::string path;
    dao::Database db;
};

// One row in each table that an upgrade touches, written into the current master before
// the layout is taken back.
const std::vector<std::string> kRows = {
    "INSERT INTO EditTextData (RECNO, JobId, 水準点, 往復点数, 比高Ⅰ, 水準点種別) VALUES (1, 'A', '1-2', '123', 1.5, 'L0')",
    "INSERT INTO Rireki (JobId, RecNo, 等級, 標石番号, 新点緯度_秒, 新点経度_秒, 水準点種別, 測定方法) "
    "VALUES ('A', 1, '3', '5', 12, 13, 'L0', 2)",
    "INSERT INTO ZenkaiData (JobId, FilName, 等級標石番号, SaveOrder) VALUES ('A', 'f', '1-2345', 7)",
    "INSERT INTO KansokuHead (JobId, 事業番号, 路線番号) VALUES ('A', '123456789', 'R1')",
    "INSERT INTO KansokuSeikaDataHKSNB (JobId, SaveOrder, RosenEndFlg) VALUES ('A', 1, '-1')",
    "INSERT INTO HendokansokuboData (JobId, SaveOrder, RosenEndFlg) VALUES ('A', 1, '-3')",
    "INSERT INTO EditData (JobId, 鎖部No, 事業番号, 路線番号, 観測日, GroupCount) VALUES ('A', '1', 'P', 'R', '2024/01/01', 1)",
    "INSERT INTO KansokuSeikaData (JobId, SaveOrder, 標高, 標高区分) VALUES ('A', 1, '10.2000', '2')",
};

// What the rows read after the upgrade, by table, with the columns that the older
// layout lacked read as Null.
struct Kept {
    const char* table;
    const char* columns;
    const char* current;  // the row as the master holds it
};
const Kept kKept[] = {
    {"EditTextData", "JobId,水準点,往復点数,比高Ⅰ,水準点種別", "A,1-2,123,1.5,L0"},
    {"Rireki", "JobId,等級,標石番号,新点緯度_秒,新点経度_秒,水準点種別,測定方法", "A,3,5,12,13,L0,2"},
    {"ZenkaiData", "JobId,FilName,等級標石番号,SaveOrder", "A,f,1-2345,7"},
    {"KansokuHead", "JobId,事業番号,路線番号", "A,123456789,R1"},
    {"KansokuSeikaDataHKSNB", "JobId,SaveOrder,RosenEndFlg", "A,1,-1"},
    {"HendokansokuboData", "JobId,SaveOrder,RosenEndFlg", "A,1,-3"},
    {"EditData", "JobId,鎖部No,GroupCount", "A,1,1"},
    {"KansokuSeikaData", "JobId,SaveOrder,標高,標高区分", "A,1,10.2000,2"},
};

// The statements that take a current database back to an older layout. Dropped
// columns are the last of their tables, as an older release lacked them.
namespace older {
const Lines editTextKind = {"ALTER TABLE EditTextData DROP COLUMN 水準点種別"};
const Lines setupCountOfThree = {"ALTER TABLE EditTextData ALTER COLUMN 往復点数 TEXT(3)"};
const Lines rirekiFirstRelease = {"ALTER TABLE Rireki DROP COLUMN 測定方法", "ALTER TABLE Rireki DROP COLUMN 水準点種別",
                                 "ALTER TABLE Rireki ALTER COLUMN 等級 LONG",
                                 "ALTER TABLE Rireki ALTER COLUMN 新点緯度_秒 LONG",
                                 "ALTER TABLE Rireki ALTER COLUMN 新点経度_秒 LONG"};
const Lines rirekiBeforeMethod = {"ALTER TABLE Rireki DROP COLUMN 測定方法",
                                 "ALTER TABLE Rireki ALTER COLUMN 新点緯度_秒 SINGLE",
                                 "ALTER TABLE Rireki ALTER COLUMN 新点経度_秒 SINGLE"};
const Lines zenkaiBeforeSaveOrder = {"ALTER TABLE ZenkaiData DROP COLUMN SaveOrder",
                                    "ALTER TABLE ZenkaiData ALTER COLUMN 等級標石番号 TEXT(20)"};
const Lines headBeforeRoute = {"ALTER TABLE KansokuHead DROP COLUMN 路線番号"};
const Lines booksBeforeRouteEnd = {"ALTER TABLE KansokuSeikaDataHKSNB DROP COLUMN RosenEndFlg",
                                  "ALTER TABLE HendokansokuboData DROP COLUMN RosenEndFlg"};
const Lines editDataWithoutKey = {"DROP INDEX PrimaryKey ON EditData"};
const Lines editDataKeyNotUnique = {"DROP INDEX PrimaryKey ON EditData",
                                   "CREATE INDEX PrimaryKey ON EditData (JobId,事業番号,路線番号,観測日,鎖部No,GroupCount)"};
const Lines editDataKeyOfFewerColumns = {"DROP INDEX PrimaryKey ON EditData",
                                        "CREATE INDEX PrimaryKey ON EditData (JobId,事業番号) WITH PRIMARY"};
const Lines resultsWithoutProjectIndex = {"DROP INDEX KansokuSeikaDataProjects ON KansokuSeikaData"};
const Lines correctionTableDateOfTen = {"ALTER TABLE HendHoseiChiHyouDataRpt ALTER COLUMN 基準観測日 TEXT(10)"};
const Lines resultsWithoutHeightSource = {"ALTER TABLE KansokuSeikaData DROP COLUMN 標高区分"};

Lines join(std::initializer_list<const Lines*> parts) {
    Lines out;
    for (const Lines* p : parts) out.insert(out.end(), p->begin(), p->end());
    return out;
}
}  // namespace older

// The project-number index of the results, partial, as the master declares it.
const std::string kProjectIndex =
    "CREATE INDEX KansokuSeikaDataProjects ON KansokuSeikaData (JobId,事業番号) WHERE 事業番号 = 事業番号";

struct OldLayout {
    const char* name;
    Lines older;       // statements that make the old layout from the current one
    Lines statements;  // what the upgrade runs
    std::map<std::string, std::string> rowsAfter;  // tables whose row reads otherwise than the master's
};

void PrintTo(const OldLayout& c, std::ostream* os) { *os << c.name; }

class SchemaOldLayouts : public SchemaUpgrade, public ::testing::WithParamInterface<OldLayout> {};

TEST_P(SchemaOldLayouts, EndInTheMastersLayoutKeepingTheRowsAndASecondRunChangesNothing) {
    const OldLayout& c = GetParam();
    run(kRows);
    run(c.older);

    EXPECT_EQ(schema::upgradeJobDatabase(db), c.statements);

    db.Close();
    EXPECT_EQ(layoutOf(path), layoutOf(masterPath));
    db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
    for (const Kept& k : kKept) {
        const auto other = c.rowsAfter.find(k.table);
        EXPECT_EQ(rows(k.table, k.columns), Lines{other == c.rowsAfter.end() ? k.current : other->second}) << k.table;
    }

    EXPECT_TRUE(schema::upgradeJobDatabase(db).empty());
    db.Close();
    EXPECT_EQ(layoutOf(path), layoutOf(masterPath));
}

INSTANTIATE_TEST_SUITE_P(
    Upgrades, SchemaOldLayouts,
    ::testing::Values(
        OldLayout{"Current", {}, {}, {}},
        OldLayout{"EditTextDataWithoutBenchmarkKind", older::editTextKind,
                  {"ALTER TABLE EditTextData ADD COLUMN 水準点種別 TEXT(2)"},
                  {{"EditTextData", "A,1-2,123,1.5,"}}},
        OldLayout{"SetupCountOfThree", older::setupCountOfThree,
                  {"ALTER TABLE EditTextData ALTER COLUMN 往復点数 TEXT(4)"}, {}},
        OldLayout{"RirekiOfTheFirstRelease", older::rirekiFirstRelease,
                  {"ALTER TABLE Rireki ADD COLUMN 水準点種別 TEXT(2)", "ALTER TABLE Rireki ALTER COLUMN 等級 TEXT(1)",
                   "ALTER TABLE Rireki ADD COLUMN 測定方法 SHORT", "ALTER TABLE Rireki ALTER COLUMN 新点緯度_秒 DOUBLE",
                   "ALTER TABLE Rireki ALTER COLUMN 新点経度_秒 DOUBLE"},
                  {{"Rireki", "A,3,5,12,13,,"}}},
        OldLayout{"RirekiBeforeTheMeasuringMethod", older::rirekiBeforeMethod,
                  {"ALTER TABLE Rireki ADD COLUMN 測定方法 SHORT", "ALTER TABLE Rireki ALTER COLUMN 新点緯度_秒 DOUBLE",
                   "ALTER TABLE Rireki ALTER COLUMN 新点経度_秒 DOUBLE"},
                  {{"Rireki", "A,3,5,12,13,L0,"}}},
        OldLayout{"ZenkaiDataBeforeSaveOrder", older::zenkaiBeforeSaveOrder,
                  {"ALTER TABLE ZenkaiData ADD COLUMN SaveOrder LONG",
                   "ALTER TABLE ZenkaiData ALTER COLUMN 等級標石番号 TEXT(13)"},
                  {{"ZenkaiData", "A,f,1-2345,"}}},
        OldLayout{"KansokuHeadWithoutRouteNumber", older::headBeforeRoute,
                  {"ALTER TABLE KansokuHead ADD COLUMN 路線番号 TEXT(8)"}, {{"KansokuHead", "A,123456789,"}}},
        OldLayout{"VariationBooksWithoutRouteEnd", older::booksBeforeRouteEnd,
                  {"ALTER TABLE KansokuSeikaDataHKSNB ADD COLUMN RosenEndFlg TEXT(2)",
                   "ALTER TABLE HendokansokuboData ADD COLUMN RosenEndFlg TEXT(2)"},
                  {{"KansokuSeikaDataHKSNB", "A,1,"}, {"HendokansokuboData", "A,1,"}}},
        OldLayout{"EditDataWithoutItsKey", older::editDataWithoutKey,
                  {"CREATE INDEX PrimaryKey ON EditData (JobId,事業番号,路線番号,観測日,鎖部No,GroupCount) WITH PRIMARY"},
                  {}},
        OldLayout{"EditDataKeyNotUnique", older::editDataKeyNotUnique,
                  {"DROP INDEX PrimaryKey ON EditData",
                   "CREATE INDEX PrimaryKey ON EditData (JobId,事業番号,路線番号,観測日,鎖部No,GroupCount) WITH PRIMARY"},
                  {}},
        OldLayout{"EditDataKeyOfFewerColumns", older::editDataKeyOfFewerColumns,
                  {"DROP INDEX PrimaryKey ON EditData",
                   "CREATE INDEX PrimaryKey ON EditData (JobId,事業番号,路線番号,観測日,鎖部No,GroupCount) WITH PRIMARY"},
                  {}},
        OldLayout{"ResultsWithoutTheirProjectIndex", older::resultsWithoutProjectIndex, {kProjectIndex}, {}},
        OldLayout{"CorrectionTableReferenceDateOfTen", older::correctionTableDateOfTen,
                  {"ALTER TABLE HendHoseiChiHyouDataRpt ALTER COLUMN 基準観測日 TEXT(255)"}, {}},
        // Results saved before they recorded where each height comes from: Null, read by the
        // heights until the next levelling save.
        OldLayout{"ResultsWithoutTheirHeightSource", older::resultsWithoutHeightSource,
                  {"ALTER TABLE KansokuSeikaData ADD COLUMN 標高区分 TEXT(1)"},
                  {{"KansokuSeikaData", "A,1,10.2000,"}}},
        OldLayout{"EveryUpgradeMissing",
                  older::join({&older::editTextKind, &older::setupCountOfThree, &older::rirekiFirstRelease,
                               &older::zenkaiBeforeSaveOrder, &older::headBeforeRoute, &older::booksBeforeRouteEnd,
                               &older::editDataKeyNotUnique, &older::resultsWithoutProjectIndex,
                               &older::resultsWithoutHeightSource}),
                  {"ALTER TABLE EditTextData ADD COLUMN 水準点種別 TEXT(2)",
                   "ALTER TABLE EditTextData ALTER COLUMN 往復点数 TEXT(4)",
                   "ALTER TABLE Rireki ADD COLUMN 水準点種別 TEXT(2)", "ALTER TABLE Rireki ALTER COLUMN 等級 TEXT(1)",
                   "ALTER TABLE Rireki ADD COLUMN 測定方法 SHORT", "ALTER TABLE Rireki ALTER COLUMN 新点緯度_秒 DOUBLE",
                   "ALTER TABLE Rireki ALTER COLUMN 新点経度_秒 DOUBLE",
                   "ALTER TABLE ZenkaiData ADD COLUMN SaveOrder LONG",
                   "ALTER TABLE ZenkaiData ALTER COLUMN 等級標石番号 TEXT(13)",
                   "ALTER TABLE KansokuHead ADD COLUMN 路線番号 TEXT(8)",
                   "ALTER TABLE KansokuSeikaDataHKSNB ADD COLUMN RosenEndFlg TEXT(2)",
                   "ALTER TABLE HendokansokuboData ADD COLUMN RosenEndFlg TEXT(2)", "DROP INDEX PrimaryKey ON EditData",
                   "CREATE INDEX PrimaryKey ON EditData (JobId,事業番号,路線番号,観測日,鎖部No,GroupCount) WITH PRIMARY",
                   kProjectIndex, "ALTER TABLE KansokuSeikaData ADD COLUMN 標高区分 TEXT(1)"},
                  {{"EditTextData", "A,1-2,123,1.5,"},
                   {"KansokuSeikaData", "A,1,10.2000,"},
                   {"Rireki", "A,3,5,12,13,,"},
                   {"ZenkaiData", "A,f,1-2345,"},
                   {"KansokuHead", "A,123456789,"},
                   {"KansokuSeikaDataHKSNB", "A,1,"},
                   {"HendokansokuboData", "A,1,"}}}),
    [](const ::testing::TestParamInfo<OldLayout>& info) { return std::string(info.param.name); });

// Checks that look at a property of the column and nothing else: a grade that is text of
// another size stays as it is; only the latitude seconds' type decides about both.
TEST_F(SchemaUpgrade, AStepLooksOnlyAtWhatItChecks) {
    run({"ALTER TABLE Rireki ALTER COLUMN 等級 TEXT(2)", "ALTER TABLE Rireki ALTER COLUMN 新点経度_秒 SINGLE",
         "INSERT INTO Rireki (JobId, 等級) VALUES ('A', '12')"});
    EXPECT_TRUE(schema::upgradeJobDatabase(db).empty());
    EXPECT_EQ(field("Rireki", "等級").Size, 2);
    EXPECT_EQ(field("Rireki", "新点経度_秒").Type, dao::dbSingle);
    EXPECT_EQ(rows("Rireki", "等級"), Lines{"12"});
}

// The history table of an older release: the measuring method is added when missing, and
// both seconds columns become DOUBLE when the latitude's are not; only what is missing runs.
TEST_F(SchemaUpgrade, RirekiGetsOnlyWhatItLacks) {
    const std::string base =
        "CREATE TABLE Rireki (JobId TEXT(1), RecNo LONG, 等級 TEXT(1), 標石番号 TEXT(255), 変更コード LONG, 年号 LONG, "
        "年月日 TEXT(6), 旧点標高 DOUBLE, 新点標高 DOUBLE, 新点緯度_度 LONG, 新点緯度_分 LONG, 新点緯度_秒 %s, "
        "新点経度_度 LONG, 新点経度_分 LONG, 新点経度_秒 %s, 新点重力値 DOUBLE, 水準点種別 TEXT(2)%s)";
    auto make = [&](const char* seconds, const char* method) {
        db.Execute("DROP TABLE Rireki");
        char sql[1024];
        std::snprintf(sql, sizeof sql, base.c_str(), seconds, seconds, method);
        db.Execute(sql);
    };
    make("LONG", "");
    db.Execute("INSERT INTO Rireki VALUES ('A', 1, '1', '5', 1, 4, '010101', 1, 1, 35, 1, 12, 139, 1, 13, 1, 'L0')");
    EXPECT_EQ(schema::upgradeJobDatabase(db),
              (Lines{"ALTER TABLE Rireki ADD COLUMN 測定方法 SHORT", "ALTER TABLE Rireki ALTER COLUMN 新点緯度_秒 DOUBLE",
                     "ALTER TABLE Rireki ALTER COLUMN 新点経度_秒 DOUBLE"}));
    EXPECT_TRUE(schema::upgradeJobDatabase(db).empty());
    EXPECT_EQ(rows("Rireki", "JobId,RecNo,水準点種別,等級,標石番号,測定方法"), (Lines{"A,1,L0,1,5,"}));

    make("LONG", ", 測定方法 SHORT");
    EXPECT_EQ(schema::upgradeJobDatabase(db), (Lines{"ALTER TABLE Rireki ALTER COLUMN 新点緯度_秒 DOUBLE",
                                                     "ALTER TABLE Rireki ALTER COLUMN 新点経度_秒 DOUBLE"}));
    make("DOUBLE", ", 測定方法 SHORT");
    EXPECT_TRUE(schema::upgradeJobDatabase(db).empty());
}

// Tables looked up without regard to case, as the engine names them: a job whose tables are
// stored under other cases is checked and upgraded like any other, and a second run finds
// nothing to do.
TEST_F(SchemaUpgrade, TablesStoredUnderAnotherCaseAreUpgradedToo) {
    run({"ALTER TABLE Rireki DROP COLUMN 測定方法", "ALTER TABLE KansokuHead DROP COLUMN 路線番号"});
    db.Close();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "ALTER TABLE Rireki RENAME TO r; ALTER TABLE r RENAME TO RIREKI; "
                                "ALTER TABLE KansokuHead RENAME TO h; ALTER TABLE h RENAME TO kansokuhead",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_close(raw);
    db = dao::DBEngine::Workspaces(0).OpenDatabase(path);

    EXPECT_EQ(schema::upgradeJobDatabase(db),
              (Lines{"ALTER TABLE Rireki ADD COLUMN 測定方法 SHORT", "ALTER TABLE KansokuHead ADD COLUMN 路線番号 TEXT(8)"}));
    EXPECT_TRUE(schema::upgradeJobDatabase(db).empty());
    EXPECT_TRUE(schema::hasColumn(db, "rireki", "測定方法"));
    EXPECT_TRUE(schema::hasColumn(db, "KANSOKUHEAD", "路線番号"));
    EXPECT_EQ(field("Rireki", "測定方法").Type, dao::dbInteger);
    EXPECT_EQ(field("KansokuHead", "路線番号").Size, 8);
}

// The lines of a layout that belong to one table.
Lines linesOf(const Lines& layout, const std::string& table) {
    Lines out;
    for (const std::string& l : layout)
        if (l.rfind(table + "|", 0) == 0) out.push_back(l);
    return out;
}

// A step that fails leaves its table as it was and names it; the steps before it stay
// applied, and none after it runs.
TEST_F(SchemaUpgrade, AFailingStepIsUndoneAndNamesItsTable) {
    struct Column {
        const char* table;
        const char* column;
    };
    struct Case {
        const char* name;
        Lines older;
        const char* table;
        bool whileChecking;
        long number;
        Column applied;  // added back by a step before the failing one
        Column notRun;   // left missing: its step comes after the failing one
    } cases[] = {
        {"missing table",
         {"ALTER TABLE EditTextData DROP COLUMN 水準点種別", "ALTER TABLE ZenkaiData DROP COLUMN SaveOrder",
          "DROP TABLE Rireki"},
         "Rireki", true, 3265, {"EditTextData", "水準点種別"}, {"ZenkaiData", "SaveOrder"}},
        // SaveOrder is added, then 等級標石番号 is not there to be altered.
        {"missing checked column",
         {"ALTER TABLE KansokuHead DROP COLUMN 路線番号", "ALTER TABLE ZenkaiData DROP COLUMN SaveOrder",
          "ALTER TABLE ZenkaiData DROP COLUMN 等級標石番号"},
         "ZenkaiData", false, 3265, {"ZenkaiData", "SaveOrder"}, {"KansokuHead", "路線番号"}},
        // The latitude is altered, then the longitude is not there: the latitude goes back.
        {"second column of a step missing",
         {"ALTER TABLE EditTextData DROP COLUMN 水準点種別", "ALTER TABLE ZenkaiData DROP COLUMN SaveOrder",
          "ALTER TABLE Rireki ALTER COLUMN 新点緯度_秒 SINGLE", "ALTER TABLE Rireki DROP COLUMN 新点経度_秒"},
         "Rireki", false, 3265, {"EditTextData", "水準点種別"}, {"ZenkaiData", "SaveOrder"}},
        // Two sections repeat the key: the unique key cannot be made.
        {"rows repeat the key",
         {"ALTER TABLE HendokansokuboData DROP COLUMN RosenEndFlg", "DROP INDEX PrimaryKey ON EditData",
          "CREATE INDEX PrimaryKey ON EditData (JobId,事業番号)",
          "INSERT INTO EditData (JobId, 事業番号, 路線番号, 観測日, 鎖部No, GroupCount) VALUES ('A','P','R','D','1',1)",
          "INSERT INTO EditData (JobId, 事業番号, 路線番号, 観測日, 鎖部No, GroupCount) VALUES ('A','P','R','D','1',1)"},
         "EditData", false, 3022, {"HendokansokuboData", "RosenEndFlg"}, {"", ""}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / ("case" + std::to_string(++n) + ".mdb")).string();
        schema::createMaster(path);
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(path);
        for (const std::string& s : c.older) d.Execute(s);
        d.Close();
        const Lines before = layoutOf(path);
        d = dao::DBEngine::Workspaces(0).OpenDatabase(path);
        try {
            schema::upgradeJobDatabase(d);
            ADD_FAILURE() << "no failure";
        } catch (const schema::UpgradeFailed& e) {
            EXPECT_EQ(e.table, c.table);
            EXPECT_EQ(e.whileChecking, c.whileChecking);
            EXPECT_EQ(e.Number, c.number) << e.Description;
            EXPECT_EQ(e.Description.rfind(std::string(c.table) + ": ", 0), 0u) << e.Description;
        }
        EXPECT_TRUE(schema::hasColumn(d, c.applied.table, c.applied.column));
        if (*c.notRun.table) {
            EXPECT_FALSE(schema::hasColumn(d, c.notRun.table, c.notRun.column));
        }
        d.Close();
        const Lines after = layoutOf(path);
        // The failing table, its columns and indexes, as it was (but for a column that an
        // earlier step of the same table added).
        Lines kept = linesOf(after, c.table);
        if (std::string(c.applied.table) == c.table)
            std::erase_if(kept, [&](const std::string& l) { return l.find(std::string("|") + c.applied.column + "|") != std::string::npos; });
        EXPECT_EQ(kept, linesOf(before, c.table));
    }
}

// The results' project index only makes a read quicker: a job where it cannot be made is
// upgraded in every other step all the same, and left without it.
TEST_F(SchemaUpgrade, AProjectIndexThatCannotBeMadeFailsNothing) {
    struct Case {
        const char* name;
        Lines older;
    } cases[] = {
        {"results table missing", {"DROP TABLE KansokuSeikaData"}},
        {"project column missing",
         {"DROP INDEX KansokuSeikaDataProjects ON KansokuSeikaData", "ALTER TABLE KansokuSeikaData DROP COLUMN 事業番号"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / ("noindex" + std::to_string(++n) + ".mdb")).string();
        schema::createMaster(path);
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(path);
        d.Execute("ALTER TABLE EditTextData DROP COLUMN 水準点種別");
        for (const std::string& s : c.older) d.Execute(s);
        EXPECT_NO_THROW(schema::upgradeJobDatabase(d));
        EXPECT_TRUE(schema::hasColumn(d, "EditTextData", "水準点種別"));
        d.Close();
        for (const std::string& l : layoutOf(path)) EXPECT_EQ(l.find("KansokuSeikaDataProjects"), std::string::npos) << l;
    }
}

}  // namespace
