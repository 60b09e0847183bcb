// RAVOEXPORT's window offscreen: the conversion shown in the grid and saved byte for byte,
// a failed conversion that shows the writer's message and leaves no file, lines wider than
// the grid, the history editor driven through its keys, lists and buttons, and the start on
// the job opened ahead.

#include "hdfile/core/StartUpgrade.h"
#include "hdfile/frmCSV.h"
#include "JobRows.h"

#include "shared/Common.h"
#include "support/JobProgram.h"
#include "support/JobReadAhead.h"
#include "support/ProgramFolder.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Conversion.h"
#include "vb/Sjis.h"
#include "win/Path.h"
#include "win/SingleInstance.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using ravoexport::frmCSV;
namespace forms = ravoexport::forms;

namespace {

std::string readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

class ExportWindow : public ravo::test::JobProgramTest {
protected:
    void SetUp() override {
        startOnJobA("A,1");
        hdfile_test::fillMasters(db);
        ui::setAppTitle("RAVOEXPORT");
    }
    void TearDown() override {
        forms::frmCSV.reset();
        ravoexport::resetForTests();
        Common::resetForTests();
    }
    frmCSV& open() {
        forms::frmCSV->Show();
        return *forms::frmCSV;
    }
    std::vector<std::string> rireki(const std::string& columns) {
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        dao::Recordset rs = d.OpenRecordset("SELECT " + columns + " FROM Rireki WHERE JobId = 'A' ORDER BY RecNo",
                                            dao::dbOpenSnapshot);
        std::vector<std::string> out;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::string r;
            for (int i = 0; i < rs.Fields().Count(); ++i) {
                const vb::Variant v = rs.Fields(i).Value();
                r += (i ? "," : "") + (v.isNull() ? std::string("<Null>") : vb::CStr(v));
            }
            out.push_back(r);
        }
        rs.Close();
        d.Close();
        return out;
    }
    std::string rowText(const frmCSV& f, int row) const {
        std::string t;
        for (int c = 1; c < f.Grid1.Cols(); ++c) t += f.Grid1.TextMatrix(row, c);
        return t;
    }
};

}  // namespace

TEST_F(ExportWindow, ConversionIsShownLineByLineAndSavedAsItWasWritten) {
    hdfile_test::fillHeights(db);
    frmCSV& f = open();
    EXPECT_EQ(f.txtWarekiChk.Value(), ui::vbChecked);
    EXPECT_FALSE(f.m1item[1].Enabled());

    f.CmdCSVTrans.click();
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"終了しました"}));
    EXPECT_FALSE(std::filesystem::exists(pf.path("ws.txt")));
    EXPECT_TRUE(f.m1item[1].Enabled());
    EXPECT_EQ(f.Grid1.TextMatrix(0, 0), "行");
    EXPECT_EQ(f.Grid1.TextMatrix(0, 100), "100");
    EXPECT_EQ(f.Grid1.TextMatrix(1, 0), "1");
    EXPECT_EQ(f.Grid1.TextMatrix(1, 1), "東");
    EXPECT_EQ(rowText(f, 1), "東地区");
    EXPECT_EQ(rowText(f, 14), "HIKO");

    // Cancelling the dialog writes nothing and says nothing.
    prompter.answerFileDialog(std::nullopt);
    f.m1item[1].trigger();
    EXPECT_EQ(prompter.messages().size(), 1u);
    EXPECT_TRUE(f.m1item[1].Enabled());

    prompter.answerFileDialog(pf.path("kept"));
    f.m1item[1].trigger();
    EXPECT_EQ(prompter.lastMessage(), "保存しました");
    EXPECT_FALSE(f.m1item[1].Enabled());
    EXPECT_EQ(readBytes(pf.path("kept.txt")),
              readBytes(std::string(RAVO_SOURCE_DIR) + "/tests/fixtures/hdfile/ws_grade1_era.txt"));

    // Without the era option the dates keep the western year.
    f.txtWarekiChk.setValue(ui::vbUnchecked);
    f.CmdCSVTrans.click();
    EXPECT_EQ(rowText(f, 15).substr(10, 7), "5190601");
}

