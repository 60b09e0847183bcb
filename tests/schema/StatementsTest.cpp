// The statements that the programs run against a job database, in the form they take
// with bound values: each must find every table and column of the master, and the
// upgrades that add columns to an older database must leave the columns the later
// statements use. One statement per shape; the tables hold a row where it matters.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "dao/Dao.h"
#include "schema/Schema.h"
#include "vb/Conversion.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a master database of its own, made and opened in SetUp, deleted in TearDown. The
// tests hand plain SQL to run, which works out the bound values and how to send it, and a
// statement counts as good when the engine throws no vb::Error. Rows are read back only in the
// upgrade test.
class SchemaStatements : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart. The tests of one
        // process share the name, which is why the directory is cleared on both ends of a test.
        dir = fs::temp_directory_path() / ("ravo_schema_statements_" + std::to_string(::getpid()));
        // Clears what a run that ended before TearDown may have left under the same process id. A
        // directory that does not exist is no error for remove_all.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The file has to exist before the next line opens it, and both calls must build the same
        // path.
        schema::createMaster((dir / "RAVOBASE.mdb").string());
        db = ws.OpenDatabase((dir / "RAVOBASE.mdb").string());
    }
    void TearDown() override {
        // The workspace that opened the database is closed before the directory holding its file
        // is removed.
        ws.Close();
        fs::remove_all(dir);
    }
    // Runs a statement with "1" for every placeholder; a SELECT is opened.
    void run(const std::string& sql) {
        size_t n = 0;
        // Flips at each quote, so a question mark inside a literal is not counted. An empty
        // literal, as in Col209 = '', flips it twice and leaves it as it was.
        bool quoted = false;
        // Goes byte by byte. In UTF-8 the bytes of a Japanese column name are 0x80 or above, so
        // none can be taken for a quote or a placeholder.
        for (char c : sql) {
            if (c == '\'') quoted = !quoted;
            else if (c == '?' && !quoted) ++n;
        }
        // The count must match the statement's placeholders: the INSERT INTO EditData below gives
        // 18 values for 21 columns, the other three being the literals 12, -1 and '0'. A statement
        // without placeholders, such as a DROP TABLE, gets an empty list.
        const dao::Params p(n, vb::Variant(std::string("1")));
        // The statement must hold more than spaces: otherwise this is npos, and compare throws
        // std::out_of_range.
        const auto first = sql.find_first_not_of(' ');
        // Only the first word decides, so a DELETE with a SELECT inside it still goes to Execute.
        // The three spellings are the ones the tests use; a SELECT in another mix of cases would
        // be sent to Execute as well. The recordset is closed at once, since opening it already
        // makes the engine resolve the names.
        if (sql.compare(first, 6, "SELECT") == 0 || sql.compare(first, 6, "Select") == 0 ||
            sql.compare(first, 6, "select") == 0)
            db.OpenRecordset(sql, dao::dbOpenDynaset, p).Close();
        else
            db.Execute(sql, p);
    }

    // The statement names a column the table lacks: the engine's 3061.
    void expectUnknownColumn(const std::string& sql) {
        try {
            run(sql);
            // Reached only when run did not throw. The failure is not fatal, so the caller goes on
            // to its next step.
            ADD_FAILURE() << "no error for " << sql;
        } catch (const vb::Error& e) {
            // The number is checked because a statement can fail for other reasons, such as a
            // missing table, and that would not show that the column is lacking.
            EXPECT_EQ(e.Number, 3061) << e.Description;
        }
    }

    fs::path dir;
    // Declared before db, so it is destroyed after it: members go in reverse order of declaration.
    dao::Workspace ws;
    dao::Database db;
};

