// The master database as the build makes it: every table, the stored column order
// of the tables that statements fill by position, kinds and sizes as the database
// layer reports them, the EditData key and autonumber, no shipped rows; and the
// program-folder fixture that the programs' tests build on.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QStringEncoder>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dao/Dao.h"
#include "schema/Rows.h"
#include "schema/Schema.h"
#include "support/ProgramFolder.h"
#include "vb/Conversion.h"

namespace {

namespace fs = std::filesystem;

// Checks the database that the schema script produces, the script and its splitter, and the
// program-folder fixture that other tests use. The lists kTables, kOrdered and kKinds hold the
// expected layout, written out by hand, so a change to the schema must be made here too.
// SchemaMaster tests read and write a private copy of the built master. The other tests work on
// the script text alone or let ProgramFolder build job databases, then read the results back
// through dao or as raw file bytes.
const std::string kBuiltMaster = std::string(RAVO_BINARY_DIR) + "/RAVOBASE.mdb";

// Makes a path from UTF-8 text. A path built from a plain std::string would be read in the
// system's narrow encoding, which on Windows need not be UTF-8.
fs::path u8(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

// Every table of the job database.
const std::vector<std::string> kTables = {
    "A_ExePath", "ArgTable", "ComJigyoBangoMst", "ComKansokushameiMst", "ComRosenBangoMst",
    "ComShiyouHyoushakuMeiMst", "ComShiyouKIkaimeiMst", "DaenHoseiChiHyouData",
    "DaenHoseiChiHyouRpt", "DaneHoseiChiHyouCap", "EditData", "EditTextData",
    "HendHoseiChiHyouDataRpt", "HendKnsbGraph", "HendKnsbRpt", "HendokansokuboData",
    "HensaKansokuDet", "HensaKansokuDetRpt", "HensaKansokuFoot", "HensaKansokuFootRpt",
    "HensaKansokuHead", "HensaKansokuHeadRpt", "HensaZensenDet", "HensaZensenDetRpt",
    "HensaZensenFoot", "HensaZensenFootRpt", "HyousekiNo", "JobData", "KansokuData",
    "KansokuHead", "KansokuKikan", "KansokuSeikaData", "KansokuSeikaDataDaen",
    "KansokuSeikaDataHend", "KansokuSeikaDataHKSNB", "KansokuSeikaDataSeihyou",
    "KansokuSeikaDataTanrosen", "Knsb_MinValue", "Rireki", "RirekiData", "RirekiHead",
    "SeikaHendKnsbRpt", "SeikahyouData", "SeikahyouFoot", "SeikahyouHead", "SeikahyouHendData",
    "SeikahyouHendFoot", "SeikahyouHendHead", "ShuboData", "ShuboDataPrint", "SokuhoData",
    "SokuhoHead", "SokuhoHendouData", "SokuhouGraph", "SokuhouRenzokuHendouGraph",
    "TBL_MEMORI", "wSeidoKanri", "wSeikahyouHyousi", "wSeikahyouUra", "wShuboHyousi",
    "wSokuhouBessi", "ZenkaiData", "ZenkaiHendouryouMemori", "ZenkaiHyoukouMemori",
};

// Tables that statements fill by position (no column list): their stored order.
struct Ordered {
    const char* table;
    // The full list in stored order. A column missing here fails the comparison just as a
    // misplaced one does.
    std::vector<std::string> columns;
};
// A statement such as INSERT INTO HyousekiNo VALUES (?, ?, ?) names no columns, so a moved column
// would silently take another one's value. That is why the order of these tables is fixed here.
const std::vector<Ordered> kOrdered = {
    {"A_ExePath", {"Exe_Path", "Exe_Dir"}},
    {"ComJigyoBangoMst",
     {"JobId", "等級名", "地区名", "地区名漢字", "事業番号A", "事業番号B", "事業番号C", "事業番号D", "事業番号E",
      "事業番号F", "事業番号"}},
    {"ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名", "観測者名漢字"}},
    {"ComRosenBangoMst", {"JobId", "路線_分類番号", "基本路線番号", "枝番", "路線番号"}},
    {"ComShiyouHyoushakuMeiMst",
     {"JobId", "使用標尺名_分類番号", "使用標尺名", "A標尺番号", "B標尺番号", "膨張係数", "膨張べき数", "膨張定数"}},
    {"ComShiyouKIkaimeiMst", {"JobId", "使用機械名_分類番号", "使用機械名", "使用機械番号"}},
    {"DaenHoseiChiHyouData",
     {"JobId", "SaveOrder", "事業番号", "路線番号", "自首末地", "至首末地", "自水準点番号", "至水準点番号", "B1",
      "B2", "B1_B2", "B1plusB2", "H", "k", "CalK", "DataKubun"}},
    {"EditTextData",
     {"RECNO", "JobId", "事業番号", "路線番号", "観測者", "使用測器", "使用標尺", "観測日", "水準点等級", "水準点",
      "距離", "往復点数", "比高Ⅰ", "比高Ⅱ", "温度", "新旧区分", "DataKubun", "水準点種別"}},
    {"HyousekiNo", {"JobId", "標石番号", "標石番号Dum"}},
    {"JobData", {"JobId", "地区名", "地区名漢字", "Tokyu", "JikkouFlg"}},
    {"KansokuHead",
     {"JobId", "事業番号", "事業番号A", "路線_分類番号", "観測者名_分類番号", "使用機械名_分類番号", "使用標尺名_分類番号",
      "速報No", "年号漢字", "観測者名", "使用機械名", "使用標尺名", "膨張係数", "膨張べき数", "膨張定数", "観測年",
      "観測前年", "路線番号"}},
    {"KansokuKikan",
     {"JobId", "観測簿種類", "変動観測簿No", "新観測年月From", "新観測年月To", "旧観測年月From", "旧観測年月To"}},
    {"KansokuSeikaData",
     {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "図", "都道府県", "郡市", "町村",
      "等級", "標石番号", "標石番号Dum", "測点数", "年号", "観測年月日", "観測者名_分類番号", "使用機械名_分類番号",
      "使用標尺名_分類番号", "距離", "往観側符号", "往観側比高", "復観側符号", "復観側比高", "温度符号", "温度", "標高",
      "中数", "補正値", "前回標高", "前回観測日", "前回中数", "移転量", "変動量", "新旧区分", "始終点Code",
      "年号Code", "年号漢字", "変更Code", "変更名", "平均温度符号", "平均温度", "RosenEndDataFlg", "標高区分"}},
    {"KansokuSeikaDataHKSNB",
     {"JobId", "SaveOrder", "変動観測簿No", "事業番号", "路線番号", "補正値フラグ", "水準点番号", "都道府県",
      "郡市", "町村", "観測比高", "今回中数", "正標高補正値", "正標高補正結果", "今回観測成果", "前回観測成果", "変動量",
      "備考1", "備考2", "今回観測日付", "前回観測日付", "RosenEndFlg"}},
    {"KansokuSeikaDataSeihyou",
     {"JobId", "DataKubun", "事業番号", "路線番号", "SaveOrder", "水準点番号", "中数", "標高",
      "正標高補正数", "正標高結果", "RosenEndDataFlg", "備考1", "備考2"}},
    {"KansokuSeikaDataTanrosen",
     {"JobId", "Datakubun", "事業番号", "路線番号", "SaveOrder", "水準点番号", "距離", "標高", "中数",
      "単路線補正数", "単路線補正結果", "RosenEndDataFlg", "備考1", "備考2"}},
    {"Knsb_MinValue", {"JobId", "RptIndex", "Hendo", "Hyoko"}},
    {"Rireki",
     {"JobId", "RecNo", "等級", "標石番号", "変更コード", "年号", "年月日", "旧点標高", "新点標高", "新点緯度_度",
      "新点緯度_分", "新点緯度_秒", "新点経度_度", "新点経度_分", "新点経度_秒", "新点重力値", "水準点種別", "測定方法"}},
    {"wSeidoKanri",
     {"JobId", "事業番号", "作業名", "作業計画機関名", "主任技術者", "作業班長", "点検者", "閉合差", "許容範囲",
      "総距離", "摘要", "観測者１", "経験年数１", "観測者２", "経験年数２", "観測者３", "経験年数３", "測器１",
      "測器１検定年月日", "測器２", "測器２検定年月日", "標尺１", "標尺１検定年月日", "標尺２", "標尺２検定年月日", "埋標点数",
      "標石", "金属標", "再測量", "総測点数", "再測率", "１ｋｍ当りの標準偏差", "交点の標準偏差"}},
    {"wSeikahyouHyousi",
     {"JobId", "事業番号", "地区名", "等級名", "会社名", "作業経費", "観測年度", "観測期間From", "観測期間To"}},
    {"wSeikahyouUra", {"JobId", "事業番号", "作業経費", "作業目的", "作業結果", "縮尺"}},
    {"wShuboHyousi",
     {"JobId", "事業番号", "地区名", "等級名", "会社名", "作業経費", "観測年度", "観測期間From", "観測期間To"}},
    {"wSokuhouBessi", {"JobId", "事業番号", "地区名", "観測年度", "不動点名"}},
};

// A sample of columns: kind and size as Fields report them.
struct Kind {
    const char* table;
    const char* column;
    int type;
    // For text the declared length, for numbers the width in bytes: 2 for dbInteger, 4 for dbLong,
    // 8 for dbDouble.
    long size;
    // Used as a mask, so 0 asks for nothing and further bits on the field do not matter.
    long attributes;  // bits that must be set
};
// UniqueKey is the one entry that asks for an attribute, the autonumber bit.
const std::vector<Kind> kKinds = {
    {"EditData", "JobId", dao::dbText, 1, 0},
    {"EditData", "鎖部No", dao::dbText, 8, 0},
    {"EditData", "GroupCount", dao::dbLong, 4, 0},
    {"EditData", "UniqueKey", dao::dbLong, 4, dao::dbAutoIncrField},
    {"EditTextData", "往復点数", dao::dbText, 4, 0},
    {"EditTextData", "比高Ⅰ", dao::dbDouble, 8, 0},
    {"EditTextData", "水準点種別", dao::dbText, 2, 0},
    {"ZenkaiData", "等級標石番号", dao::dbText, 13, 0},
    {"ZenkaiData", "SaveOrder", dao::dbLong, 4, 0},
    {"Rireki", "等級", dao::dbText, 1, 0},
    {"Rireki", "新点緯度_秒", dao::dbDouble, 8, 0},
    {"Rireki", "測定方法", dao::dbInteger, 2, 0},
    {"KansokuHead", "路線番号", dao::dbText, 8, 0},
    {"KansokuSeikaDataHKSNB", "RosenEndFlg", dao::dbText, 2, 0},
    {"KansokuSeikaDataDaen", "SaveOrder", dao::dbInteger, 2, 0},
    {"SeikahyouFoot", "標石番号", dao::dbText, 12, 0},
    {"SeikahyouHendFoot", "自", dao::dbText, 50, 0},
    {"SokuhouRenzokuHendouGraph", "変動図Code", dao::dbText, 22, 0},
    {"ShuboData", "FilData", dao::dbText, 255, 0},
    {"JobData", "Tokyu", dao::dbLong, 4, 0},
    {"RirekiData", "等級", dao::dbText, 1, 0},
};

// Gives each test its own database. The folder is declared first and so destroyed last, after the
// workspace and database that use the file in it.
class SchemaMaster : public ::testing::Test {
protected:
    void SetUp() override {
        // If this fails, GoogleTest skips the test body, and the message shows which file was
        // expected.
        ASSERT_TRUE(fs::exists(kBuiltMaster)) << kBuiltMaster;
        // Work on a copy: the tests write rows. Copied byte for byte: the program's own copy
        // writes the source's log back first, and every test process copies this one file at
        // once, so those copies would find it in use.
        fs::copy_file(kBuiltMaster, folder.path("copy.mdb"));
        db = ws.OpenDatabase(folder.path("copy.mdb"));
    }
    void TearDown() override { ws.Close(); }

