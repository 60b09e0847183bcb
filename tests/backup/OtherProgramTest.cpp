// A backup and a compaction while another program works on the job: what that program saves
// is in the job afterwards, and in the backup or the backup refuses and says why; never lost.

#include "Files.h"
#include "Rows.h"

#include "backup/core/Maintenance.h"
#include "backup/core/Runs.h"
#include "lha/Lha.h"
#include "support/ProgramFolder.h"
#include "vb/Error.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <thread>

namespace {

using namespace backup::test;
namespace fs = std::filesystem;

constexpr const char* OtherRow = "otherprog";
constexpr const char* LaterRow = "savedlate";

// How many rows of EditData carry `mark` as their 事業番号.
int marked(const std::string& db, const std::string& mark) {
    int n = 0;
    for (const Row& r : readTable(db, "EditData"))
        if (!r.at("事業番号").isNull() && vb::CStr(r.at("事業番号")) == mark) ++n;
    return n;
}

// Another program on its own connection: it begins a save (write lock taken, a row added),
// holds it for holdMs and commits it. One that stays open keeps the database open afterwards
// until finish(), and then saves a second row before it closes.
class OtherProgram {
public:
    OtherProgram(const std::string& db, int holdMs, bool staysOpen) {
        thread_ = std::thread([this, db, holdMs, staysOpen] {
            sqlite3* raw = nullptr;
            sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_busy_timeout(raw, 10000);
            sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            const std::string insert = "INSERT INTO EditData (JobId, 事業番号) VALUES ('A', '" + std::string(OtherRow) + "')";
            const int inserted = sqlite3_exec(raw, insert.c_str(), nullptr, nullptr, nullptr);
            holding_.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            commitRc_ = inserted == SQLITE_OK ? sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr) : inserted;
            if (staysOpen) {
                finish_.get_future().wait();
                const std::string later = "INSERT INTO EditData (JobId, 事業番号) VALUES ('A', '" + std::string(LaterRow) + "')";
                laterRc_ = sqlite3_exec(raw, later.c_str(), nullptr, nullptr, nullptr);
            }
            sqlite3_close(raw);
        });
        holding_.get_future().wait();
    }
    ~OtherProgram() { finish(); }
    // Lets it end (saving its later row when it stays open) and waits for it.
    void finish() {
        if (!thread_.joinable()) return;
        finish_.set_value();
        thread_.join();
    }
    int commitRc() const { return commitRc_; }
    int laterRc() const { return laterRc_; }

private:
    std::promise<void> holding_;
    std::promise<void> finish_;
    std::thread thread_;
    int commitRc_ = -1;
    int laterRc_ = -1;
};

struct OtherCase {
    const char* name;
    bool clearAfter;  // a deleting backup
    int holdMs;       // how long the other program's save lasts
    bool staysOpen;   // the other program keeps the job open after its save
    const char* refusedAt;  // the step that refuses, or nullptr when the backup is made
};

void PrintTo(const OtherCase& c, std::ostream* os) { *os << c.name; }

class BackupBesideAnotherProgram : public ::testing::TestWithParam<OtherCase> {
protected:
    ravo::test::ProgramFolder pf;
    std::string db;
    std::vector<backup::Message> notices;

    void SetUp() override {
        db = pf.addJob('A');
        pf.addJob('B');
        fillEveryTable(db, 4, "A");
        pf.writeJobData({"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,2"});
        fs::create_directories(P(pf.path("map_data")));
    }
};

