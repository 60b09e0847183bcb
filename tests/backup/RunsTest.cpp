// The backup and restore runs: round trips through the archive and the text dump, the
// file-name rules, the three restore kinds and their questions, and the failures that must
// leave the job as it was.

#include "Files.h"
#include "Rows.h"

#include "backup/core/JobLine.h"
#include "backup/core/Maintenance.h"
#include "backup/core/Runs.h"
#include "shared/FirstStart.h"
#include "shared/Journal.h"
#include "lha/Lha.h"
#include "support/CaseNames.h"
#include "support/OwnMount.h"
#include "support/ProgramFolder.h"
#include "vb/FileCalls.h"
#include "vb/Sjis.h"
#include "vb/Utf8Path.h"
#include "support/ForkedProcess.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace {

using namespace backup::test;
namespace fs = std::filesystem;

bool exists(const std::string& path) { return fs::exists(P(path)); }

// The files of a folder (relative names) with their bytes, leaving out the database.
std::map<std::string, std::string> folderFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(P(folder))) {
        if (!e.is_regular_file()) continue;
        const std::u8string rel = e.path().lexically_relative(P(folder)).generic_u8string();
        const std::string name(rel.begin(), rel.end());
        if (name.rfind("RAVOBASE.mdb", 0) == 0) continue;
        const std::u8string full = e.path().u8string();
        files[name] = readBytes(std::string(full.begin(), full.end()));
    }
    return files;
}

class Runs : public ::testing::Test {
protected:
    ravo::test::ProgramFolder pf;
    std::string dbA, dbB;
    std::vector<backup::Message> notices;
    std::vector<backup::Message> questions;
    bool answer = true;
    std::string outside;  // a folder outside the program folder, with awkward characters

    void SetUp() override {
        dbA = pf.addJob('A');
        dbB = pf.addJob('B');
        fillEveryTable(dbA, 6, "A");
        fillEveryTable(dbB, 2, "B");
        // The job-list line comes from the first project row.
        execute(dbA, {"DELETE FROM ComJigyoBangoMst"});
        ravo::test::ProgramFolder::insertRows(dbA, "ComJigyoBangoMst", {"JobId", "地区名", "地区名漢字", "等級名"},
                                              {{"A", "NEWNAME", "新地区", "一等"}});
        pf.writeJobData({"A,OLD,旧地区,2", "", "B,BBB,BBB漢字,1"});
        pf.writeJobSel("A,2");
        writeBytes(pf.path("map_data/地図 1.bmp"), "map-bytes");
        writeBytes(pf.path("A/bin_data/手簿 & 100%.dat"), std::string("\0\1\2bin", 6));
        writeBytes(pf.path("A/bmp_data/sub/deep/写真.bmp"), "picture");
        outside = pf.path("外 の & 100% folder");
        fs::create_directories(P(outside));
    }

    backup::NoticeSink sink() {
        return [this](const backup::Message& n) { notices.push_back(n); };
    }
    backup::QuestionSink asker() {
        return [this](const backup::Message& n) {
            questions.push_back(n);
            return answer;
        };
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        for (const auto& n : notices) t.push_back(n.text);
        return t;
    }
    bool told(const std::string& text) const {
        for (const auto& n : notices)
            if (n.text == text) return true;
        return false;
    }

    backup::RunOutcome backup(const std::string& dest, bool editOnly = false, bool clear = false) {
        notices.clear();
        backup::BackupRequest rq{pf.dir(), "A", dest, "2026/12/13 20:00:00", "コメント & 100%", editOnly, clear};
        return backup::backupRun(rq, sink());
    }
    backup::RestoreOutcome restore(const std::string& source, const std::string& job = "A") {
        notices.clear();
        questions.clear();
        return backup::restoreRun({pf.dir(), job, source}, asker(), sink());
    }
    // Changes to the job after its backup, which a restore must undo.
    void changeJob() {
        execute(dbA, {"DELETE FROM ShuboData", "INSERT INTO EditData (JobId, 事業番号) VALUES ('A', 'changed')"});
        writeBytes(pf.path("A/bin_data/手簿 & 100%.dat"), "changed");
        writeBytes(pf.path("A/bin_data/new.dat"), "added after the backup");
    }
};

// ---- File names ------------------------------------------------------------------------

struct NameCase {
    const char* chosen;
    const char* written;
};

class BackupName : public ::testing::TestWithParam<NameCase> {};

TEST_P(BackupName, GetsTheArchiveExtensionUnlessItHasOneOfTheTwo) {
    EXPECT_EQ(backup::withBackupExtension(GetParam().chosen), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Names, BackupName,
    ::testing::Values(NameCase{"/b/job", "/b/job.lzh"}, NameCase{"/b/job.lzh", "/b/job.lzh"},
                      NameCase{"/b/job.LZH", "/b/job.LZH"}, NameCase{"/b/job.Txt", "/b/job.Txt"},
                      NameCase{"/b/job.zip", "/b/job.lzh"}, NameCase{"/b/job.2024.bak", "/b/job.2024.lzh"},
                      // A dot in a folder's name is not the file's extension.
                      NameCase{"/b/my.dir/job", "/b/my.dir/job.lzh"}, NameCase{"C:\\my.dir\\job", "C:\\my.dir\\job.lzh"}),
    [](const ::testing::TestParamInfo<NameCase>& info) {
        return testsupport::caseName(info.index, info.param.chosen);
    });

TEST(RestoreName, OnlyALowerCaseTxtIsATextDump) {
    EXPECT_TRUE(backup::isTextRestoreName("/b/x.txt"));
    EXPECT_FALSE(backup::isTextRestoreName("/b/x.TXT"));
    EXPECT_FALSE(backup::isTextRestoreName("/b/x.lzh"));
}

// ---- Round trips -----------------------------------------------------------------------

TEST_F(Runs, TextDumpRoundTripRestoresEveryTableAndRewritesTheJobLine) {
    const Snapshot before = snapshot(dbA);
    const Snapshot otherJob = snapshot(dbB);
    const std::string dest = outside + "/控え & 100%.txt";
    const auto b = backup(dest);
    ASSERT_TRUE(b.ok) << ::testing::PrintToString(texts());
    EXPECT_EQ(texts(), (std::vector<std::string>{"終了しました"}));
    EXPECT_FALSE(b.endProgram);
    EXPECT_FALSE(exists(pf.path("A/DB.txt")));
    EXPECT_FALSE(exists(pf.path("NewBackupSysFlg.txt")));
    EXPECT_EQ(readBytes(dest).rfind("BackUpRestoreVer 4.0", 0), 0u);
    EXPECT_EQ(readBytes(pf.path("A/map_data/地図 1.bmp")), "map-bytes");  // the working map went to the job

    changeJob();
    const auto r = restore(dest);
    ASSERT_TRUE(r.ok) << ::testing::PrintToString(texts());
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.comment, "コメント & 100%");
    EXPECT_EQ(texts(), (std::vector<std::string>{"終了しました", "一旦終了しますので、当システムを再起動してください。"}));
    EXPECT_TRUE(r.endProgram);
    EXPECT_TRUE(exists(pf.path("MENUEND.TMP")));
    EXPECT_TRUE(exists(dest));  // the chosen file is only read
    EXPECT_EQ(snapshot(dbA), before);
    EXPECT_EQ(snapshot(dbB), otherJob);
    // Only the job's line changes; the empty line stays.
    EXPECT_EQ(readBytes(pf.path("JobData.txt")), vb::toSjis("A,NEWNAME,新地区,1\r\n\r\nB,BBB,BBB漢字,1\r\n"));
    EXPECT_FALSE(exists(pf.path("RAVOSAFE.journal")));
}

// A text dump of a job saved before the results recorded where each height comes from: its
// KansokuSeikaData has no 標高区分. It restores whole into the job of this release; the column
// is Null in every row (the readers work the heights' sources out as before, until the next
// levelling save), not what the job held before the restore.
TEST_F(Runs, TextDumpWithoutTheHeightSourceColumnRestores) {
    execute(dbA, {"UPDATE KansokuSeikaData SET 標高 = '10.2000'", "ALTER TABLE KansokuSeikaData DROP COLUMN 標高区分"});
    const std::string dest = outside + "/older.txt";
    ASSERT_TRUE(backup(dest).ok) << ::testing::PrintToString(texts());
    ASSERT_EQ(readBytes(dest).find(vb::toSjis("標高区分")), std::string::npos);
    // The job opened by this release since (its upgrades add the column), then restored.
    execute(dbA, {"ALTER TABLE KansokuSeikaData ADD COLUMN 標高区分 TEXT(1)", "UPDATE KansokuSeikaData SET 標高区分 = '1'"});
    const auto r = restore(dest);
    ASSERT_TRUE(r.ok) << ::testing::PrintToString(texts());
    EXPECT_EQ(scalar(dbA, "SELECT COUNT(*) FROM KansokuSeikaData WHERE 標高 = '10.2000'").toLong(), 6);
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(dbA);
    EXPECT_TRUE(db.TableDefs()("KansokuSeikaData").Fields().contains("標高区分"));
    db.Close();
    EXPECT_EQ(scalar(dbA, "SELECT COUNT(*) FROM KansokuSeikaData WHERE 標高区分 IS NULL").toLong(), 6);
}

TEST_F(Runs, ArchiveRoundTripRestoresTheJobFolderAndEveryTable) {
    const Snapshot before = snapshot(dbA);
    const std::string dest = outside + "/控え & 100%";  // no extension: ".lzh" is added
    const auto b = backup(dest);
    ASSERT_TRUE(b.ok) << ::testing::PrintToString(texts());
    const auto filesBefore = folderFiles(pf.path("A"));  // with the working map copied in
    EXPECT_EQ(filesBefore.count("map_data/地図 1.bmp"), 1u);
    EXPECT_EQ(b.dest, dest + ".lzh");
    std::vector<std::string> names;
    for (const auto& l : lha::listArchive(P(b.dest))) names.push_back(l.name);
    EXPECT_NE(std::find(names.begin(), names.end(), "NewBackupSysFlg.txt"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "A/DB.txt"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "A/bmp_data/sub/deep/写真.bmp"), names.end());
    for (const std::string& n : names) EXPECT_EQ(n.find("RAVOBASE"), std::string::npos) << n;
    EXPECT_FALSE(exists(pf.path("A/DB.txt")));

    changeJob();
    const auto r = restore(b.dest);
    ASSERT_TRUE(r.ok) << ::testing::PrintToString(texts());
    EXPECT_EQ(r.kind, 1);
    EXPECT_EQ(snapshot(dbA), before);
    auto filesAfter = folderFiles(pf.path("A"));
    EXPECT_EQ(filesAfter, filesBefore);  // new.dat is gone, the changed file is back, DB.txt deleted
    for (const char* sub : {"bin_data", "bmp_data", "datmorvik", "dattarvik", "map_data"})
        EXPECT_TRUE(fs::is_directory(P(pf.path("A/") + sub))) << sub;
    EXPECT_TRUE(exists(b.dest));
    EXPECT_TRUE(exists(pf.path("MENUEND.TMP")));
    EXPECT_EQ(readBytes(pf.path("JobData.txt")), vb::toSjis("A,NEWNAME,新地区,1\r\n\r\nB,BBB,BBB漢字,1\r\n"));
}