    // No master is put in the folder; SetUp supplies the copy instead.
    ravo::test::ProgramFolder folder{{.master = false}};
    dao::Workspace ws;
    dao::Database db;
};

TEST_F(SchemaMaster, HasEveryTableAndNoOther) {
    auto defs = db.TableDefs();
    // Collected first and checked once, so that a single failure lists all missing tables.
    std::vector<std::string> missing;
    for (const auto& t : kTables)
        if (!defs.contains(t)) missing.push_back(t);
    EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
    // Each listed table was looked up above, so an equal count means that the database holds no
    // table beyond the list.
    EXPECT_EQ(defs.Count(), static_cast<int>(kTables.size()));
    // Names are stored as spelled, case included (the dump reload matches them exactly).
    for (auto& def : defs) EXPECT_NE(std::find(kTables.begin(), kTables.end(), def.Name()), kTables.end()) << def.Name();
}

TEST_F(SchemaMaster, PositionalTablesKeepTheirColumnOrder) {
    for (const auto& o : kOrdered) {
        SCOPED_TRACE(o.table);
        // SELECT * returns the columns in the order that an INSERT without a column list fills
        // them.
        dao::Recordset rs = db.OpenRecordset(std::string("SELECT * FROM ") + o.table, dao::dbOpenSnapshot);
        std::vector<std::string> got;
        for (int i = 0; i < rs.Fields().Count(); ++i) got.push_back(rs.Fields(i).Name());
        EXPECT_EQ(got, o.columns);
        rs.Close();
    }
}

TEST_F(SchemaMaster, ColumnsReportTheirKindAndSize) {
    for (const auto& k : kKinds) {
        SCOPED_TRACE(std::string(k.table) + "." + k.column);
        dao::Recordset rs = db.OpenRecordset(k.table, dao::dbOpenTable);
        // The string_view picks the look-up by name, where the other tests ask for fields by
        // number.
        dao::Field f = rs.Fields(std::string_view(k.column));
        EXPECT_EQ(f.Name(), k.column);
        EXPECT_EQ(f.Type(), k.type);
        EXPECT_EQ(f.Size(), k.size);
        // Passes when the wanted bits are all set: with a mask of 0 both sides are 0, with
        // dbAutoIncrField that bit must be there.
        EXPECT_EQ(f.Attributes() & k.attributes, k.attributes);
        rs.Close();
    }
}

TEST_F(SchemaMaster, TextLongerThanItsColumnIsRefused) {
    // JobId holds one character, so the two characters of "AB" are refused.
    EXPECT_THROW(db.Execute("INSERT INTO HyousekiNo VALUES (?, ?, ?)", "AB", "1001", "1001"), vb::Error);
    // Twenty characters are exactly the length of the third column and go in; the next line tries
    // 21 and must fail.
    db.Execute("INSERT INTO HyousekiNo VALUES (?, ?, ?)", "A", "1001", std::string(20, 'x'));
    EXPECT_THROW(db.Execute("INSERT INTO HyousekiNo VALUES (?, ?, ?)", "A", "1002", std::string(21, 'x')), vb::Error);
    dao::Recordset rs = db.OpenRecordset("SELECT COUNT(*) AS n FROM HyousekiNo", dao::dbOpenSnapshot);
    // Only the middle insert counts: a refused one leaves no shortened row behind.
    EXPECT_EQ(rs.Fields(0).Value().toLong(), 1);
    rs.Close();
}

TEST_F(SchemaMaster, ShipsWithoutRows) {
    // Goes through the whole table list, so a row added to any table of the master is reported
    // with that table's name.
    for (const auto& t : kTables) {
        dao::Recordset rs = db.OpenRecordset("SELECT COUNT(*) AS n FROM " + t, dao::dbOpenSnapshot);
        EXPECT_EQ(rs.Fields(0).Value().toLong(), 0) << t;
        rs.Close();
    }
}

// Names its columns, so UniqueKey is left for the database to number. Of the seven columns, all
// but DataKubun belong to the primary key.
constexpr const char* kEditInsert =
    "INSERT INTO EditData (JobId, 鎖部No, 事業番号, 路線番号, DataKubun, 観測日, GroupCount) "
    "VALUES (?, ?, ?, ?, ?, ?, ?)";

TEST_F(SchemaMaster, EditDataPrimaryKeyRefusesARepeatedKeyAndUniqueKeyCounts) {
    // These two rows differ only in 鎖部No, which is enough to make two keys.
    db.Execute(kEditInsert, "A", "0001-001", "A 1234567", "R 0012  ", "0", "2003/05/01", 1);
    db.Execute(kEditInsert, "A", "0001-002", "A 1234567", "R 0012  ", "0", "2003/05/01", 1);
    // The same six key values again, the key's text in another case included.
    EXPECT_THROW(db.Execute(kEditInsert, "A", "0001-001", "A 1234567", "R 0012  ", "0", "2003/05/01", 1), vb::Error);
    // Differs from the first row only in the case of its letters, so the key must compare text
    // without regard to case.
    EXPECT_THROW(db.Execute(kEditInsert, "a", "0001-001", "a 1234567", "r 0012  ", "0", "2003/05/01", 1), vb::Error);
    // Any one key column different makes another row.
    db.Execute(kEditInsert, "A", "0001-001", "A 1234567", "R 0012  ", "0", "2003/05/01", 2);

    // This order matches the order of insertion: group 1 with 0001-001 and 0001-002, then group 2
    // with 0001-001.
    dao::Recordset rs = db.OpenRecordset("SELECT UniqueKey FROM EditData ORDER BY GroupCount, 鎖部No", dao::dbOpenSnapshot);
    std::vector<long> keys;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant v = rs.Fields(0).Value();
        ASSERT_FALSE(v.isNull());
        keys.push_back(v.toLong());
    }
    rs.Close();
    // The two refused inserts came between the second and the third row, yet the third row has
    // number 3: a refused insert uses up no number.
    EXPECT_EQ(keys, (std::vector<long>{1, 2, 3}));
}

