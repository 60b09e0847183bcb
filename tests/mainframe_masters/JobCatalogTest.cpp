// The job catalogue offscreen: entry checks, creating, renaming, exchanging and deleting
// jobs with their folders, databases, backups and the job list.

#include "Support.h"
#include "mainframe/Mainframe.h"
#include "mainframe/Forms.h"
#include "mainframe/masters/Masters.h"
#include "mainframe/masters/frmJobCatalog.h"
#include "schema/PrintedLengths.h"
#include "shared/Common.h"
#include "support/ProgramFolder.h"
#include "ui/ScriptedPrompter.h"
#include "vb/TextFile.h"
#include "win/FileSystemObject.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

using masters::frmJobCatalog;
using masters_test::column;
using ravo::test::ProgramFolder;

namespace {

namespace fs = std::filesystem;

// The program folder sits one level down in the test's temporary folder, so that the
// backup folder beside it stays inside the test's folder too.
struct JobCatalog : ::testing::Test {
    ui::ScriptedPrompter sp;
    ui::PrompterScope scope{sp};
    ProgramFolder pf;
    std::string prog;    // the program folder, with its separator
    std::string backup;  // the backup root, with its separator
    std::unique_ptr<frmJobCatalog> f;
    win::FileSystemObject fso;

    void SetUp() override {
        Common::resetForTests();
        mainframe::resetForTests();
        prog = pf.path("prog") + "/";
        backup = pf.path("VandrelBackUp") + "/";
        fs::create_directories(prog);
        dao::copyDatabaseFile(pf.masterPath(), prog + "RAVOBASE.mdb");
        pf.writeTextFile("prog/RAVOinf.ini", {"[RAVO]", "User=会社"});
        Common::setProgramFolderForTests(prog);
        Common::AppDir = prog;
        Common::DbPath = prog + "RAVOBASE.mdb";
    }
    void TearDown() override {
        f.reset();
        masters::forms::frmJobCatalog.reset();
        Common::resetForTests();
        mainframe::resetForTests();
    }

