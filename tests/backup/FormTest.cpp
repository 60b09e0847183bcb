// RAVOSAFE's window offscreen: its start, a backup and a restore driven through its
// buttons and file dialogs, and a start that finds no current job.

#include "Rows.h"

#include "backup/core/Runs.h"
#include "backup/frmBakUpRestore.h"
#include "lha/Lha.h"
#include "shared/Common.h"
#include "shared/FirstStart.h"
#include "shared/Journal.h"
#include "support/ForkedProcess.h"
#include "support/ProgramFolder.h"
#include "ui/ScriptedPrompter.h"
#include "vb/Sjis.h"
#include "win/Path.h"
#include "win/SingleInstance.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <tuple>

using ravosafe::frmBakUpRestore;
namespace forms = ravosafe::forms;

namespace {

using namespace backup::test;
namespace fs = std::filesystem;

class BackupWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Common::resetForTests();
        Common::setProgramFolderForTests(pf.dir());
        Common::setProgramEnd([this] { ++programEnds; });
        db = pf.addJob('A');
        pf.addJob('C');
        fillEveryTable(db, 3, "A");
        pf.writeJobSel("A,1");
        pf.writeJobData({"A,AAA,AAA漢字,1", "C,CCC,CCC漢字,2"});
        fs::create_directories(pf.path("map_data"));
        // The main frame hands over the master's path; the program works on the job's own file.
        const std::string self = QCoreApplication::applicationFilePath().toStdString();
        const std::string master = pf.masterPath();
        const char* argv[] = {self.c_str(), master.c_str()};
        win::setCommandLine(2, argv);
        ui::setAppTitle("RAVOSAFE");
    }
    void TearDown() override {
        forms::frmBakUpRestore.reset();
        ravosafe::resetForTests();
        Common::resetForTests();
    }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> out;
        for (const auto& m : prompter.messages()) out.push_back(m.text);
        return out;
    }

    ravo::test::ProgramFolder pf;
    std::string db;
    ui::ScriptedPrompter prompter;
    ui::PrompterScope scope{prompter};
    int programEnds = 0;
};

TEST_F(BackupWindow, StartShowsTheJobAndTheExportTargets) {
    ASSERT_TRUE(ravosafe::Main());
    frmBakUpRestore& f = *forms::frmBakUpRestore;
    EXPECT_EQ(f.Caption(), "バックアップ・リストア");
    EXPECT_EQ(f.lblPath1.Caption(), pf.dir() + "A");
    EXPECT_EQ(f.lblPath4.Caption(), pf.dir() + "A");
    EXPECT_EQ(f.lblstrJobID.Caption(), "A");
    ASSERT_EQ(f.lstExJobID.ListCount(), 1);
    EXPECT_EQ(f.lstExJobID.List(0), "C");
    EXPECT_TRUE(f.opComment.Value());
    EXPECT_EQ(Common::DbPath, pf.dir() + "A/RAVOBASE.mdb");
    EXPECT_EQ(f.SSTab1.Tab(), 0);
    EXPECT_FALSE(f.lblDayTime.Caption().empty());
    EXPECT_TRUE(prompter.messages().empty());
    {
        win::SingleInstance other("RAVOSAFE");
        EXPECT_TRUE(other.alreadyRunning());
    }
    f.m1item1.trigger();
    EXPECT_FALSE(forms::frmBakUpRestore.exists());
}

