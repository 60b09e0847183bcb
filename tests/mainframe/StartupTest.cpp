// Start of the main frame: second copy, first-start split of the master, its failures.

#include "MainframeFixture.h"

#include "shared/BackupFolder.h"
#include "shared/FirstStart.h"
#include "shared/HeightDiffJournal.h"
#include "shared/Journal.h"
#include "vb/FileCalls.h"
#include "vb/Sjis.h"
#include "win/SingleInstance.h"
#include "support/ForkedProcess.h"

#include <QProcess>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <tuple>

#include <sys/wait.h>
#include <unistd.h>

using mainframe::forms::frmJobSelect;

namespace {

using MainframeStart = MainframeFixture;

const std::vector<std::string> kJobColumns = {"JobId", "地区名", "地区名漢字", "Tokyu", "JikkouFlg"};

class MainframeFirstStart : public MainframeFixture {
protected:
    std::string master() const { return pf->masterPath(); }
    void addJobs(const std::vector<std::vector<vb::Variant>>& rows) const {
        ravo::test::ProgramFolder::insertRows(master(), "JobData", kJobColumns, rows);
    }
    // One row per job in a table the split filters and one in a sheet table the master keeps.
    void addJobRows(const std::vector<std::string>& jobs) const {
        for (const std::string& j : jobs) {
            ravo::test::ProgramFolder::insertRows(master(), "EditTextData", {"JobId", "水準点"}, {{j, "BM-" + j}});
            ravo::test::ProgramFolder::insertRows(master(), "ComJigyoBangoMst", {"JobId", "事業番号"}, {{j, j + "1"}});
            ravo::test::ProgramFolder::insertRows(master(), "wSeidoKanri", {"JobId"}, {{j}});
        }
    }
};

TEST_F(MainframeFirstStart, SplitsTheMasterIntoOneDatabasePerJob) {
    addJobs({{"A", "ちくＡ", "地区Ａ", 1, 0}, {"B", "ちくＢ", vb::Null, 2, 1}});
    addJobRows({"A", "B"});

    ASSERT_TRUE(mainframe::Main());

    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(prompter.messages().empty()) << prompter.lastMessage();
    EXPECT_EQ(text("JobData.txt"), "A,ちくＡ,地区Ａ,1\r\nB,ちくＢ,Null,2\r\n");
    EXPECT_FALSE(exists(mainframe::JobListPendingFile));
    for (const std::string job : {"A", "B"}) {
        EXPECT_EQ(files(job), (std::vector<std::string>{"RAVOBASE.mdb", "bin_data", "bmp_data", "datmorvik",
                                                        "dattarvik", "map_data"}))
            << job;
        const std::string db = path(job + "/RAVOBASE.mdb");
        for (const std::string table : {"EditTextData", "ComJigyoBangoMst", "wSeidoKanri"}) {
            EXPECT_EQ(count(db, table), 1) << job << " " << table;
            EXPECT_EQ(count(db, table, "JobId = '" + job + "'"), 1) << job << " " << table;
        }
        EXPECT_EQ(count(db, "JobData"), 2) << job;
        EXPECT_EQ(vb::CStr(scalar(db, "SELECT Exe_Dir FROM A_ExePath")), pf->dir());
    }
    // The master is the empty template now, except for the sheet tables and A_ExePath.
    for (const std::string table : {"JobData", "EditTextData", "ComJigyoBangoMst"}) EXPECT_EQ(count(master(), table), 0) << table;
    EXPECT_EQ(count(master(), "wSeidoKanri"), 2);
    EXPECT_EQ(vb::CStr(scalar(master(), "SELECT Exe_Path FROM A_ExePath")), pf->dir() + "RAVOEXPORT.exe");
    // The backup copy holds every job's rows.
    EXPECT_EQ(count(master() + ".BAK", "JobData"), 2);
    EXPECT_EQ(count(master() + ".BAK", "EditTextData"), 2);

    ASSERT_TRUE(frmJobSelect.exists());
    EXPECT_TRUE(frmJobSelect->isVisible());
    EXPECT_FALSE(mainframe::forms::frmSyorityu.exists() && mainframe::forms::frmSyorityu->Loaded());
    EXPECT_EQ(frmJobSelect->cmbDisp.ListCount(), 3);
    EXPECT_EQ(frmJobSelect->cmbDisp.List(2), "B ちくＢ 2");
    EXPECT_EQ(Common::DbPath, master());
}

// File calls under which a process stops for good as it begins the temporary of a file (the
// name's write temporary): a first start killed there is one stopped at that step.
class StopsAtTemporaryOf : public vb::FileCalls {
public:
    StopsAtTemporaryOf(std::string name, std::function<void()> hold) : prefix_("." + std::move(name) + "."), hold_(std::move(hold)) {}
    int createNew(const std::filesystem::path& path) override {
        if (path.filename().string().rfind(prefix_, 0) == 0) hold_();
        return vb::FileCalls::createNew(path);
    }

private:
    std::string prefix_;
    std::function<void()> hold_;
};

// A first start killed part-way: the next start undoes it (stopped while it built the jobs'
// databases beside the master) or finishes it (stopped while it wrote the job list), says which
// in words, and goes on to the job selection with every job.
TEST_F(MainframeFirstStart, AStartAfterAKilledFirstStartSaysWhatItDidWithIt) {
    const struct {
        const char* stopAt;
        const char* told;
    } cases[] = {
        {"RAVOBASE.mdb.split", "初回起動の処理は完了しませんでした。処理前のデータに戻しました。"},
        {"JobData.txt", "中断していた初回起動の処理を完了させました。"},
    };
    addJobs({{"A", "ちくＡ", "地区Ａ", 1, 0}, {"B", "ちくＢ", "地区Ｂ", 2, 0}});
    addJobRows({"A", "B"});
    const std::filesystem::path dir = std::filesystem::path(pf->dir()).parent_path(), golden = container + "/golden";
    std::filesystem::remove_all(golden);
    std::filesystem::copy(dir, golden, std::filesystem::copy_options::recursive);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopAt);
        std::filesystem::remove_all(dir);
        std::filesystem::copy(golden, dir, std::filesystem::copy_options::recursive);
        {
            testsupport::ForkedProcess killed([&](auto holdHere) {
                StopsAtTemporaryOf calls(c.stopAt, [&] { holdHere(); });
                vb::UseFileCalls use(calls);
                Common::runFirstStart(pf->dir());
                std::_Exit(3);  // never reached: the first start stops on its way
            });
            ASSERT_TRUE(killed.started());
            ASSERT_TRUE(exists(Common::FirstStartJournalFile));
        }
        prompter.clear();
        ASSERT_TRUE(mainframe::Main());
        ASSERT_FALSE(prompter.messages().empty());
        EXPECT_EQ(prompter.messages()[0].text, c.told);
        EXPECT_EQ(prompter.messages().size(), 1u) << prompter.lastMessage();
        EXPECT_FALSE(exists(Common::FirstStartJournalFile));
        EXPECT_EQ(text("JobData.txt"), "A,ちくＡ,地区Ａ,1\r\nB,ちくＢ,地区Ｂ,2\r\n");
        for (const std::string job : {"A", "B"})
            EXPECT_EQ(count(path(job + "/RAVOBASE.mdb"), "EditTextData", "JobId = '" + job + "'"), 1) << job;
        EXPECT_EQ(count(master(), "EditTextData"), 0);
        ASSERT_TRUE(frmJobSelect.exists());
        EXPECT_EQ(frmJobSelect->cmbDisp.ListCount(), 3);
        // The next case starts as a program of its own.
        const std::string instance = mainframe::InstanceName;
        mainframe::resetForTests();
        mainframe::InstanceName = instance;
        mainframe::setProgramEnd([this] { ++ends; });
    }
    std::filesystem::remove_all(golden);
}