// The project index of the results serves a query that states its condition (the list of a
// job's project numbers), and no query without it: the results' reads by job and project, and
// their join with a correction table, keep their plans.
TEST_F(SchemaMaster, ProjectIndexServesOnlyTheQueryStatingItsCondition) {
    // Returns SQLite's plan for a query as text, one step per line. Field 3 of EXPLAIN QUERY PLAN
    // is the readable detail, which names the index a step uses.
    const auto plan = [&](const std::string& sql) {
        std::string out;
        dao::Recordset rs = db.OpenRecordset("EXPLAIN QUERY PLAN " + sql, dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) out += vb::CStr(rs.Fields(3).Value()) + "\n";
        rs.Close();
        return out;
    };
    const std::string index(schema::kResultsProjectIndex);
    // SQLite considers an index with a WHERE clause only if the query's own conditions imply that
    // clause. The query therefore repeats the condition from the shared constant, and its plan
    // must name the index.
    EXPECT_NE(plan("SELECT 事業番号 FROM KansokuSeikaData WHERE JobId = 'A' AND " +
                   std::string(schema::kResultsProjectIndexWhere) + " ORDER BY 事業番号 LIMIT 1")
                  .find(index),
              std::string::npos);
    // None of these states the index condition. The second does compare 事業番号 with a value, which
    // would be enough for a condition written as IS NOT NULL but not for the 事業番号 = 事業番号 used by
    // the script.
    for (const std::string sql :
         {"SELECT DISTINCT 事業番号 FROM KansokuSeikaData WHERE JobId = 'A'",
          "SELECT * FROM KansokuSeikaData WHERE JobId = 'A' AND 事業番号 = '1 1'",
          "SELECT K.標石番号, C.正標高補正数 FROM KansokuSeikaData K LEFT JOIN KansokuSeikaDataSeihyou C ON K.JobId = "
          "C.JobId AND K.DataKubun = C.DataKubun AND K.SaveOrder = C.SaveOrder AND K.事業番号 = C.事業番号 AND "
          "K.路線番号 = C.路線番号 AND K.標石番号 = C.水準点番号 WHERE K.JobId = 'A' AND K.事業番号 = '1 1' "
          "ORDER BY K.DataKubun, K.事業番号, K.路線番号, K.SaveOrder"}) {
        const std::string p = plan(sql);
        EXPECT_EQ(p.find(index), std::string::npos) << sql << "\n" << p;
        // Bears on the join, where K is the alias of KansokuSeikaData. SEARCH in a plan means a
        // look-up through an index or key, so K has to be read by a scan.
        EXPECT_EQ(p.find("SEARCH K USING"), std::string::npos) << sql << "\n" << p;
    }
}

