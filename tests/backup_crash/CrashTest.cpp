// A deleting backup and the restores of an archive and of a text dump, killed at every
// step: after the next start's recovery the job is whole, exactly in its old state or in
// its new one, and nothing of the run's work is left behind.

#include "Files.h"
#include "Rows.h"

#include "backup/core/Runs.h"
#include "dao/Hold.h"
#include "lha/Lha.h"
#include "shared/FirstStart.h"
#include "shared/HeightDiffJournal.h"
#include "shared/Journal.h"
#include "shared/KeptNotice.h"
#include "support/CrashDriver.h"
#include "support/FillsAtStep.h"
#include "support/ProgramFolder.h"
#include "vb/TempSweep.h"
#include "support/DatabaseOpenElsewhere.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace backup::test;
namespace fs = std::filesystem;

using ravo::test::kStoppedCode;

std::string U(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// The files of a job folder with their bytes, without the database and the dump.
std::map<std::string, std::string> jobFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(P(folder))) {
        if (!e.is_regular_file()) continue;
        const std::string name = U(e.path().lexically_relative(P(folder)).generic_u8string());
        if (name.rfind("RAVOBASE.mdb", 0) == 0 || name == "DB.txt") continue;
        files[name] = readBytes(U(e.path()));
    }
    return files;
}

// What the program folder holds besides the jobs, the master, the lists and the ini files.
std::vector<std::string> strays(const std::string& prog) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(P(prog))) {
        const std::string n = U(e.path().filename());
        // The master's own log files: a restore writes the archive's master into the live
        // file through the engine, and a kill while it has the master open leaves them, with
        // its committed pages, as any program killed with the database open does.
        if (n == "RAVOBASE.mdb-wal" || n == "RAVOBASE.mdb-shm") continue;
        if (n.size() == 1 || n == "RAVOBASE.mdb" || n == "JobData.txt" || n == "JobSel.txt" || n == "map_data" ||
            n.find(".ini") != std::string::npos || n == "MENUEND.TMP" || n == "DB.txt" ||
            n == "NewBackupSysFlg.txt")
            continue;
        out.push_back(n);
    }
    return out;
}

// The files of a job folder that a restore stages beside its database
// ("RAVOBASE.mdb.restoring" and its side files "-wal", "-shm", "-journal").
std::vector<std::string> restoringFiles(const std::string& jobFolder) {
    std::vector<std::string> out;
    if (!fs::is_directory(P(jobFolder))) return out;
    for (const auto& e : fs::directory_iterator(P(jobFolder))) {
        const std::string n = U(e.path().filename());
        if (n.rfind("RAVOBASE.mdb.restoring", 0) == 0) out.push_back(n);
    }
    return out;
}

// The members of a backup of job A made now, in process.
std::vector<std::string> nextBackupMembers(const std::string& prog) {
    const std::string archive = prog + "../next " + std::to_string(::getpid()) + ".lzh";
    const auto b = backup::backupRun({prog, "A", archive, "t", "c", false, false}, {});
    EXPECT_TRUE(b.ok);
    std::vector<std::string> names;
    for (const auto& l : lha::listArchive(P(archive))) names.push_back(l.name);
    fs::remove(P(archive));
    return names;
}

// What another program saves into job A between a stop and the next start.
constexpr const char* SavedAfterTheStop = "savedlate";