TEST_F(BackupWindow, BackupAndRestoreThroughTheButtons) {
    ASSERT_TRUE(ravosafe::Main());
    frmBakUpRestore& f = *forms::frmBakUpRestore;
    const std::string dest = pf.path("控え & 100%.txt");
    f.chkEditDataOnly.setValue(ui::vbChecked);
    prompter.answerFileDialog(dest);
    f.Command1.click();
    EXPECT_EQ(f.lblPath2.Caption(), dest);
    EXPECT_TRUE(prompter.calls().back().file.save);
    f.txtComent.setText("月末");
    f.CmdBackUp.click();
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"終了しました"}));
    EXPECT_TRUE(fs::exists(dest));
    EXPECT_EQ(programEnds, 0);

    const auto before = readTable(db, "ShuboData");
    execute(db, {"DELETE FROM ShuboData"});
    f.SSTab1.setTab(1);
    prompter.answerFileDialog(dest);
    f.Command2.click();
    EXPECT_EQ(f.lblPath3.Caption(), dest);
    EXPECT_EQ(prompter.lastMessage().rfind("保存時刻 = ", 0), 0u);
    f.CmdRestore.click();
    const auto texts = messageTexts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "終了しました");
    EXPECT_EQ(texts.back(), "一旦終了しますので、当システムを再起動してください。");
    EXPECT_EQ(f.lblComment.Caption(), "月末");
    EXPECT_EQ(programEnds, 1);
    EXPECT_TRUE(fs::exists(pf.path("MENUEND.TMP")));
    EXPECT_EQ(readTable(db, "ShuboData").size(), before.size());
}

TEST_F(BackupWindow, OldFormatArchiveAsksWithOkAndCancelAndCancelKeepsEveryJob) {
    const std::string dump = pf.path("old/DB.txt");
    fs::create_directories(pf.path("old"));
    backup::DumpDataBase(pf.masterPath(), dump, "t", "");
    const std::string archive = pf.path("old/旧.lzh");
    lha::writeArchive(archive, {{"DB.txt", dump}});
    ASSERT_TRUE(ravosafe::Main());
    frmBakUpRestore& f = *forms::frmBakUpRestore;
    f.SSTab1.setTab(1);
    prompter.answerFileDialog(archive);
    f.Command2.click();
    prompter.answerMsgBox(ui::vbCancel);
    const auto rowsBefore = readTable(db, "ShuboData").size();
    f.CmdRestore.click();
    const ui::PromptRecord question = prompter.messages().back();
    EXPECT_EQ(question.text.rfind("指定したファイルは、旧バージョンのバックアップにより作成されました。", 0), 0u);
    EXPECT_EQ(question.buttons, ui::vbOKCancel);
    EXPECT_EQ(question.icon, ui::vbQuestion);
    EXPECT_EQ(question.title, "バックアップ・リストア");
    EXPECT_EQ(programEnds, 0);
    EXPECT_TRUE(fs::exists(pf.path("JobData.txt")));
    EXPECT_EQ(readTable(db, "ShuboData").size(), rowsBefore);
}

TEST_F(BackupWindow, StartWithoutACurrentJobSaysSoAndEnds) {
    fs::remove(pf.path("JobSel.txt"));
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string missing = pf.path("Z/RAVOBASE.mdb");
    const char* argv[] = {self.c_str(), missing.c_str()};
    win::setCommandLine(2, argv);
    forms::frmBakUpRestore->Load();
    const auto texts = messageTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "システムエラーです");
    EXPECT_EQ(prompter.messages().back().icon, ui::vbCritical);
    EXPECT_EQ(programEnds, 1);
}