// The copies that restores and database copies stage beside the job's database, and their side
// files, are no part of a job: an archive never holds them, whatever left them there.
TEST_F(Runs, ArchiveLeavesOutTheDatabaseAndEveryCopyStagedBesideIt) {
    for (const char* name : {"RAVOBASE.mdb-wal", "RAVOBASE.mdb.restoring", "RAVOBASE.mdb.restoring-wal",
                             "RAVOBASE.mdb.restoring-shm", "RAVOBASE.mdb.restoring-journal", "RAVOBASE.mdb.old",
                             "RAVOBASE.mdb.old2-wal", "RAVOBASE.mdb.copying", "ravobase.MDB.restoring-shm"})
        writeBytes(pf.path(std::string("A/") + name), "left behind");
    const auto b = backup(outside + "/t.lzh");
    ASSERT_TRUE(b.ok) << ::testing::PrintToString(texts());
    std::vector<std::string> names;
    for (const auto& m : lha::listArchive(P(b.dest))) names.push_back(m.name);
    EXPECT_NE(std::find(names.begin(), names.end(), "A/DB.txt"), names.end());
    for (const std::string& n : names) {
        std::string lowered = n;
        for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(lowered.find("ravobase.mdb"), std::string::npos) << n;
    }
}

// Temporaries of writes killed part-way are no part of a job: the archive never holds them.
// Empty folders are part of it and come back with a restore.
TEST_F(Runs, ArchiveLeavesOutWriteTemporariesAndKeepsEmptyFolders) {
    const std::string dead = "999999999";  // above any process id the system gives
    const std::string live = std::to_string(::getpid());
    writeBytes(pf.path("A/.JobNote.txt." + dead + "-3.tmp"), "half written");
    writeBytes(pf.path("A/bin_data/.手簿.dat." + dead + ".tmp"), "half written");
    writeBytes(pf.path("A/bin_data/.now.dat." + live + "-0.tmp"), "being written");
    fs::create_directories(P(pf.path("A/bmp_data/空/深い")));
    fs::create_directories(P(pf.path("A/empty")));
    // A temporary of an earlier killed write of the same backup file, beside it.
    writeBytes(outside + "/.t.lzh." + dead + "-0.tmp", "half an archive");
    writeBytes(outside + "/.other.lzh." + dead + "-0.tmp", "someone else's");
    const auto b = backup(outside + "/t.lzh");
    ASSERT_TRUE(b.ok) << ::testing::PrintToString(texts());
    std::vector<std::string> names;
    for (const auto& m : lha::listArchive(P(b.dest))) names.push_back(m.name + (m.directory ? "/" : ""));
    for (const std::string& n : names) EXPECT_EQ(n.find(".tmp"), std::string::npos) << n;
    EXPECT_NE(std::find(names.begin(), names.end(), "A/bmp_data/空/深い/"), names.end()) << ::testing::PrintToString(names);
    EXPECT_NE(std::find(names.begin(), names.end(), "A/empty/"), names.end());
    EXPECT_FALSE(exists(outside + "/.t.lzh." + dead + "-0.tmp"));
    EXPECT_TRUE(exists(outside + "/.other.lzh." + dead + "-0.tmp"));

    fs::remove_all(P(pf.path("A/bmp_data/空")));
    fs::remove_all(P(pf.path("A/empty")));
    const auto r = restore(b.dest);
    ASSERT_TRUE(r.ok) << ::testing::PrintToString(texts());
    EXPECT_TRUE(fs::is_directory(P(pf.path("A/bmp_data/空/深い"))));
    EXPECT_TRUE(fs::is_directory(P(pf.path("A/empty"))));
}

TEST_F(Runs, EditDataOnlyArchiveHoldsTheFlagAndTheDumpAndRestores) {
    const Snapshot before = snapshot(dbA);
    const auto b = backup(pf.dir() + "編集 & 100%.lzh", true);  // built in the program folder itself
    ASSERT_TRUE(b.ok) << ::testing::PrintToString(texts());
    std::vector<std::string> names;
    for (const auto& l : lha::listArchive(P(b.dest))) names.push_back(l.name);
    EXPECT_EQ(names, (std::vector<std::string>{"NewBackupSysFlg.txt", "A/DB.txt"}));
    changeJob();
    const auto r = restore(b.dest);
    ASSERT_TRUE(r.ok) << ::testing::PrintToString(texts());
    EXPECT_EQ(snapshot(dbA), before);
    EXPECT_TRUE(exists(b.dest));  // a chosen archive in the program folder is not deleted
    // The archive holds none of the job's other files: those stay as they are now.
    EXPECT_EQ(readBytes(pf.path("A/bin_data/手簿 & 100%.dat")), "changed");
    EXPECT_EQ(readBytes(pf.path("A/bin_data/new.dat")), "added after the backup");
    EXPECT_FALSE(exists(pf.path("A/DB.txt")));
}

// ---- Backup and delete -----------------------------------------------------------------

TEST_F(Runs, BackupAndDeleteRemovesTheJobOnlyAfterTheArchiveIsWritten) {
    const Snapshot before = snapshot(dbA);
    const auto b = backup(outside + "/del.lzh", false, true);
    ASSERT_TRUE(b.ok) << ::testing::PrintToString(texts());
    EXPECT_TRUE(b.endProgram);
    EXPECT_EQ(texts(), (std::vector<std::string>{"終了しました", "一旦終了しますので、当システムを再起動してください。"}));
    EXPECT_FALSE(exists(pf.path("A")));
    EXPECT_TRUE(exists(pf.path("B/RAVOBASE.mdb")));
    EXPECT_EQ(readBytes(pf.path("JobData.txt")), vb::toSjis("\r\nB,BBB,BBB漢字,1\r\n"));
    EXPECT_TRUE(exists(pf.path("MENUEND.TMP")));

    // The job comes back from the archive into a new, empty job A.
    pf.addJob('A');
    pf.writeJobData({"A,OLD,旧地区,2", "B,BBB,BBB漢字,1"});
    const auto r = restore(b.dest);
    ASSERT_TRUE(r.ok) << ::testing::PrintToString(texts());
    EXPECT_EQ(snapshot(dbA), before);
}

struct UnwritableCase {
    const char* name;
    bool editOnly;
    const char* dest;  // relative to the program folder
};