// Covers the rules of the splitter: a piece without a statement is dropped, comments and outer
// blanks go, the closing semicolon is not part of the result, and the last statement needs none.
TEST(SchemaScript, SplitsStatementsAtSemicolonsOutsideQuotesAndComments) {
    struct Case {
        const char* script;
        std::vector<std::string> statements;
    };
    // In SELECT 'it''s;'; the doubled quote stays inside the text, so the first semicolon is data
    // and only the second ends the statement. In the quoted name "it's" the apostrophe opens no
    // text, and the dashes in "x;--y" start no comment.
    const std::vector<Case> cases = {
        {"", {}},
        {"-- only a comment\n  ;\n", {}},
        {"CREATE TABLE a (x LONG);\nCREATE TABLE b (y LONG)", {"CREATE TABLE a (x LONG)", "CREATE TABLE b (y LONG)"}},
        {"INSERT INTO t VALUES ('a;b', '--c'); -- tail ; comment\nSELECT 1;",
         {"INSERT INTO t VALUES ('a;b', '--c')", "SELECT 1"}},
        {"CREATE TABLE \"x;--y\" (\"it's\" TEXT(1));", {"CREATE TABLE \"x;--y\" (\"it's\" TEXT(1))"}},
        {"SELECT 'it''s;';", {"SELECT 'it''s;'"}},
    };
    for (const auto& c : cases) EXPECT_EQ(schema::splitStatements(c.script), c.statements) << c.script;
}