// Temporaries that killed writes left in the program folder and any job folder go once the
// window is up: at the clock's first tick, or before a run started sooner (each stops at
// once here, with nothing chosen). A temporary of a running writer stays.
// "開始" without its file chosen says which to choose, titled with the program's title, and
// starts nothing.
TEST_F(BackupWindow, StartWithoutAChosenFileSaysWhichToChoose) {
    ASSERT_TRUE(ravosafe::Main());
    frmBakUpRestore& f = *forms::frmBakUpRestore;
    const struct {
        const char* name;
        int tab;
        const char* path;  // the chosen file's caption
        const char* message;
    } cases[] = {
        {"backup without a destination", 0, "", "バックアップ先を選択してください｡"},
        {"restore without a source", 1, "", "リストア元を選択してください｡"},
        {"restore with the archive pattern only", 1, "*.lzh", "リストア元を選択してください｡"},
        {"restore with the dump pattern only", 1, "*.txt", "リストア元を選択してください｡"},
    };
    const auto before = readTable(db, "ShuboData");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.SSTab1.setTab(c.tab);
        prompter.clear();
        if (c.tab == 0) {
            f.lblPath2.setCaption(c.path);
            f.CmdBackUp.click();
        } else {
            f.lblPath3.setCaption(c.path);
            f.CmdRestore.click();
        }
        ASSERT_EQ(messageTexts(), std::vector<std::string>{c.message});
        EXPECT_EQ(prompter.messages()[0].title, "RAVOSAFE");
        EXPECT_EQ(f.Caption(), "バックアップ・リストア");
    }
    EXPECT_EQ(readTable(db, "ShuboData"), before);
    EXPECT_EQ(programEnds, 0);
    EXPECT_FALSE(fs::exists(pf.path("bkup.bat")));
}

