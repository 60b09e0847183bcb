// Job selection: the list, the labels and the preparation of the chosen job.

#include "MainframeFixture.h"

using mainframe::forms::frmJobSelect;
using mainframe::forms::frmMainFrm;

namespace {

// Rows given to insertRows with this list must keep its order: the job letter, both district
// names, the grade and the flag.
const std::vector<std::string> kJobColumns = {"JobId", "地区名", "地区名漢字", "Tokyu", "JikkouFlg"};

class MainframeJobSelect : public MainframeFixture {
protected:
    // The base set-up runs first because the lines after it read pf. DbPath starts on the master,
    // the database a new job is copied from.
    void SetUp() override {
        MainframeFixture::SetUp();
        Common::AppDir = pf->dir();
        Common::DbPath = pf->masterPath();
    }
    void open() { frmJobSelect->Show(); }
    // The index counts the blank entry at 0, so the first job is 1. The click runs the whole
    // preparation before this returns, and a test can check files and forms straight after it.
    void choose(int index) {
        frmJobSelect->cmbDisp.setListIndex(index);
        frmJobSelect->cmdOk.click();
    }
};

TEST_F(MainframeJobSelect, ListsTheJobsAndShowsTheFirst) {
    // Four lines give four entries: the form's own blank one, then A, B and the second A. The
    // empty line makes no entry.
    pf->writeJobData({"A,ちくＡ,地区Ａ,1", "", "B,ちくＢ,地区Ｂ,2", "A,二重,二重,3"});
    open();
    auto& f = *frmJobSelect;
    EXPECT_EQ(f.Caption(), "ジョブ選択");
    EXPECT_EQ(f.lblSyamei.Caption(), "テスト測量株式会社");
    EXPECT_EQ(f.lblVersion.Caption(), "Ver 1.0.0");
    ASSERT_EQ(f.cmbDisp.ListCount(), 4);
    EXPECT_EQ(f.cmbDisp.List(0), "");
    EXPECT_EQ(f.cmbDisp.List(1), "A ちくＡ 1");
    EXPECT_EQ(f.cmbDisp.ListIndex(), 1);
    EXPECT_EQ(f.lblSelectId.Caption(), "A");
    EXPECT_EQ(f.lblSelectChikuKanji.Caption(), "地区Ａ");

    f.cmbDisp.setListIndex(2);
    EXPECT_EQ(f.lblSelectChiku.Caption(), "ちくＢ");
    EXPECT_EQ(f.lblSelectToukyu.Caption(), "2");
    // A second entry of the same letter shows the first line of that letter.
    f.cmbDisp.setListIndex(3);
    EXPECT_EQ(f.lblSelectChiku.Caption(), "ちくＡ");

    // The blank entry empties the labels, and OK on it only asks for a choice: the form stays
    // open.
    f.cmbDisp.setListIndex(0);
    EXPECT_EQ(f.lblSelectId.Caption(), "");
    EXPECT_EQ(f.lblSelectToukyu.Caption(), "");
    f.cmdOk.click();
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, "ジョブを選択してください");
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbExclamation);
    EXPECT_TRUE(f.isVisible());
}

TEST_F(MainframeJobSelect, AnExistingJobIsMarkedAndItsMapDataTakenIn) {
    pf->writeJobData({"A,ちくＡ,地区Ａ,1", "B,ちくＢ,地区Ｂ,2"});
    const std::string db = pf->addJob('A');
    // Job A's row starts with old names, grade 3 and flag 0, while B holds flag 1. Choosing A must
    // therefore rewrite A's row from the list and move the flag over from B.
    ravo::test::ProgramFolder::insertRows(db, "JobData", kJobColumns,
                                          {{"A", "古い", "古い", 3, 0}, {"B", "ちくＢ", "地区Ｂ", 2, 1}});
    writeFile("A/map_data/a.png", "job A map");
    // The program folder's own map_data holds another job's file. After the choice it must hold
    // a.png alone, so the old content is removed and not merely added to.
    QDir().mkpath(q(path("map_data")));
    writeFile("map_data/old.png", "left by another job");

    open();
    choose(1);

    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_EQ(files("map_data"), std::vector<std::string>{"a.png"});
    // Still two rows: A's row is updated, not inserted a second time.
    EXPECT_EQ(count(db, "JobData"), 2);
    EXPECT_EQ(count(db, "JobData", "JobId = 'A' AND JikkouFlg = 1 AND 地区名 = 'ちくＡ' AND 地区名漢字 = '地区Ａ' AND Tokyu = 1"), 1);
    EXPECT_EQ(count(db, "JobData", "JobId = 'B' AND JikkouFlg = 0"), 1);
    EXPECT_EQ(vb::CStr(scalar(db, "SELECT Exe_Dir FROM A_ExePath")), pf->dir());
    EXPECT_EQ(text("jobid.tmp"), "A\r\n");
    EXPECT_EQ(text("JobSel.txt"), "A,1\r\n");
    EXPECT_EQ(Common::DbPath, db);
    EXPECT_EQ(mainframe::gstrJobId, "A");
    EXPECT_EQ(mainframe::gintTokyu, 1);
    EXPECT_EQ(mainframe::gstrChikumei, "ちくＡ");
    EXPECT_EQ(mainframe::gstrChikumeiKanji, "地区Ａ");
    // The selection has gone and the main menu is open on the job.
    EXPECT_FALSE(frmJobSelect.exists() && frmJobSelect->Loaded());
    ASSERT_TRUE(frmMainFrm.exists());
    EXPECT_TRUE(frmMainFrm->isVisible());
    EXPECT_EQ(frmMainFrm->Caption(), "メインメニュー");
    EXPECT_EQ(Common::CurJobId, "A");
    EXPECT_EQ(frmMainFrm->commandLine(1), "\"" + pf->dir() + "RAVOBOOK.EXE\" " + db);
}