TEST_F(ExportWindow, FailedConversionShowsTheWritersMessageAndLeavesNoFile) {
    hdfile_test::fillHeights(db);
    {
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        d.Execute("UPDATE EditTextData SET 比高Ⅱ = -12345.5 WHERE RECNO = 4");
        d.Close();
    }
    frmCSV& f = open();
    f.CmdCSVTrans.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    const ui::PromptRecord m = prompter.messages()[0];
    EXPECT_EQ(m.title, "FcCreateKansokuCSV");
    EXPECT_EQ(m.icon, ui::vbCritical);
    EXPECT_NE(m.text.find("RECNO 4"), std::string::npos) << m.text;
    EXPECT_NE(m.text.find("比高Ⅱ"), std::string::npos) << m.text;
    EXPECT_FALSE(std::filesystem::exists(pf.path("ws.txt")));
    EXPECT_FALSE(f.m1item[1].Enabled());
    EXPECT_EQ(f.Grid1.TextMatrix(1, 1), "");
}

// An instrument number the comment masters took ("No.700123", nine characters) that the file's
// field of eight cannot hold: the box names the instrument as the comment form shows it and
// what to do, under the program's name as every other box of the program, and no file is written.
TEST_F(ExportWindow, AnInstrumentNumberTheFileCannotHoldIsNamedAsTheMastersShowIt) {
    hdfile_test::fillHeights(db);
    {
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        d.Execute("UPDATE ComShiyouKIkaimeiMst SET 使用機械番号 = 'No.700123' WHERE 使用機械名_分類番号 = '1'");
        d.Close();
    }
    frmCSV& f = open();
    f.CmdCSVTrans.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    const ui::PromptRecord m = prompter.messages()[0];
    EXPECT_EQ(m.title, "RAVOEXPORT");
    EXPECT_EQ(m.icon, ui::vbExclamation);
    EXPECT_EQ(m.text.rfind("コメント入力の使用機械名（分類番号 1", 0), 0u) << m.text;
    EXPECT_NE(m.text.find("機械番号「No.700123」は 9 文字あり"), std::string::npos) << m.text;
    EXPECT_NE(m.text.find("機械番号を 8 文字に収まるように直してから"), std::string::npos) << m.text;
    for (const char* internal : {"ComShiyouKIkaimeiMst", "使用機械名_分類番号", "使用機械番号"})
        EXPECT_EQ(m.text.find(internal), std::string::npos) << internal;
    EXPECT_FALSE(std::filesystem::exists(pf.path("ws.txt")));
    EXPECT_FALSE(f.m1item[1].Enabled());
}

TEST_F(ExportWindow, LinesWiderThanTheGridAreShownAndSavedWhole) {
    frmCSV& f = open();
    const std::string wide = std::string(120, '7') + "端";
    f.CsvFilePath = pf.path("wide.txt");
    {
        std::ofstream out(f.CsvFilePath, std::ios::binary);
        out << "short\r\n" << vb::toSjis(wide) << "\r\n";
    }
    ASSERT_TRUE(f.FcReadCSVToGrid());
    EXPECT_EQ(f.Grid1.Cols(), 122);
    EXPECT_EQ(f.Grid1.TextMatrix(0, 121), "121");
    EXPECT_EQ(rowText(f, 2), wide);
    EXPECT_FALSE(std::filesystem::exists(f.CsvFilePath));

    f.m1item[1].setEnabled(true);
    prompter.answerFileDialog(pf.path("wide.txt"));
    f.m1item[1].trigger();
    EXPECT_EQ(readBytes(pf.path("wide.txt")), "short\r\n" + vb::toSjis(wide) + "\r\n");

    // A missing file is told, and the grid keeps what it shows.
    f.CsvFilePath = pf.path("none.txt");
    EXPECT_FALSE(f.FcReadCSVToGrid());
    EXPECT_EQ(prompter.messages().back().title, "FcReadCSVToGrid");
    EXPECT_EQ(rowText(f, 1), "short");
}