TEST(SchemaScript, HoldsOneCreateTablePerTableTheEditDataKeyTheNumberLookUpAndTheProjectList) {
    int tables = 0;
    std::vector<std::string> indexes;
    for (const auto& s : schema::statements()) {
        // rfind with position 0 tests only the start of the statement, so the words appearing
        // later in it would not count.
        if (s.rfind("CREATE TABLE ", 0) == 0) ++tables;
        if (s.rfind("CREATE INDEX ", 0) == 0) indexes.push_back(s);
    }
    EXPECT_EQ(tables, static_cast<int>(kTables.size()));
    // Compared as whole text and in script order: the column order of an index decides which
    // look-ups it can serve, so a reordered column list must fail too.
    EXPECT_EQ(indexes, (std::vector<std::string>{
                           "CREATE INDEX PrimaryKey ON EditData (JobId,事業番号,路線番号,観測日,鎖部No,GroupCount) WITH PRIMARY",
                           "CREATE INDEX HyousekiNoByNumber ON HyousekiNo (標石番号,JobId)",
                           "CREATE INDEX KansokuSeikaDataProjects ON KansokuSeikaData (JobId,事業番号) WHERE 事業番号 = 事業番号"}));
    // Tables plus the three indexes account for the whole script, so a statement of any other sort
    // added to it fails here.
    EXPECT_EQ(schema::statements().size(), kTables.size() + 3);
}

