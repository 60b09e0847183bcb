// ws.txt of hand-made jobs compared byte for byte with files written by hand from the
// format, and the writers' refusals: no partial file, the failing writer's message.

#include "hdfile/core/GridText.h"
#include "hdfile/core/WsFile.h"
#include "JobRows.h"

#include "support/ProgramFolder.h"
#include "vb/Sjis.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace hdfile::core;
using ravo::test::ProgramFolder;

namespace {

// Binary mode keeps the CR LF pairs as they are, so a comparison is one of bytes. A file that
// cannot be opened reads as an empty string, the same as an empty file; where that difference
// matters the tests ask the file system instead.
std::string readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// RAVO_SOURCE_DIR has to be a string literal set by the build. The path is absolute or relative as
// that setting is, whatever folder the test makes for itself.
std::string fixture(const std::string& name) {
    return readBytes(std::string(RAVO_SOURCE_DIR) + "/tests/fixtures/hdfile/" + name);
}

// Line-by-line view of two files, for a readable failure.
void expectSameFile(const std::string& got, const std::string& want) {
    // The bytes alone decide. The walk through the lines below only explains a difference already
    // found.
    if (got == want) return;
    // Converted from Shift_JIS to the encoding of the literals here, so that Japanese text is
    // legible in the failure output.
    std::istringstream g(vb::fromSjis(got)), w(vb::fromSjis(want));
    std::string gl, wl;
    int n = 1;
    while (std::getline(w, wl)) {
        // Once the result has run out, each further expected line is reported as missing, not
        // compared with the last line read.
        if (!std::getline(g, gl)) gl = "<missing>";
        // The brackets show blanks at the ends of a line. Lines are split at LF only, so a CR
        // stays inside them and a lost one shows up too.
        EXPECT_EQ("[" + gl + "]", "[" + wl + "]") << "line " << n;
        ++n;
    }
    // Only the first line too many is shown, which is enough to find the place.
    if (std::getline(g, gl)) ADD_FAILURE() << "extra line " << n << ": " << gl;
    // Needed because the line view can miss a difference: "a\r\n" and "a\r" give the same single
    // line. FAIL returns from this helper only, so the calling test goes on.
    FAIL() << "files differ";
}

// Each test gets its own program folder with a job A whose masters are filled. The height rows are
// left out until a test calls fillHeights, which lets the empty job and the project count be
// tested without them.
class WsFile : public ::testing::Test {
protected:
    void SetUp() override {
        db = pf.addJob('A');
        out = pf.path("ws.txt");
        fillMasters();
    }
    void fillMasters() { hdfile_test::fillMasters(db); }
    void fillHeights() { hdfile_test::fillHeights(db); }
    // Opens and closes its own connection on whatever path db holds at the time of the call, so a
    // test that points db at another copy changes that copy.
    void execute(const std::string& sql, const dao::Params& params = {}) {
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        d.Execute(sql, params);
        d.Close();
    }

    ProgramFolder pf;
    std::string db, out;
};

}  // namespace