// Checks that the statements run, not what they return or change. They share one database and run
// in list order; the only INSERT comes last, so no other statement sees its row.
TEST_F(SchemaStatements, EveryTableAndColumnTheProgramsNameIsThere) {
    // Neighbouring literals join into one string, so a comma left out between two entries would
    // merge them into a single statement. Names keep the spelling of each statement, such as
    // ShuboData and Shubodata or JobId and JObId, so the list also needs a lookup that ignores
    // case.
    const char* statements[] = {
        "UPDATE A_ExePath SET Exe_Path = ?,Exe_Dir = ?",
        "UPDATE JobData SET 地区名 = ?, 地区名漢字 = ?, Tokyu = ?, JikkouFlg = 1 WHERE JobId = ?",
        "UPDATE SokuhoHead SET 地区名漢字 = ?",
        "UPDATE SokuhoData SET 地区名 = ?",
        "UPDATE RirekiData SET 等級 = ?",
        "DELETE * FROM EditData WHERE JOBID = ?",
        "SELECT MAX(GroupCount) AS GCNT FROM EditData WHERE JobId = ?",
        "UPDATE EditData SET DelFlg = -1 Where EditData.UniqueKey = 5",
        "SELECT * FROM EditData WHERE DataKubun= ? AND 路線番号 = ? AND 事業番号 = ? AND JobId = ? "
        "AND RIGHT(鎖部No,3) <> '999' Order By GroupCount,鎖部No",
        "SELECT DISTINCT 観測日 FROM EditData WHERE 観測日 IS NOT NULL AND JobId =? AND 事業番号 =? ORDER BY 観測日",
        "Select * from ShuboData Where Fil観測日 Between ? and ? ORDER BY Fil観測日,FilPAGE,SaveOrder",
        "SELECT MAX(SaveOrder) FROM Shubodata WHERE JobId = ?",
        "SELECT 路線番号,観測日,水準点,距離,往復点数,比高Ⅰ,比高Ⅱ,温度,新旧区分,観測者,使用測器,使用標尺,膨張係数,"
        "膨張定数 FROM EditTextData AS A LEFT JOIN ComShiyouHyoushakuMeiMst AS B ON A.使用標尺 = "
        "B.使用標尺名_分類番号 AND A.JobId = B.JobId WHERE A.DataKubun = ? AND A.事業番号 = ? AND A.JobId = ? "
        "ORDER BY 路線番号,RECNO",
        "SELECT 水準点 FROM EditTextData WHERE RECNO = (SELECT Min(RECNO) FROM EditTextData WHERE 路線番号 =? "
        "AND DataKubun = ? AND 事業番号 =? AND RECNO > 4 AND JobId = ?)",
        "DELETE FROM KansokuSeikaData K WHERE EXISTS (SELECT * FROM KansokuSeikaData A LEFT JOIN EditTextData B "
        "ON A.JobId = B.JobId AND A.事業番号 = B.事業番号 AND MID(A.路線番号,3,4) = MID(B.路線番号,3,4) AND "
        "A.DataKubun = B.DataKubun Where (B.事業番号 IS NULL) AND (A.JobId = K.JobId AND A.事業番号 = K.事業番号 "
        "AND MID(A.路線番号,3,4) = MID(K.路線番号,3,4) AND A.DataKubun = K.DataKubun))",
        "Update KansokuSeikaData SET 変更名 = ?,変更Code = '1' WHERE JobId = ? AND 路線番号 = ? AND 事業番号 = ? "
        "AND SaveOrder = 1 AND (DataKubun = ? OR DataKubun IS NULL)",
        "SELECT * FROM KansokuData WHERE 事業番号 = ? AND 路線_分類番号 = ? AND 標石番号 = ? AND 速報EndDataFlg = '-1'",
        "SELECT 標高 FROM KansokuSeikaDataSeihyou WHERE 水準点番号 = ? AND RosenEndDataFlg = '-1' AND 事業番号 = ? "
        "AND 路線番号 = ? AND DataKubun =? AND JobId = ?",
        "SELECT A.*,B.標高 FROM KansokuSeikaDataTanrosen A LEFT JOIN KansokuSeikaData B ON A.JobId = B.JobId "
        "AND A.事業番号 = B.事業番号 AND A.路線番号 = B.路線番号 AND A.SaveOrder = B.SaveOrder",
        "SELECT DISTINCTROW KansokuSeikaData.*, KansokuSeikaDataDaen.標高 AS 観測標高, KansokuSeikaDataDaen.楕円補正値, "
        "KansokuSeikaDataDaen.楕円補正結果, KansokuSeikaDataDaen.備考1, KansokuSeikaDataDaen.備考2 FROM "
        "KansokuSeikaData LEFT JOIN KansokuSeikaDataDaen ON (KansokuSeikaData.JobId = KansokuSeikaDataDaen.JobId) "
        "AND (KansokuSeikaData.SaveOrder = KansokuSeikaDataDaen.SaveOrder) AND (KansokuSeikaData.標石番号 = "
        "KansokuSeikaDataDaen.標石番号) Where KansokuSeikaData.事業番号 =?",
        "SELECT DISTINCTROW KansokuSeikaData.*, KansokuSeikaDataHend.変動補正量, KansokuSeikaDataHend.変動補正結果, "
        "KansokuSeikaDataHend.基準観測日 FROM KansokuSeikaData LEFT JOIN KansokuSeikaDataHend ON "
        "(KansokuSeikaData.SaveOrder = KansokuSeikaDataHend.SaveOrder) WHERE KansokuSeikaData.JobId = ?",
        "SELECT * FROM KansokuSeikaDataTanrosen WHERE JobId =? AND Datakubun = ?",
        "SELECT Distinct 変動観測簿No FROM KansokuSeikaDataHKSNB WHERE JObId = ? AND 補正値フラグ = ? "
        "ORDER BY 変動観測簿No",
        "SELECT Hyo.標石番号Dum, Kan.今回観測成果, Kan.変動量, Kan.今回観測日付, Kan.SaveOrder,Kan.水準点番号, "
        "Kan.RosenEndFlg FROM KansokuSeikaDataHKSNB AS Kan LEFT JOIN HyousekiNo AS Hyo ON Kan.水準点番号 = "
        "Hyo.標石番号 AND Kan.JobId = Hyo.JobId WHERE Kan.変動観測簿No =? AND Kan.補正値フラグ =? AND Kan.JobId =?",
        "SELECT HendokansokuboData.前回中数,HendokansokuboData.今回中数,HendokansokuboData.前回観測成果,"
        "HendokansokuboData.RosenEndFlg FROM HendokansokuboData WHERE HendokansokuboData.変動観測簿No =?",
        "SELECT * FROM KansokuKikan WHERE JobId = ? AND 観測簿種類 ='0' AND 変動観測簿No =?",
        "SELECT * FROM Knsb_MinValue WHERE RptIndex = 1 AND JobId =?",
        "UPDATE HendHoseiChiHyouDataRpt SET 変動補正結果 = '' WHERE SaveOrder = 4",
        "SELECT DISTINCT DaenHoseiChiHyouData.事業番号 FROM DaenHoseiChiHyouData WHERE JobId =? "
        "WITH OWNERACCESS OPTION;",
        "DELETE * FROM DaneHoseiChiHyouCap",
        "SELECT * FROM DaenHoseiChiHyouRpt ORDER BY wPage, SaveOrder",
        "SELECT * FROM HensaKansokuDet WHERE 事業番号 = ? AND 観測者名_分類番号 = ? AND 偏差表No = ? AND 処理区分 = ? "
        "AND JobId = ? ORDER BY val(鎖部数)",
        "SELECT DISTINCT Hensa.事業番号,Hensa.観測者名_分類番号,Sokuki.使用機械名,Sokuki.使用機械番号 FROM "
        "HensaKansokuHead As Hensa LEFT JOIN ComShiyouKIkaimeiMst AS Sokuki ON (Hensa.JobId = Sokuki.JobId) AND "
        "(Hensa.観測者名_分類番号 = Sokuki.使用機械名_分類番号) Where Hensa.処理区分 ='1'",
        "SELECT Masta.観測者名漢字,Hensa.* FROM ComKansokushameiMst Masta LEFT JOIN (SELECT * FROM HensaKansokuFoot "
        "WHERE 処理区分 ='0' AND 事業番号 =?) Hensa ON Masta.JobId = Hensa.JobId",
        "SELECT * FROM HensaZensenFoot WHERE 事業番号 =? AND JobId =?",
        "SELECT * FROM HensaKansokuHeadRpt WHERE 事業番号 =? AND 観測者名_分類番号 = ? AND 偏差表No =? ORDER BY wPage",
        "SELECT * FROM HensaZensenDetRpt WHERE 事業番号 =? ORDER BY wPage, SaveOrder",
        "SELECT COUNT(*) FROM (SELECT DISTINCT DataKubun,路線番号,観測者名 FROM SeikahyouFoot) "
        "GROUP BY DataKubun,路線番号 ORDER BY DataKubun,路線番号",
        "UPDATE SeikahyouHendData SET Col209 = '', Col210 = '' WHERE SaveOrder = 4",
        "UPDATE SeikahyouHendFoot SET 自 = ?, 至 = ? WHERE DataKubun = ? AND 路線番号 = ?",
        "SELECT DISTINCTROW SeikahyouHendData.*, HYOU.標石番号Dum FROM SeikahyouHendData LEFT JOIN "
        "(SELECT * FROM HyousekiNo WHERE JobId =?) AS HYOU ON SeikahyouHendData.Col100 = HYOU.標石番号 "
        "WHERE 事業番号 =? AND MID(路線番号,3,4) =? ORDER BY wPage, SaveOrder",
        "SELECT * FROM SeikahyouHendHead WHERE 事業番号 =? AND 路線番号 =? ORDER BY wPage",
        "SELECT * FROM SeikaHendKnsbRpt ORDER BY wPage, SaveOrder",
        "SELECT DISTINCTROW HendKnsbGraph.水準点番号, Sum(HendKnsbGraph.標高) AS 標高, Sum(HendKnsbGraph.変動量) "
        "As 変動量 From HendKnsbGraph GROUP BY HendKnsbGraph.水準点番号, HendKnsbGraph.SaveOrder",
        "SELECT DISTINCTROW SokuhouGraph.標石番号, Sum(SokuhouGraph.標高) AS 標高, Sum(SokuhouGraph.中数_前回) "
        "As 中数_前回 From SokuhouGraph GROUP BY SokuhouGraph.標石番号, SokuhouGraph.XOrder "
        "ORDER BY SokuhouGraph.XOrder;",
        "SELECT SokuhoData.*,HYOU.標石番号Dum FROM SokuhoData LEFT JOIN (SELECT * FROM HyousekiNo WHERE JobId =?) "
        "AS HYOU ON SokuhoData.Col100 = HYOU.標石番号 WHERE 事業番号 =?",
        "SELECT * FROM SokuhouRenzokuHendouGraph",
        "SELECT * FROM TBL_MEMORI",
        "DELETE * FROM ArgTable",
        "SELECT 閉合差,許容範囲,総距離 FROM wSeidoKanri WHERE 事業番号 =? AND JobId =?",
        "SELECT 作業経費 FROM wShuboHyousi WHERE 事業番号 = ?AND JobId = ?",
        "SELECT * FROM wSeikahyouUra WHERE 事業番号 =? AND JobId =?",
        "SELECT 不動点名 FROM wSokuhouBessi WHERE 事業番号 =? AND JobId =?",
        "SELECT * FROM Rireki WHERE JobId = ? AND 水準点種別 = ? AND 等級 = ? AND 標石番号 = ?",
        "Select * from ZenkaiData WHERE FilName =? AND JobId =? ORDER BY SaveOrder",
        "SELECT DISTINCT 使用標尺名_分類番号, 使用標尺名, A標尺番号, B標尺番号, val(膨張定数) as 式膨張定数, "
        "val(膨張係数) as 式膨張係数 FROM ComShiyouHyoushakuMeiMst WHERE JobId =? Order By 使用標尺名_分類番号",
        "SELECT DISTINCT ComRosenBangoMst.路線番号 FROM ComRosenBangoMst WHERE JobId =? "
        "Order By ComRosenBangoMst.路線番号",
        "SELECT MAX(RECNO) AS MXRECNO FROM EditTextData WHERE 事業番号 = ? AND 路線番号 = ? AND DataKubun = ?",
        "INSERT INTO EditData (JobId,事業番号,路線番号,観測日,鎖部No,等級,自水準点,至水準点,距離,測点数,比高,平均温度,"
        "頁,往路復路,前温度,後温度,編集,再測,GroupCount,DelFlg,DataKubun) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,"
        "?,?,12,-1,'0')",
    };
    for (const char* sql : statements) {
        // Puts the SQL text into the message of a failure in this pass, since the error alone need
        // not tell which entry it came from.
        SCOPED_TRACE(sql);
        // Caught inside the loop, so one bad statement is reported and the rest still run.
        try {
            run(sql);
        } catch (const vb::Error& e) {
            ADD_FAILURE() << e.Number << " " << e.Description;
        }
    }
}