    // A job folder with its database, a JobData row, one observer row and a marker file;
    // with a backup folder when asked.
    void addJob(char letter, const std::string& name, bool withBackup = false) {
        const std::string l(1, letter);
        for (const char* sub : {"", "/bin_data", "/datmorvik", "/dattarvik", "/bmp_data", "/map_data"})
            fs::create_directories(prog + l + sub);
        const std::string db = prog + l + "/RAVOBASE.mdb";
        dao::copyDatabaseFile(prog + "RAVOBASE.mdb", db);
        pf.insertRows(db, "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu", "JikkouFlg"},
                      {{l, name, name + "漢字", 1, 1}});
        pf.insertRows(db, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名"}, {{l, "1", name}});
        std::ofstream(prog + l + "/bin_data/who.txt") << name;
        if (withBackup) {
            fs::create_directories(backup + l + "/bin_data");
            std::ofstream(backup + l + "/who.txt") << name;
        }
    }
    void writeJobList(const std::vector<std::string>& lines) {
        pf.writeTextFile("prog/JobData.txt", lines);
    }
    std::vector<std::string> jobList() {
        std::vector<std::string> lines;
        vb::TextFile t;
        t.openInput(prog + "JobData.txt");
        while (!t.eof()) lines.push_back(t.lineInput());
        return lines;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        std::string s;
        std::getline(in, s);
        return s;
    }
    void open() {
        f = std::make_unique<frmJobCatalog>();
        f->Show();
    }
    // Chooses row r as a click does and sets the entry line.
    void setRow(int r, const std::string& id, const std::string& name, const std::string& kanji,
                const std::string& grade) {
        f->grdJobIds.setRow(r);
        f->grdJobIds.Click();
        f->cboId.setText(id);
        f->txtChikumei.setText(name);
        f->txtChikumeiKanji.setText(kanji);
        f->cboToukyu.setText(grade);
        f->cmdSetei.click();
    }
    void update() {
        sp.answerMsgBox(ui::vbYes);
        f->cmdUpdate.click();
    }
};

TEST_F(JobCatalog, EntryLineChecks) {
    writeJobList({"A,ﾁｸ,地区,1"});
    open();
    const std::string eighty(80, 'x');
    std::string fortyWide;
    for (int i = 0; i < 40; ++i) fortyWide += "地";
    struct Case {
        std::string id, name, kanji, grade;
        const char* message;
    } cases[] = {
        {"", "N", "K", "1", "ＩＤを選択してください。"},
        {"A", "  ", "K", "1", "地区名を入力してください。"},
        {"A", eighty + "x", "K", "1", "地区名は80バイト以内で入力してください。"},
        // The name is stored with its blanks, so they count: 80 bytes stored is the limit.
        {"A", " " + eighty, "K", "1", "地区名は80バイト以内で入力してください。"},
        {"A", " " + std::string(78, 'x') + " ", "K", "1", ""},
        {"A", fortyWide, "K", "1", ""},
        {"A", "N,", "K", "1", "地区名に  , （カンマ）は入力できません。"},
        {"A", "N", "", "1", "地区名漢字を入力してください。"},
        {"A", "N", std::string(251, 'k'), "1", "地区名漢字は250バイト以内で入力してください。"},
        {"A", "N", "漢,", "1", "地区名漢字に  , （カンマ）は入力できません。"},
        {"A", "N", "漢，", "", "等級を選択してください。"},
        {"A", "N", "漢，", "2", ""},
    };
    for (const auto& c : cases) {
        sp.clear();
        setRow(1, c.id, c.name, c.kanji, c.grade);
        EXPECT_EQ(sp.lastMessage(), c.message) << c.name;
        if (!*c.message) {
            EXPECT_EQ(f->grdJobIds.TextMatrix(1, 2), c.name);
        }
    }
    EXPECT_TRUE(f->changed(1));
    setRow(1, "A", "ﾁｸ", "地区", "1");
    EXPECT_FALSE(f->changed(1));
    f->cmdUpdate.click();
    EXPECT_EQ(sp.lastMessage(), "編集された項目がありません");
}

TEST_F(JobCatalog, EntryLineOpensOnlyForJobsAndTheNextFreeRow) {
    writeJobList({"A,ﾁｸ,地区,1"});
    open();
    struct Case {
        int row;
        bool enabled;
    } cases[] = {{1, true}, {2, true}, {3, false}, {1, true}};
    for (const auto& c : cases) {
        f->grdJobIds.setRow(c.row);
        EXPECT_EQ(f->txtChikumei.isEnabled(), c.enabled) << c.row;
    }
}

TEST_F(JobCatalog, CreatesTheFirstJob) {
    open();  // no job list yet
    setRow(1, "A", "O'Brien", "地区'漢字", "1");
    update();
    EXPECT_EQ(sp.lastMessage(), "処理が終了しました");
    for (const char* sub : {"A/bin_data", "A/datmorvik", "A/dattarvik", "A/bmp_data", "A/map_data"})
        EXPECT_TRUE(fso.FolderExists(prog + sub)) << sub;
    EXPECT_TRUE(fso.FileExists(prog + "A/RAVOBASE.mdb"));
    EXPECT_EQ(jobList(), std::vector<std::string>{"A,O'Brien,地区'漢字,1"});
    EXPECT_EQ(f->grdJobIds.TextMatrix(1, 0), "A");
    EXPECT_FALSE(f->changed(1));
}

TEST_F(JobCatalog, ExchangingTwoLettersMovesFoldersBackupsAndJobIds) {
    addJob('A', "AAA", true);
    addJob('B', "BBB", true);
    writeJobList({"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1"});
    open();
    setRow(1, "B", "AAA", "AAA漢字", "1");
    setRow(2, "A", "BBB", "BBB漢字", "1");
    f->txtKaisyaMei.setText("新会社");
    update();
    EXPECT_EQ(sp.lastMessage(), "処理が終了しました");
    EXPECT_EQ(read(prog + "A/bin_data/who.txt"), "BBB");
    EXPECT_EQ(read(prog + "B/bin_data/who.txt"), "AAA");
    EXPECT_EQ(read(backup + "A/who.txt"), "BBB");
    EXPECT_EQ(read(backup + "B/who.txt"), "AAA");
    for (const char* stale : {"A_WORK", "B_WORK"}) {
        EXPECT_FALSE(fso.FolderExists(prog + stale));
        EXPECT_FALSE(fso.FolderExists(backup + stale));
    }
    EXPECT_EQ(column(prog + "A/RAVOBASE.mdb", "SELECT * FROM ComKansokushameiMst", "JobId"),
              std::vector<std::string>{"A"});
    EXPECT_EQ(column(prog + "A/RAVOBASE.mdb", "SELECT * FROM JobData", "地区名"), std::vector<std::string>{"BBB"});
    EXPECT_EQ(column(prog + "B/RAVOBASE.mdb", "SELECT * FROM ComKansokushameiMst", "JobId"),
              std::vector<std::string>{"B"});
    EXPECT_EQ(jobList(), (std::vector<std::string>{"A,BBB,BBB漢字,1", "B,AAA,AAA漢字,1"}));
    std::string user;
    EXPECT_TRUE(Common::fnc_GetSysteminfo("RAVO", "User", user, 0));
    EXPECT_EQ(user, "新会社");
}

// Two windows on one program folder: the second to save had read the list before the first
// changed it. It is refused in words, changes nothing and reads the list again; saved again
// from the list it now shows, its change is carried out.
TEST_F(JobCatalog, AWindowWhoseListAnotherWindowChangedIsRefusedAndReadsItAgain) {
    addJob('A', "AAA", true);
    addJob('B', "BBB", true);
    writeJobList({"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1"});
    open();
    auto second = std::make_unique<frmJobCatalog>();
    second->Show();
    setRow(1, "B", "AAA", "AAA漢字", "1");
    setRow(2, "A", "BBB", "BBB漢字", "1");
    update();
    ASSERT_EQ(sp.lastMessage(), "処理が終了しました");
    const std::vector<std::string> exchanged = {"A,BBB,BBB漢字,1", "B,AAA,AAA漢字,1"};
    ASSERT_EQ(jobList(), exchanged);

    std::swap(f, second);
    sp.clear();
    setRow(1, "B", "AAA", "AAA漢字", "1");
    setRow(2, "A", "BBB", "BBB漢字", "1");
    update();
    EXPECT_EQ(sp.lastMessage(), mainframe::core::Catalog::listChangedMessage());
    for (const auto& m : sp.messages()) EXPECT_NE(m.text, "データベースの更新時にエラーが発生しました");
    EXPECT_EQ(jobList(), exchanged);
    EXPECT_EQ(column(prog + "A/RAVOBASE.mdb", "SELECT * FROM JobData", "地区名"), std::vector<std::string>{"BBB"});
    EXPECT_EQ(column(prog + "B/RAVOBASE.mdb", "SELECT * FROM JobData", "地区名"), std::vector<std::string>{"AAA"});
    EXPECT_EQ(read(prog + "A/bin_data/who.txt"), "BBB");
    EXPECT_EQ(f->grdJobIds.TextMatrix(1, frmJobCatalog::ColChikumei), "BBB");
    EXPECT_FALSE(f->changed(1));

    sp.clear();
    setRow(1, "B", "BBB", "BBB漢字", "1");
    setRow(2, "A", "AAA", "AAA漢字", "1");
    update();
    EXPECT_EQ(sp.lastMessage(), "処理が終了しました");
    EXPECT_EQ(jobList(), (std::vector<std::string>{"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1"}));
    EXPECT_EQ(column(prog + "A/RAVOBASE.mdb", "SELECT * FROM JobData", "地区名"), std::vector<std::string>{"AAA"});
    EXPECT_EQ(read(prog + "A/bin_data/who.txt"), "AAA");
    second.reset();
}

TEST_F(JobCatalog, DeletingOneJobAndGivingItsLetterToAnother) {
    addJob('A', "AAA", true);
    addJob('B', "BBB", true);
    addJob('C', "CCC");
    writeJobList({"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1", "C,CCC,CCC漢字,2"});
    open();
    setRow(1, "削除", "AAA", "AAA漢字", "1");
    setRow(2, "A", "BBB", "BBB漢字", "2");  // letter and grade
    update();
    EXPECT_EQ(read(prog + "A/bin_data/who.txt"), "BBB");
    EXPECT_EQ(read(backup + "A/who.txt"), "BBB");
    EXPECT_FALSE(fso.FolderExists(prog + "B"));
    EXPECT_FALSE(fso.FolderExists(backup + "B"));
    EXPECT_EQ(column(prog + "A/RAVOBASE.mdb", "SELECT * FROM JobData", "Tokyu"), std::vector<std::string>{"2"});
    EXPECT_EQ(jobList(), (std::vector<std::string>{"A,BBB,BBB漢字,2", "C,CCC,CCC漢字,2"}));
    EXPECT_EQ(f->grdJobIds.TextMatrix(3, 0), "");
}

// After the first start every job database lists all jobs in JobData: a change of one
// job's letter, names or grade rewrites that job's row only.
TEST_F(JobCatalog, JobListTableKeepsTheOtherJobsRows) {
    addJob('A', "AAA");
    addJob('B', "BBB");
    pf.insertRows(prog + "A/RAVOBASE.mdb", "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu", "JikkouFlg"},
                  {{"B", "BBB", "BBB漢字", 1, 0}});
    writeJobList({"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1"});
    open();
    setRow(1, "C", "NEW", "NEW漢字", "2");
    update();
    const std::string db = prog + "C/RAVOBASE.mdb";
    EXPECT_EQ(column(db, "SELECT * FROM JobData ORDER BY JobId", "JobId"), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(column(db, "SELECT * FROM JobData ORDER BY JobId", "地区名"), (std::vector<std::string>{"BBB", "NEW"}));
    EXPECT_EQ(column(db, "SELECT * FROM JobData ORDER BY JobId", "Tokyu"), (std::vector<std::string>{"1", "2"}));
}

// A statement that fails in one row undoes the whole update: the rows before it too, so
// that folders, databases and the job list stay as they were; the report names the job.
TEST_F(JobCatalog, FailingStatementUndoesTheWholeUpdate) {
    addJob('A', "AAA", true);
    addJob('B', "BBB");
    writeJobList({"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1"});
    {
        dao::Workspace ws;
        dao::Database db = ws.OpenDatabase(prog + "B/RAVOBASE.mdb");
        db.Execute("DROP TABLE SokuhoHead");
        db.Close();
    }
    open();
    setRow(1, "C", "AAA2", "AAA漢字", "1");  // would be carried out
    setRow(2, "A", "BBB2", "BBB漢字", "1");  // fails on the dropped table
    f->txtKaisyaMei.setText("新会社");
    update();
    const auto msgs = sp.messages();
    ASSERT_GE(msgs.size(), 3u);
    EXPECT_EQ(msgs[msgs.size() - 3].title, "sub_DBUpdate");
    EXPECT_NE(msgs[msgs.size() - 3].text.find("ジョブ：B"), std::string::npos) << msgs[msgs.size() - 3].text;
    EXPECT_EQ(msgs[msgs.size() - 2].text, "UPDATE SokuhoHead SET 地区名 = 'BBB2' ");
    EXPECT_EQ(msgs.back().text, "データベースの更新時にエラーが発生しました");
    // Nothing changed: folders, backups, databases, the job list and the company name.
    for (const char* gone : {"C", "A_WORK", "B_WORK", "A_NEW"}) EXPECT_FALSE(fso.FolderExists(prog + gone)) << gone;
    EXPECT_EQ(read(prog + "A/bin_data/who.txt"), "AAA");
    EXPECT_EQ(read(backup + "A/who.txt"), "AAA");
    EXPECT_EQ(read(prog + "B/bin_data/who.txt"), "BBB");
    EXPECT_EQ(column(prog + "A/RAVOBASE.mdb", "SELECT * FROM ComKansokushameiMst", "JobId"),
              std::vector<std::string>{"A"});
    EXPECT_EQ(column(prog + "A/RAVOBASE.mdb", "SELECT * FROM JobData", "地区名"), std::vector<std::string>{"AAA"});
    EXPECT_EQ(column(prog + "B/RAVOBASE.mdb", "SELECT * FROM JobData", "地区名"), std::vector<std::string>{"BBB"});
    EXPECT_EQ(jobList(), (std::vector<std::string>{"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1"}));
    std::string user;
    EXPECT_TRUE(Common::fnc_GetSysteminfo("RAVO", "User", user, 0));
    EXPECT_EQ(user, "会社");
    EXPECT_FALSE(fs::exists(prog + "RAVOHOME.catalog.journal"));
    // The grid keeps every edit, so the update can be pressed again once the cause is mended.
    EXPECT_TRUE(f->changed(1));
    EXPECT_TRUE(f->changed(2));
    EXPECT_EQ(f->grdJobIds.TextMatrix(2, 1), "A");
    {
        dao::Workspace ws;
        dao::Database db = ws.OpenDatabase(prog + "B/RAVOBASE.mdb");
        db.Execute("CREATE TABLE SokuhoHead (地区名 TEXT(255), 地区名漢字 TEXT(255))");
        db.Close();
    }
    sp.clear();
    update();
    EXPECT_EQ(sp.lastMessage(), "処理が終了しました");
    EXPECT_EQ(read(prog + "C/bin_data/who.txt"), "AAA");
    EXPECT_EQ(read(backup + "C/who.txt"), "AAA");
    EXPECT_EQ(read(prog + "A/bin_data/who.txt"), "BBB");
    EXPECT_EQ(jobList(), (std::vector<std::string>{"A,BBB2,BBB漢字,1", "C,AAA2,AAA漢字,1"}));
}

// A change of names or grade alone rewrites exactly the columns of that change, keeps
// every JobId and moves no folder; an apostrophe in a name is stored as typed.
TEST_F(JobCatalog, NameOrGradeChangeRewritesOnlyItsColumns) {
    struct Target {
        const char* table;
        const char* column;
        bool withJobId;
    };
    const Target nameTargets[] = {{"ComJigyoBangoMst", "地区名", true}, {"SokuhoHead", "地区名", false}};
    const Target kanjiTargets[] = {{"ComJigyoBangoMst", "地区名漢字", true}, {"SokuhoData", "地区名", false},
                                   {"SokuhoHead", "地区名漢字", false},     {"wSeikahyouHyousi", "地区名", true},
                                   {"wShuboHyousi", "地区名", true},        {"wSokuhouBessi", "地区名", true}};
    const Target gradeTargets[] = {{"EditData", "等級", true},         {"KansokuData", "等級", true},
                                   {"KansokuSeikaData", "等級", true}, {"Rireki", "等級", true},
                                   {"RirekiData", "等級", false}};
    struct Case {
        const char* label;
        std::string name, kanji, grade;
        int changed;  // 0 name, 1 kanji, 2 grade
        std::string value;
    } cases[] = {
        {"name", "O'Brien", "AAA漢字", "1", 0, "O'Brien"},
        {"kanji", "AAA", "新'漢字", "1", 1, "新'漢字"},
        {"grade", "AAA", "AAA漢字", "2", 2, "2"},
    };
    const std::vector<std::vector<Target>> groups = {
        {std::begin(nameTargets), std::end(nameTargets)},
        {std::begin(kanjiTargets), std::end(kanjiTargets)},
        {std::begin(gradeTargets), std::end(gradeTargets)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(prog + "A");
        addJob('A', "AAA", true);
        const std::string db = prog + "A/RAVOBASE.mdb";
        // One row per table, "x" in each column that some change rewrites.
        std::map<std::string, std::pair<bool, std::vector<std::string>>> seeds;
        for (const auto& group : groups)
            for (const Target& t : group) {
                seeds[t.table].first = t.withJobId;
                seeds[t.table].second.push_back(t.column);
            }
        for (const auto& [table, seed] : seeds) {
            std::vector<std::string> cols = seed.second;
            std::vector<vb::Variant> values(cols.size(), vb::Variant("x"));
            if (seed.first) {
                cols.insert(cols.begin(), "JobId");
                values.insert(values.begin(), vb::Variant("A"));
            }
            pf.insertRows(db, table, cols, {values});
        }
        writeJobList({"A,AAA,AAA漢字,1"});
        open();
        sp.clear();
        setRow(1, "A", c.name, c.kanji, c.grade);
        update();
        EXPECT_EQ(sp.lastMessage(), "処理が終了しました");
        for (std::size_t g = 0; g < groups.size(); ++g)
            for (const Target& t : groups[g]) {
                const std::string expected = static_cast<int>(g) == c.changed ? c.value : "x";
                EXPECT_EQ(column(db, std::string("SELECT * FROM ") + t.table, t.column),
                          std::vector<std::string>{expected})
                    << t.table << "." << t.column;
                if (t.withJobId) {
                    EXPECT_EQ(column(db, std::string("SELECT * FROM ") + t.table, "JobId"),
                              std::vector<std::string>{"A"})
                        << t.table;
                }
            }
        const char* jobDataColumn[] = {"地区名", "地区名漢字", "Tokyu"};
        EXPECT_EQ(column(db, "SELECT * FROM JobData", jobDataColumn[c.changed]), std::vector<std::string>{c.value});
        EXPECT_EQ(read(prog + "A/bin_data/who.txt"), "AAA");
        EXPECT_EQ(read(backup + "A/who.txt"), "AAA");
        EXPECT_FALSE(fso.FolderExists(prog + "A_WORK"));
        EXPECT_EQ(jobList(), std::vector<std::string>{"A," + c.name + "," + c.kanji + "," + c.grade});
        f.reset();
    }
}

// A new job whose letter already has a folder outside the job list: the old folder is
// parked under the suffix and stays; the new folder starts from the master. A row marked
// for deletion that never was a job is neither created nor listed.
TEST_F(JobCatalog, NewJobParksAStrayFolderAndADeletedNewRowIsDropped) {
    addJob('A', "AAA");
    addJob('B', "STRAY");
    writeJobList({"A,AAA,AAA漢字,1"});
    open();
    setRow(2, "B", "BBB", "BBB漢字", "2");
    setRow(3, "削除", "CCC", "CCC漢字", "1");
    update();
    EXPECT_EQ(sp.lastMessage(), "処理が終了しました");
    EXPECT_EQ(read(prog + "B_WORK/bin_data/who.txt"), "STRAY");
    EXPECT_FALSE(fso.FileExists(prog + "B/bin_data/who.txt"));
    EXPECT_TRUE(column(prog + "B/RAVOBASE.mdb", "SELECT * FROM ComKansokushameiMst", "JobId").empty());
    EXPECT_FALSE(fso.FolderExists(prog + "C"));
    EXPECT_EQ(jobList(), (std::vector<std::string>{"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,2"}));
}

// Only the company name changed: the update runs with no row to carry out, stores the
// name and rewrites the job list with the same jobs in letter order.
TEST_F(JobCatalog, CompanyNameAloneRewritesTheListInLetterOrder) {
    addJob('A', "AAA");
    addJob('B', "BBB");
    writeJobList({"B,BBB,BBB漢字,1", "A,AAA,AAA漢字,2"});
    open();
    f->txtKaisyaMei.setText("  別会社  ");
    update();
    EXPECT_EQ(sp.lastMessage(), "処理が終了しました");
    EXPECT_EQ(jobList(), (std::vector<std::string>{"A,AAA,AAA漢字,2", "B,BBB,BBB漢字,1"}));
    std::string user;
    EXPECT_TRUE(Common::fnc_GetSysteminfo("RAVO", "User", user, 0));
    EXPECT_EQ(user, "別会社");
    EXPECT_EQ(f->txtKaisyaMei.Text(), "別会社");
    EXPECT_TRUE(fso.FolderExists(prog + "A"));
    EXPECT_TRUE(fso.FolderExists(prog + "B"));
}

// Two jobs deleted in one update: after the reload the remaining job fills row 1 and
// every row below it is empty.
TEST_F(JobCatalog, DeletingTwoJobsEmptiesTheirRowsAfterTheReload) {
    addJob('A', "AAA", true);
    addJob('B', "BBB");
    addJob('C', "CCC", true);
    writeJobList({"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1", "C,CCC,CCC漢字,1"});
    open();
    setRow(1, "削除", "AAA", "AAA漢字", "1");
    setRow(3, "削除", "CCC", "CCC漢字", "1");
    update();
    EXPECT_EQ(sp.lastMessage(), "処理が終了しました");
    for (const char* gone : {"A", "C"}) {
        EXPECT_FALSE(fso.FolderExists(prog + gone)) << gone;
        EXPECT_FALSE(fso.FolderExists(backup + gone)) << gone;
    }
    EXPECT_EQ(jobList(), std::vector<std::string>{"B,BBB,BBB漢字,1"});
    EXPECT_EQ(f->grdJobIds.TextMatrix(1, 0), "B");
    EXPECT_EQ(f->grdJobIds.TextMatrix(1, 1), "B");
    for (int r = 2; r <= frmJobCatalog::JobRows; ++r)
        for (int c = 0; c <= frmJobCatalog::ColToukyu; ++c) EXPECT_EQ(f->grdJobIds.TextMatrix(r, c), "") << r << "," << c;
    for (int r = 1; r <= frmJobCatalog::JobRows; ++r) EXPECT_FALSE(f->changed(r)) << r;
}

TEST_F(JobCatalog, ChecksBeforeUpdating) {
    addJob('A', "AAA");
    addJob('B', "BBB");
    writeJobList({"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1"});
    open();
    setRow(1, "B", "AAA", "AAA漢字", "1");
    f->cmdUpdate.click();
    EXPECT_EQ(sp.lastMessage(), "変更後のIDが重複します\n重複ID：B");
    setRow(1, "A", "AAA", "AAA漢字", "1");
    f->txtKaisyaMei.setText(" ");
    f->cmdUpdate.click();
    EXPECT_EQ(sp.lastMessage(), "会社名を入力してください");
    // Declining the question changes nothing.
    f->txtKaisyaMei.setText("X");
    setRow(2, "C", "BBB", "BBB漢字", "1");
    sp.answerMsgBox(ui::vbNo);
    f->cmdUpdate.click();
    EXPECT_TRUE(fso.FolderExists(prog + "B"));
    EXPECT_EQ(jobList().size(), 2u);
}

// The company name takes the 40 characters the sheets print whole: a longer name typed is
// refused and nothing changes; a longer name stored earlier is shown whole, said once, and kept
// byte for byte by an update of another field.
TEST_F(JobCatalog, CompanyNameTakesWhatTheSheetsPrintAndAnOlderLongerNameIsKept) {
    addJob('A', "AAA");
    writeJobList({"A,AAA,AAA漢字,1"});
    auto repeat = [](const char* s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    const std::string forty = repeat("社", schema::kCompanyLength);
    open();
    EXPECT_EQ(f->txtKaisyaMei.MaxLength(), schema::kCompanyLength);
    f->txtKaisyaMei.setText(forty + "社");
    sp.clear();
    f->cmdUpdate.click();
    EXPECT_EQ(sp.lastMessage(), "会社名は40文字以内で入力してください。");
    std::string user;
    EXPECT_TRUE(Common::fnc_GetSysteminfo("RAVO", "User", user, 0));
    EXPECT_EQ(user, "会社");
    f->txtKaisyaMei.setText(forty);
    update();
    EXPECT_EQ(sp.lastMessage(), "処理が終了しました");
    EXPECT_TRUE(Common::fnc_GetSysteminfo("RAVO", "User", user, 0));
    EXPECT_EQ(user, forty);
    f.reset();

    // Stored by an earlier build: 45 characters.
    const std::string older = repeat("旧", 45);
    pf.writeTextFile("prog/RAVOinf.ini", {"[RAVO]", "User=" + older});
    sp.clear();
    open();
    EXPECT_EQ(f->txtKaisyaMei.Text(), older);
    ASSERT_EQ(sp.messages().size(), 1u);
    EXPECT_EQ(sp.messages()[0].text, "会社名が40文字を超えています（以前に保存された値です）。\r変更しない限りそのまま残します。");
    setRow(1, "A", "AAA", "AAA漢字", "2");
    update();
    EXPECT_EQ(sp.lastMessage(), "処理が終了しました");
    EXPECT_TRUE(Common::fnc_GetSysteminfo("RAVO", "User", user, 0));
    EXPECT_EQ(user, older);
    EXPECT_EQ(jobList(), std::vector<std::string>{"A,AAA,AAA漢字,2"});
    EXPECT_EQ(f->txtKaisyaMei.Text(), older);
}

TEST_F(JobCatalog, OpensFromTheJobSelectionAndGoesBack) {
    addJob('A', "AAA");
    writeJobList({"A,AAA,AAA漢字,1"});
    masters::installHooks();
    mainframe::forms::frmJobSelect->Show();
    mainframe::forms::frmJobSelect->cmdJobIds.click();
    ASSERT_TRUE(masters::forms::frmJobCatalog.exists());
    EXPECT_TRUE(masters::forms::frmJobCatalog->Visible());
    EXPECT_EQ(masters::forms::frmJobCatalog->grdJobIds.TextMatrix(1, 0), "A");
    EXPECT_EQ(masters::forms::frmJobCatalog->txtKaisyaMei.Text(), "会社");
    masters::forms::frmJobCatalog->cmdBack.click();
    EXPECT_FALSE(masters::forms::frmJobCatalog.exists());
    EXPECT_TRUE(mainframe::forms::frmJobSelect->Visible());
}

}  // namespace
