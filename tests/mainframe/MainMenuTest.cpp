// The main menu: starting programs, the end asked for by a program, the exit with the
// automatic backup, and a program folder whose path holds an apostrophe or a blank.

#include "MainframeFixture.h"

#include "fakes/FakePrograms.h"
#include "shared/Journal.h"

using mainframe::forms::frmJobSelect;
using mainframe::forms::frmMainFrm;

namespace {

// Drives the menu form by clicking its buttons, then judges each action from outside: the files it
// leaves, the messages the scripted prompter recorded and the ends counter. Because the program's
// end is only counted, a test can go on after it and even click exit twice. Most tests reach the
// menu through openMenu, which goes by way of the job selection; those about loading set
// Common::DbPath themselves and show the form directly. Programs are stood in for by small scripts
// placed in the program folder before the click. The last suite walks from first start to exit
// without openMenu.
class MainframeMenu : public MainframeFixture {
protected:
    // Chooses job A (folder, database and job list ready) and opens the menu on it.
    void openMenu() {
        // Common's paths and the job list must be in place before Show, since the job selection
        // fills its list from them.
        Common::AppDir = pf->dir();
        Common::DbPath = pf->masterPath();
        pf->writeJobData({"A,ちく,地区,1"});
        jobDb = pf->addJob('A');
        frmJobSelect->Show();
        // Entry 0 of the list is the blank one, so index 1 is job A, the only job written above.
        frmJobSelect->cmbDisp.setListIndex(1);
        frmJobSelect->cmdOk.click();
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(frmMainFrm.exists());
        ASSERT_TRUE(frmMainFrm->isVisible());
        // Drops whatever opening recorded, so a test's message counts cover its own clicks alone.
        prompter.clear();
    }
    std::string backup(const std::string& relative) const { return container + "/VandrelBackUp/" + relative; }
    // Names come sorted, so a test can compare the whole list. A folder that does not exist gives
    // an empty list, just as an empty one does.
    std::vector<std::string> backupFiles(const std::string& relative) const {
        std::vector<std::string> out;
        for (const QString& n : QDir(q(backup(relative))).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            out.push_back(n.toStdString());
        return out;
    }

    // Set by openMenu and empty until then; the path each program is expected to receive.
    std::string jobDb;
};

TEST_F(MainframeMenu, BuildsOneCommandLinePerProgram) {
    openMenu();
    // The position is the program's index in commandLine, so the order matters and there must be
    // at least ProgramCount names. Index 5, for example, gives the quoted path of RAVOQUAL.EXE, a
    // blank, then the job database path without quotes.
    const char* names[] = {"RAVOPREV", "RAVOBOOK", "RAVOTREND", "RAVOCORR", "RAVODEV", "RAVOQUAL",
                           "RAVOSHEET", "RAVOPURGE", "RAVOPRINT", "RAVOFILE", "RAVOEXPORT", "RAVOSAFE"};
    for (int i = 0; i < mainframe::frmMainFrm::ProgramCount; ++i)
        EXPECT_EQ(frmMainFrm->commandLine(i), "\"" + pf->dir() + names[i] + ".EXE\" " + jobDb);
}

TEST_F(MainframeMenu, AProgramThatEndsBringsTheMenuBack) {
    openMenu();
    // The fake writes the arguments it was given to args.txt, which shows what really reached the
    // program rather than what commandLine claims.
    fakes::installFake(pf->dir(), "RAVOBOOK", "record \"${DIR}/args.txt\"\n");
    frmMainFrm->cmdSyubo.click();
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(frmMainFrm->isVisible());
    QFile args(q(path("args.txt")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(args.readAll()).trimmed().toStdString(), jobDb);
}

TEST_F(MainframeMenu, AProgramThatLeavesMenuEndEndsTheMainFrame) {
    openMenu();
    // A file only the working map data has: an ordinary close would copy it into A/map_data, so
    // its absence there later proves that step was skipped.
    writeFile("map_data/edited.png", "edit");
    // MenuEnd.tmp in the program folder is how a program asks the menu to end; the menu must also
    // delete it.
    fakes::installFake(pf->dir(), "RAVOSAFE", "write \"${DIR}/MenuEnd.tmp\" x\n");
    frmMainFrm->cmdBackup.click();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(exists("MenuEnd.tmp"));
    EXPECT_FALSE(frmMainFrm->isVisible());
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    // The backup program has handled the job folder itself: nothing is copied over it and
    // no automatic backup is taken.
    EXPECT_FALSE(exists("A/map_data/edited.png"));
    EXPECT_FALSE(QFileInfo::exists(q(backup(""))));
}

TEST_F(MainframeMenu, AMissingProgramIsReportedAndTheMenuStays) {
    openMenu();
    // No fake is installed for this button's program, so the start itself fails. Two messages
    // follow: one with the error and the command line, then one titled with the handler's name.
    frmMainFrm->cmdKanri.click();
    const auto messages = prompter.messages();
    ASSERT_EQ(messages.size(), 2u);
    // rfind from position 0 can only match at the very start, so this is a prefix test.
    EXPECT_EQ(messages[0].text.rfind("53", 0), 0u) << messages[0].text;
    EXPECT_NE(messages[0].text.find("\r" + frmMainFrm->commandLine(5)), std::string::npos) << messages[0].text;
    EXPECT_EQ(messages[0].icon, 0);
    EXPECT_EQ(messages[1].text, "");
    EXPECT_EQ(messages[1].icon, ui::vbCritical);
    EXPECT_EQ(messages[1].title, "cmdKanri_Click");
    EXPECT_TRUE(frmMainFrm->isVisible());
    EXPECT_EQ(ends, 0);

    // The next button starts afresh.
    prompter.clear();
    fakes::installFake(pf->dir(), "RAVOEXPORT", "");
    frmMainFrm->cmdCSV.click();
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_TRUE(frmMainFrm->isVisible());
}

TEST_F(MainframeMenu, WithoutAnExePathRowEveryStartFailsWithAnEmptyCommandLine) {
    Common::AppDir = pf->dir();
    // Points straight at the job database and skips the job selection that openMenu goes through.
    Common::DbPath = pf->addJob('A');
    pf->writeJobSel("A,1");
    frmMainFrm->Show();
    EXPECT_EQ(frmMainFrm->commandLine(0), "");
    frmMainFrm->cmdZenkaiData.click();
    const auto messages = prompter.messages();
    ASSERT_EQ(messages.size(), 2u);
    // The message puts the command line after a carriage return; with an empty command line the
    // return is its last character.
    EXPECT_EQ(messages[0].text.substr(messages[0].text.size() - 1), "\r");
    EXPECT_EQ(messages[1].title, "cmdZenkaiData_Click");
    EXPECT_TRUE(frmMainFrm->isVisible());
}

// The menu brings the job database of an earlier release up to date before any program
// starts on it; an upgrade that fails ends the program like any failed load.
TEST_F(MainframeMenu, OpeningTheMenuUpgradesTheJobDatabase) {
    Common::AppDir = pf->dir();
    Common::DbPath = pf->addJob('A');
    {
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
        // Takes the database back to an older shape: one column gone and another narrowed to 3,
        // which the load must restore and widen to 4. The handle is closed before the menu opens
        // the same file.
        db.Execute("ALTER TABLE ZenkaiData DROP COLUMN SaveOrder");
        db.Execute("ALTER TABLE EditTextData ALTER COLUMN 往復点数 TEXT(3)");
        db.Close();
    }
    frmMainFrm->Show();
    EXPECT_TRUE(prompter.messages().empty());
    EXPECT_EQ(ends, 0);
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
    EXPECT_TRUE(db.TableDefs()("ZenkaiData").Fields().contains("SaveOrder"));
    EXPECT_EQ(db.TableDefs()("EditTextData").Fields()("往復点数").Size, 4);
    db.Close();
    // Discards the loaded form so that the next Show runs the load again, this time on job B.
    frmMainFrm.reset();

    Common::DbPath = pf->addJob('B');
    {
        dao::Database b = dao::DBEngine::Workspaces(0).OpenDatabase(Common::DbPath);
        // Without this table the upgrade cannot finish, which must end the program with the load's
        // own message title.
        b.Execute("DROP TABLE Rireki");
        b.Close();
    }
    frmMainFrm->Show();
    ASSERT_FALSE(prompter.messages().empty());
    EXPECT_EQ(prompter.messages()[0].title, "MainForm");
    EXPECT_EQ(ends, 1);
}

TEST_F(MainframeMenu, AFailedLoadEndsTheProgram) {
    Common::AppDir = pf->dir();
    Common::DbPath = path("A/RAVOBASE.mdb");  // no such database
    frmMainFrm->Show();
    ASSERT_FALSE(prompter.messages().empty());
    EXPECT_EQ(prompter.messages()[0].text, "フォームロード時にエラーが発生しました。プログラムを終了します。");
    EXPECT_EQ(prompter.messages()[0].title, "MainForm");
    EXPECT_EQ(ends, 1);
}

TEST_F(MainframeMenu, ExitHandsTheMapDataBackAndBacksTheJobUp) {
    openMenu();
    writeFile("A/bin_data/first.dat", "1");
    // The hand-back merges: shared.png takes the working copy's content, while a file only the job
    // folder has must survive.
    writeFile("A/map_data/only-in-job.png", "job");
    writeFile("A/map_data/shared.png", "old");
    writeFile("map_data/shared.png", "new");

    frmMainFrm->cmdSyuryo.click();

    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_EQ(text("A/map_data/shared.png"), "new");
    EXPECT_TRUE(exists("A/map_data/only-in-job.png"));
    EXPECT_EQ(backupFiles(""), std::vector<std::string>{"A"});
    // Only the database and bin_data are backed up; map_data stays out even though the job folder
    // has it.
    EXPECT_EQ(backupFiles("A"), (std::vector<std::string>{"RAVOBASE.mdb", "bin_data"}));
    EXPECT_EQ(backupFiles("A/bin_data"), std::vector<std::string>{"first.dat"});
    // The query opens the copy itself, so it must be a readable database and not merely a file of
    // the right name.
    EXPECT_EQ(count(backup("A/RAVOBASE.mdb"), "JobData", "JobId = 'A' AND JikkouFlg = 1"), 1);

    // A second exit replaces the bin_data backup as a whole and removes a parking folder
    // left behind by an earlier failure.
    QFile::remove(q(path("A/bin_data/first.dat")));
    writeFile("A/bin_data/second.dat", "2");
    QDir().mkpath(q(backup("tmp/bin_data")));
    frmMainFrm->cmdSyuryo.click();
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(backupFiles("A/bin_data"), std::vector<std::string>{"second.dat"});
    EXPECT_EQ(backupFiles(""), std::vector<std::string>{"A"});
}

TEST_F(MainframeMenu, AFailedBackupIsReportedAndTheProgramStillEnds) {
    openMenu();
    writeFile("A/bin_data/first.dat", "1");
    frmMainFrm->cmdSyuryo.click();
    ASSERT_EQ(ends, 1);

    // The first exit made a good backup; removing its source makes the second one fail after the
    // old bin_data backup has been moved to tmp and before a new one takes its place.
    QDir(q(path("A/bin_data"))).removeRecursively();
    frmMainFrm->cmdSyuryo.click();
    EXPECT_EQ(ends, 2);
    // Nothing was cleared since openMenu, so the count of one also shows that the first exit was
    // silent.
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].title, "sub_AutoBackUp");
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbCritical);
    EXPECT_EQ(prompter.messages()[0].text.rfind("自動バックアップ時にエラーが発生しました。自動バックアップは行われません。\r\n76：", 0), 0u)
        << prompter.messages()[0].text;
    EXPECT_TRUE(backupFiles("A/bin_data").empty());
    EXPECT_EQ(backupFiles("tmp"), std::vector<std::string>{"first.dat"});  // the previous backup, parked
}