// Another program's save into job A's database, as it finds it after a stop: true when the
// engine took it (the database is there and holds its tables).
bool saveIntoTheJob(const std::string& prog) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2((prog + "A/RAVOBASE.mdb").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_exec(db, (std::string("INSERT INTO EditData (JobId, 事業番号) VALUES ('A', '") + SavedAfterTheStop + "')").c_str(),
                            nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Whether job A holds that save; it is taken out again, so that the job compares with its
// old or new state.
bool takeTheSaveBack(const std::string& prog) {
    sqlite3* db = nullptr;
    bool held = false;
    if (sqlite3_open_v2((prog + "A/RAVOBASE.mdb").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        const std::string where = std::string(" FROM EditData WHERE 事業番号 = '") + SavedAfterTheStop + "'";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, ("SELECT count(*)" + where).c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            held = sqlite3_column_int(st, 0) == 1;
        sqlite3_finalize(st);
        sqlite3_exec(db, ("DELETE" + where).c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return held;
}

using ProgramWithTheJobOpen = testsupport::ProgramWithDatabaseOpen;

std::pair<int, int> runSubject(const QStringList& args, int stopAt) {
    // The runs here meet another program's hold only where it is kept for good (a program with
    // the job open): the subject hears "in use" after a short wait instead of the engine's 5 s.
    qputenv("RAVO_CRASH_BUSY_MS", "250");
    return ravo::test::runCrashSubject(CRASH_SUBJECT, args, stopAt, 30000);
}

// One program folder as the runs find it, kept as a template and copied for every step.
class BackupCrash : public ::testing::Test {
protected:
    ravo::test::ProgramFolder pf;
    QTemporaryDir scratch{ravo::test::crashScratchTemplate("ravo_backup_crash")};
    std::string root;  // the folder of the run copies
    std::string db;
    Snapshot original;
    std::map<std::string, std::string> originalFiles;
    std::string originalList;
    int copies = 0;
    // What the last stopped run left in the job folder before the next start recovered.
    std::vector<std::string> leftRestoring;
    bool leftDump = false;
    // Stops that came while the compaction wrote its compacted copy (its journal was left).
    int stopsInTheCompaction = 0;
    // What the next start told after the last stop, and whether the run's journal was there.
    std::vector<std::string> told;
    bool journalAtStop = false;
    // Saves another program made between a stop and the next start, and whether a start that
    // met a program with the job open was checked.
    int savesAfterStops = 0;
    bool refusalChecked = false;

    void SetUp() override {
        db = pf.addJob('A');
        pf.addJob('B');
        fillEveryTable(db, 2, "A");
        pf.writeJobData({"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,2"});
        pf.writeJobSel("A,1");
        writeBytes(pf.path("map_data/map.bmp"), "map");
        writeBytes(pf.path("A/map_data/map.bmp"), "map");  // the working map as the job has it
        writeBytes(pf.path("A/bin_data/手簿 1.dat"), "field book");
        original = snapshot(db);
        originalFiles = jobFiles(pf.path("A"));
        originalList = readBytes(pf.path("JobData.txt"));
        // The runs sync files many times; a memory-backed folder, where the system has one,
        // makes that cheap without changing what a killed process leaves behind.
        root = scratch.path().toStdString();
        ASSERT_TRUE(scratch.isValid());
    }

    // A fresh copy of the template program folder; returns its path with the separator.
    std::string freshCopy() {
        const std::string prog = root + "/prog" + std::to_string(copies++) + "/";
        fs::create_directories(P(prog));
        for (const auto& e : fs::directory_iterator(P(pf.dir()))) {
            fs::copy(e.path(), P(prog) / e.path().filename(), fs::copy_options::recursive);
        }
        return prog;
    }

    // The job after the backup was made: rows and files changed, which a restore undoes.
    static void changeJob(const std::string& prog) {
        execute(prog + "A/RAVOBASE.mdb",
                {"DELETE FROM ShuboData", "INSERT INTO EditData (JobId, 事業番号) VALUES ('A', 'changed')"});
        writeBytes(prog + "A/bin_data/手簿 1.dat", "changed");
        writeBytes(prog + "A/bin_data/new.dat", "new");
    }

    // At the first stop of a restore past its point (the job's database emptied, the rest to be
    // finished), a start that meets a program with the job open leaves the change for a later
    // start: the job list stays byte for byte, every job stays listed, and the program's job
    // file stays where it is.
    void checkRefusalWithTheJobOpen(const std::string& prog) {
        const auto j = Common::Journal::load(prog + backup::RunJournalFile);
        if (!j || j->state != Common::Journal::State::Commit || j->point == 0 || j->done < j->point) return;
        // The database the start must fill next is the one the program has open.
        std::string next;
        for (std::size_t i = j->done; i < j->ops.size() && next.empty(); ++i)
            if (j->ops[i].kind == Common::JournalOp::FillDatabase) next = j->ops[i].a;
        if (next.empty()) return;
        refusalChecked = true;
        const bool listed = fs::exists(P(prog + "JobData.txt"));
        const std::string list = listed ? readBytes(prog + "JobData.txt") : std::string();
        {
            ProgramWithTheJobOpen open(next);
            // The program keeps the job open for good: the start hears "in use" after a short wait.
            const int wait = dao::busyMilliseconds();
            dao::setBusyMillisecondsForTests(250);
            EXPECT_THROW(Common::recoverInterruptedChanges(prog), std::exception);
            dao::setBusyMillisecondsForTests(wait);
        }
        EXPECT_EQ(fs::exists(P(prog + "JobData.txt")), listed);
        if (listed) {
            EXPECT_EQ(readBytes(prog + "JobData.txt"), list);
            EXPECT_EQ(list.substr(0, 2), "A,");
            EXPECT_NE(list.find("\r\nB,"), std::string::npos);
        }
        EXPECT_TRUE(fs::exists(P(next)));
        EXPECT_TRUE(fs::exists(P(prog + backup::RunJournalFile)));
    }

    // Kills the run at every step in turn until it completes; after each kill another program
    // saves into the job where it can, the next start recovers and check(prog) looks at the result.
    template <class Prepare, class Check>
    void killAtEveryStep(const std::string& mode, Prepare prepare, Check check) {
        const bool restoreRun = mode == "restore";
        int stopped = 0;
        for (int stopAt = 1; stopAt < 200; ++stopAt) {
            const std::string prog = freshCopy();
            const std::string file = prepare(prog);
            const auto [code, steps] = runSubject({QString::fromStdString(mode), QString::fromStdString(prog),
                                                   QString::fromStdString(file)},
                                                  stopAt);
            if (code == 0) {
                SCOPED_TRACE("completed after " + std::to_string(steps) + " steps");
                check(prog, file, true);
                EXPECT_GE(stopped, 5) << "the run has its steps";
                EXPECT_GT(savesAfterStops, 0) << "no save came between a stop and the next start";
                if (restoreRun) { EXPECT_TRUE(refusalChecked) << "no stop came past the restore's point"; }
                return;
            }
            ASSERT_EQ(code, kStoppedCode) << "step " << stopAt;
            ++stopped;
            SCOPED_TRACE("stopped at step " + std::to_string(stopAt));
            leftRestoring = restoringFiles(prog + "A");
            leftDump = fs::exists(P(prog + "A/DB.txt"));
            if (fs::exists(P(prog + "BkrstNEW.MDB-journal"))) ++stopsInTheCompaction;
            journalAtStop = fs::exists(P(prog + backup::RunJournalFile));
            if (restoreRun && !refusalChecked) checkRefusalWithTheJobOpen(prog);
            // Another program saves into the job before the next start; nothing it saved is lost.
            const bool saved = saveIntoTheJob(prog);
            // The next start of the main frame recovers, and sweeps what killed writes left.
            told.clear();
            Common::recoverInterruptedChanges(prog, &told);
            Common::showTold(told, [](const std::string&) {});  // the start shows what it tells
            Common::finishInterruptedSaves(prog);
            if (saved) {
                ++savesAfterStops;
                EXPECT_TRUE(takeTheSaveBack(prog)) << "the save made after the stop is lost";
            }
            check(prog, file, false);
            fs::remove_all(P(prog));
        }
        FAIL() << "the run never completed";
    }
};

TEST_F(BackupCrash, DeletingBackupKilledAtEveryStepKeepsTheJobOrItsArchive) {
    killAtEveryStep(
        "backup-clear", [&](const std::string& prog) { return prog + "../" + "控え & 100% " + std::to_string(copies) + ".lzh"; },
        [&](const std::string& prog, const std::string& archive, bool completed) {
            EXPECT_TRUE(strays(prog).empty()) << ::testing::PrintToString(strays(prog));
            EXPECT_FALSE(fs::exists(P(prog + "NewBackupSysFlg.txt")));
            const bool toldUndone =
                std::find(told.begin(), told.end(),
                          "バックアップしてから元のデータを削除する処理は完了しませんでした。元のデータは削除していません。") != told.end();
            if (fs::exists(P(prog + "A"))) {
                EXPECT_FALSE(completed);
                // The operator learns that the job was not deleted.
                EXPECT_EQ(toldUndone, journalAtStop);
                EXPECT_FALSE(fs::exists(P(prog + "A/DB.txt"))) << "the backup's dump stays behind";
                EXPECT_EQ(snapshot(prog + "A/RAVOBASE.mdb"), original);
                EXPECT_EQ(jobFiles(prog + "A"), originalFiles);
                EXPECT_EQ(readBytes(prog + "JobData.txt"), originalList);
                return;
            }
            EXPECT_FALSE(toldUndone);
            // The job is gone only with its archive whole on disk.
            EXPECT_EQ(readBytes(prog + "JobData.txt"), "B,BBB,BBB\x8A\xBF\x8E\x9A,2\r\n");
            std::vector<std::string> names;
            for (const auto& l : lha::listArchive(P(archive))) names.push_back(l.name);
            EXPECT_NE(std::find(names.begin(), names.end(), "A/DB.txt"), names.end());
            EXPECT_NE(std::find(names.begin(), names.end(), "A/bin_data/手簿 1.dat"), names.end());
            if (!completed) return;
            // It brings the job back whole.
            fs::create_directories(P(prog + "A"));
            fs::copy_file(P(pf.masterPath()), P(prog + "A/RAVOBASE.mdb"));
            const auto r = backup::restoreRun({prog, "A", archive}, {}, {});
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(snapshot(prog + "A/RAVOBASE.mdb"), original);
        });
    EXPECT_GT(stopsInTheCompaction, 0) << "no stop came while the compacted copy was written";
}

constexpr const char* RestoreUndoneText = "リストアは完了しませんでした。リストア前のデータに戻しました。";

// A restore left part-way is undone by the next start with the words that it did not complete
// (when its journal was there to tell); one the start finishes says nothing of the kind.
void checkToldWhetherUndone(const std::vector<std::string>& told, bool journalAtStop, bool isNew) {
    const bool toldUndone = std::find(told.begin(), told.end(), RestoreUndoneText) != told.end();
    EXPECT_EQ(toldUndone, !isNew && journalAtStop) << ::testing::PrintToString(told);
}

// A restore: the old state is the changed job, the new one the job as it was backed up.
void checkRestored(const std::string& prog, bool completed, const Snapshot& original,
                   const std::map<std::string, std::string>& originalFiles, const Snapshot& changed,
                   const std::map<std::string, std::string>& changedFiles, bool folderRestored,
                   const std::vector<std::string>& told, bool journalAtStop) {
    EXPECT_TRUE(strays(prog).empty()) << ::testing::PrintToString(strays(prog));
    const Snapshot now = snapshot(prog + "A/RAVOBASE.mdb");
    const bool isNew = now == original;
    if (!completed) checkToldWhetherUndone(told, journalAtStop, isNew);
    if (completed) { EXPECT_TRUE(isNew); }
    if (!isNew) { EXPECT_EQ(now, changed) << "neither the old nor the new state"; }
    if (folderRestored) { EXPECT_EQ(jobFiles(prog + "A"), isNew ? originalFiles : changedFiles); }
    EXPECT_EQ(readBytes(prog + "JobData.txt").substr(0, 2), "A,");
}

TEST_F(BackupCrash, ArchiveRestoreKilledAtEveryStepLeavesTheOldOrTheNewJob) {
    const std::string archive = root + "/控え & 100%.lzh";
    {
        const auto b = backup::backupRun({pf.dir(), "A", archive, "t", "c", false, false}, {});
        ASSERT_TRUE(b.ok);
    }
    const std::string probe = freshCopy();
    changeJob(probe);
    const Snapshot changed = snapshot(probe + "A/RAVOBASE.mdb");
    const auto changedFiles = jobFiles(probe + "A");
    fs::remove_all(P(probe));
    killAtEveryStep(
        "restore",
        [&](const std::string& prog) {
            changeJob(prog);
            return archive;
        },
        [&](const std::string& prog, const std::string& file, bool completed) {
            checkRestored(prog, completed, original, originalFiles, changed, changedFiles, true, told, journalAtStop);
            EXPECT_TRUE(fs::exists(P(file)));
        });
}

TEST_F(BackupCrash, TextDumpRestoreKilledAtEveryStepLeavesTheOldOrTheNewJob) {
    int stopsWithTheStagedCopyOpen = 0;
    const std::string dump = root + "/控え & 100%.txt";
    {
        const auto b = backup::backupRun({pf.dir(), "A", dump, "t", "c", false, false}, {});
        ASSERT_TRUE(b.ok);
    }
    const std::string probe = freshCopy();
    changeJob(probe);
    const Snapshot changed = snapshot(probe + "A/RAVOBASE.mdb");
    fs::remove_all(P(probe));
    killAtEveryStep(
        "restore",
        [&](const std::string& prog) {
            changeJob(prog);
            return dump;
        },
        [&](const std::string& prog, const std::string& file, bool completed) {
            checkRestored(prog, completed, original, {}, changed, {}, false, told, journalAtStop);
            EXPECT_TRUE(fs::exists(P(file)));
            // A stop with the staged copy open leaves its log beside it; the next start
            // removes it with the copy, and the next backup packs nothing of it.
            EXPECT_TRUE(restoringFiles(prog + "A").empty()) << ::testing::PrintToString(restoringFiles(prog + "A"));
            EXPECT_FALSE(fs::exists(P(prog + "A/DB.txt")));
            const auto left = std::find(leftRestoring.begin(), leftRestoring.end(), "RAVOBASE.mdb.restoring-wal");
            if (!completed && left != leftRestoring.end()) {
                ++stopsWithTheStagedCopyOpen;
                if (stopsWithTheStagedCopyOpen == 1) {
                    for (const std::string& m : nextBackupMembers(prog)) {
                        EXPECT_EQ(m.find("RAVOBASE.mdb"), std::string::npos) << m;
                    }
                }
            }
            leftRestoring.clear();
        });
    EXPECT_GT(stopsWithTheStagedCopyOpen, 0) << "no stop came while the staged copy was open";
}

// An archive of the old format replaces every job: killed at any step, the program folder
// holds either all the old jobs with their lists, or the archive's jobs and master.
TEST_F(BackupCrash, OldFormatRestoreKilledAtEveryStepLeavesAllOldOrAllNewJobs) {
    const std::string archive = root + "/旧 & 100%.lzh";
    Snapshot oldMaster;
    {
        ravo::test::ProgramFolder old;
        fillEveryTable(old.masterPath(), 2, "C");
        backup::DumpDataBase(old.masterPath(), old.path("DB.txt"), "t", "旧");
        oldMaster = snapshot(old.masterPath());
        writeBytes(old.path("C/bin_data/c.dat"), "c-data");
        lha::writeArchive(P(archive), {{"DB.txt", P(old.path("DB.txt"))}, {"C/bin_data/c.dat", P(old.path("C/bin_data/c.dat"))}});
    }
    const Snapshot master = snapshot(pf.masterPath());
    const Snapshot jobB = snapshot(pf.path("B/RAVOBASE.mdb"));
    killAtEveryStep(
        "restore", [&](const std::string&) { return archive; },
        [&](const std::string& prog, const std::string& file, bool completed) {
            EXPECT_TRUE(strays(prog).empty()) << ::testing::PrintToString(strays(prog));
            EXPECT_TRUE(fs::exists(P(file)));
            const bool isNew = fs::exists(P(prog + "C"));
            if (completed) { EXPECT_TRUE(isNew); }
            if (!completed) checkToldWhetherUndone(told, journalAtStop, isNew);
            if (isNew) {
                for (const char* gone : {"A", "B", "JobData.txt", "JobSel.txt"}) EXPECT_FALSE(fs::exists(P(prog + gone))) << gone;
                EXPECT_EQ(readBytes(prog + "C/bin_data/c.dat"), "c-data");
                EXPECT_EQ(snapshot(prog + "RAVOBASE.mdb"), oldMaster);
            } else {
                EXPECT_EQ(snapshot(prog + "A/RAVOBASE.mdb"), original);
                EXPECT_EQ(snapshot(prog + "B/RAVOBASE.mdb"), jobB);
                EXPECT_EQ(jobFiles(prog + "A"), originalFiles);
                EXPECT_EQ(readBytes(prog + "JobData.txt"), originalList);
                EXPECT_TRUE(fs::exists(P(prog + "JobSel.txt")));
                EXPECT_EQ(snapshot(prog + "RAVOBASE.mdb"), master);
            }
        });
}

// ---- A disk that fills to its last block ----

enum class FilledKind { DeletingBackup, ArchiveRestore, TextRestore };

struct FilledCase {
    const char* name;
    FilledKind kind;
};

class BackupFullDisk : public BackupCrash, public ::testing::WithParamInterface<FilledCase> {};

// The deleting backup and the restores, with the disk filling to its last block at any one of
// their steps: the run fails (or, filled after its last write, succeeds) and leaves job A as
// before or as after, the job list naming each job over its own data, and says which; the next
// start, with room again, leaves it so and has nothing left to finish or undo. A run that could
// not undo itself would say so, and the next start would tell what it did.
TEST_P(BackupFullDisk, FilledAtEveryStepLeavesTheJobAsBeforeOrAfterAndSaysWhich) {
    const FilledCase& c = GetParam();
    const bool deleting = c.kind == FilledKind::DeletingBackup;
    const std::string disk = root + "/disk";
    fs::create_directories(P(disk));
    // The backup to restore, made before the disk is mounted; the job then changes.
    std::string source;
    if (!deleting) {
        source = root + (c.kind == FilledKind::TextRestore ? "/whole.txt" : "/whole.lzh");
        ASSERT_TRUE(backup::backupRun({pf.dir(), "A", source, "t", "c", false, false}, {}).ok);
    }
    testsupport::OwnMount mount(disk);
    if (!mount.tmpfs("32m")) GTEST_SKIP() << "cannot mount a small tmpfs here (needs CAP_SYS_ADMIN)";
    if (!deleting) {
        const std::string onDisk = disk + "/" + U(P(source).filename());
        fs::copy_file(P(source), P(onDisk));
        source = onDisk;
    }
    const std::string prog = disk + "/prog/";
    const std::string mode = deleting ? "backup-clear" : "restore";
    const auto freshRun = [&](int n) {
        fs::create_directories(P(prog));
        for (const auto& e : fs::directory_iterator(P(pf.dir())))
            fs::copy(e.path(), P(prog) / e.path().filename(), fs::copy_options::recursive);
        if (!deleting) changeJob(prog);
        return deleting ? disk + "/控え " + std::to_string(n) + ".lzh" : source;
    };
    Snapshot changed;
    {
        freshRun(0);
        changed = snapshot(prog + "A/RAVOBASE.mdb");
        fs::remove_all(P(prog));
    }
    const std::string scratchDir = root;
    const std::string file0 = freshRun(0);
    const ravo::test::FilledRun whole = ravo::test::runFillingAt(CRASH_SUBJECT, {mode, prog, file0}, 0, disk, scratchDir);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const int steps = ravo::test::stepsOf(whole);
    ASSERT_GT(steps, 5);
    const std::string listAfter = readBytes(prog + "JobData.txt");  // a restore lists the job as restored
    fs::remove_all(P(prog));
    if (deleting) fs::remove(P(file0));

    const std::string kept = deleting ? "バックアップを中止しました。元のデータは削除していません。"
                                      : "リストアを中止しました。データは元のままです。";
    const std::string leftText =
        deleting ? "バックアップを中止しましたが、元のデータの削除を取り消せませんでした。次回の起動時に完了させるか、元に戻します。"
                 : "リストアを中止しましたが、データを元に戻せませんでした。次回の起動時に完了させるか、元に戻します。";
    int failed = 0, left = 0;
    for (int n = 1; n <= steps; ++n) {
        SCOPED_TRACE("filled at step " + std::to_string(n));
        const std::string file = freshRun(n);
        const ravo::test::FilledRun r = ravo::test::runFillingAt(CRASH_SUBJECT, {mode, prog, file}, n, disk, scratchDir);
        ASSERT_TRUE(r.held);
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode << " " << r.err;
        if (r.exitCode == 1) ++failed;
        // A full disk is told as such: the backup being restored is not blamed.
        EXPECT_EQ(r.err.find("を読み込めません"), std::string::npos) << r.err;
        if (r.exitCode == 1) { EXPECT_NE(r.err.find("ディスクの空き容量が不足"), std::string::npos) << r.err; }
        const bool journalLeft = fs::exists(P(prog + backup::RunJournalFile));
        // As the run left the job (read with room for the reader's own log files), and again
        // after the next start.
        fs::remove(P(disk + "/filler"));
        const auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            const std::string list = readBytes(prog + "JobData.txt");
            if (deleting && !fs::exists(P(prog + "A"))) {
                EXPECT_EQ(list, "B,BBB,BBB\x8A\xBF\x8E\x9A,2\r\n");
                std::vector<std::string> names;
                for (const auto& l : lha::listArchive(P(file))) names.push_back(l.name);
                EXPECT_NE(std::find(names.begin(), names.end(), "A/DB.txt"), names.end());
                return true;
            }
            const Snapshot now = snapshot(prog + "A/RAVOBASE.mdb");
            EXPECT_EQ(list, !deleting && now == original ? listAfter : originalList);
            if (deleting) {
                EXPECT_EQ(now, original);
                EXPECT_EQ(jobFiles(prog + "A"), originalFiles);
                return false;
            }
            EXPECT_TRUE(now == original || now == changed) << "neither the old nor the new job";
            return now == original;
        };
        const bool after = check("as the run left it");
        if (journalLeft) {
            ++left;
            EXPECT_NE(r.err.find(leftText), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(after, r.exitCode == 0) << r.err;
            EXPECT_EQ(r.err.find(kept) != std::string::npos, r.exitCode == 1) << r.err;
        }
        std::vector<std::string> told;
        ASSERT_NO_THROW(Common::recoverInterruptedChanges(prog, &told));
        Common::showTold(told, [](const std::string&) {});  // the start shows what it tells
        Common::finishInterruptedSaves(prog);
        const bool afterStart = check("after the next start");
        if (!journalLeft) { EXPECT_EQ(afterStart, after); }
        EXPECT_EQ(told.size(), journalLeft ? 1u : 0u) << ::testing::PrintToString(told);
        EXPECT_TRUE(strays(prog).empty()) << ::testing::PrintToString(strays(prog));
        fs::remove_all(P(prog));
        if (deleting) fs::remove(P(file));
    }
    // (A run filled while its compaction holds its work copies gets their room back when the
    // compaction removes them, and finishes; so does one filled once nothing more is written.)
    EXPECT_GT(failed, steps / 3) << "the full disk stopped too few runs";
    EXPECT_EQ(left, 0) << "a run that could not undo itself";
}

INSTANTIATE_TEST_SUITE_P(Runs, BackupFullDisk,
                         ::testing::Values(FilledCase{"DeletingBackup", FilledKind::DeletingBackup},
                                           FilledCase{"ArchiveRestore", FilledKind::ArchiveRestore},
                                           FilledCase{"TextRestore", FilledKind::TextRestore}),
                         [](const ::testing::TestParamInfo<FilledCase>& i) { return std::string(i.param.name); });

// A backup killed half-way through writing the chosen file leaves its part-written temporary
// beside that file. The next start of the main frame or of the backup program removes it, and
// an earlier file of that name stays as it was.
TEST_F(BackupCrash, PartWrittenBackupFileIsRemovedByTheNextStart) {
    // The temporaries of unfinished writes in a folder.
    const auto temporaries = [](const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(P(folder)))
            if (vb::isWriteTemporaryName(U(e.path().filename()))) out.push_back(U(e.path().filename()));
        return out;
    };
    const struct {
        const char* name;
        const char* file;
        bool earlier;  // an earlier backup of that name is there
        bool mainFrame;  // the next start is the main frame's (else the backup program's)
    } cases[] = {
        {"ArchiveThenMainFrame", "控え 1.lzh", false, true},
        {"ArchiveThenBackupProgram", "控え 2.lzh", true, false},
        {"TextThenMainFrame", "控え 3.txt", true, true},
        {"TextThenBackupProgram", "控え 4.txt", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prog = freshCopy();
        const std::string folder = root + "/chosen" + std::to_string(copies);
        fs::create_directories(P(folder));
        const std::string file = folder + "/" + c.file;
        if (c.earlier) writeBytes(file, "earlier backup");
        const auto [code, steps] = runSubject({"backup-killed-writing", QString::fromStdString(prog), QString::fromStdString(file)}, 0);
        ASSERT_EQ(code, kStoppedCode);
        ASSERT_EQ(temporaries(folder).size(), 1u) << "the kill left a part-written file";
        std::vector<std::string> told;
        if (c.mainFrame) Common::recoverInterruptedChanges(prog, &told);
        else backup::recoverInterrupted(prog, &told);
        Common::showTold(told, [](const std::string&) {});  // the start shows what it tells
        EXPECT_TRUE(temporaries(folder).empty()) << ::testing::PrintToString(temporaries(folder));
        EXPECT_EQ(fs::exists(P(file)), c.earlier);
        if (c.earlier) { EXPECT_EQ(readBytes(file), "earlier backup"); }
        EXPECT_TRUE(strays(prog).empty()) << ::testing::PrintToString(strays(prog));
        EXPECT_EQ(snapshot(prog + "A/RAVOBASE.mdb"), original);
        // The dump the backup wrote into the job folder and its flag file go too.
        EXPECT_FALSE(fs::exists(P(prog + "A/DB.txt")));
        EXPECT_FALSE(fs::exists(P(prog + "NewBackupSysFlg.txt")));
        for (const std::string& m : nextBackupMembers(prog)) {
            EXPECT_EQ(m.find("RAVOBASE.mdb"), std::string::npos) << m;
            EXPECT_FALSE(vb::isWriteTemporaryName(fs::path(m).filename().string())) << m;
        }
    }
}

}  // namespace