// The same job is written three times to the same path, so each later file must replace the
// earlier one completely; a remainder of the longer file would fail the comparison.
TEST_F(WsFile, HandMadeJobByteForByte) {
    fillHeights();
    struct Case {
        int tokyu;
        bool wareki;
        const char* file;
    } cases[] = {{1, true, "ws_grade1_era.txt"}, {2, false, "ws_grade2_western.txt"}, {3, true, "ws_grade3_era.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The options take the era flag first and the grade second, the reverse of the order in
        // Case.
        const WsResult r = writeWsFile(db, out, "A", {c.wareki, c.tokyu});
        ASSERT_TRUE(r.ok) << r.title << ": " << r.message;
        expectSameFile(readBytes(out), fixture(c.file));
    }
}

// Heights are never filled here, and the masters that SetUp filled are emptied before a single
// project row is put back.
TEST_F(WsFile, JobWithoutRowsGivesMastersThenTheTwoSectionLines) {
    dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
    for (const char* t : {"ComJigyoBangoMst", "ComRosenBangoMst", "ComKansokushameiMst", "ComShiyouKIkaimeiMst",
                          "ComShiyouHyoushakuMeiMst"})
        d.Execute(std::string("DELETE FROM ") + t);
    d.Close();
    pf.insertRows(db, "ComJigyoBangoMst", {"JobId", "地区名", "事業番号"}, {{"A", "西地区", "9 000001"}});
    ASSERT_TRUE(writeWsFile(db, out, "A", {}).ok);
    expectSameFile(readBytes(out), fixture("ws_empty_job.txt"));
}

// Each case spoils one value by an UPDATE and expects the refusal under the title given, with
// every listed piece somewhere in the message. The pieces name the row, the column and mostly the
// value, so wording around them may change.
TEST_F(WsFile, ValueThatDoesNotFitIsReportedAndNoFileIsLeft) {
    struct Case {
        const char* name;
        std::string sql;
        dao::Params params;
        const char* title;
        std::vector<std::string> inMessage;
    } cases[] = {
        {"height of 10000 m", "UPDATE EditTextData SET 比高Ⅰ = 10000.0001 WHERE RECNO = 4", {},
         "FcCreateKansokuCSV", {"RECNO 4", "比高Ⅰ", "10000.0001"}},
        {"distance of 100000", "UPDATE EditTextData SET 距離 = 100000 WHERE RECNO = 10", {},
         "FcCreateKansokuCSV", {"RECNO 10", "距離"}},
        {"long benchmark number", "UPDATE EditTextData SET 水準点 = '12345678901' WHERE RECNO = 10", {},
         "FcCreateKansokuCSV", {"RECNO 10", "水準点", "12345678901"}},
        {"temperature of 100 degrees", "UPDATE EditTextData SET 温度 = '100' WHERE RECNO = 10", {},
         "FcCreateKansokuCSV", {"RECNO 10", "温度"}},
        {"date not yyyy/mm/dd", "UPDATE EditTextData SET 観測日 = '2003/1/2' WHERE RECNO = 12", {},
         "FcCreateKansokuCSV", {"RECNO 12", "観測日", "2003/1/2"}},
        // Master values the comment form takes but the file cannot carry: named as the form
        // shows them, with what to do.
        {"negative rod constant of four digits", "UPDATE ComShiyouHyoushakuMeiMst SET 膨張定数 = '-1234' "
                                                 "WHERE 使用標尺名_分類番号 = '1'",
         {}, kMasterValueTitle, {"コメント入力の使用標尺名（分類番号 1、", "膨張定数「-1234」は「-1234.0」（7 文字）", "（6 文字）", "直してから"}},
        {"instrument number of nine digits", "UPDATE ComShiyouKIkaimeiMst SET 使用機械番号 = '123456789' "
                                             "WHERE 使用機械名_分類番号 = '1'",
         {}, kMasterValueTitle, {"コメント入力の使用機械名（分類番号 1、", "機械番号「123456789」は 9 文字", "（8 文字）"}},
        {"rod coefficient of three integer digits", "UPDATE ComShiyouHyoushakuMeiMst SET 膨張係数 = '123' "
                                                    "WHERE 使用標尺名_分類番号 = '1'",
         {}, kMasterValueTitle, {"膨張係数「123」は「123.00」（6 文字）", "（5 文字）"}},
        {"route number missing", "UPDATE ComRosenBangoMst SET 路線番号 = NULL WHERE 路線_分類番号 = '2'", {},
         "FcCreateComentCSV", {"ComRosenBangoMst", "路線番号"}},
        {"history number of eleven characters", "UPDATE Rireki SET 標石番号 = '12345678901' WHERE RecNo = 3", {},
         "Fnc_CreateRireki", {"RecNo 3", "標石番号", "12345678901"}},
        {"history height of 10000 m", "UPDATE Rireki SET 新点標高 = -10000 WHERE RecNo = 1", {},
         "Fnc_CreateRireki", {"RecNo 1", "新点標高"}},
        {"history row without its kind family", "UPDATE Rireki SET 水準点種別 = NULL WHERE RecNo = 1", {},
         "Fnc_CreateRireki", {"RecNo 1", "水準点種別"}},
    };
    fillHeights();
    // db is pointed at a new copy for each case, so the path of the unspoilt job is kept here.
    // Copying from it keeps one case's bad value from being the reason for the next case's
    // refusal.
    const std::string prepared = db;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db = pf.path("case" + std::to_string(++n) + ".mdb");
        dao::copyDatabaseFile(prepared, db);
        execute(c.sql, c.params);
        // An earlier file under the final name stays as it was.
        {
            // Binary, so that the CR LF is stored as written. The enclosing block closes the
            // stream, which puts the bytes on disk before the writer runs.
            std::ofstream old(out, std::ios::binary);
            old << "old\r\n";
        }
        const WsResult r = writeWsFile(db, out, "A", {true, 1});
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.title, c.title);
        for (const std::string& s : c.inMessage) EXPECT_NE(r.message.find(s), std::string::npos) << r.message;
        EXPECT_EQ(readBytes(out), "old\r\n");
        // The second run starts with no file under the name, since the surviving old one would
        // hide a partial file left there.
        std::filesystem::remove(out);
        EXPECT_EQ(writeWsFile(db, out, "A", {true, 1}).ok, false);
        EXPECT_FALSE(std::filesystem::exists(out)) << "a partial file was left";
    }
}