// Uses a job database holding one row as the existing file, so that an overwrite would show as a
// lost row.
TEST(SchemaCreateMaster, RefusesAnExistingFileAndLeavesItAlone) {
    ravo::test::ProgramFolder pf;
    const std::string db = pf.addJob('A');
    ravo::test::ProgramFolder::insertRows(db, "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu", "JikkouFlg"},
                                          {{"A", "chiku", "地区", 1, 1}});
    // The refusal has to come before anything is written: the row inserted above must still be
    // there when the file is opened below.
    EXPECT_THROW(schema::createMaster(db), vb::Error);
    dao::Workspace ws;
    dao::Database d = ws.OpenDatabase(db);
    dao::Recordset rs = d.OpenRecordset("JobData", dao::dbOpenTable);
    EXPECT_EQ(rs.RecordCount(), 1);
    ws.Close();
}

// Turns UTF-8 text into the windows-31j bytes expected in the files that hold Japanese text.
std::string sjis(const std::string& utf8) {
    QStringEncoder enc("windows-31j");
    const QByteArray bytes = enc.encode(QString::fromStdString(utf8));
    return bytes.toStdString();
}

// Reads without the text flag, so line ends stay as stored and \r\n can be checked. A file that
// cannot be opened gives a message with its path, which then shows up in the failed comparison.
std::string fileBytes(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return "<cannot read " + path + ">";
    return f.readAll().toStdString();
}