class BackupAndDeleteFailing : public Runs, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(BackupAndDeleteFailing, KeepsTheJobAndSaysSo) {
    const Snapshot before = snapshot(dbA);
    const std::string listBefore = readBytes(pf.path("JobData.txt"));
    const auto b = backup(pf.path(GetParam().dest), GetParam().editOnly, true);
    EXPECT_FALSE(b.ok);
    EXPECT_FALSE(b.endProgram);
    EXPECT_FALSE(told("終了しました")) << ::testing::PrintToString(texts());
    EXPECT_TRUE(told("バックアップを中止しました。元のデータは削除していません。"));
    EXPECT_EQ(snapshot(dbA), before);
    EXPECT_EQ(readBytes(pf.path("JobData.txt")), listBefore);
    EXPECT_FALSE(exists(pf.path("MENUEND.TMP")));
    EXPECT_FALSE(exists(pf.path("NewBackupSysFlg.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupAndDeleteFailing,
    ::testing::Values(UnwritableCase{"ArchiveInAMissingFolder", false, "missing/x.lzh"},
                      UnwritableCase{"DumpInAMissingFolder", false, "missing/x.txt"},
                      UnwritableCase{"ArchiveInsideTheJobFolder", true, "A/x.lzh"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Restore kinds and refusals --------------------------------------------------------

TEST_F(Runs, ArchiveOfAnotherJobIsRefused) {
    const auto b = backup(outside + "/a.lzh");
    ASSERT_TRUE(b.ok);
    const Snapshot beforeB = snapshot(dbB);
    const auto r = restore(b.dest, "B");
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "指定したファイルは、選択中のジョブＩＤのバックアップではありません。\rリストアを中止します。");
    EXPECT_EQ(notices[0].icon, backup::Icon::Critical);
    EXPECT_EQ(notices[0].title, "バックアップ・リストア");
    EXPECT_EQ(snapshot(dbB), beforeB);
    EXPECT_FALSE(exists(pf.path("MENUEND.TMP")));
    EXPECT_TRUE(exists(b.dest));
}

TEST_F(Runs, TextDumpOfAnotherJobIsRefused) {
    const auto b = backup(outside + "/a.txt");
    ASSERT_TRUE(b.ok);
    const Snapshot beforeB = snapshot(dbB);
    const auto r = restore(b.dest, "B");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(texts(), (std::vector<std::string>{
                           "指定したファイルは、選択中のジョブＩＤのバックアップではありません。\rリストアを中止します。"}));
    EXPECT_EQ(snapshot(dbB), beforeB);
    EXPECT_FALSE(exists(pf.path("MENUEND.TMP")));
}

TEST_F(Runs, NothingChosenDoesNothing) {
    for (const char* s : {"", "*.lzh", "*.txt"}) {
        EXPECT_FALSE(restore(s).ran) << s;
        EXPECT_TRUE(notices.empty());
    }
    EXPECT_FALSE(backup("").ran);
    EXPECT_TRUE(notices.empty());
}

struct BrokenCase {
    const char* name;
    const char* file;      // relative to the outside folder
    std::string bytes;     // what the file holds; no file when empty
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

class RestoreFailing : public Runs, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(RestoreFailing, LeavesTheJobAsItWasAndSaysSo) {
    const std::string source = outside + "/" + GetParam().file;
    if (!GetParam().bytes.empty()) writeBytes(source, GetParam().bytes);
    const Snapshot before = snapshot(dbA);
    const Snapshot beforeB = snapshot(dbB);
    const auto filesBefore = folderFiles(pf.path("A"));
    const std::string listBefore = readBytes(pf.path("JobData.txt"));
    const auto r = restore(source);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.endProgram);
    EXPECT_TRUE(questions.empty()) << "a broken file never reaches the old-format question";
    EXPECT_FALSE(told("終了しました")) << ::testing::PrintToString(texts());
    EXPECT_TRUE(told("リストアを中止しました。データは元のままです。")) << ::testing::PrintToString(texts());
    EXPECT_EQ(snapshot(dbA), before);
    EXPECT_EQ(snapshot(dbB), beforeB);
    EXPECT_EQ(folderFiles(pf.path("A")), filesBefore);
    EXPECT_EQ(readBytes(pf.path("JobData.txt")), listBefore);
    EXPECT_FALSE(exists(pf.path("MENUEND.TMP")));
    EXPECT_FALSE(exists(pf.path("RAVOSAFE.journal")));
    if (!GetParam().bytes.empty()) { EXPECT_EQ(readBytes(source), GetParam().bytes); }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreFailing,
    ::testing::Values(BrokenCase{"MissingArchive", "none.lzh", ""}, BrokenCase{"MissingDump", "none.txt", ""},
                      BrokenCase{"NotAnArchive", "junk.lzh", "this is not an archive at all"},
                      BrokenCase{"CapitalTxtIsNoDump", "dump.TXT", "BackUpRestoreVer 4.0 MEMO =\r\n"},
                      BrokenCase{"TextThatIsNoDump", "notes.txt", "just some notes\r\n"},
                      // A row the database refuses (a text longer than its column).
                      BrokenCase{"DumpThatDoesNotLoad", "bad.txt",
                                 "BackUpRestoreVer 4.0 保存時刻 = x\r\nBackUpRestoreVer 4.0 MEMO =\r\nTbl:JobData,\r\n"
                                 "Fld:JobId,\r\nInf:3,\r\nDat:ABC\r\nEnd:\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Runs, TruncatedArchiveLeavesTheJobAsItWas) {
    const auto b = backup(outside + "/t.lzh");
    ASSERT_TRUE(b.ok);
    const std::string whole = readBytes(b.dest);
    const std::string cut = outside + "/cut.lzh";
    writeBytes(cut, whole.substr(0, whole.size() / 2));
    changeJob();
    const Snapshot before = snapshot(dbA);
    const auto r = restore(cut);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(told("リストアを中止しました。データは元のままです。")) << ::testing::PrintToString(texts());
    EXPECT_EQ(snapshot(dbA), before);
    EXPECT_EQ(readBytes(pf.path("A/bin_data/new.dat")), "added after the backup");
    EXPECT_FALSE(exists(pf.path(".RAVOSAFE.unpack")));
}

// Every file under a folder (relative names) with its bytes, the databases included.
std::map<std::string, std::string> everyFile(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(P(folder))) {
        const std::u8string rel = e.path().lexically_relative(P(folder)).generic_u8string();
        const std::u8string full = e.path().u8string();
        files[std::string(rel.begin(), rel.end())] =
            e.is_regular_file() ? readBytes(std::string(full.begin(), full.end())) : std::string("<folder>");
    }
    return files;
}

// The dump with a column appended to its first table that has rows, holding the value in
// every row of it: a whole dump whose values the database would not all take.
std::string withColumn(const std::string& whole, const std::string& name, const std::string& value) {
    const size_t fld = whole.rfind("\r\nFld:", whole.find("\r\nDat:")) + 2;
    std::string d = whole;
    d.insert(d.find("\r\n", fld), name + ",");
    const size_t end = d.find("\r\nEnd:\r\n", fld);
    for (size_t l = d.find("\r\nInf:", fld); l < end; l = d.find("\r\nInf:", l + 2)) {
        const size_t e = d.find("\r\n", l + 2);
        d.insert(e, std::to_string(value.size()) + ",");
        d.insert(d.find("\r\n", d.find("\r\n", e) + 2), value);
    }
    return d;
}

// Log and journal files of another database, as a killed run or a copy by hand leaves them:
// the log with committed frames not yet written back, the journal hot (a write part-way).
std::map<std::string, std::string> staleSideFiles(const std::string& folder, const std::string& database) {
    std::map<std::string, std::string> files;
    const std::string path = folder + "/stale.mdb";
    const auto run = [&](const char* sql, const char* keep, const char* side) {
        fs::copy_file(P(database), P(path), fs::copy_options::overwrite_existing);
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        files[side] = readBytes(path + side);
        if (std::string(keep) == "-wal") files["-shm"] = readBytes(path + "-shm");
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        for (const char* f : {"", "-wal", "-shm", "-journal"}) fs::remove(P(path + f));
    };
    run("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; UPDATE ShuboData SET FilData = 'stale'", "-wal", "-wal");
    run("PRAGMA journal_mode=DELETE; PRAGMA cache_size=1; BEGIN; UPDATE ShuboData SET FilData = 'stale'; "
        "UPDATE HyousekiNo SET 標石番号 = 'stale'",
        "", "-journal");
    EXPECT_GT(files["-wal"].size(), 32u);
    EXPECT_GT(files["-journal"].size(), 0u);
    return files;
}

// Side files that a killed run left beside the copies a restore stages (the job database's
// staged copy, the staged job folder's database) are removed before the copy is made: a
// restore takes none of them into what it puts in place, and one that is refused leaves none.
TEST_F(Runs, StaleSideFilesOfAStagedCopyAreNeitherReplayedNorLeft) {
    const auto text = backup(outside + "/whole.txt");
    ASSERT_TRUE(text.ok) << ::testing::PrintToString(texts());
    const auto archive = backup(outside + "/whole.lzh");
    ASSERT_TRUE(archive.ok) << ::testing::PrintToString(texts());
    const Snapshot backedUp = snapshot(dbA);
    const std::map<std::string, std::string> stale = staleSideFiles(outside, dbB);
    const auto plant = [&] {
        for (const auto& [side, bytes] : stale) {
            writeBytes(pf.path("A/RAVOBASE.mdb.restoring") + side, bytes);
            writeBytes(pf.path("A.restoring/RAVOBASE.mdb") + side, bytes);
        }
    };
    const auto leftOver = [&] {
        std::vector<std::string> left;
        for (const auto& [name, bytes] : everyFile(pf.dir()))
            if (name.find(".restoring") != std::string::npos) left.push_back(name);
        return left;
    };
    // A dump with values the database would drop, refused once the staged copy was reloaded
    // (the engine has opened it), and one of another version, refused before.
    const std::string whole = readBytes(text.dest);
    const std::string dropped = outside + "/dropped.txt", other = outside + "/other.txt";
    writeBytes(dropped, withColumn(whole, "Gone", "x"));
    writeBytes(other, "BackUpRestoreVer 3.0" + whole.substr(std::string("BackUpRestoreVer 4.0").size()));
    for (const std::string& source : {dropped, other, text.dest, archive.dest}) {
        SCOPED_TRACE(source);
        const bool refused = source == dropped || source == other;
        changeJob();
        const Snapshot changed = snapshot(dbA);
        plant();
        const auto r = restore(source);
        EXPECT_EQ(r.ok, !refused) << ::testing::PrintToString(texts());
        if (source == dropped) {
            EXPECT_EQ(texts().at(1).rfind("3022 ：バックアップのデータの列「Gone」は、", 0), 0u);
        }
        EXPECT_EQ(snapshot(dbA), refused ? changed : backedUp);
        EXPECT_EQ(leftOver(), std::vector<std::string>{});
        fs::remove(P(pf.path("MENUEND.TMP")));
    }
}

// A dump is restored only when it is whole. Cut inside a "Dat:" line, at a line end inside a
// table or right after a "Tbl:" line, or junk behind a table's first line inside a good archive,
// it is refused with the table and the line named, and the program folder (the job's database,
// JobData.txt, the job folder) stays byte for byte as it was, in each kind of restore.
TEST_F(Runs, ADumpThatIsNotWholeIsRefusedAndEverythingStaysAsItWas) {
    const auto text = backup(outside + "/whole.txt");
    ASSERT_TRUE(text.ok) << ::testing::PrintToString(texts());
    const auto archive = backup(outside + "/whole.lzh");
    ASSERT_TRUE(archive.ok) << ::testing::PrintToString(texts());
    const std::string whole = readBytes(text.dest);
    // The start of the first line of a kind past the middle of the dump.
    const auto lineAfterMiddle = [&](const std::string& tag) {
        const size_t at = whole.find("\r\n" + tag, whole.size() / 2);
        EXPECT_NE(at, std::string::npos) << tag;
        return at + 2;
    };
    // The table and the line where a dump cut to its first n bytes breaks off.
    const auto place = [](const std::string& cut) {
        size_t lines = 0;
        for (size_t at = cut.find("\r\n"); at != std::string::npos; at = cut.find("\r\n", at + 2)) ++lines;
        if (cut.size() < 2 || cut.compare(cut.size() - 2, 2, "\r\n") != 0) ++lines;
        const size_t t = cut.rfind("\r\nTbl:") + 6;
        return "（テーブル「" + vb::fromSjis(cut.substr(t, cut.find(',', t) - t)) + "」、" + std::to_string(lines) +
               " 行目）。";
    };
    // A row past the middle that is not its table's last.
    size_t dat = lineAfterMiddle("Dat:");
    while (whole.compare(whole.find("\r\n", dat) + 2, 4, "End:") == 0) dat = whole.find("\r\nDat:", dat) + 2;
    const size_t datEnd = whole.find("\r\n", dat) + 2;
    const size_t tbl = lineAfterMiddle("Tbl:");
    const size_t tblEnd = whole.find("\r\n", tbl) + 2;
    ASSERT_GT(datEnd - dat, 10u);
    ASSERT_NE(whole.compare(datEnd, 4, "End:"), 0) << "the cut row is not its table's last";

    // An archive of this job whose dump is the header, one "Tbl:" line and random bytes.
    std::string junk = "BackUpRestoreVer 4.0 保存時刻 = x\r\nTbl:EditTextData,\r\n";
    std::mt19937 random(54);
    for (int i = 0; i < 300; ++i) junk += static_cast<char>(random() & 0xFF);
    const std::string unpacked = outside + "/unpacked";
    std::vector<lha::Member> members;
    for (const lha::Listed& m : lha::listArchive(P(archive.dest))) members.push_back({m.name, P(unpacked + "/" + m.name)});
    lha::extractArchive(P(archive.dest), P(unpacked));
    writeBytes(unpacked + "/A/DB.txt", junk);
    const std::string junkArchive = outside + "/junk.lzh";
    lha::writeArchive(P(junkArchive), members);
    // An archive of the old format whose dump is cut after a "Tbl:" line.
    writeBytes(outside + "/old/DB.txt", whole.substr(0, tblEnd));
    writeBytes(outside + "/old/c.dat", "c");
    const std::string oldArchive = outside + "/old.lzh";
    lha::writeArchive(P(oldArchive), {{"DB.txt", P(outside + "/old/DB.txt")}, {"C/bin_data/c.dat", P(outside + "/old/c.dat")}});

    changeJob();
    const struct {
        const char* name;
        std::string source;
        std::string cut;  // the dump's bytes as the restore finds them, for the expected place
    } cases[] = {
        {"CutInsideADatLine", outside + "/cut1.txt", whole.substr(0, dat + (datEnd - dat) / 2)},
        {"CutAtALineEndInsideATable", outside + "/cut2.txt", whole.substr(0, datEnd)},
        {"CutAfterATblLine", outside + "/cut3.txt", whole.substr(0, tblEnd)},
        {"JunkDumpInsideAGoodArchive", junkArchive, junk},
        {"OldFormatArchiveCutAfterATblLine", oldArchive, whole.substr(0, tblEnd)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.source.ends_with(".txt")) writeBytes(c.source, c.cut);
        const auto before = everyFile(pf.dir());
        const auto r = restore(c.source);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(told("終了しました"));
        const std::vector<std::string> t = texts();
        ASSERT_EQ(t.size(), 3u) << ::testing::PrintToString(t);
        EXPECT_EQ(t[0], "データ復元時エラー");
        if (std::string(c.name) == "JunkDumpInsideAGoodArchive") {
            EXPECT_EQ(t[1].rfind("62 ：バックアップのデータ", 0), 0u) << t[1];
            EXPECT_NE(t[1].find("テーブル「EditTextData」、"), std::string::npos) << t[1];
            EXPECT_NE(t[1].find(" 行目）。"), std::string::npos) << t[1];
        } else {
            EXPECT_EQ(t[1], "62 ：バックアップのデータが途中で切れています" + place(c.cut));
        }
        EXPECT_EQ(t[2], "リストアを中止しました。データは元のままです。");
        EXPECT_TRUE(everyFile(pf.dir()) == before) << "the program folder changed";
    }
}

// A restore killed while its staged copy was being written (in the engine's rollback mode: a
// hot journal beside it) leaves the copy with its journal. The next start undoes the run and
// removes the copy with every side file: a journal left under the staged name would be replayed
// into the next run's staged copy. The live job stays as it was.
TEST_F(Runs, AnUndoneRestoreTakesItsStagedCopysJournalWithIt) {
    const std::string staged = dbA + ".restoring";
    std::string hot;
    {
        const std::string other = pf.path("other.mdb");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE; CREATE TABLE T (s TEXT); INSERT INTO T VALUES (zeroblob(9000));"
                         "PRAGMA cache_size=1; BEGIN; UPDATE T SET s = 'x';", nullptr, nullptr, nullptr);
        hot = readBytes(other + "-journal");
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        for (const char* side : {"", "-journal"}) fs::remove(P(other + side));
    }
    ASSERT_GT(hot.size(), 512u);
    dao::copyDatabaseFile(dbA, staged);
    writeBytes(staged + "-journal", hot);
    writeBytes(staged + "-wal", "stale log");
    const Snapshot before = snapshot(dbA);
    Common::Journal journal(pf.path(backup::RunJournalFile));
    journal.staged = {staged};
    journal.save();
    EXPECT_TRUE(backup::recoverInterrupted(pf.dir()));
    for (const char* side : {"", "-journal", "-wal", "-shm"}) EXPECT_FALSE(exists(staged + side)) << side;
    EXPECT_FALSE(exists(pf.path(backup::RunJournalFile)));
    EXPECT_EQ(snapshot(dbA), before);
}

// An archive of the old format: the program folder's dump and job folders, no flag file.
class OldFormat : public Runs {
protected:
    std::string archive;
    Snapshot master;

    void SetUp() override {
        Runs::SetUp();
        // The old program folder: job C only, its rows in the master's dump.
        ravo::test::ProgramFolder old;
        const std::string oldMaster = old.masterPath();
        fillEveryTable(oldMaster, 3, "C");
        backup::DumpDataBase(oldMaster, old.path("DB.txt"), "t", "旧");
        master = snapshot(oldMaster);
        writeBytes(old.path("C/bin_data/c.dat"), "c-data");
        archive = outside + "/旧 形式 & 100%.lzh";
        lha::writeArchive(P(archive), {{"DB.txt", P(old.path("DB.txt"))}, {"C/bin_data/c.dat", P(old.path("C/bin_data/c.dat"))}});
    }
};

TEST_F(OldFormat, CancelLeavesEverything) {
    answer = false;
    const Snapshot before = snapshot(dbA);
    const auto r = restore(archive);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text,
              "指定したファイルは、旧バージョンのバックアップにより作成されました。\r全てのジョブをリストアします。続行しますか？");
    EXPECT_EQ(questions[0].icon, backup::Icon::Question);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(snapshot(dbA), before);
    EXPECT_TRUE(exists(pf.path("JobData.txt")));
    EXPECT_TRUE(exists(pf.path("JobSel.txt")));
    EXPECT_FALSE(exists(pf.path(".RAVOSAFE.unpack")));
}

TEST_F(OldFormat, OkReplacesEveryJobAndReloadsTheMaster) {
    const auto r = restore(archive);
    ASSERT_TRUE(r.ok) << ::testing::PrintToString(texts());
    EXPECT_EQ(r.kind, 2);
    EXPECT_EQ(texts(), (std::vector<std::string>{"終了しました",
                                                 "旧バージョンのバックアップファイルから全ジョブをリストアしました。\r"
                                                 "一旦終了しますので、当システムを再起動してください。"}));
    EXPECT_FALSE(exists(pf.path("A")));
    EXPECT_FALSE(exists(pf.path("B")));
    EXPECT_FALSE(exists(pf.path("JobData.txt")));
    EXPECT_FALSE(exists(pf.path("JobSel.txt")));
    EXPECT_EQ(readBytes(pf.path("C/bin_data/c.dat")), "c-data");
    EXPECT_TRUE(exists(pf.path("DB.txt")));
    EXPECT_EQ(snapshot(pf.masterPath()), master);
    EXPECT_TRUE(exists(pf.path("MENUEND.TMP")));
    EXPECT_TRUE(exists(archive));
}

// An old-format archive may hold the dump, the master, the job lists, the job folders and the
// working map, and the old ones of all of these are restored. A member named like one of the
// suite's programs, its ini files, its journals or any other top-level name refuses the whole
// archive before the question: nothing is moved and no program or setting is replaced.
TEST_F(OldFormat, MembersThatNoOldBackupHoldsRefuseTheArchive) {
    const std::string dumpPath = outside + "/DB.txt";
    {
        ravo::test::ProgramFolder old;
        backup::DumpDataBase(old.masterPath(), dumpPath, "t", "旧");
    }
    writeBytes(outside + "/evil", "#!/bin/sh\necho replaced\n");
    writeBytes(pf.path("RAVOHOME"), "the real program");
    const std::string iniBefore = readBytes(pf.path("RAVOinf.ini"));
    const Snapshot before = snapshot(dbA);
    const struct {
        const char* member;  // added beside DB.txt
        const char* told;    // the top-level name in the message
    } cases[] = {
        {"RAVOHOME", "RAVOHOME"},
        {"RAVOinf.ini", "RAVOinf.ini"},
        {"RAVOSAFE.journal", "RAVOSAFE.journal"},
        {"templates/x.json", "templates"},
        {"K/x.dat", "K"},
        {"a/x.dat", "a"},
        {"A", "A"},                      // a job letter that is a file, not a folder
        {"map_data", "map_data"},        // the map folder as a file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        const std::string bad = outside + "/bad.lzh";
        lha::writeArchive(P(bad), {{"DB.txt", P(dumpPath)}, {"C/bin_data/c.dat", P(outside + "/evil")}, {c.member, P(outside + "/evil")}});
        const auto r = restore(bad);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(questions.empty()) << "refused before the question";
        EXPECT_EQ(texts(), (std::vector<std::string>{"指定したファイルには、旧バージョンのバックアップにないもの「" +
                                                     std::string(c.told) + "」が入っています。\rリストアを中止します。"}));
        EXPECT_EQ(readBytes(pf.path("RAVOHOME")), "the real program");
        EXPECT_EQ(readBytes(pf.path("RAVOinf.ini")), iniBefore);
        EXPECT_FALSE(exists(pf.path("RAVOver.ini.old")));
        EXPECT_FALSE(exists(pf.path("C")));
        EXPECT_FALSE(exists(pf.path("templates")));
        EXPECT_FALSE(exists(pf.path("RAVOSAFE.journal")));
        EXPECT_FALSE(exists(pf.path(".RAVOSAFE.unpack")));
        EXPECT_FALSE(exists(pf.path("MENUEND.TMP")));
        EXPECT_EQ(snapshot(dbA), before);
        EXPECT_TRUE(exists(pf.path("JobData.txt")));
    }
    // Every name such a backup may hold is restored where it belongs.
    writeBytes(outside + "/list", "C,CCC,地区,1\r\n");
    writeBytes(outside + "/map", "old map");
    const std::string good = outside + "/good.lzh";
    lha::writeArchive(P(good), {{"DB.txt", P(dumpPath)},
                                {"JobData.txt", P(outside + "/list")},
                                {"JobSel.txt", P(outside + "/list")},
                                {"J/bin_data/j.dat", P(outside + "/evil")},
                                {"map_data/old.bmp", P(outside + "/map")}});
    const auto r = restore(good);
    ASSERT_TRUE(r.ok) << ::testing::PrintToString(texts());
    EXPECT_EQ(readBytes(pf.path("JobData.txt")), "C,CCC,地区,1\r\n");
    EXPECT_EQ(readBytes(pf.path("map_data/old.bmp")), "old map");
    EXPECT_FALSE(exists(pf.path("map_data/地図 1.bmp")));
    EXPECT_TRUE(exists(pf.path("J/bin_data/j.dat")));
    EXPECT_EQ(readBytes(pf.path("RAVOHOME")), "the real program");
    EXPECT_EQ(readBytes(pf.path("RAVOinf.ini")), iniBefore);
}

// Every kind of member that the old format's list refuses, folders above all: a folder of any
// other name refuses the archive whether it holds files, only an empty folder, or nothing (a
// folder member alone); so do the names of the list's files used as folders, the job folders'
// and the map's names as files, letters beyond "J", small letters, two letters and a name
// that differs from an allowed one only in case. Nothing in the program folder changes.
TEST_F(OldFormat, EveryMemberKindOutsideTheListRefusesTheArchive) {
    const std::string dumpPath = outside + "/DB.txt";
    {
        ravo::test::ProgramFolder old;
        backup::DumpDataBase(old.masterPath(), dumpPath, "t", "旧");
    }
    const std::string file = outside + "/file";
    const std::string folder = outside + "/folder";  // an empty folder: a folder member
    writeBytes(file, "x");
    fs::create_directories(P(folder));
    fs::create_directories(P(pf.path("templates")));
    writeBytes(pf.path("templates/sheet.json"), "the real template");
    const struct {
        const char* member;
        bool isFolder;     // the member is a folder member (else a file)
        const char* told;  // the top-level name in the message
    } cases[] = {
        {"templates", true, "templates"},           // a folder member alone
        {"templates/x.json", false, "templates"},   // a folder holding a file
        {"templates/sub", true, "templates"},       // a folder holding an empty folder
        {"bin", true, "bin"},
        {"DB.txt", true, "DB.txt"},                 // the list's files as folders
        {"RAVOBASE.mdb", true, "RAVOBASE.mdb"},
        {"JobData.txt/x", false, "JobData.txt"},
        {"JobSel.txt", true, "JobSel.txt"},
        {"A", false, "A"},                          // a job folder's name as a file
        {"map_data", false, "map_data"},
        {"K", true, "K"},                           // beyond the ten job letters
        {"Z/x.dat", false, "Z"},
        {"a", true, "a"},                           // a small letter
        {"AB/x.dat", false, "AB"},                  // two letters
        {"MAP_DATA", true, "MAP_DATA"},             // an allowed folder in other case
        {"Map_data/m.bmp", false, "Map_data"},
        {"db.txt", false, "db.txt"},                // an allowed file in other case
        {"RAVOSAFE.journal", false, "RAVOSAFE.journal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        const std::string bad = outside + "/bad.lzh";
        std::vector<lha::Member> members = {{"C/bin_data/c.dat", P(file)}, {c.member, P(c.isFolder ? folder : file)}};
        if (std::string(c.told) != "DB.txt") members.push_back({"DB.txt", P(dumpPath)});  // one member a name
        lha::writeArchive(P(bad), members);
        bool listedAsFolder = false;
        for (const lha::Listed& m : lha::listArchive(P(bad)))
            if (m.name == c.member) listedAsFolder = m.directory;
        ASSERT_EQ(listedAsFolder, c.isFolder) << "the archive holds the member as meant";
        const auto before = everyFile(pf.dir());
        const auto r = restore(bad);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(questions.empty()) << "refused before the question";
        EXPECT_EQ(texts(), (std::vector<std::string>{"指定したファイルには、旧バージョンのバックアップにないもの「" +
                                                     std::string(c.told) + "」が入っています。\rリストアを中止します。"}));
        EXPECT_TRUE(everyFile(pf.dir()) == before) << "the program folder changed";
    }
    // The folders of the list are restored, also as folder members alone.
    const std::string good = outside + "/good.lzh";
    lha::writeArchive(P(good), {{"DB.txt", P(dumpPath)}, {"J", P(folder)}, {"map_data", P(folder)}});
    const auto r = restore(good);
    ASSERT_TRUE(r.ok) << ::testing::PrintToString(texts());
    EXPECT_TRUE(fs::is_directory(P(pf.path("J"))));
    EXPECT_TRUE(fs::is_directory(P(pf.path("map_data"))));
    EXPECT_EQ(readBytes(pf.path("templates/sheet.json")), "the real template");
}

TEST_F(Runs, AJobLetterThatNamesNoJobFolderRemovesNothing) {
    for (const char* job : {"", ".", "..", "K", "A/..", "a"}) {
        const auto b = backup::backupRun({pf.dir(), job, outside + "/x.lzh", "t", "", false, true}, sink());
        EXPECT_FALSE(b.ok) << job;
        const auto r = backup::restoreRun({pf.dir(), job, outside + "/x.lzh"}, asker(), sink());
        EXPECT_FALSE(r.ok) << job;
    }
    EXPECT_TRUE(exists(dbA));
    EXPECT_TRUE(exists(dbB));
    EXPECT_TRUE(exists(pf.path("JobData.txt")));
    EXPECT_TRUE(exists(pf.masterPath()));
}

// A dump that lacks tables is no whole dump: the writer dumps every table, empty ones too; nor is
// one whose rows differ from what the writer writes (a value short or long, a length or a name
// missing, the "Fld:" line gone), nor one of another version. Made from a real job's dump, each
// of these is refused, bare and inside an archive of this job, with a message naming what is
// wrong and where, and the program folder (the job folder, its database, JobData.txt) stays
// byte for byte as it was; so is a dump whose values the database would not take as they are.
// The whole dump still restores both ways.
TEST_F(Runs, ADumpThatLacksTablesIsRefusedBareAndInsideAnArchive) {
    const auto text = backup(outside + "/whole.txt");
    ASSERT_TRUE(text.ok) << ::testing::PrintToString(texts());
    const auto archive = backup(outside + "/whole.lzh");
    ASSERT_TRUE(archive.ok) << ::testing::PrintToString(texts());
    const std::string whole = readBytes(text.dest);
    const std::vector<std::string> tables = backup::readDumpSummary(text.dest).tables;
    ASSERT_GT(tables.size(), 10u);
    const size_t n = tables.size();

    // The byte just past the k-th "End:" line (from 1).
    const auto afterEnd = [&](size_t k) {
        size_t at = 0;
        for (size_t i = 0; i < k; ++i) at = whole.find("\r\nEnd:\r\n", at) + 8;
        return at;
    };
    const size_t header1 = whole.find("\r\n") + 2;
    const size_t header2 = whole.find("\r\n", header1) + 2;
    // The block of the table at index i ("Tbl:" to its "End:" line).
    const size_t left = 5;
    const size_t blockFrom = afterEnd(left), blockTo = afterEnd(left + 1);
    const std::string withoutOne = whole.substr(0, blockFrom) + whole.substr(blockTo);
    const std::string stranger = "Tbl:NoSuchTable,\r\nFld:JobId,\r\nInf:1,\r\nDat:A\r\nEnd:\r\n";
    const std::string missing = "がありません";
    const auto lacks = [&](size_t first, size_t others) {
        std::string t = "62 ：バックアップのデータにテーブル「" + tables[first] + "」" + missing;
        if (others > 0) t += "（ほか " + std::to_string(others) + " 個のテーブルも）";
        return t + "。途中で切れているか、一部が抜けています。";
    };
    // The first table's first row: its "Fld:", "Inf:" and "Dat:" lines, and where they end.
    const auto lineNo = [&](size_t at) {
        return std::to_string(std::count(whole.begin(), whole.begin() + static_cast<long>(at), '\n') + 1);
    };
    const size_t dat = whole.find("\r\nDat:") + 2, datEnd = whole.find("\r\n", dat);
    const size_t inf = whole.rfind("\r\nInf:", dat) + 2, infEnd = dat - 2;
    const size_t fld = whole.rfind("\r\nFld:", dat) + 2, fldEnd = whole.find("\r\n", fld);
    ASSERT_EQ(whole.rfind("\r\nTbl:", dat), whole.rfind("\r\nTbl:", fld)) << "the first table has rows";
    ASSERT_EQ(whole.find("\r\n", fldEnd + 2), infEnd);
    const size_t tblAt = whole.rfind("\r\nTbl:", dat) + 6;
    const std::string first = whole.substr(tblAt, whole.find(',', tblAt) - tblAt);
    const auto at = [&](size_t line) { return "（テーブル「" + first + "」、" + lineNo(line) + " 行目）。"; };
    const size_t names = static_cast<size_t>(std::count(whole.begin() + static_cast<long>(fld), whole.begin() + static_cast<long>(fldEnd), ','));
    const size_t rowBytes = datEnd - dat - 4;
    // The text with [from, to) replaced.
    const auto edited = [&](size_t from, size_t to, const std::string& by) { return whole.substr(0, from) + by + whole.substr(to); };
    const auto lastItem = [&](size_t lineEnd) { return whole.rfind(',', lineEnd - 2) + 1; };

    // The dump cut after its first table, its header lines of another version or without one.
    const auto ofVersion = [&](const std::string& word) {
        std::string d = whole.substr(0, afterEnd(1));
        for (size_t h = d.find("BackUpRestoreVer 4.0 "); h < header2; h = d.find("BackUpRestoreVer 4.0 ", h + 1))
            d.replace(h, 21, "BackUpRestoreVer " + word);
        return d;
    };
    const std::string noTable = "62 ：バックアップのデータにテーブルがありません。";
    const std::string unknown = "62 ：バックアップのデータのテーブル「NoSuchTable」は、リストア先のデータベースにありません。";
    const struct {
        const char* name;
        std::string dump;
        std::string told;  // the second message
    } cases[] = {
        {"CutAfterTheFirstHeaderLine", whole.substr(0, header1), noTable},
        {"CutAfterTheSecondHeaderLine", whole.substr(0, header2), noTable},
        {"CutAfterTheFirstEnd", whole.substr(0, afterEnd(1)), lacks(1, n - 2)},
        {"CutAfterTheLastButOneEnd", whole.substr(0, afterEnd(n - 1)), lacks(n - 1, 0)},
        {"HeaderAndJunk", whole.substr(0, header2) + "junk\r\nmore junk\r\n",
         "62 ：バックアップのデータの見出しの中に、見出しではない行があります（見出し、3 行目）。"},
        {"OneTableLeftOut", withoutOne, lacks(left, 0)},
        {"ATableTheDatabaseLacks", whole + stranger, unknown},
        {"OnlyATableTheDatabaseLacks", whole.substr(0, header2) + stranger, unknown},
        // Each row as the writer writes it, and only the version whose table list is known.
        {"ValueShort", edited(datEnd - 2, datEnd, ""),
         "62 ：バックアップのデータの値の長さ（" + std::to_string(rowBytes - 2) + " バイト）が長さの合計（" +
             std::to_string(rowBytes) + " バイト）と合いません" + at(dat)},
        {"ValueLong", edited(datEnd, datEnd, "xx"),
         "62 ：バックアップのデータの値の長さ（" + std::to_string(rowBytes + 2) + " バイト）が長さの合計（" +
             std::to_string(rowBytes) + " バイト）と合いません" + at(dat)},
        {"LengthMissing", edited(lastItem(infEnd), infEnd, ""),
         "62 ：バックアップのデータの長さの数（" + std::to_string(names - 1) + " 個）が列の数（" + std::to_string(names) +
             " 個）と合いません" + at(inf)},
        {"NameMissing", edited(lastItem(fldEnd), fldEnd, ""),
         "62 ：バックアップのデータの長さの数（" + std::to_string(names) + " 個）が列の数（" +
             std::to_string(names - 1) + " 個）と合いません" + at(inf)},
        {"FldLineGone", edited(fld, fldEnd + 2, ""), "62 ：バックアップのデータのテーブルに列の行（Fld:）がありません" + at(fld)},
        {"Version30CutAfterTheFirstTable", ofVersion("3.0 "),
         "62 ：バックアップのデータの版「3.0」は、このシステムでは読めません（見出し、1 行目）。"},
        {"Version400CutAfterTheFirstTable", ofVersion("4.00 "),
         "62 ：バックアップのデータの版「4.00」は、このシステムでは読めません（見出し、1 行目）。"},
        {"NoVersionWordCutAfterTheFirstTable", ofVersion(""),
         "62 ：バックアップのデータの見出しに版がありません（見出し、1 行目）。"},
        // A value the database would drop: a column the table lacks, holding a value.
        {"AColumnTheTableLacks", withColumn(whole, "Gone", "x"),
         "3022 ：バックアップのデータの列「Gone」は、リストア先のテーブル「" + first + "」にありません（1 件目、" +
             lineNo(dat) + " 行目）。"},
    };
    const std::string unpacked = outside + "/unpacked";
    lha::extractArchive(P(archive.dest), P(unpacked));
    std::vector<lha::Member> members;
    for (const lha::Listed& m : lha::listArchive(P(archive.dest))) members.push_back({m.name, P(unpacked + "/" + m.name)});
    ASSERT_TRUE(exists(unpacked + "/A/DB.txt"));

    changeJob();
    for (const auto& c : cases) {
        for (const bool inArchive : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (inArchive ? " in an archive" : " bare"));
            std::string source = outside + "/" + c.name + ".txt";
            if (inArchive) {
                writeBytes(unpacked + "/A/DB.txt", c.dump);
                source = outside + "/" + c.name + ".lzh";
                lha::writeArchive(P(source), members);
            } else {
                writeBytes(source, c.dump);
            }
            const auto before = everyFile(pf.dir());
            const auto r = restore(source);
            EXPECT_FALSE(r.ok);
            EXPECT_FALSE(r.endProgram);
            EXPECT_EQ(texts(), (std::vector<std::string>{"データ復元時エラー", c.told,
                                                         "リストアを中止しました。データは元のままです。"}));
            EXPECT_TRUE(everyFile(pf.dir()) == before) << "the program folder changed";
        }
    }
    // The whole dump restores, bare and inside the archive.
    const Snapshot changed = snapshot(dbA);
    const auto bare = restore(text.dest);
    ASSERT_TRUE(bare.ok) << ::testing::PrintToString(texts());
    const Snapshot restored = snapshot(dbA);
    EXPECT_NE(restored, changed);
    changeJob();
    writeBytes(unpacked + "/A/DB.txt", whole);
    const std::string rebuilt = outside + "/rebuilt.lzh";
    lha::writeArchive(P(rebuilt), members);
    const auto packed = restore(rebuilt);
    ASSERT_TRUE(packed.ok) << ::testing::PrintToString(texts());
    EXPECT_EQ(snapshot(dbA), restored);
}

// The bytes of a job database of job C with rows, closed and whole.
std::string jobDatabaseBytes(const std::string& folder) {
    ravo::test::ProgramFolder old;
    const std::string db = old.addJob('C');
    fillEveryTable(db, 3, "C");
    const std::string copy = folder + "/c.mdb";
    dao::copyDatabaseFile(db, copy);
    return readBytes(copy);
}

// The database with the first byte of a job table's root page overwritten: it opens and lists
// its tables, but the engine's quick check finds the page broken.
std::string withBrokenTablePage(const std::string& folder, const std::string& bytes) {
    const std::string path = folder + "/broken.mdb";
    writeBytes(path, bytes);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 'ShuboData'", -1, &st, nullptr);
    EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
    const long root = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    const long pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    std::string broken = bytes;
    broken[static_cast<size_t>((root - 1) * pageSize)] = '\x00';
    return broken;
}

// The database bytes with the statements run on them.
std::string altered(const std::string& folder, const std::string& bytes, const std::string& sql) {
    const std::string path = folder + "/altered.mdb";
    writeBytes(path, bytes);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
    const std::string out = readBytes(path);
    for (const char* f : {"", "-wal", "-shm", "-journal"}) fs::remove(P(path + f));
    return out;
}

// The database with one zeroed page appended and its header's page count raised to take it in:
// it opens and reads, and the engine's quick check answers "Page N is never used" without failing.
std::string withUnusedPage(const std::string& bytes) {
    const size_t pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    std::string out = bytes + std::string(pageSize, '\0');
    const uint32_t pages = static_cast<uint32_t>(out.size() / pageSize);
    for (int i = 0; i < 4; ++i) out[28 + static_cast<size_t>(i)] = static_cast<char>((pages >> (8 * (3 - i))) & 0xFF);
    return out;
}

// An archive of the old format whose job database or master cannot be put in place is refused
// before anything live is touched, naming the job folder (or the master), the table and the
// column: a database that is not whole, fails the engine's quick check or only answers it with
// a problem, or whose tables are not this version's (a column missing, a table of other
// columns). The job folders, the master and the lists stay byte for byte as they were. The
// same archive with whole databases restores every job.
TEST_F(OldFormat, AJobDatabaseThatIsNotWholeRefusesTheArchive) {
    const std::string work = outside + "/oldjob";
    fs::create_directories(P(work));
    const std::string good = jobDatabaseBytes(work);
    std::string random(good.size(), '\0');
    std::mt19937 gen(70);
    for (char& ch : random) ch = static_cast<char>(gen() & 0xFF);
    std::string noJobTables;
    {
        const std::string path = work + "/plain.mdb";
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "CREATE TABLE JobData (JobId TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        noJobTables = readBytes(path);
    }
    const std::string jobHead = "ジョブのフォルダ「C」のデータベース「C/RAVOBASE.mdb」は、";
    const std::string masterHead = "マスタのデータベース「RAVOBASE.mdb」は、";
    std::string goodMaster;
    {
        ravo::test::ProgramFolder old;
        goodMaster = readBytes(old.masterPath());
    }
    const std::string otherForm = "このシステムのデータベースの形ではありません";
    const std::string oldKind =
        "このシステムで開ける形式のデータベースではありません（壊れているか、旧バージョンのプログラムの形式のデータベース"
        "です。旧バージョンの形式のデータベースは、このシステムでは開けません）。";
    const std::string broken = "壊れています（データベースの検査で異常が見つかりました）。";
    const struct {
        const char* name;
        std::string bytes;
        std::string why;
        bool master = false;  // the archive's master, with a whole job database
    } cases[] = {
        {"RandomBytes", random, oldKind},
        {"CutShort", good.substr(0, good.size() / 2), broken},
        {"CutInsideTheHeader", good.substr(0, 10), oldKind},
        {"FailsTheQuickCheck", withBrokenTablePage(work, good), broken},
        {"QuickCheckAnswersAPageNeverUsed", withUnusedPage(good), broken},
        {"WithoutTheJobTables", noJobTables, "ジョブのデータベースではありません（テーブル「ComJigyoBangoMst」がありません）。"},
        {"JobTableLacksAColumn", altered(work, good, "ALTER TABLE ShuboData DROP COLUMN FilData"),
         otherForm + "（テーブル「ShuboData」に列「FilData」がありません）。"},
        {"JobTableOfOtherColumns",
         altered(work, good, "DROP TABLE ShuboData; CREATE TABLE ShuboData (JobId TEXT, Page LONG, Text TEXT)"),
         otherForm + "（テーブル「ShuboData」に列「FilName」がありません）。"},
        {"JobTableWithAColumnMore", altered(work, good, "ALTER TABLE Rireki ADD COLUMN Extra TEXT"),
         otherForm + "（テーブル「Rireki」の列「Extra」は、このシステムの列ではありません）。"},
        {"OtherTableMissing", altered(work, good, "DROP TABLE DaneHoseiChiHyouCap"),
         otherForm + "（テーブル「DaneHoseiChiHyouCap」がありません）。"},
        {"MasterLacksAColumn", altered(work, goodMaster, "ALTER TABLE Rireki DROP COLUMN 旧点標高"),
         otherForm + "（テーブル「Rireki」に列「旧点標高」がありません）。", true},
        {"MasterTableOfOtherColumns",
         altered(work, goodMaster, "DROP TABLE HyousekiNo; CREATE TABLE HyousekiNo (JobId TEXT, Number TEXT)"),
         otherForm + "（テーブル「HyousekiNo」に列「標石番号」がありません）。", true},
        {"MasterPageNeverUsed", withUnusedPage(goodMaster), broken, true},
    };
    const std::string dumpPath = work + "/DB.txt";
    {
        ravo::test::ProgramFolder old;
        fillEveryTable(old.masterPath(), 3, "C");
        backup::DumpDataBase(old.masterPath(), dumpPath, "t", "旧");
    }
    writeBytes(work + "/c.dat", "c-data");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(work + "/C.mdb", c.master ? good : c.bytes);
        writeBytes(work + "/M.mdb", c.master ? c.bytes : goodMaster);
        const std::string bad = outside + "/" + c.name + ".lzh";
        lha::writeArchive(P(bad), {{"DB.txt", P(dumpPath)}, {"RAVOBASE.mdb", P(work + "/M.mdb")},
                                   {"C/RAVOBASE.mdb", P(work + "/C.mdb")}, {"C/bin_data/c.dat", P(work + "/c.dat")}});
        const auto before = everyFile(pf.dir());
        const auto r = restore(bad);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(told("終了しました"));
        const std::vector<std::string> t = texts();
        ASSERT_EQ(t.size(), 3u) << ::testing::PrintToString(t);
        EXPECT_EQ(t[0], "データ復元時エラー");
        EXPECT_EQ(t[1], "3343 ：" + (c.master ? masterHead : jobHead) + c.why + "リストアを中止します。");
        EXPECT_EQ(t[2], "リストアを中止しました。データは元のままです。");
        EXPECT_TRUE(everyFile(pf.dir()) == before) << "the program folder changed";
    }
    writeBytes(work + "/C.mdb", good);
    writeBytes(work + "/M.mdb", goodMaster);
    const std::string whole = outside + "/whole-old.lzh";
    lha::writeArchive(P(whole), {{"DB.txt", P(dumpPath)}, {"RAVOBASE.mdb", P(work + "/M.mdb")},
                                 {"C/RAVOBASE.mdb", P(work + "/C.mdb")}, {"C/bin_data/c.dat", P(work + "/c.dat")}});
    const auto r = restore(whole);
    ASSERT_TRUE(r.ok) << ::testing::PrintToString(texts());
    EXPECT_FALSE(exists(pf.path("A")));
    EXPECT_EQ(readBytes(pf.path("C/RAVOBASE.mdb")), good);
    EXPECT_EQ(readBytes(pf.path("C/bin_data/c.dat")), "c-data");
}

// An archive that the earlier release wrote: its job database and master lack the columns that
// the job-open upgrades add (ZenkaiData.SaveOrder, KansokuHead.路線番号). It restores, its
// databases upgraded, every row kept; the restored job holds this version's columns.
TEST_F(OldFormat, AnArchiveOfTheEarlierReleaseRestoresUpgraded) {
    const std::string work = outside + "/earlier";
    fs::create_directories(P(work));
    const std::string dropped = "ALTER TABLE ZenkaiData DROP COLUMN SaveOrder; ALTER TABLE KansokuHead DROP COLUMN 路線番号";
    const std::string job = altered(work, jobDatabaseBytes(work), dropped);
    std::string master;
    {
        ravo::test::ProgramFolder old;
        master = altered(work, readBytes(old.masterPath()), dropped);
    }
    const std::string dumpPath = work + "/DB.txt";
    {
        ravo::test::ProgramFolder old;
        fillEveryTable(old.masterPath(), 2, "C");
        execute(old.masterPath(), {"ALTER TABLE ZenkaiData DROP COLUMN SaveOrder",
                                   "ALTER TABLE KansokuHead DROP COLUMN 路線番号"});
        backup::DumpDataBase(old.masterPath(), dumpPath, "t", "旧");
    }
    writeBytes(work + "/C.mdb", job);
    writeBytes(work + "/M.mdb", master);
    const std::string earlier = outside + "/earlier.lzh";
    lha::writeArchive(P(earlier), {{"DB.txt", P(dumpPath)}, {"RAVOBASE.mdb", P(work + "/M.mdb")},
                                   {"C/RAVOBASE.mdb", P(work + "/C.mdb")}});
    const auto r = restore(earlier);
    ASSERT_TRUE(r.ok) << ::testing::PrintToString(texts());
    // What another program reads: the columns of this version, in their order, and the rows.
    for (const std::string& path : {pf.path("C/RAVOBASE.mdb"), pf.masterPath()}) {
        SCOPED_TRACE(path);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        const auto column = [&](const char* sql) {
            sqlite3_stmt* st = nullptr;
            std::string out;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
                sqlite3_column_text(st, 0))
                out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
            return out;
        };
        EXPECT_EQ(column("SELECT name FROM pragma_table_info('ZenkaiData') ORDER BY cid DESC LIMIT 1"), "SaveOrder");
        EXPECT_EQ(column("SELECT count(*) FROM pragma_table_info('KansokuHead') WHERE name = '路線番号'"), "1");
        EXPECT_EQ(column("PRAGMA integrity_check"), "ok");
        if (path == pf.masterPath()) {
            EXPECT_EQ(column("SELECT count(*) FROM ZenkaiData"), "2");
        }
        else EXPECT_EQ(column("SELECT count(*) FROM ZenkaiData"), "3");
        sqlite3_close(db);
    }
}

// ---- A folder that cannot be written and a full disk ---------------------------------------

using testsupport::fillDisk;
using testsupport::OwnMount;

enum class Mount { ReadOnly, Full };

struct DiskCase {
    const char* name;
    bool isBackup;
    const char* folder;  // the folder mounted: "A", "" (the program folder) or "out" (the chosen file's)
    Mount mount;
    std::string label;   // the step that failed
    std::string named;   // the file or folder the message names, relative to the folder mounted
};

void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

class RunsOnDisk : public Runs, public ::testing::WithParamInterface<DiskCase> {};

// A backup or a restore into a folder that cannot be written, or onto a full disk, stops at the
// step that failed with the cause and the place named in Japanese, and changes nothing: the
// job's rows and files, the job list and the chosen file stay as they were.
TEST_P(RunsOnDisk, SaysWhyAndWhereAndChangesNothing) {
    const DiskCase& c = GetParam();
    const auto text = backup(outside + "/whole.txt");
    ASSERT_TRUE(text.ok);
    changeJob();
    const std::string out = pf.path("out");
    fs::create_directories(P(out));
    const std::string mounted = c.folder == std::string("out") ? out : c.folder == std::string("A") ? pf.path("A") : pf.dir();
    std::string base = mounted;
    if (base.back() == '/') base.pop_back();
    // The database cannot be opened in a read-only folder; the filler is no file of the job.
    const Snapshot rows = snapshot(dbA);
    const auto files = folderFiles(pf.path("A"));
    OwnMount m(base);
    if (c.mount == Mount::ReadOnly) {
        if (!m.readOnlyBind()) GTEST_SKIP() << "cannot bind a folder read-only here (needs CAP_SYS_ADMIN)";
    } else {
        if (!m.tmpfs("24m")) GTEST_SKIP() << "cannot mount a small tmpfs here (needs CAP_SYS_ADMIN)";
        fillDisk(base);
    }
    const auto before = everyFile(pf.dir());
    const std::string list = readBytes(pf.path("JobData.txt"));

    std::string told;
    if (c.isBackup) {
        const auto r = backup(out + "/控え.lzh");
        EXPECT_FALSE(r.ok);
        ASSERT_FALSE(notices.empty());
        told = notices[0].text;
        EXPECT_EQ(told.rfind(c.label + " Err=", 0), 0u) << told;
        EXPECT_FALSE(exists(out + "/控え.lzh"));
        EXPECT_FALSE(exists(pf.path("A/DB.txt")));
        EXPECT_FALSE(exists(pf.path("NewBackupSysFlg.txt")));
    } else {
        const auto r = restore(text.dest);
        EXPECT_FALSE(r.ok);
        ASSERT_EQ(notices.size(), 3u) << ::testing::PrintToString(texts());
        EXPECT_EQ(notices[0].text, c.label);
        told = notices[1].text;
        EXPECT_EQ(notices[2].text, "リストアを中止しました。データは元のままです。");
        EXPECT_TRUE(everyFile(pf.dir()) == before) << "the program folder changed";
    }
    const std::string cause = c.mount == Mount::ReadOnly ? "またはそのフォルダが読み取り専用のため、書き込めませんでした。"
                                                         : "ディスクの空き容量が不足しているため、";
    EXPECT_NE(told.find(cause), std::string::npos) << told;
    EXPECT_NE(told.find("'" + base + c.named), std::string::npos) << told;
    EXPECT_EQ(told.find("Permission"), std::string::npos) << told;
    EXPECT_EQ(told.find("Read-only"), std::string::npos) << told;
    m.unmount();
    EXPECT_EQ(snapshot(dbA), rows);
    EXPECT_EQ(folderFiles(pf.path("A")), files);
    EXPECT_EQ(readBytes(pf.path("JobData.txt")), list);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunsOnDisk,
    ::testing::Values(
        DiskCase{"BackupOfAReadOnlyJobFolder", true, "A", Mount::ReadOnly, "地図データ複写時エラー", "/map_data'"},
        DiskCase{"BackupInAReadOnlyProgramFolder", true, "", Mount::ReadOnly, "バックアップ準備時エラー", "/RAVOSAFE.journal'"},
        DiskCase{"BackupIntoAReadOnlyFolder", true, "out", Mount::ReadOnly, "アーカイブ作成時エラー", "/控え.lzh'"},
        DiskCase{"BackupOntoAFullDisk", true, "out", Mount::Full, "アーカイブ作成時エラー", "/控え.lzh'"},
        DiskCase{"RestoreIntoAReadOnlyJobFolder", false, "A", Mount::ReadOnly, "データ復元時エラー",
                 "/RAVOBASE.mdb.restoring'"},
        DiskCase{"RestoreInAReadOnlyProgramFolder", false, "", Mount::ReadOnly, "リストア準備時エラー",
                 "/RAVOSAFE.journal'"},
        DiskCase{"RestoreOntoAFullDisk", false, "A", Mount::Full, "データ復元時エラー", "/RAVOBASE.mdb.restoring'"}),
    [](const ::testing::TestParamInfo<DiskCase>& i) { return std::string(i.param.name); });

// ---- A disk that fills while a run puts things in place ------------------------------------

// File calls under which the disk fills at the first write to a temporary of the file `name`:
// that write fails with the disk full, and with `staysFull` every write after it too.
class DiskFillsAt : public vb::FileCalls {
public:
    DiskFillsAt(std::string name, bool staysFull) : prefix_("." + std::move(name) + "."), staysFull_(staysFull) {}
    int createNew(const std::filesystem::path& path) override {
        const int fd = vb::FileCalls::createNew(path);
        const std::u8string n = path.filename().u8string();
        if (fd >= 0 && std::string(n.begin(), n.end()).rfind(prefix_, 0) == 0) watched_ = fd;
        return fd;
    }
    long write(int fd, const char* data, std::size_t n) override {
        if ((fd >= 0 && fd == watched_) || (full_ && staysFull_)) {
            full_ = true;
            errno = ENOSPC;
            return -1;
        }
        return vb::FileCalls::write(fd, data, n);
    }
    int close(int fd) override {
        if (fd == watched_) watched_ = -1;
        return vb::FileCalls::close(fd);
    }
    bool filled() const { return full_; }

private:
    std::string prefix_;
    bool staysFull_;
    int watched_ = -1;
    bool full_ = false;
};

enum class RunKind { TextRestore, ArchiveRestore, OldFormatRestore, DeletingBackup };

struct FillCase {
    const char* name;
    RunKind kind;
    const char* file;  // the file whose write meets the full disk
    bool staysFull;
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class RunsMeetAFullDisk : public Runs, public ::testing::WithParamInterface<FillCase> {};

// A restore or a deleting backup whose writes meet a full disk once it has begun changing the
// job (the copy of the job's database kept for an undo, the job list): the job list stays byte
// for byte as it was and every listed job opens. "データは元のままです" (and "元のデータは削除して
// いません") is said only where the job is exactly as it was; where the undo itself met the full
// disk the run says so, and the next start puts the job in order.
TEST_P(RunsMeetAFullDisk, KeepsTheJobListAndSaysWhatIsSo) {
    const FillCase& c = GetParam();
    const bool restoring = c.kind != RunKind::DeletingBackup;
    std::string source;
    if (c.kind == RunKind::TextRestore || c.kind == RunKind::ArchiveRestore) {
        const auto b = backup(outside + (c.kind == RunKind::TextRestore ? "/whole.txt" : "/whole.lzh"));
        ASSERT_TRUE(b.ok);
        source = b.dest;
        changeJob();
    } else if (c.kind == RunKind::OldFormatRestore) {
        ravo::test::ProgramFolder old;
        fillEveryTable(old.masterPath(), 3, "C");
        backup::DumpDataBase(old.masterPath(), old.path("DB.txt"), "t", "旧");
        source = outside + "/旧 形式.lzh";
        lha::writeArchive(P(source), {{"DB.txt", P(old.path("DB.txt"))}});
    }
    // (The backup brings the working map into the job folder first, as every backup does.)
    if (!restoring) writeBytes(pf.path("A/map_data/地図 1.bmp"), "map-bytes");
    const std::string list = readBytes(pf.path("JobData.txt"));
    const Snapshot rowsA = snapshot(dbA), rowsB = snapshot(dbB), master = snapshot(pf.masterPath());
    const auto filesA = folderFiles(pf.path("A"));

    DiskFillsAt disk(c.file, c.staysFull);
    bool ok = true;
    {
        vb::UseFileCalls use(disk);
        ok = restoring ? restore(source).ok : backup(outside + "/控え.lzh", false, true).ok;
    }
    EXPECT_FALSE(ok);
    ASSERT_TRUE(disk.filled()) << "the run never wrote " << c.file;
    EXPECT_EQ(readBytes(pf.path("JobData.txt")), list);
    const bool causeNamed = std::any_of(notices.begin(), notices.end(), [](const backup::Message& n) {
        return n.text.find("ディスクの空き容量が不足しているため") != std::string::npos;
    });
    EXPECT_TRUE(causeNamed) << ::testing::PrintToString(texts());
    const std::string kept = restoring ? "リストアを中止しました。データは元のままです。"
                                       : "バックアップを中止しました。元のデータは削除していません。";
    const std::string left = restoring
                                 ? "リストアを中止しましたが、データを元に戻せませんでした。次回の起動時に完了させるか、元に戻します。"
                                 : "バックアップを中止しましたが、元のデータの削除を取り消せませんでした。次回の起動時に完了させるか、元に戻します。";
    const bool journalLeft = exists(pf.path(backup::RunJournalFile));
    EXPECT_EQ(told(kept), !journalLeft) << ::testing::PrintToString(texts());
    EXPECT_EQ(told(left), journalLeft) << ::testing::PrintToString(texts());
    if (!c.staysFull) { EXPECT_FALSE(journalLeft); }
    if (!journalLeft) {
        EXPECT_EQ(snapshot(dbA), rowsA);
        EXPECT_EQ(snapshot(dbB), rowsB);
        EXPECT_EQ(snapshot(pf.masterPath()), master);
        EXPECT_EQ(folderFiles(pf.path("A")), filesA);
    }

    // The next start, with room on the disk again: every job the list names opens with its tables.
    Common::recoverInterruptedChanges(pf.dir());
    EXPECT_FALSE(exists(pf.path(backup::RunJournalFile)));
    for (const std::string& line : backup::rawLines(readBytes(pf.path("JobData.txt")))) {
        if (line.empty()) continue;
        const std::string db = pf.path(line.substr(0, 1) + "/RAVOBASE.mdb");
        ASSERT_TRUE(exists(db)) << line;
        EXPECT_FALSE(snapshot(db).empty()) << line;
    }
    if (!journalLeft) { EXPECT_EQ(readBytes(pf.path("JobData.txt")), list); }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunsMeetAFullDisk,
    ::testing::Values(FillCase{"TextRestoreAtTheKeptCopy", RunKind::TextRestore, "RAVOBASE.mdb.old", false},
                      FillCase{"TextRestoreAtTheJobList", RunKind::TextRestore, "JobData.txt", false},
                      FillCase{"TextRestoreAtTheJobListStaysFull", RunKind::TextRestore, "JobData.txt", true},
                      FillCase{"ArchiveRestoreAtTheKeptCopy", RunKind::ArchiveRestore, "RAVOBASE.mdb.old", false},
                      FillCase{"ArchiveRestoreAtTheJobList", RunKind::ArchiveRestore, "JobData.txt", false},
                      FillCase{"ArchiveRestoreAtTheJobListStaysFull", RunKind::ArchiveRestore, "JobData.txt", true},
                      FillCase{"OldFormatRestoreAtTheKeptCopy", RunKind::OldFormatRestore, "RAVOBASE.mdb.old", false},
                      FillCase{"OldFormatRestoreAtTheKeptCopyStaysFull", RunKind::OldFormatRestore, "RAVOBASE.mdb.old", true},
                      FillCase{"DeletingBackupAtTheJobList", RunKind::DeletingBackup, "JobData.txt", false},
                      FillCase{"DeletingBackupAtTheJobListStaysFull", RunKind::DeletingBackup, "JobData.txt", true}),
    [](const ::testing::TestParamInfo<FillCase>& i) { return std::string(i.param.name); });

// A run started while another program's restore runs (its journal held by a live process)
// leaves that change alone and stops, saying in its own words that another backup or restore of
// the program folder runs (no work file named), with the job as it was; once that program has
// gone the next run undoes what it left and says the restore did not complete.
TEST_F(Runs, ARunLeavesAnotherProgramsRunningChangeAlone) {
    const std::string running =
        "このプログラムフォルダでは、別のバックアップまたはリストアを実行中です。終了してから、やり直してください。";
    const auto text = backup(outside + "/whole.txt");
    ASSERT_TRUE(text.ok);
    const std::string journal = pf.path(backup::RunJournalFile), staged = pf.path("A/RAVOBASE.mdb.restoring");
    writeBytes(staged, "staged by the other program");
    testsupport::ForkedProcess owner([&](auto holdHere) {
        Common::Journal j(journal);
        j.staged.push_back(staged);
        j.notice = "リストアは完了しませんでした。リストア前のデータに戻しました。";
        j.save();
        holdHere();
    });
    ASSERT_TRUE(owner.started());
    const Snapshot rows = snapshot(dbA);
    const auto r = restore(text.dest);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(notices.size(), 3u) << ::testing::PrintToString(texts());
    EXPECT_EQ(notices[0].text, "リストア準備時エラー");
    EXPECT_EQ(notices[1].text, "3045 ：" + running);
    EXPECT_EQ(notices[1].title, backup::ProgramTitle);
    EXPECT_EQ(notices[2].text, "リストアを中止しました。データは元のままです。");
    EXPECT_TRUE(exists(journal));
    EXPECT_TRUE(exists(staged));
    EXPECT_EQ(snapshot(dbA), rows);
    notices.clear();
    const auto b = backup(outside + "/控え.lzh", false, true);
    EXPECT_FALSE(b.ok);
    // A refusal, not a failed step: its words alone, no step label and no error number.
    EXPECT_TRUE(told(running)) << ::testing::PrintToString(texts());
    for (const auto& n : notices) EXPECT_EQ(n.text.find("Err="), std::string::npos) << n.text;
    EXPECT_TRUE(told("バックアップを中止しました。元のデータは削除していません。")) << ::testing::PrintToString(texts());
    for (const auto& n : notices) {
        EXPECT_EQ(n.title, backup::ProgramTitle);
        EXPECT_EQ(n.text.find("journal"), std::string::npos) << n.text;
    }
    EXPECT_TRUE(exists(pf.path("A/RAVOBASE.mdb")));

    owner.kill();
    const auto again = restore(text.dest);
    EXPECT_TRUE(again.ok) << ::testing::PrintToString(texts());
    EXPECT_TRUE(told("リストアは完了しませんでした。リストア前のデータに戻しました。")) << ::testing::PrintToString(texts());
    EXPECT_FALSE(exists(staged));
}

}  // namespace

namespace {
// A run of either kind, as the operator starts it on job A.
enum class RunOf { Backup, Restore };
struct RunOfCase {
    const char* name;
    RunOf run;
};
}  // namespace

namespace {

// The compaction's work copies (the compacted copy and the copy of the database as it was) are
// whole copies of the job: every run, completed or not, takes them away once its compaction is
// done, also a deleting backup (whose job would otherwise live on in them) and a restore. None is
// left in the program folder, nor a notice file: what the run had to tell it told. A run that
// stops before its compaction leaves copies it did not make alone.
TEST_F(Runs, NoRunLeavesACopyOfTheJobInTheProgramFolder) {
    const std::string text = outside + "/whole.txt";
    ASSERT_TRUE(backup(text).ok) << ::testing::PrintToString(texts());
    const std::string archive = outside + "/whole.lzh";
    ASSERT_TRUE(backup(archive).ok) << ::testing::PrintToString(texts());
    const auto entries = [&] {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(P(pf.dir()))) names.insert(vb::utf8Text(e.path().filename()));
        names.erase("MENUEND.TMP");  // the main frame's marker after a restore or a deleting backup
        return names;
    };
    const std::set<std::string> before = entries();
    struct Case {
        const char* name;
        bool compacts;  // the run gets as far as its compaction
        std::function<backup::RunOutcome()> run;
    } cases[] = {
        {"text backup", true, [&] { return backup(outside + "/again.txt"); }},
        {"archive backup", true, [&] { return backup(outside + "/again.lzh"); }},
        {"edited data backup", true, [&] { return backup(outside + "/edited.lzh", true); }},
        {"text restore", true, [&] { return static_cast<backup::RunOutcome>(restore(text)); }},
        {"archive restore", true, [&] { return static_cast<backup::RunOutcome>(restore(archive)); }},
        {"restore refused before its compaction", false, [&] {
             writeBytes(outside + "/cut.txt", readBytes(text).substr(0, 200));
             auto r = static_cast<backup::RunOutcome>(restore(outside + "/cut.txt"));
             r.ok = !r.ok;  // expected to fail
             return r;
         }},
        {"deleting backup", true, [&] { return backup(outside + "/gone.lzh", false, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies that an earlier compaction left go with this run's compaction too.
        writeBytes(pf.path(backup::CompactedFile), "an earlier compaction's");
        writeBytes(pf.path(backup::PreviousFile), "an earlier compaction's");
        EXPECT_TRUE(c.run().ok) << ::testing::PrintToString(texts());
        std::set<std::string> after = entries();
        if (std::string(c.name) == "deleting backup") after.insert("A");
        for (const char* f : {backup::CompactedFile, backup::PreviousFile}) {
            if (!c.compacts) {
                EXPECT_EQ(readBytes(pf.path(f)), "an earlier compaction's") << f;
                after.erase(f);
            }
            for (const char* side : {"", "-wal", "-shm", "-journal"})
                if (c.compacts || *side) {
                    EXPECT_FALSE(exists(pf.path(f) + side)) << f << side;
                }
        }
        EXPECT_EQ(after, before);
    }
}

// A run killed once its compaction holds the work copies leaves none after the next start; one
// killed before leaves copies that were there before it (no compaction of its own made them)
// alone. The job is whole either way.
TEST_F(Runs, AKilledRunsCompactionCopiesGoWithItAtTheNextStart) {
    const auto text = backup(outside + "/whole.txt");
    ASSERT_TRUE(text.ok) << ::testing::PrintToString(texts());
    const std::vector<std::string> copies = {pf.path(backup::CompactedFile), pf.path(backup::PreviousFile)};
    for (const std::string& c : copies) ASSERT_FALSE(exists(c)) << "a completed run leaves " << c;
    struct Case {
        const char* name;
        RunOf run;
        bool killedOnceCompacting;  // else killed as the compaction begins, before it takes its copies
    } cases[] = {
        {"backup killed after its compaction", RunOf::Backup, true},
        {"restore killed after its compaction", RunOf::Restore, true},
        {"backup killed before its compaction", RunOf::Backup, false},
        {"restore killed before its compaction", RunOf::Restore, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copies something left before the run, marked.
        for (const std::string& f : copies) writeBytes(f, "an earlier run's");
        const Snapshot rows = snapshot(dbA);
        testsupport::ForkedProcess run([&](auto holdHere) {
            bool compacting = false;
            const backup::CaptionSink caption = [&](const std::string& shown) {
                if (shown == "データベース最適化中") {
                    compacting = true;
                    if (!c.killedOnceCompacting) holdHere();
                } else if (compacting) {
                    holdHere();
                }
            };
            if (c.run == RunOf::Backup)
                backup::backupRun({pf.dir(), "A", outside + "/killed.lzh", "2026/12/13 20:00:00", "", false, false}, {},
                                  caption);
            else
                backup::restoreRun({pf.dir(), "A", text.dest}, {}, {}, caption);
        });
        ASSERT_TRUE(run.started());
        run.kill();
        ASSERT_TRUE(exists(pf.path(backup::RunJournalFile)));

        // The next start.
        std::vector<std::string> told;
        Common::recoverInterruptedChanges(pf.dir(), &told);
        EXPECT_FALSE(exists(pf.path(backup::RunJournalFile)));
        for (const std::string& f : copies) {
            if (c.killedOnceCompacting) {
                EXPECT_FALSE(exists(f)) << f;
            } else {
                ASSERT_TRUE(exists(f)) << f;
                EXPECT_EQ(readBytes(f), "an earlier run's") << f;
            }
            for (const char* side : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(exists(f + side)) << f << side;
        }
        EXPECT_EQ(snapshot(dbA), rows);
    }
}

}  // namespace

class RunsFirstRecover : public Runs, public ::testing::WithParamInterface<RunOfCase> {
protected:
    bool runOk(const std::string& dump) {
        if (GetParam().run == RunOf::Backup) return backup(outside + "/again.lzh").ok;
        return restore(dump).ok;
    }
};

// A deleting backup left by a process that ended with the job folder aside (before its point):
// the run undoes it before it looks for the job folder, says the deletion did not complete, and
// goes on with the job as it was.
TEST_P(RunsFirstRecover, ADeletingBackupLeftWithTheFolderAside) {
    const auto text = backup(outside + "/whole.txt");
    ASSERT_TRUE(text.ok);
    const std::string journal = pf.path(backup::RunJournalFile), list = pf.path("JobData.txt");
    const std::string listBefore = readBytes(list);
    const std::string notice = "left deletion undone";
    {
        Common::Journal j(journal);
        j.state = Common::Journal::State::Commit;
        j.ops.push_back({Common::JournalOp::Move, pf.path("A"), pf.path("A.deleted")});
        j.ops.push_back(Common::JournalOp::writeFile(list, "B,else\r\n"));
        j.point = 2;
        j.done = 1;
        j.notice = notice;
        j.save();
    }  // its owner has gone
    fs::rename(P(pf.path("A")), P(pf.path("A.deleted")));
    EXPECT_TRUE(runOk(text.dest)) << ::testing::PrintToString(texts());
    EXPECT_TRUE(told(notice)) << ::testing::PrintToString(texts());
    EXPECT_FALSE(told("システムエラーです"));
    EXPECT_FALSE(exists(journal));
    EXPECT_FALSE(exists(pf.path("A.deleted")));
    EXPECT_TRUE(exists(dbA));
    // Both jobs stay listed (a restore writes its job's line from the restored database).
    const std::string listAfter = readBytes(list);
    EXPECT_EQ(listAfter.substr(0, 2), "A,");
    EXPECT_NE(listAfter.find("\r\nB,"), std::string::npos);
    if (GetParam().run == RunOf::Backup) {
        EXPECT_EQ(listAfter, listBefore);
    }
}

// A catalogue change that another live program is making: the run neither backs up nor restores
// a job in the middle of it; it names the change's journal in use and changes nothing. Once that
// program has gone the run recovers what it left and goes on.
TEST_P(RunsFirstRecover, ACatalogueChangeRunningOrLeft) {
    const auto text = backup(outside + "/whole.txt");
    ASSERT_TRUE(text.ok);
    const std::string journal = pf.path(Common::CatalogJournalFile), staged = pf.path("C.new");
    fs::create_directories(P(staged));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t owner = ::fork();
    if (owner == 0) {
        ::close(ready[0]);
        Common::Journal j(journal);
        j.staged.push_back(staged);
        j.save();
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    const Snapshot rows = snapshot(dbA);
    EXPECT_FALSE(runOk(text.dest));
    bool named = false;
    for (const std::string& t : texts())
        named = named || t.find("3045 ：このプログラムフォルダでは、ジョブの登録・変更、ジョブのフォルダの作成、"
                                "またはジョブの自動バックアップを実行中です。") != std::string::npos ||
                t.rfind("このプログラムフォルダでは、ジョブの登録・変更、ジョブのフォルダの作成、"
                        "またはジョブの自動バックアップを実行中です。", 0) == 0;
    EXPECT_TRUE(named) << ::testing::PrintToString(texts());
    EXPECT_TRUE(exists(journal));
    EXPECT_TRUE(exists(staged));
    EXPECT_EQ(snapshot(dbA), rows);

    ::kill(owner, SIGKILL);
    int status = 0;
    ::waitpid(owner, &status, 0);
    EXPECT_TRUE(runOk(text.dest)) << ::testing::PrintToString(texts());
    EXPECT_FALSE(exists(journal));
    EXPECT_FALSE(exists(staged));
}

INSTANTIATE_TEST_SUITE_P(Runs, RunsFirstRecover,
                         ::testing::Values(RunOfCase{"BackupRun", RunOf::Backup}, RunOfCase{"RestoreRun", RunOf::Restore}),
                         [](const ::testing::TestParamInfo<RunOfCase>& i) { return std::string(i.param.name); });