// An instrument number the comment form took ("No.700123", nine characters) stops the file
// with words an office can act on: the instrument as the comment form shows it (its code, its
// name without the number the stored name carries, its number), why, and what to do; no
// internal table or column name.
TEST_F(WsFile, AnInstrumentNumberTooLongForTheFileIsNamedAsTheMastersShowIt) {
    fillHeights();
    // The stored name carries the number after a run of blanks; the message below must show the
    // name with both taken off.
    execute("UPDATE ComShiyouKIkaimeiMst SET 使用機械名 = ?, 使用機械番号 = ? WHERE 使用機械名_分類番号 = '1'",
            {"レベルＮ３" + std::string(13, ' ') + " No.700123", "No.700123"});
    const WsResult r = writeWsFile(db, out, "A", {true, 1});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.title, "観測比高データファイル");
    // The whole message is compared, not pieces of it. "No.700123" counts nine characters against
    // a field of eight, and "\r" separates the lines.
    EXPECT_EQ(r.message, "コメント入力の使用機械名（分類番号 1、使用機械名 レベルＮ３）の機械番号「No.700123」は 9 文字あり、"
                         "観測比高データファイルの機械番号の欄（8 文字）に入りません。\rコメント入力の「使用機械名」で"
                         "機械番号を 8 文字に収まるように直してから、もう一度ファイル変換してください。ファイルは作成していません。");
    for (const char* internal : {"ComShiyouKIkaimeiMst", "使用機械名_分類番号", "使用機械番号", "Fc"})
        EXPECT_EQ(r.message.find(internal), std::string::npos) << internal;
    EXPECT_FALSE(std::filesystem::exists(out));
    // Eight characters, or nine with a leading blank, are written.
    for (const char* number : {"No.70012", " No.70012"}) {
        // Only the number column changes. The stored name still ends in "No.700123", so this also
        // shows that the name's old number does not stop the file.
        execute("UPDATE ComShiyouKIkaimeiMst SET 使用機械番号 = ? WHERE 使用機械名_分類番号 = '1'", {number});
        EXPECT_TRUE(writeWsFile(db, out, "A", {true, 1}).ok) << number;
    }
}

TEST_F(WsFile, MoreThanOneHundredProjectNumbersAreRefused) {
    std::vector<std::vector<vb::Variant>> rows;
    // Gives "5 100000" to "5 100096", 97 different numbers, which with the three masters from
    // SetUp reach the limit exactly. The row added later is the 101st.
    for (int i = 0; i < 97; ++i) rows.push_back({"A", "東地区", "5 " + std::to_string(100000 + i)});
    pf.insertRows(db, "ComJigyoBangoMst", {"JobId", "地区名", "事業番号"}, rows);
    EXPECT_TRUE(writeWsFile(db, out, "A", {}).ok);  // 100 with the three of the fixture
    // Removed so that the last check speaks of the refused run, not of the file just written.
    std::filesystem::remove(out);
    pf.insertRows(db, "ComJigyoBangoMst", {"JobId", "地区名", "事業番号"}, {{"A", "東地区", "6 000000"}});
    const WsResult r = writeWsFile(db, out, "A", {});
    EXPECT_EQ(r.title, "FcCreateCSV");
    EXPECT_NE(r.message.find("100"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A name without a dot gets ".txt", and a dot in a folder name is enough to prevent that, as
// "/d.x/ws" shows. Blank names and a name with a wildcard give an empty result.
TEST(GridText, SaveNamesReadBackAndSave) {
    struct Case {
        const char* chosen;
        const char* saved;
    } cases[] = {{"/d/ws", "/d/ws.txt"},        {"/d/ws.txt", "/d/ws.txt"}, {"/d/ws.dat", "/d/ws.dat"},
                 {"/d.x/ws", "/d.x/ws"},        {"", ""},                   {"  ", ""},
                 {"*.txt", ""}};
    for (const Case& c : cases) EXPECT_EQ(saveFileName(c.chosen), c.saved) << c.chosen;

    ProgramFolder pf;
    const std::string path = pf.path("ws.txt");
    saveGridText(path, {"東地区", "", "HIKO", "RIREKI"});
    // The empty line is dropped and every line, the last included, ends in CR LF. This has to be
    // checked before the next call, which deletes the file.
    EXPECT_EQ(readBytes(path), vb::toSjis("東地区") + "\r\nHIKO\r\nRIREKI\r\n");
    const std::vector<std::string> lines = readLinesAndDelete(path);
    EXPECT_EQ(lines, (std::vector<std::string>{"東地区", "HIKO", "RIREKI"}));
    EXPECT_FALSE(std::filesystem::exists(path));
    // Counts characters, not bytes: the text has three characters but takes five bytes in
    // Shift_JIS.
    EXPECT_EQ(lineCells("東A地").size(), 3u);
    // The folder "missing" is never made, so the file cannot be created there and the save must
    // throw.
    EXPECT_THROW(saveGridText(pf.path("missing/ws.txt"), {"x"}), vb::Error);
}