TEST(SchemaProgramFolder, LaysOutAProgramFolderAndRemovesIt) {
    // Declared outside the block, because the path is still needed after the fixture is gone.
    std::string dir;
    {
        ravo::test::ProgramFolder pf({.user = "株式会社テスト", .version = "Ver 2.0"});
        dir = pf.dir();
        ASSERT_FALSE(dir.empty());
        // The path ends in a separator, so a file name can be appended to it directly.
        EXPECT_EQ(dir.back(), static_cast<char>(fs::path::preferred_separator));
        EXPECT_TRUE(fs::exists(u8(pf.masterPath())));
        EXPECT_EQ(fileBytes(pf.path("RAVOinf.ini")), sjis("[RAVO]\r\nUser=株式会社テスト\r\n"));
        // Needs no sjis(), as plain ASCII has the same bytes in both encodings.
        EXPECT_EQ(fileBytes(pf.path("RAVOver.ini")), "[RAVO]\r\nVer=Ver 2.0\r\n");

        pf.writeJobData({"A,chiku,地区,1", "B,x,区,2"});
        pf.writeJobSel("B,2");
        // Each line given to writeJobData ends in \r\n, the last one included.
        EXPECT_EQ(fileBytes(pf.path("JobData.txt")), sjis("A,chiku,地区,1\r\nB,x,区,2\r\n"));
        EXPECT_EQ(fileBytes(pf.path("JobSel.txt")), "B,2\r\n");

        // addJob makes the job's folder, its data folders and its database, and returns the path
        // of that database.
        const std::string db = pf.addJob('B');
        EXPECT_EQ(db, pf.path("B/RAVOBASE.mdb"));
        for (const char* sub : {"bin_data", "datmorvik", "dattarvik", "bmp_data", "map_data"})
            EXPECT_TRUE(fs::is_directory(u8(pf.path(std::string("B/") + sub)))) << sub;
        EXPECT_TRUE(fs::exists(u8(db)));
        // K is outside the job letters that the fixture accepts and must be refused; J, used in
        // the last test, is accepted.
        EXPECT_THROW(pf.addJob('K'), std::invalid_argument);
    }
    // The block has ended, so the fixture's destructor must have removed the folder with all it
    // held.
    EXPECT_FALSE(fs::exists(u8(dir)));
}