TEST_F(ExportWindow, HistoryEditorSearchesSavesAndDeletesOneBenchmark) {
    frmCSV& f = open();
    f.SSTab1.setTab(1);
    EXPECT_EQ(f.cmbNengo.Text(), "5:令和");
    EXPECT_FALSE(f.cmdOK.isEnabled());

    // Nothing happens without a kind.
    QTest::keyClicks(&f.txtHyoseki, "12'3a");
    QTest::keyClick(&f.txtHyoseki, Qt::Key_Return);
    EXPECT_EQ(f.txtHyoseki.Text(), "123");
    f.cmdSearch.click();
    EXPECT_FALSE(f.cmdOK.isEnabled());

    f.cmbTokyu.setListIndex(6);  // "L02:二等道路水準点"
    f.cmdSearch.click();
    EXPECT_TRUE(f.cmdOK.isEnabled());
    EXPECT_FALSE(f.cmdSearch.isEnabled());
    EXPECT_FALSE(f.RirekiFound);

    f.cmbHenkou.setListIndex(4);
    QTest::keyClicks(&f.txtNen, "1");
    QTest::keyClicks(&f.txtTuki, "2");
    QTest::keyClicks(&f.txtNiti, "3x");
    QTest::keyClicks(&f.txtOldHyoukou, "-12.5-.3");
    QTest::keyClicks(&f.txtNewHyoukou, "12A");
    f.cmbSokutei.setListIndex(1);  // 0.01 seconds: five characters
    QTest::keyClicks(&f.txtIdo[0], "35");
    QTest::keyClicks(&f.txtIdo[1], "41");
    QTest::keyClicks(&f.txtIdo[2], "12.3456");
    QTest::keyClicks(&f.txtKeido[0], "139");
    QTest::keyClicks(&f.txtKeido[1], "45");
    QTest::keyClicks(&f.txtKeido[2], "1.5");
    QTest::keyClicks(&f.txtJyu, "979799.12");
    EXPECT_EQ(f.txtOldHyoukou.Text(), "-12.53");
    EXPECT_EQ(f.txtIdo[2].Text(), "12.34");

    prompter.answerMsgBox(ui::vbCancel);
    f.cmdOK.click();
    EXPECT_TRUE(rireki("*").empty());
    // The letter the height box's keys let through makes no number: the save names the box
    // and stores nothing (it stored the leading 12 before).
    EXPECT_EQ(f.txtNewHyoukou.Text(), "12A");
    prompter.answerMsgBox(ui::vbOK);
    f.cmdOK.click();
    EXPECT_EQ(prompter.lastMessage(), "新点標高「12A」は数値ではありません。");
    EXPECT_TRUE(rireki("*").empty());
    f.txtNewHyoukou.setText("12");
    prompter.answerMsgBox(ui::vbOK);
    f.cmdOK.click();
    EXPECT_EQ(prompter.lastMessage(), "更新しました。");
    EXPECT_EQ(rireki("RecNo,水準点種別,等級,標石番号,変更コード,年号,年月日,旧点標高,新点標高,新点緯度_秒,測定方法"),
              (std::vector<std::string>{"1,L0,2,123,5,5,010203,-12.53,12,12.34,2"}));
    EXPECT_EQ(f.cmbNengo.Text(), "4:平成");
    EXPECT_EQ(f.cmbTokyu.Text(), "");
    EXPECT_TRUE(f.cmdSearch.isEnabled());

    // "L02:二等水準点" addresses the same row; the search shows it.
    f.cmbTokyu.setListIndex(3);
    QTest::keyClicks(&f.txtHyoseki, "123");
    f.cmdSearch.click();
    EXPECT_TRUE(f.RirekiFound);
    EXPECT_EQ(f.cmbHenkou.Text(), "5:新設");
    EXPECT_EQ(f.cmbNengo.Text(), "5:令和");
    EXPECT_EQ(f.txtNen.Text() + f.txtTuki.Text() + f.txtNiti.Text(), "010203");
    EXPECT_EQ(f.cmbSokutei.Text(), "2:0.01秒単位");
    EXPECT_EQ(f.txtIdo[2].Text(), "12.34");
    EXPECT_EQ(f.txtKeido[2].Text(), "01.50");
    f.cmbHenkou.setListIndex(6);
    f.cmdOK.click();
    EXPECT_EQ(rireki("RecNo,変更コード"), (std::vector<std::string>{"1,7"}));

    f.cmbTokyu.setListIndex(3);
    QTest::keyClicks(&f.txtHyoseki, "123");
    f.cmdSearch.click();
    f.cmdDelete.click();
    EXPECT_EQ(prompter.lastMessage(), "削除しました。");
    EXPECT_TRUE(rireki("*").empty());

    // A failing save (no method chosen) is told and keeps the record inputs.
    f.cmbTokyu.setText("L0'");
    QTest::keyClicks(&f.txtHyoseki, "9");
    f.cmdSearch.click();
    f.cmbHenkou.setListIndex(0);
    QTest::keyClicks(&f.txtNen, "1");
    QTest::keyClicks(&f.txtTuki, "1");
    QTest::keyClicks(&f.txtNiti, "1");
    f.cmdOK.click();
    EXPECT_EQ(prompter.messages().back().title, "cmdOK_Click");
    EXPECT_TRUE(f.cmdOK.isEnabled());
    f.cmbSokutei.setListIndex(0);
    f.cmdOK.click();
    EXPECT_EQ(rireki("水準点種別,等級,標石番号"), (std::vector<std::string>{"L0,',9"}));
}