// A database of an older release lacks the columns that the programs add when they
// open it; the same statements make it whole, keeping its rows.
TEST_F(SchemaStatements, UpgradesBringAnOlderTableUpToTheMaster) {
    run("DROP TABLE Rireki");
    // The older layout: the grade is a number, the seconds are SINGLE, and 水準点種別 and 測定方法 are
    // missing.
    run("CREATE TABLE Rireki (JobId TEXT(1), RecNo LONG, 等級 LONG, 新点緯度_秒 SINGLE, 新点経度_秒 SINGLE)");
    // No column list, so the values follow the order of the CREATE above: grade 3, seconds 1.5 and
    // 2.5. Both fractions are exact in SINGLE and in DOUBLE, so widening them cannot bring in a
    // rounding difference.
    run("INSERT INTO Rireki VALUES ('A', 1, 3, 1.5, 2.5)");
    run("ALTER TABLE Rireki ADD COLUMN 水準点種別 TEXT(2)");
    // Changes the type with a row in place: the number 3 has to come out as the text '3'.
    run("ALTER TABLE Rireki ALTER COLUMN 等級 TEXT(1)");
    run("ALTER TABLE Rireki ADD COLUMN 測定方法 SHORT");
    run("ALTER TABLE Rireki ALTER COLUMN 新点緯度_秒 DOUBLE");
    run("ALTER TABLE Rireki ALTER COLUMN 新点経度_秒 DOUBLE");
    // The WHERE is part of the check: the row is found only if its grade now equals the text '3'
    // and both added columns read as Null.
    auto rs = db.OpenRecordset("SELECT * FROM Rireki WHERE 等級 = '3' AND 水準点種別 IS NULL AND 測定方法 IS NULL");
    // Fatal, unlike the checks after it, because they read fields of the current row and need one.
    ASSERT_FALSE(rs.IsEOF());
    EXPECT_EQ(rs.Fields("等級").Value(), vb::Variant("3"));
    EXPECT_EQ(rs.Fields("新点緯度_秒").Type(), dao::dbDouble);
    EXPECT_DOUBLE_EQ(vb::CDbl(rs.Fields("新点緯度_秒").Value()), 1.5);
    rs.Close();

    // One added column: the table without it, the statement that adds it, and a later statement
    // that needs it.
    struct Upgrade {
        // Must begin with exactly "CREATE TABLE " and have a space after the table name, because
        // the loop cuts the name out by position.
        const char* older;
        const char* alter;
        // May name just one column that the older table lacks, the one that alter adds; otherwise
        // the error before the upgrade would not be tied to that column, and the statement would
        // still fail after it.
        const char* use;
    };
    const Upgrade upgrades[] = {
        {"CREATE TABLE ZenkaiData (JobId TEXT(1), FilName TEXT(255), 等級標石番号 TEXT(10))",
         "ALTER TABLE ZenkaiData ADD COLUMN SaveOrder LONG",
         "Select * from ZenkaiData WHERE FilName =? AND JobId =? ORDER BY SaveOrder"},
        {"CREATE TABLE KansokuHead (JobId TEXT(1), 事業番号 TEXT(9))",
         "ALTER TABLE KansokuHead ADD COLUMN 路線番号 TEXT(8)",
         "SELECT * FROM KansokuHead WHERE JobId = ? AND MID(路線番号,3,4) = ?"},
        {"CREATE TABLE KansokuSeikaDataHKSNB (JobId TEXT(1), SaveOrder SHORT)",
         "ALTER TABLE KansokuSeikaDataHKSNB ADD COLUMN RosenEndFlg TEXT(2)",
         "SELECT * FROM KansokuSeikaDataHKSNB WHERE RosenEndFlg = '-1'"},
        {"CREATE TABLE HendokansokuboData (JobId TEXT(1), SaveOrder LONG)",
         "ALTER TABLE HendokansokuboData ADD COLUMN RosenEndFlg TEXT(2)",
         "SELECT * FROM HendokansokuboData WHERE RosenEndFlg = '-3'"},
        {"CREATE TABLE EditTextData (RECNO LONG, JobId TEXT(1), 往復点数 TEXT(2))",
         "ALTER TABLE EditTextData ADD COLUMN 水準点種別 TEXT(2)",
         "SELECT * FROM EditTextData WHERE 水準点種別 = 'L0'"},
    };
    for (const auto& u : upgrades) {
        SCOPED_TRACE(u.alter);
        // "CREATE TABLE " is 13 characters long, so the name starts at 13 and ends before the next
        // space. For ZenkaiData that space is at 23, which gives a length of 10.
        const std::string table = std::string(u.older).substr(13, std::string(u.older).find(' ', 13) - 13);
        try {
            // The master already made this table, so it has to go before the older one can be
            // created under the same name.
            run("DROP TABLE " + table);
            run(u.older);
            // Run before the ALTER to show that the column really is missing; without this, the
            // success two lines below would not prove that the upgrade made the difference. It
            // catches its own vb::Error, so the catch below reports only the other steps.
            expectUnknownColumn(u.use);
            run(u.alter);
            run(u.use);
        } catch (const vb::Error& e) {
            // Ends this case only; the next one drops and creates its own table and does not
            // depend on it.
            ADD_FAILURE() << e.Number << " " << e.Description;
        }
    }
}

}  // namespace