TEST_F(MainframeFirstStart, AnEmptyJobListEmptiesTheMasterAndMakesNoFolder) {
    ravo::test::ProgramFolder::insertRows(master(), "EditTextData", {"JobId"}, {{"A"}});
    ASSERT_TRUE(mainframe::Main());

    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(exists("JobData.txt"));
    EXPECT_EQ(text("JobData.txt"), "");
    EXPECT_FALSE(exists("A"));
    EXPECT_EQ(count(master(), "EditTextData"), 0);
    ASSERT_TRUE(frmJobSelect.exists());
    EXPECT_EQ(frmJobSelect->cmbDisp.ListCount(), 1);
    EXPECT_EQ(frmJobSelect->lblSelectId.Caption(), "");
}

TEST_F(MainframeFirstStart, AnExistingJobFolderGetsAFreshSplitCopy) {
    addJobs({{"A", "ちく", "地区", 1, 1}});
    addJobRows({"A", "B"});
    const std::string stale = pf->addJob('A');
    writeFile("A/bin_data/keep.txt", "x");
    ravo::test::ProgramFolder::insertRows(stale, "EditTextData", {"JobId"}, {{"A"}, {"A"}, {"A"}});

    ASSERT_TRUE(mainframe::Main());
    EXPECT_EQ(count(path("A/RAVOBASE.mdb"), "EditTextData"), 1);
    EXPECT_TRUE(exists("A/bin_data/keep.txt"));
}