// The exit's backup first recovers a restore that a stopped process left part-way: the undo is
// told to the operator as a start tells it, and the backup goes on.
TEST_F(MainframeMenu, TheExitTellsWhatTheBackupsRecoveryUndid) {
    openMenu();
    writeFile("A/bin_data/first.dat", "1");
    const std::string notice = "リストアは完了しませんでした。リストア前のデータに戻しました。";
    {
        // A restore's journal whose process has gone (its lock let go with it).
        Common::Journal stopped(Common::AppDir + "RAVOSAFE.journal");
        stopped.notice = notice;
        // Names the folder that undoing the restore must delete; its absence after the exit shows
        // the recovery ran.
        stopped.staged.push_back(path("A.restoring"));
        stopped.save();
        QDir().mkpath(q(path("A.restoring")));
        writeFile("A.restoring/x.dat", "staged");
    }
    frmMainFrm->cmdSyuryo.click();
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(prompter.messages().size(), 1u) << prompter.lastMessage();
    EXPECT_EQ(prompter.messages()[0].text, notice);
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbExclamation);
    EXPECT_FALSE(exists("RAVOSAFE.journal"));
    EXPECT_FALSE(exists("A.restoring"));
    EXPECT_EQ(backupFiles("A/bin_data"), std::vector<std::string>{"first.dat"});
}