TEST_P(BackupBesideAnotherProgram, ItsSaveIsInTheJobAndInTheBackupOrTheBackupSaysWhy) {
    const OtherCase& c = GetParam();
    const std::string dest = pf.path("../控え " + std::string(c.name) + ".lzh");
    fs::remove(P(dest));
    backup::RunOutcome out;
    {
        OtherProgram other(db, c.holdMs, c.staysOpen);
        backup::BackupRequest rq{pf.dir(), "A", dest, "2026/12/13 20:00:00", "c", false, c.clearAfter};
        out = backup::backupRun(rq, [&](const backup::Message& n) { notices.push_back(n); });
        other.finish();
        EXPECT_EQ(other.commitRc(), SQLITE_OK);
        if (c.staysOpen) { EXPECT_EQ(other.laterRc(), SQLITE_OK); }
    }
    std::string told;
    for (const auto& n : notices) told += n.text + "\n";
    if (c.refusedAt) {
        EXPECT_FALSE(out.ok) << told;
        EXPECT_EQ(told.rfind(std::string(c.refusedAt) + " Err=3045\r'" + db + "' は既に使用中のため、使用できませんでした。", 0), 0u)
            << told;
        if (c.clearAfter) { EXPECT_NE(told.find("元のデータは削除していません。"), std::string::npos) << told; }
        EXPECT_FALSE(fs::exists(P(dest)));
    } else {
        ASSERT_TRUE(out.ok) << told;
        // The backup holds the other program's row: its dump names it.
        const std::string unpack = pf.path("../unpacked " + std::string(c.name));
        fs::remove_all(P(unpack));
        lha::extractArchive(P(dest), P(unpack));
        EXPECT_NE(readBytes(unpack + "/A/DB.txt").find(OtherRow), std::string::npos);
        fs::remove_all(P(unpack));
    }
    // The job, when it is still there, holds every row the other program saved.
    if (fs::exists(P(db))) {
        EXPECT_FALSE(c.clearAfter && !c.refusedAt) << "the deleted job is still there";
        EXPECT_EQ(marked(db, OtherRow), 1);
        EXPECT_EQ(marked(db, LaterRow), c.staysOpen ? 1 : 0);
        EXPECT_EQ(readTable(db, "EditData").size(), 5u + (c.staysOpen ? 1u : 0u));
    } else {
        EXPECT_TRUE(c.clearAfter && !c.refusedAt) << "the job is gone";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupBesideAnotherProgram,
    ::testing::Values(
        OtherCase{"PlainWhileAnotherSavesBriefly", false, 800, false, nullptr},
        OtherCase{"PlainWhileAnotherSavesPastTheWait", false, 6500, false, "バックアップ準備時エラー"},
        OtherCase{"PlainWhileAnotherKeepsTheJobOpen", false, 300, true, nullptr},
        OtherCase{"DeletingWhileAnotherSavesBriefly", true, 800, false, nullptr},
        OtherCase{"DeletingWhileAnotherSavesPastTheWait", true, 6500, false, "バックアップ準備時エラー"},
        OtherCase{"DeletingWhileAnotherKeepsTheJobOpen", true, 300, true, "データの削除時エラー"}),
    [](const ::testing::TestParamInfo<OtherCase>& i) { return std::string(i.param.name); });

// A restore replaces the job's database: while another program has the job open it refuses
// and says why, and the job (with what that program saves afterwards) stays as it was.
TEST_F(BackupBesideAnotherProgram, RestoreRefusesWhileAnotherProgramHasTheJobOpen) {
    for (const char* kind : {".txt", ".lzh"}) {
        SCOPED_TRACE(kind);
        const std::string file = pf.path(std::string("../控え restore") + kind);
        fs::remove(P(file));
        ASSERT_TRUE(backup::backupRun({pf.dir(), "A", file, "2026/12/13 20:00:00", "c", false, false}, {}).ok);
        execute(db, {"DELETE FROM EditData"});
        const Snapshot before = snapshot(db);
        notices.clear();
        OtherProgram other(db, 0, true);
        const auto r = backup::restoreRun({pf.dir(), "A", file}, [](const backup::Message&) { return true; },
                                          [&](const backup::Message& n) { notices.push_back(n); });
        other.finish();
        EXPECT_FALSE(r.ok);
        ASSERT_EQ(notices.size(), 3u);
        EXPECT_EQ(notices[0].text, "データ入替時エラー");
        EXPECT_EQ(notices[1].text, "3045 ：'" + db + "' は既に使用中のため、使用できませんでした。");
        EXPECT_EQ(notices[2].text, "リストアを中止しました。データは元のままです。");
        EXPECT_EQ(other.laterRc(), SQLITE_OK);
        for (const char* mark : {OtherRow, LaterRow}) EXPECT_EQ(marked(db, mark), 1) << mark;
        execute(db, {"DELETE FROM EditData"});
        EXPECT_EQ(snapshot(db), before);
        fs::remove(P(file));
    }
}

// The compaction leaves a database that another program has open as it is: what that program
// saves afterwards stays in the job. Alone, it compacts the database in place.
TEST(CompactionBesideAnotherProgram, LeavesADatabaseHeldOpenAndCompactsOneThatIsNot) {
    ravo::test::ProgramFolder pf;
    const std::string db = pf.addJob('A');
    fillEveryTable(db, 40, "A");
    execute(db, {"DELETE FROM ShuboData", "DELETE FROM EditData"});
    {
        OtherProgram other(db, 0, true);
        std::vector<std::string> captions;
        EXPECT_FALSE(backup::OptimizeDataBase(db, pf.dir(), [&](const std::string& c) { captions.push_back(c); }));
        EXPECT_EQ(captions, (std::vector<std::string>{"データベース最適化中", "バックアップ・リストア"}));
        other.finish();
        EXPECT_EQ(other.laterRc(), SQLITE_OK);
    }
    EXPECT_EQ(marked(db, OtherRow), 1);
    EXPECT_EQ(marked(db, LaterRow), 1);
    execute(db, {"DELETE FROM EditData"});
    const auto before = fs::file_size(P(db)) + (fs::exists(P(db + "-wal")) ? fs::file_size(P(db + "-wal")) : 0);
    const Snapshot rows = snapshot(db);
    EXPECT_TRUE(backup::OptimizeDataBase(db, pf.dir()));
    EXPECT_LT(fs::file_size(P(db)), before);
    EXPECT_EQ(snapshot(db), rows);
    // The work files go, and no side file of the engine stays.
    EXPECT_FALSE(fs::exists(P(pf.path("BkrstNEW.MDB"))));
    EXPECT_FALSE(fs::exists(P(pf.path("Bkrst.MDB"))));
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        EXPECT_FALSE(fs::exists(P(pf.path(std::string("BkrstNEW.MDB") + side)))) << side;
        EXPECT_FALSE(fs::exists(P(pf.path(std::string("Bkrst.MDB") + side)))) << side;
    }
}

}  // namespace