TEST(SchemaProgramFolder, RowsGoInThroughParametersAndReadBackThroughDao) {
    ravo::test::ProgramFolder pf;
    const std::string db = pf.addJob('C');
    // The apostrophe in O'Neil would end a quoted SQL text; passed as a parameter it needs no
    // doubling. The other rows carry a Null and an empty text in the last column.
    ravo::test::ProgramFolder::insertRows(
        db, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"},
        {{"C", "1001", "交1001"}, {"C", "O'Neil", vb::Null}, {"C", "1003", ""}});

    dao::Workspace ws;
    dao::Database d = ws.OpenDatabase(db);
    dao::Recordset rs = d.OpenRecordset("SELECT * FROM HyousekiNo WHERE JobId = ? ORDER BY 標石番号", dao::dbOpenSnapshot,
                                        "C");
    std::vector<std::pair<std::string, vb::Variant>> got;
    // Keeps the second value as a Variant, because turning it into text here could hide whether it
    // was Null.
    for (; !rs.IsEOF(); rs.MoveNext()) got.emplace_back(rs["標石番号"].Value().toString(), rs["標石番号Dum"].Value());
    rs.Close();
    ws.Close();
    ASSERT_EQ(got.size(), 3u);
    // Rows come back sorted by number, not as inserted: digits sort before letters, so 1001 and
    // 1003 precede O'Neil, and got[1] is the row inserted third.
    EXPECT_EQ(got[0].first, "1001");
    EXPECT_EQ(got[0].second, vb::Variant("交1001"));
    EXPECT_EQ(got[1].second, vb::Variant(""));  // the empty text stays apart from Null
    EXPECT_EQ(got[2].first, "O'Neil");
    EXPECT_TRUE(got[2].second.isNull());

    // A bad row goes in not at all: the insert is all or nothing.
    EXPECT_THROW(ravo::test::ProgramFolder::insertRows(db, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"},
                                                       {{"C", "2001", "x"}, {"CC", "2002", "y"}}),
                 vb::Error);
    // Two values for one column is a mistake of the caller, reported as std::invalid_argument and
    // not as the database's vb::Error.
    EXPECT_THROW(ravo::test::ProgramFolder::insertRows(db, "HyousekiNo", {"JobId"}, {{"C", "extra"}}),
                 std::invalid_argument);
    dao::Workspace ws2;
    dao::Database d2 = ws2.OpenDatabase(db);
    dao::Recordset n = d2.OpenRecordset("SELECT COUNT(*) FROM HyousekiNo", dao::dbOpenSnapshot);
    // Still the three rows from the start. Row 2001 was valid by itself, but it was undone
    // together with the row whose JobId "CC" is too long.
    EXPECT_EQ(n.Fields(0).Value().toLong(), 3);
    ws2.Close();
}

// Without a master to copy, addJob must still deliver a complete database; the table count is held
// against the same list as the built master.
TEST(SchemaProgramFolder, JobDatabaseWithoutMasterIsBuiltFresh) {
    ravo::test::ProgramFolder pf({.master = false});
    // Makes sure that the case is the intended one: there is no master file that addJob could have
    // copied.
    EXPECT_FALSE(fs::exists(u8(pf.masterPath())));
    const std::string db = pf.addJob('J');
    dao::Workspace ws;
    dao::Database d = ws.OpenDatabase(db);
    EXPECT_EQ(d.TableDefs().Count(), static_cast<int>(kTables.size()));
    ws.Close();
}

}  // namespace