TEST_F(MainframeFirstStart, ElevenJobsFailAndLeaveTheNextStartAFirstStart) {
    std::vector<std::vector<vb::Variant>> rows;
    for (char c = 'A'; c <= 'K'; ++c) rows.push_back({std::string(1, c), "ちく", "地区", 1, 0});
    addJobs(rows);
    addJobRows({"A", "K"});

    EXPECT_FALSE(mainframe::Main());

    EXPECT_EQ(ends, 1);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text, "開始時にエラーが発生しました。プログラムを終了します。");
    EXPECT_EQ(prompter.messages()[0].title, "Ravotext");
    EXPECT_EQ(prompter.messages()[0].icon, 0);
    // No job list beside a master that still holds every job's rows.
    EXPECT_FALSE(exists("JobData.txt"));
    EXPECT_FALSE(exists(mainframe::JobListPendingFile));
    EXPECT_EQ(count(master(), "JobData"), 11);
    EXPECT_EQ(count(master(), "EditTextData"), 2);
    EXPECT_TRUE(exists("RAVOBASE.mdb.BAK"));
    EXPECT_FALSE(frmJobSelect.exists() && frmJobSelect->isVisible());
}

class MainframeMissingMaster : public MainframeFixture {
protected:
    ravo::test::ProgramFolder::Options folderOptions() const override {
        ravo::test::ProgramFolder::Options o;
        o.master = false;
        return o;
    }
};

TEST_F(MainframeMissingMaster, ShowsWhereItWasLookedForAndEnds) {
    EXPECT_FALSE(mainframe::Main());
    EXPECT_EQ(ends, 1);
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text,
              "RAVOBASE.mdb　が既定のフォルダ　" + pf->dir() + "　に存在していません。\rプログラムを終了します。");
    EXPECT_EQ(prompter.messages()[0].icon, ui::vbExclamation);
    EXPECT_FALSE(exists("JobData.txt"));
    EXPECT_FALSE(frmJobSelect.exists() && frmJobSelect->isVisible());
}

TEST_F(MainframeStart, ALaterStartGoesStraightToTheJobSelection) {
    pf->writeJobData({"A,ちく,地区,1"});
    ravo::test::ProgramFolder::insertRows(pf->masterPath(), "JobData", kJobColumns, {{"A", "x", "y", 1, 0}});
    ASSERT_TRUE(mainframe::Main());
    EXPECT_EQ(count(pf->masterPath(), "JobData"), 1);  // nothing split or emptied
    EXPECT_FALSE(exists("A"));
    EXPECT_EQ(frmJobSelect->lblSelectId.Caption(), "A");
}

// A height-difference save that RAVOBOOK left part-way (killed between writing its journal and
// writing Ravotext.txt) is brought to agreement by the main frame's start: the file gets the
// journal's bytes when the journalled rows were committed and stays when they never were. The
// journal goes either way, and temporaries that killed writes left in the job folder go too.
class MainframeStartAfterKilledSave : public MainframeFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(MainframeStartAfterKilledSave, BringsTheTableAndTheTextFileIntoAgreement) {
    const bool committed = GetParam();
    pf->writeJobData({"A,ちく,地区,1"});
    ravo::test::ProgramFolder::insertRows(pf->masterPath(), "JobData", kJobColumns, {{"A", "x", "y", 1, 0}});
    const std::string db = pf->addJob('A');
    writeFile("Ravotext.txt", "old line\t\r\n");
    {
        // The save: its rows, the journal with their fingerprint, then the commit (or a kill before it).
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        dao::Transaction tx;
        d.Execute("INSERT INTO EditTextData (RECNO, JobId, 水準点) VALUES (1, 'A', 'new')");
        Common::writeHeightDiffJournal(path("Ravotext.txt"), db, "A", Common::heightDiffFingerprint(d, "A"),
                                       "new line\t\r\n");
        if (committed) tx.commit();
    }
    // A write of a killed program (a process id no system hands out) in the job folder.
    writeFile("A/.RAVOBASE.mdb.999999999-1.tmp", "part");
    ASSERT_TRUE(exists("RAVOBOOK.journal"));