TEST_F(MainframeMenu, ClosingTheMenuKeepsTheMapEditsWithoutABackup) {
    openMenu();
    writeFile("map_data/edited.png", "edit");
    // Closing the window also hands map edits back and ends the program, but unlike the exit
    // button it takes no backup.
    frmMainFrm->close();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(text("A/map_data/edited.png"), "edit");
    EXPECT_FALSE(QFileInfo::exists(q(backup(""))));
}

TEST_F(MainframeMenu, TheCommentButtonHidesTheMenuForTheCommentForm) {
    openMenu();
    frmMainFrm->cmdComment.click();  // nothing installed yet: the menu stays
    EXPECT_TRUE(frmMainFrm->isVisible());
    // Without this flag, a callback that was never called would skip the check inside it and the
    // test would still pass.
    bool shown = false;
    mainframe::ShowCommentMasters = [&] {
        // Visibility is checked inside the callback because the menu has to be hidden at the
        // moment the comment form is shown.
        shown = true;
        EXPECT_FALSE(frmMainFrm->isVisible());
    };
    frmMainFrm->cmdComment.click();
    EXPECT_TRUE(shown);
}

// The whole road, in a program folder whose path holds an apostrophe or a blank: first
// start, job selection, a program started with the job database path, exit with backup.
class MainframeOddFolder : public MainframeFixture, public ::testing::WithParamInterface<const char*> {
protected:
    // SetUp calls this to build the path, so the apostrophe and blanks run through every path the
    // test uses.
    std::string containerName() const override { return GetParam(); }
};