struct SweepCase {
    const char* name;
    std::function<void(frmBakUpRestore&)> trigger;
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

class BackupWindowSweep : public BackupWindow, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(BackupWindowSweep, StaleWriteTemporariesGoOnceTheWindowIsUp) {
    const std::string dead = "999999999";  // above any process id the system gives
    const std::vector<std::string> stale = {pf.path(".JobData.txt." + dead + ".tmp"),
                                            pf.path("C/bmp_data/.図.bmp." + dead + "-2.tmp")};
    const std::string live = pf.path("A/.now.txt." + std::to_string(QCoreApplication::applicationPid()) + "-0.tmp");
    fs::create_directories(pf.path("C/bmp_data"));
    for (const std::string& p : stale) std::ofstream(p) << "half written";
    std::ofstream(live) << "being written";
    ASSERT_TRUE(ravosafe::Main());
    GetParam().trigger(*forms::frmBakUpRestore);
    for (const std::string& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
    EXPECT_TRUE(fs::exists(live));
    EXPECT_EQ(programEnds, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, BackupWindowSweep,
    ::testing::Values(SweepCase{"ClockTick", [](frmBakUpRestore& f) { f.Timer1_Timer(); }},
                      SweepCase{"BackupButton", [](frmBakUpRestore& f) { f.CmdBackUp.click(); }},
                      SweepCase{"RestoreButton", [](frmBakUpRestore& f) { f.CmdRestore.click(); }},
                      SweepCase{"ExportButton", [](frmBakUpRestore& f) { f.cmdExport.click(); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The keyboard order of the backup tab is the chooser, the start button, then the delete
// box: a Tab and a Space from the start button tick the box, but the job is removed only
// after a backup file was chosen in the save dialog and the start button pressed.
TEST_F(BackupWindow, TickedDeleteBoxRemovesNothingWithoutAChosenFileAndStart) {
    ASSERT_TRUE(ravosafe::Main());
    frmBakUpRestore& f = *forms::frmBakUpRestore;
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    f.CmdBackUp.setFocus();
    QTest::keyClick(&f.CmdBackUp, Qt::Key_Tab);
    ASSERT_TRUE(f.ChkDatabaseClear1.hasFocus());
    QTest::keyClick(&f.ChkDatabaseClear1, Qt::Key_Space);
    EXPECT_EQ(f.ChkDatabaseClear1.Value(), ui::vbChecked);

    f.CmdBackUp.click();  // no backup file chosen yet
    prompter.answerFileDialog(std::nullopt);
    f.Command1.click();  // the save dialog cancelled
    f.CmdBackUp.click();
    EXPECT_EQ(messageTexts(), (std::vector<std::string>(2, "バックアップ先を選択してください｡")));
    EXPECT_TRUE(fs::exists(pf.path("A/RAVOBASE.mdb")));
    std::ifstream jobs(pf.path("JobData.txt"), std::ios::binary);
    const std::string listed((std::istreambuf_iterator<char>(jobs)), std::istreambuf_iterator<char>());
    EXPECT_NE(listed.find("A,AAA"), std::string::npos);
    EXPECT_EQ(programEnds, 0);
}

namespace {

// The window as its load left it, with what it told: the same whether main took the start's
// steps ahead of the window or the load took them itself.
struct LoadedWindow {
    std::string path1, path4, jobId, dbPath;
    std::vector<std::string> targets, messages;
    bool commentOnly = false;
    int programEnds = 0;
    bool operator==(const LoadedWindow&) const = default;
};

void PrintTo(const LoadedWindow& w, std::ostream* os) {
    *os << "{" << w.path1 << " | " << w.path4 << " | " << w.jobId << " | " << w.dbPath << " | targets";
    for (const auto& t : w.targets) *os << " " << t;
    *os << " | messages";
    for (const auto& m : w.messages) *os << " " << m;
    *os << " | commentOnly " << w.commentOnly << " | ends " << w.programEnds << "}";
}

struct StartCase {
    const char* name;
    // Lays the program folder out (pf.dir() given) before the start.
    std::function<void(ravo::test::ProgramFolder&)> arrange;
    // What the loaded window shows, from the folder's path.
    std::function<LoadedWindow(const std::string& dir)> expected;
    // Whether the steps ahead read the current job (found it without a message).
    bool jobReadAhead = false;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

// A restore that a killed process left committed: finishing it rewrites the job list (and the
// current job's file, where given).
void leaveCommittedRestore(ravo::test::ProgramFolder& pf, const std::string& jobList, const std::string& jobSel = {}) {
    Common::Journal j(pf.path(backup::RunJournalFile));
    j.state = Common::Journal::State::Commit;
    j.ops.push_back(Common::JournalOp::writeFile(pf.path("JobData.txt"), jobList));
    if (!jobSel.empty()) j.ops.push_back(Common::JournalOp::writeFile(pf.path("JobSel.txt"), jobSel));
    j.save();
}

// Changes that killed processes left in the program folder: a first start stopped while it
// prepared, a catalogue update stopped after its commit (it rewrites the job list), and a restore
// stopped while it prepared, each with the words a recovery tells.
void leaveEveryKindOfChange(ravo::test::ProgramFolder& pf) {
    // The three written as three processes would have written them, each while the others stood
    // (a change's first write recovers what an ended one left), then all left at once.
    Common::Journal split(pf.path(Common::FirstStartJournalFile));
    split.staged.push_back(pf.path("RAVOBASE.mdb.split"));
    split.notice = "初回起動の処理は完了しませんでした。処理前のデータに戻しました。";
    split.finishedNotice = "中断していた初回起動の処理を完了させました。";
    split.save();
    std::ofstream(pf.path("RAVOBASE.mdb.split"), std::ios::binary) << "staged";
    Common::Journal catalogue(pf.path(Common::CatalogJournalFile));
    catalogue.state = Common::Journal::State::Commit;
    catalogue.ops.push_back(Common::JournalOp::writeFile(
        pf.path("JobData.txt"), vb::toSjis("A,AAA,AAA漢字,1\r\nD,DDD,DDD漢字,1\r\nC,CCC,CCC漢字,2\r\n")));
    catalogue.notice = "ジョブの変更は完了しませんでした。変更前のデータに戻しました。";
    catalogue.finishedNotice = "中断していたジョブの変更を完了させました。";
    catalogue.save();
    Common::Journal run(pf.path(backup::RunJournalFile));
    run.staged.push_back(pf.path("A.restoring"));
    run.notice = "リストアは完了しませんでした。リストア前のデータに戻しました。";
    run.finishedNotice = "中断していたリストアを完了させました。";
    run.save();
}

LoadedWindow shownJob(const std::string& dir, std::vector<std::string> targets, const std::string& job = "A") {
    LoadedWindow w;
    w.path1 = w.path4 = dir + job;
    w.jobId = job;
    w.dbPath = dir + job + "/RAVOBASE.mdb";
    w.targets = std::move(targets);
    w.commentOnly = true;
    return w;
}

LoadedWindow systemError(const std::string& dbPath) {
    LoadedWindow w;
    w.dbPath = dbPath;
    w.messages = {"システムエラーです"};
    w.programEnds = 1;
    return w;
}

class BackupWindowStart : public BackupWindow,
                          public ::testing::WithParamInterface<std::tuple<StartCase, bool>> {
protected:
    LoadedWindow loaded() {
        frmBakUpRestore& f = *forms::frmBakUpRestore;
        LoadedWindow w;
        w.path1 = f.lblPath1.Caption();
        w.path4 = f.lblPath4.Caption();
        w.jobId = f.lblstrJobID.Caption();
        w.dbPath = Common::DbPath;
        for (int i = 0; i < f.lstExJobID.ListCount(); ++i) w.targets.push_back(f.lstExJobID.List(i));
        w.messages = messageTexts();
        w.commentOnly = f.opComment.Value();
        w.programEnds = programEnds;
        return w;
    }
};

TEST_P(BackupWindowStart, LoadShowsTheSameWhetherTheStepsWereTakenAhead) {
    const auto& [c, ahead] = GetParam();
    c.arrange(pf);
    if (ahead) {
        ravosafe::prepareStart();
        EXPECT_EQ(Common::CurrentJobReadAhead(), c.jobReadAhead);
        EXPECT_TRUE(prompter.messages().empty()) << "a message shown ahead";
    }
    ASSERT_TRUE(ravosafe::Main());
    EXPECT_FALSE(Common::CurrentJobReadAhead()) << "taken by the load";
    EXPECT_EQ(loaded(), c.expected(pf.dir()));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, BackupWindowStart,
    ::testing::Combine(
        ::testing::Values(
            StartCase{"JobAndTargets", [](ravo::test::ProgramFolder&) {},
                      [](const std::string& dir) { return shownJob(dir, {"C"}); }, true},
            StartCase{"NoJobList", [](ravo::test::ProgramFolder& pf) { fs::remove(pf.path("JobData.txt")); },
                      [](const std::string& dir) { return shownJob(dir, {}); }, true},
            StartCase{"JobListRewrittenByTheRecoveredRestore",
                      [](ravo::test::ProgramFolder& pf) {
                          leaveCommittedRestore(pf, vb::toSjis("A,AAA,AAA漢字,1\r\nD,DDD,DDD漢字,1\r\nC,CCC,CCC漢字,2\r\n"));
                      },
                      [](const std::string& dir) { return shownJob(dir, {"D", "C"}); }, true},
            StartCase{"CurrentJobRewrittenByTheRecoveredRestore",
                      [](ravo::test::ProgramFolder& pf) {
                          leaveCommittedRestore(pf, vb::toSjis("A,AAA,AAA漢字,1\r\nC,CCC,CCC漢字,2\r\n"), "C,2\r\n");
                      },
                      [](const std::string& dir) { return shownJob(dir, {"A"}, "C"); }, true},
            StartCase{"EveryLeftChangeRecoveredInAStartsOrderAndTold", leaveEveryKindOfChange,
                      [](const std::string& dir) {
                          LoadedWindow w = shownJob(dir, {"D", "C"});
                          w.messages = {"初回起動の処理は完了しませんでした。処理前のデータに戻しました。",
                                        "中断していたジョブの変更を完了させました。",
                                        "リストアは完了しませんでした。リストア前のデータに戻しました。"};
                          return w;
                      },
                      true},
            StartCase{"CurrentJobWithoutGrade", [](ravo::test::ProgramFolder& pf) { pf.writeJobSel("A,x"); },
                      [](const std::string& dir) {
                          LoadedWindow w = systemError(dir + "RAVOBASE.mdb");
                          w.messages.insert(w.messages.begin(), "型が一致しません。");
                          return w;
                      }},
            StartCase{"BrokenJournal",
                      [](ravo::test::ProgramFolder& pf) {
                          std::ofstream(pf.path(backup::RunJournalFile), std::ios::binary) << "not a journal";
                      },
                      [](const std::string& dir) {
                          // Refused in words naming it, before the window ends.
                          LoadedWindow w = systemError(dir + "RAVOBASE.mdb");
                          w.messages.insert(w.messages.begin(),
                                            Common::damagedJournalText(dir + backup::RunJournalFile, 1,
                                                                       "先頭の行が変更の記録の見出し（RAVO-JOURNAL 1、2、3）ではない"));
                          return w;
                      }},
            StartCase{"NoCurrentJob", [](ravo::test::ProgramFolder& pf) { fs::remove(pf.path("JobSel.txt")); },
                      [](const std::string& dir) { return systemError(dir + "RAVOBASE.mdb"); }}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Ahead" : "AtLoad");
    });

// A start leaves a change alone that another live program is making (a catalogue update of the
// main frame): its journal and what it staged stay, and the window shows the job as it is.
TEST_F(BackupWindow, StartLeavesAChangeAnotherProgramIsMakingAlone) {
    const std::string journal = pf.path(Common::CatalogJournalFile), staged = pf.path("A_NEW");
    fs::create_directories(staged);
    testsupport::ForkedProcess owner([&](auto holdHere) {
        Common::Journal j(journal);
        j.staged.push_back(staged);
        j.notice = "ジョブの変更は完了しませんでした。変更前のデータに戻しました。";
        j.save();
        holdHere();
    });
    ASSERT_TRUE(owner.started());
    ASSERT_TRUE(ravosafe::Main());
    EXPECT_TRUE(messageTexts().empty()) << ::testing::PrintToString(messageTexts());
    EXPECT_EQ(forms::frmBakUpRestore->lblstrJobID.Caption(), "A");
    EXPECT_TRUE(fs::exists(journal));
    EXPECT_TRUE(fs::exists(staged));
    forms::frmBakUpRestore.reset();
    owner.kill();
    // Once that program has gone, the next start undoes what it left and says so.
    ravosafe::resetForTests();
    ASSERT_TRUE(ravosafe::Main());
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"ジョブの変更は完了しませんでした。変更前のデータに戻しました。"});
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_FALSE(fs::exists(staged));
}

// The steps taken ahead serve the first load only: a window loaded again reads afresh.
TEST_F(BackupWindow, StepsTakenAheadServeTheFirstLoadOnly) {
    ravosafe::prepareStart();
    ASSERT_TRUE(ravosafe::Main());
    ASSERT_EQ(forms::frmBakUpRestore->lstExJobID.ListCount(), 1);
    forms::frmBakUpRestore->m1item1.trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pf.writeJobData({"A,AAA,AAA漢字,1", "C,CCC,CCC漢字,2", "E,EEE,EEE漢字,1"});
    ASSERT_TRUE(ravosafe::Main());
    frmBakUpRestore& f = *forms::frmBakUpRestore;
    ASSERT_EQ(f.lstExJobID.ListCount(), 2);
    EXPECT_EQ(f.lstExJobID.List(1), "E");
}

// With another instance running, nothing is taken ahead: an interrupted run is left to the
// instance that holds the program.
TEST_F(BackupWindow, StepsAheadTakeNothingWhileAnotherInstanceRuns) {
    leaveCommittedRestore(pf, "D,DDD,DDD,1\r\n");
    {
        win::SingleInstance other("RAVOSAFE");
        ASSERT_FALSE(other.alreadyRunning());
        ravosafe::prepareStart();
        EXPECT_FALSE(ravosafe::Main());
    }
    EXPECT_TRUE(fs::exists(pf.path(backup::RunJournalFile)));
    EXPECT_FALSE(forms::frmBakUpRestore.exists());
}

}  // namespace