    ASSERT_TRUE(mainframe::Main());
    EXPECT_EQ(count(db, "EditTextData"), committed ? 1 : 0);
    EXPECT_EQ(text("Ravotext.txt"), committed ? "new line\t\r\n" : "old line\t\r\n");
    EXPECT_FALSE(exists("RAVOBOOK.journal"));
    EXPECT_FALSE(exists("A/.RAVOBASE.mdb.999999999-1.tmp"));
}

// Copies into the working map data write under temporaries named by their process: a start
// removes those of programs no longer running and leaves that of a copy still running.
TEST_F(MainframeFixture, AStartRemovesTheMapDataCopiesOfEndedProgramsOnly) {
    pf->writeJobData({"A,ちく,地区,1"});
    pf->addJob('A');
    const std::string ended = "map_data/.地図 1.bmp.999999999-1.tmp";
    const std::string running = "map_data/.地図 1.bmp." + std::to_string(::getpid()) + "-3.tmp";
    QDir().mkpath(q(path("map_data")));
    writeFile(ended, "part");
    writeFile(running, "part");
    ASSERT_TRUE(mainframe::Main());
    EXPECT_FALSE(exists(ended));
    EXPECT_TRUE(exists(running));
}

INSTANTIATE_TEST_SUITE_P(Saves, MainframeStartAfterKilledSave, ::testing::Values(true, false),
                         [](const auto& info) { return std::string(info.param ? "Committed" : "NeverCommitted"); });

TEST_F(MainframeStart, ASecondCopyEndsAtOnce) {
    {
        win::SingleInstance first(mainframe::InstanceName);
        ASSERT_FALSE(first.alreadyRunning());
        EXPECT_FALSE(mainframe::Main());
        EXPECT_TRUE(prompter.calls().empty());
        EXPECT_FALSE(exists("JobData.txt"));
        EXPECT_TRUE(ui::Forms().empty());
    }
    // The program itself, started while a copy holds the guard, ends without a window.
    win::SingleInstance running("RAVOHOME");
    QProcess second;
    second.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    second.start(QString::fromUtf8(RAVOHOME_PATH), {});
    ASSERT_TRUE(second.waitForStarted(20000));
    const bool finished = second.waitForFinished(60000);
    if (!finished) second.kill();
    EXPECT_TRUE(finished);
    EXPECT_EQ(second.exitCode(), 0);
}