TEST_F(MainframeJobSelect, ANewJobGetsItsFolderAndACopyOfTheMaster) {
    pf->writeJobData({"B,ちくＢ,地区Ｂ,2"});
    // Unlike the job with a.png, the new job brings no map files, so keep.png must survive the
    // choice.
    QDir().mkpath(q(path("map_data")));
    writeFile("map_data/keep.png", "no job holds map files");

    open();
    choose(1);

    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_EQ(files("B"), (std::vector<std::string>{"RAVOBASE.mdb", "bin_data", "bmp_data", "datmorvik", "dattarvik",
                                                    "map_data"}));
    const std::string db = path("B/RAVOBASE.mdb");
    // The master has no JobData row, so this single row was written into the copy by the
    // preparation.
    EXPECT_EQ(count(db, "JobData"), 1);
    EXPECT_EQ(count(db, "JobData", "JobId = 'B' AND JikkouFlg = 1 AND Tokyu = 2 AND 地区名 = 'ちくＢ'"), 1);
    EXPECT_EQ(count(db, "A_ExePath"), 1);
    EXPECT_EQ(count(pf->masterPath(), "JobData"), 0);  // the master stays the empty template
    EXPECT_EQ(files("map_data"), std::vector<std::string>{"keep.png"});
    EXPECT_EQ(text("JobSel.txt"), "B,2\r\n");
    ASSERT_TRUE(frmMainFrm.exists());
    EXPECT_TRUE(frmMainFrm->isVisible());
}

TEST_F(MainframeJobSelect, AFailedPreparationIsReportedAndTheFormStays) {
    // The grade x is not a number, which ends the preparation with error 13, type mismatch.
    pf->writeJobData({"A,ちく,地区,x"});
    open();
    choose(1);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "frmJobSelect_cmdOk_Click");
    // rfind from position 0 matches only at the very start, so the text must begin with the error
    // number.
    EXPECT_EQ(prompter.messages()[0].text.rfind("13：", 0), 0u) << prompter.messages()[0].text;
    EXPECT_TRUE(frmJobSelect->isVisible());
    EXPECT_FALSE(frmMainFrm.exists());
}

// A preparation that fails after the job's database was chosen puts the master back: the
// next new job starts from the empty master, not from the failed job's rows.
TEST_F(MainframeJobSelect, AFailedPreparationLeavesNewJobsToTheMaster) {
    const std::string a = pf->addJob('A');
    // These two rows mark job A's database: a copy taken from it for B would hold 2 rows, one
    // taken from the master holds 0.
    ravo::test::ProgramFolder::insertRows(a, "EditTextData", {"JobId", "水準点"}, {{"A", "BM-1"}, {"A", "BM-2"}});
    pf->writeJobData({"A,ちく,地区,x", "B,ちくＢ,地区Ｂ,2"});
    open();
    choose(1);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(Common::DbPath, pf->masterPath());
    choose(2);
    // The count stays at the one message of the first failure, so B's preparation reported
    // nothing.
    EXPECT_EQ(prompter.messages().size(), 1u) << prompter.lastMessage();
    EXPECT_EQ(count(path("B/RAVOBASE.mdb"), "EditTextData"), 0);
    EXPECT_EQ(count(path("B/RAVOBASE.mdb"), "JobData"), 1);
    EXPECT_EQ(Common::DbPath, path("B/RAVOBASE.mdb"));
}

TEST_F(MainframeJobSelect, ClosingItEndsTheProgram) {
    pf->writeJobData({"A,ちく,地区,1"});
    open();
    frmJobSelect->close();
    // Closing without a choice ends the program once, and no selection file is left behind.
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(exists("JobSel.txt"));
}

}  // namespace