TEST_F(ExportWindow, OneInstanceAtATimeAndTheMenuEndsIt) {
    {
        win::SingleInstance other("RAVOEXPORT");
        ASSERT_FALSE(other.alreadyRunning());
        EXPECT_FALSE(ravoexport::Main());
        EXPECT_FALSE(forms::frmCSV.exists());
    }
    EXPECT_TRUE(ravoexport::Main());
    EXPECT_TRUE(forms::frmCSV->isVisible());
    EXPECT_EQ(forms::frmCSV->SSTab1.Tab(), 0);
    forms::frmCSV->m1item[2].trigger();
    EXPECT_FALSE(forms::frmCSV.exists());
    EXPECT_TRUE(prompter.messages().empty());
}

// The window's start brings a history table of an earlier release up to date: the
// measuring method is added and the seconds take decimals, the stored row kept.
TEST_F(ExportWindow, StartUpgradesAnOlderHistoryTable) {
    {
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        d.Execute("ALTER TABLE Rireki DROP COLUMN 測定方法");
        d.Execute("ALTER TABLE Rireki ALTER COLUMN 新点緯度_秒 LONG");
        d.Execute("ALTER TABLE Rireki ALTER COLUMN 新点経度_秒 LONG");
        d.Execute("INSERT INTO Rireki (JobId, RecNo, 等級, 標石番号, 新点緯度_秒, 水準点種別) VALUES ('A', 1, '1', '5', 12, 'L0')");
        d.Close();
    }
    open();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(rireki("水準点種別,等級,標石番号,新点緯度_秒,測定方法"), (std::vector<std::string>{"L0,1,5,12,<Null>"}));
    dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
    EXPECT_EQ(d.TableDefs()("Rireki").Fields()("新点経度_秒").Type, dao::dbDouble);
    d.Close();
}

TEST_F(ExportWindow, StartWithoutItsDatabaseSaysWhyAndEnds) {
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string missing = pf.path("Z/RAVOBASE.mdb");
    const char* argv[] = {self.c_str(), missing.c_str()};
    win::setCommandLine(2, argv);
    forms::frmCSV->Load();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "FcRirekiColumnUpgrade");
    EXPECT_NE(prompter.messages()[0].text.find(missing), std::string::npos);
    EXPECT_EQ(programEnds, 1);
}

// The current job read while the fonts load leaves the loaded window as the load alone does.
TEST_F(ExportWindow, JobReadAheadLoadsTheFormAsWithout) {
    struct Loaded {
        std::string jobId, appDir, dbPath;
        int grade = 0;
        std::vector<std::string> lists, grid, messages;
        int ends = 0;
    };
    auto load = [&](bool ahead, bool& readAhead) {
        forms::frmCSV.reset();
        programEnds = 0;
        prompter.clear();
        readAhead = ravo::test::markJobAndReadAhead(ahead, [&] { return prompter.messages().size(); });
        frmCSV& f = open();
        EXPECT_FALSE(Common::CurrentJobReadAhead()) << "taken by the load";
        Loaded out{Common::CurJobId, Common::AppDir, Common::DbPath, Common::CurTokyu, {}, {}, messageTexts(),
                   programEnds};
        if (!forms::frmCSV.exists()) return out;
        for (const ui::ComboBox* c : {&f.cmbTokyu, &f.cmbHenkou, &f.cmbNengo, &f.cmbSokutei}) {
            std::string l = std::to_string(c->ListIndex()) + ":" + c->Text() + ":";
            for (int i = 0; i < c->ListCount(); ++i) l += c->List(i) + ",";
            out.lists.push_back(l);
        }
        for (int r = 0; r < f.Grid1.Rows(); ++r) {
            std::string row;
            for (int c = 0; c < f.Grid1.Cols(); ++c) row += f.Grid1.TextMatrix(r, c) + "|";
            out.grid.push_back(row);
        }
        return out;
    };
    const struct {
        const char* jobSel;  // nullptr: no JobSel.txt
        bool missingDb;      // the command line names no database
        bool readAhead;
        std::size_t messages;
    } cases[] = {
        {"A,3", false, true, 0},
        {"B,2", false, true, 0},
        {"A,x", false, false, 1},   // no grade digit: the load tells it and goes on
        {nullptr, false, false, 0}, // the job marked current in the job database
        {"A,3", true, true, 1},     // the database cannot be opened: the load tells it and ends
    };
    for (const auto& c : cases) {
        const std::string name = ravo::test::readAheadCaseName(c.jobSel, c.missingDb);
        ravo::test::placeCurrentJob(pf, db, c.jobSel, "A", 2);
        setCommandLine(c.missingDb ? pf.path("Z/RAVOBASE.mdb") : db);
        const auto [without, with, readAhead] = ravo::test::loadWithoutAndWithReadAhead(load);
        EXPECT_EQ(readAhead, c.readAhead) << name;
        EXPECT_EQ(without.messages.size(), c.messages) << name;
        EXPECT_EQ(without.ends, c.missingDb ? 1 : 0) << name;
        EXPECT_EQ(with.messages, without.messages) << name;
        EXPECT_EQ(with.ends, without.ends) << name;
        EXPECT_EQ(with.lists, without.lists) << name;
        EXPECT_EQ(with.grid, without.grid) << name;
        EXPECT_EQ(with.dbPath, without.dbPath) << name;
        if (without.ends) continue;  // the program ends: the job it read is not used
        EXPECT_EQ(without.lists.size(), 4u) << name;
        EXPECT_EQ(with.jobId, without.jobId) << name;
        EXPECT_EQ(with.appDir, without.appDir) << name;
        EXPECT_EQ(with.grade, without.grade) << name;
    }
    // A job read ahead serves one load: the next window reads the job JobSel.txt names then.
    setCommandLine(db);
    forms::frmCSV.reset();
    pf.writeJobSel("A,1");
    Common::ReadCurrentJobAhead();
    ASSERT_TRUE(Common::CurrentJobReadAhead());
    open().Unload();
    forms::frmCSV.reset();
    pf.writeJobSel("B,2");
    open();
    EXPECT_EQ(Common::CurJobId, "B");
    EXPECT_EQ(Common::CurTokyu, 2);
}