TEST(MainframeCsvLine, SplitsIntoFourFields) {
    struct Case {
        const char* line;
        std::array<std::string, 4> fields;
    };
    const Case cases[] = {
        {"A,,,2", {"A", "", "", "2"}},
        {"A", {"A", "", "", ""}},
        {"B,ちく,地区,3", {"B", "ちく", "地区", "3"}},
        {"C,x,y,1,extra", {"C", "x", "y", "1"}},
        {"D, a ,b,", {"D", " a ", "b", ""}},
        {"", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        mainframe::gstrCsvField = {"old", "old", "old", "old"};
        mainframe::gsub_strReadCsvFile(c.line);
        EXPECT_EQ(mainframe::gstrCsvField, c.fields) << c.line;
    }
}


// The job selection as the start left it, with what it told: the same whether main took the
// start's steps ahead of the window or Main and the load took them.
struct StartedSelection {
    std::string user, version, id, chiku, kanji, tokyu, dbPath;
    std::vector<std::string> items, messages;
    int index = -1;
    int ends = 0;
    bool operator==(const StartedSelection&) const = default;
};

void PrintTo(const StartedSelection& s, std::ostream* os) {
    *os << "{" << s.user << " | " << s.version << " | items";
    for (const auto& i : s.items) *os << " [" << i << "]";
    *os << " | index " << s.index << " | " << s.id << " " << s.chiku << " " << s.kanji << " " << s.tokyu << " | "
        << s.dbPath << " | messages";
    for (const auto& m : s.messages) *os << " " << m;
    *os << " | ends " << s.ends << "}";
}

struct MainframeStartCase {
    const char* name;
    std::function<void(ravo::test::ProgramFolder&)> arrange;
    std::function<StartedSelection(const std::string& dir)> expected;
};

void PrintTo(const MainframeStartCase& c, std::ostream* os) { *os << c.name; }

StartedSelection selection(const std::string& dir, std::vector<std::string> items, const std::string& user = "テスト測量株式会社") {
    StartedSelection s;
    s.user = user;
    s.version = "Ver 1.0.0";
    s.items = std::move(items);
    s.index = 1;
    s.id = "A";
    s.chiku = "ちくＡ";
    s.kanji = "地区Ａ";
    s.tokyu = "1";
    s.dbPath = dir + "RAVOBASE.mdb";
    return s;
}

void leaveJournal(ravo::test::ProgramFolder& pf, const char* file, const std::vector<Common::JournalOp>& ops) {
    Common::Journal j(pf.path(file));
    j.state = Common::Journal::State::Commit;
    j.ops = ops;
    j.save();
}

class MainframeStartAhead : public MainframeFixture,
                            public ::testing::WithParamInterface<std::tuple<MainframeStartCase, bool>> {
protected:
    StartedSelection started() const {
        StartedSelection s;
        for (const auto& m : prompter.messages()) s.messages.push_back(m.text);
        s.ends = ends;
        s.dbPath = Common::DbPath;
        if (!frmJobSelect.exists()) return s;
        const auto& f = *frmJobSelect;
        s.user = f.lblSyamei.Caption();
        s.version = f.lblVersion.Caption();
        for (int i = 0; i < f.cmbDisp.ListCount(); ++i) s.items.push_back(f.cmbDisp.List(i));
        s.index = f.cmbDisp.ListIndex();
        s.id = f.lblSelectId.Caption();
        s.chiku = f.lblSelectChiku.Caption();
        s.kanji = f.lblSelectChikuKanji.Caption();
        s.tokyu = f.lblSelectToukyu.Caption();
        return s;
    }
};

TEST_P(MainframeStartAhead, JobSelectionIsTheSameWhetherTheStepsWereTakenAhead) {
    const auto& [c, ahead] = GetParam();
    c.arrange(*pf);
    if (ahead) mainframe::prepareStart();
    mainframe::Main();
    EXPECT_EQ(started(), c.expected(pf->dir()));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, MainframeStartAhead,
    ::testing::Combine(
        ::testing::Values(
            MainframeStartCase{
                "JobList",
                [](ravo::test::ProgramFolder& pf) {
                    pf.writeJobData({"A,ちくＡ,地区Ａ,1", "", "B,ちくＢ,地区Ｂ,2", "A,二重,二重,3"});
                },
                [](const std::string& dir) { return selection(dir, {"", "A ちくＡ 1", "B ちくＢ 2", "A 二重 3"}); }},
            MainframeStartCase{
                "FirstStart",
                [](ravo::test::ProgramFolder& pf) {
                    ravo::test::ProgramFolder::insertRows(pf.masterPath(), "JobData", kJobColumns,
                                                          {{"A", "ちくＡ", "地区Ａ", 1, 0}});
                },
                [](const std::string& dir) { return selection(dir, {"", "A ちくＡ 1"}); }},
            MainframeStartCase{
                "ListAndUserRewrittenByTheRecoveredCatalogueChange",
                [](ravo::test::ProgramFolder& pf) {
                    pf.writeJobData({"B,ちくＢ,地区Ｂ,2"});
                    const Common::JournalOp list = Common::JournalOp::writeFile(
                        pf.path("JobData.txt"), vb::toSjis("A,ちくＡ,地区Ａ,1\r\nB,ちくＢ,地区Ｂ,2\r\n"));
                    const Common::JournalOp user =
                        Common::JournalOp::writeIni(pf.path("RAVOinf.ini"), "RAVO", "User", "新測量");
                    leaveJournal(pf, Common::CatalogJournalFile, {list, user});
                },
                [](const std::string& dir) { return selection(dir, {"", "A ちくＡ 1", "B ちくＢ 2"}, "新測量"); }},
            MainframeStartCase{
                "StoppedRestoreUndoneAndTold",
                [](ravo::test::ProgramFolder& pf) {
                    pf.writeJobData({"A,ちくＡ,地区Ａ,1"});
                    Common::Journal j(pf.path(Common::BackupJournalFile));
                    j.staged.push_back(pf.path("A.restoring"));
                    j.notice = "リストアは完了しませんでした。リストア前のデータに戻しました。";
                    j.save();
                },
                [](const std::string& dir) {
                    StartedSelection s = selection(dir, {"", "A ちくＡ 1"});
                    s.messages = {"リストアは完了しませんでした。リストア前のデータに戻しました。"};
                    return s;
                }},
            MainframeStartCase{
                "BrokenJournal",
                [](ravo::test::ProgramFolder& pf) {
                    pf.writeJobData({"A,ちくＡ,地区Ａ,1"});
                    std::ofstream(pf.path(Common::CatalogJournalFile), std::ios::binary) << "not a journal";
                },
                [](const std::string& dir) {
                    // Refused in words naming it, then the start ends.
                    StartedSelection s;
                    s.messages = {Common::damagedJournalText(dir + Common::CatalogJournalFile, 1,
                                                             "先頭の行が変更の記録の見出し（RAVO-JOURNAL 1、2、3）ではない"),
                                  "開始時にエラーが発生しました。プログラムを終了します。"};
                    s.ends = 1;
                    return s;
                }},
            // A change whose step names a folder that is not there: the start names it and ends,
            // the journal left for a start that finds it.
            MainframeStartCase{
                "MissingStepFile",
                [](ravo::test::ProgramFolder& pf) {
                    pf.writeJobData({"A,ちくＡ,地区Ａ,1"});
                    leaveJournal(pf, Common::CatalogJournalFile,
                                 {{Common::JournalOp::Move, pf.path("B_WORK"), pf.path("B")}});
                },
                [](const std::string& dir) {
                    StartedSelection s;
                    s.messages = {"中断していた変更の続きに必要な「" + dir + "B_WORK」が見つからないため、続きを行えません"
                                  "でした。変更の記録「" + dir + Common::CatalogJournalFile + "」は残してあり、「" + dir +
                                      "B_WORK」が見つかる状態で起動すると続きを行います。",
                                  "開始時にエラーが発生しました。プログラムを終了します。"};
                    s.ends = 1;
                    return s;
                }}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Ahead" : "AtStart");
    });

// Steps a change still owes a backup folder this program folder no longer stands beside (an
// owed journal whose backup folder is elsewhere): every start asks, naming the owed journal and
// what its recorded progress left in that backup folder, with giving up not the default. "No"
// keeps them for the next start, which asks again; "Yes" removes the owed journal only and says
// so; a start after it asks nothing.
TEST_F(MainframeStart, StepsOwedToABackupFolderElsewhereAreAskedAboutAtEachStartUntilGivenUp) {
    pf->writeJobData({"A,ちくＡ,地区Ａ,1"});
    const auto hex = [](const std::string& t) {
        std::string h;
        for (unsigned char ch : t) h += "0123456789abcdef"[ch >> 4], h += "0123456789abcdef"[ch & 15];
        return h;
    };
    const std::string name = "RAVOHOME.catalog.owed.0123abcd.journal";
    // The letters A and B exchanged in the backup folder the change began in: B parked, then A
    // moved to B, then B_WORK to A; the first step recorded done.
    writeFile(name, "RAVO-JOURNAL 3\nstate commit\ndone 0000000001\nbegun 0000000000\nmark 0123abcd\nroot " +
                        hex("1-2") + "\nholder " + hex(Common::CatalogJournalFile) + "\nop 0 " + hex("BB") + " " +
                        hex("BB_WORK") + "    0 1\nop 0 " + hex("BA") + " " + hex("BB") + "    0 1\nop 0 " +
                        hex("BB_WORK") + " " + hex("BA") + "    0 1\nend\n");
    const auto start = [&](int answer) {
        prompter.clear();
        prompter.answerMsgBox(answer);
        if (frmJobSelect.exists()) frmJobSelect->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mainframe::resetForTests();
        mainframe::InstanceName = "RAVOHOME-test-" + std::to_string(QCoreApplication::applicationPid());
        mainframe::setProgramEnd([this] { ++ends; });
        EXPECT_TRUE(mainframe::Main());
        return prompter.messages();
    };
    const std::string owed = path(name);
    for (int answer : {ui::vbNo, ui::vbNo, ui::vbYes}) {
        SCOPED_TRACE(answer == ui::vbYes ? "given up" : "kept");
        const std::vector<ui::PromptRecord> asked = start(answer);
        ASSERT_GE(asked.size(), 1u);
        EXPECT_EQ(asked[0].buttons, ui::vbYesNo);
        EXPECT_EQ(asked[0].defaultButton, 2);
        EXPECT_NE(asked[0].text.find("「" + owed + "」に残っています"), std::string::npos) << asked[0].text;
        EXPECT_NE(asked[0].text.find("「B_WORK」には変更前の「B」のバックアップがあります。"), std::string::npos)
            << asked[0].text;
        EXPECT_NE(asked[0].text.find("どのバックアップフォルダのバックアップも削除しません"), std::string::npos);
        EXPECT_EQ(exists(name), answer != ui::vbYes);
        if (answer == ui::vbYes) {
            ASSERT_EQ(asked.size(), 2u);
            EXPECT_EQ(asked[1].text, Common::owedGivenUpText(owed));
        } else {
            EXPECT_EQ(asked.size(), 1u);
        }
    }
    EXPECT_TRUE(start(ui::vbYes).empty()) << "asked again after the steps were given up";
    EXPECT_FALSE(exists(name + ".lock"));
}

// What was read ahead serves the first job selection only: shown again, it reads afresh.
TEST_F(MainframeStart, StepsTakenAheadServeTheFirstJobSelectionOnly) {
    pf->writeJobData({"A,ちくＡ,地区Ａ,1"});
    mainframe::prepareStart();
    ASSERT_TRUE(mainframe::Main());
    ASSERT_EQ(frmJobSelect->cmbDisp.ListCount(), 2);
    frmJobSelect->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pf->writeJobData({"A,ちくＡ,地区Ａ,1", "C,ちくＣ,地区Ｃ,1"});
    frmJobSelect->Show();
    ASSERT_EQ(frmJobSelect->cmbDisp.ListCount(), 3);
    EXPECT_EQ(frmJobSelect->cmbDisp.List(2), "C ちくＣ 1");
}

// With another copy running nothing is taken ahead: a change left part-way stays for it.
TEST_F(MainframeStart, StepsAheadTakeNothingWhileAnotherCopyRuns) {
    pf->writeJobData({"A,ちくＡ,地区Ａ,1"});
    const Common::JournalOp list = Common::JournalOp::writeFile(path("JobData.txt"), "B,x,y,1\r\n");
    leaveJournal(*pf, Common::CatalogJournalFile, {list});
    win::SingleInstance first(mainframe::InstanceName);
    ASSERT_FALSE(first.alreadyRunning());
    mainframe::prepareStart();
    EXPECT_FALSE(mainframe::Main());
    EXPECT_TRUE(exists(Common::CatalogJournalFile));
    EXPECT_TRUE(ui::Forms().empty());
}

// A restore that another program is running has put the job list aside for the moment: the
// start leaves its journal alone and ends, rather than take the first-start path and write a
// new list over the jobs. Once that program has gone, the next start puts the list back.
TEST_F(MainframeStart, AJobListPutAsideByARunningChangeIsNoFirstStart) {
    pf->writeJobData({"A,ちくＡ,地区Ａ,1"});
    const std::string list = path("JobData.txt"), aside = path("JobData.txt.deleted");
    testsupport::ForkedProcess owner([&](auto holdHere) {
        Common::Journal j(path(Common::BackupJournalFile));
        j.state = Common::Journal::State::Commit;
        j.ops.push_back({Common::JournalOp::Move, list, aside});
        j.ops.push_back({Common::JournalOp::Move, path("A.restoring"), path("A.new")});
        j.point = 2;
        j.save();
        std::rename(list.c_str(), aside.c_str());
        j.done = 1;
        j.save();
        holdHere();
    });
    ASSERT_TRUE(owner.started());
    EXPECT_FALSE(mainframe::Main());
    EXPECT_FALSE(exists("JobData.txt"));
    EXPECT_TRUE(exists(Common::BackupJournalFile));
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_EQ(prompter.messages()[0].text,
              "別のプログラムでリストアを実行中のため、開始できません。リストアが終わってから起動してください。"
              "プログラムを終了します。");
    owner.kill();
    // The owner has gone: the change it left before its point is undone by the next recovery.
    Common::recoverInterruptedChanges(pf->dir());
    EXPECT_TRUE(exists("JobData.txt"));
    EXPECT_FALSE(exists(Common::BackupJournalFile));
}

}  // namespace