TEST_P(MainframeOddFolder, TheWholeRoadWorks) {
    ravo::test::ProgramFolder::insertRows(pf->masterPath(), "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu", "JikkouFlg"},
                                          {{"A", "ちく", "地区", 1, 0}});
    // Job B has a row here but no entry in JobData, so the count of 1 in A's database below shows
    // the split filtered by job.
    ravo::test::ProgramFolder::insertRows(pf->masterPath(), "EditTextData", {"JobId"}, {{"A"}, {"B"}});
    ASSERT_TRUE(mainframe::Main());
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    // The folder is stored through SQL, where an apostrophe would end a text literal early unless
    // it is handled.
    EXPECT_EQ(vb::CStr(scalar(pf->masterPath(), "SELECT Exe_Dir FROM A_ExePath")), pf->dir());
    EXPECT_EQ(count(path("A/RAVOBASE.mdb"), "EditTextData"), 1);

    // No list index is set first: the start already leaves job A selected.
    frmJobSelect->cmdOk.click();
    ASSERT_TRUE(frmMainFrm.exists());
    fakes::installFake(pf->dir(), "RAVOCORR", "record \"${DIR}/args.txt\"\n");
    frmMainFrm->cmdSeikahyou.click();
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    QFile args(q(path("args.txt")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The path must arrive whole, although the command line puts no quotes around it and it may
    // hold blanks.
    EXPECT_EQ(QString::fromUtf8(args.readAll()).trimmed().toStdString(), path("A/RAVOBASE.mdb"));

    frmMainFrm->cmdSyuryo.click();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_TRUE(QFileInfo::exists(q(container + "/VandrelBackUp/A/RAVOBASE.mdb")));
}

INSTANTIATE_TEST_SUITE_P(Paths, MainframeOddFolder, ::testing::Values("suite", "it's a suite"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the folder name cannot serve. Each index above 0 gets the
                             // same name, and a third value would need one of its own because
                             // names must be unique.
                             return std::string(info.index == 0 ? "Plain" : "ApostropheAndBlank");
                         });

}  // namespace