// The job opened ahead, its history table's layout checked there, loads the window as the load
// alone does: the same table after it, the same messages, the same end.
TEST_F(ExportWindow, JobOpenedAheadLoadsTheFormAsWithout) {
    const std::string pristine = pf.path("pristine.mdb");
    std::filesystem::copy_file(db, pristine);
    auto alter = [&](std::initializer_list<const char*> statements) {
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        for (const char* s : statements) d.Execute(s);
        d.Close();
    };
    const struct {
        const char* name;
        std::function<void()> make;  // the job database's case, from the pristine one
        int ends;
    } cases[] = {
        {"current", [] {}, 0},
        {"older history table",
         [&] {
             alter({"ALTER TABLE Rireki DROP COLUMN 測定方法", "ALTER TABLE Rireki ALTER COLUMN 新点緯度_秒 LONG",
                    "ALTER TABLE Rireki ALTER COLUMN 新点経度_秒 LONG"});
         },
         0},
        {"no history table", [&] { alter({"DROP TABLE Rireki"}); }, 1},  // its upgrade fails: said, and ends
        {"no database", [&] { std::ofstream(db, std::ios::binary | std::ios::trunc) << std::string(4096, 'x'); }, 1},
        {"no file", [&] { std::filesystem::remove(db); }, 1},
    };
    struct Loaded {
        std::vector<std::string> messages;
        int ends = 0;
        std::vector<std::string> history;  // the history table's columns and kinds after the load
    };
    auto load = [&](const auto& c, bool ahead) {
        forms::frmCSV.reset();
        programEnds = 0;
        prompter.clear();
        std::filesystem::remove(db);
        std::filesystem::copy_file(pristine, db);
        c.make();
        if (ahead) dao::openAhead(db, hdfile::core::jobLayoutCurrentAhead);
        forms::frmCSV->Load();
        Loaded out{{}, programEnds, {}};
        for (const auto& m : prompter.messages()) out.messages.push_back(m.title + ": " + m.text);
        forms::frmCSV.reset();
        dao::closeOpenedAhead();
        if (out.ends) return out;
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        dao::TableDefs tables = d.TableDefs();
        if (tables.contains("Rireki"))
            for (const dao::FieldDef& f : tables("Rireki").Fields()) out.history.push_back(f.Name + ":" + std::to_string(f.Type));
        d.Close();
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded without = load(c, false);
        const Loaded with = load(c, true);
        EXPECT_EQ(without.ends, c.ends);
        EXPECT_EQ(without.messages.size(), static_cast<std::size_t>(c.ends));
        EXPECT_EQ(with.ends, without.ends);
        EXPECT_EQ(with.messages, without.messages);
        EXPECT_EQ(with.history, without.history);
    }
}
