// The start-time sweep of write-then-rename temporaries: those of processes that no longer run
// go, those of a running process and every other file stay.
#include "vb/AtomicFile.h"
#include "vb/LockFile.h"
#include "vb/TempSweep.h"

#include <gtest/gtest.h>

#include <QSysInfo>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(TempSweep, NamesOfWriteTemporaries) {
    const struct {
        const char* name;
        bool temporary;
        long long pid;
    } cases[] = {
        {".JobData.txt.1234.tmp", true, 1234},   {".JobData.txt.1234-7.tmp", true, 1234},
        {".手簿.dat.42-0.tmp", true, 42},          {".a.b.c.99.tmp", true, 99},
        {"JobData.txt.1234.tmp", false, 0},      {".JobData.txt.tmp", false, 0},
        {".1234.tmp", false, 0},                 {".x.12a.tmp", false, 0},
        {".x.12-.tmp", false, 0},                {".x.12-3.TMP", false, 0},
        {".x.-3.tmp", false, 0},                 {"check.tmp", false, 0},
        {".x.12-3@0a1b2c3d.tmp", true, 12},      {".x.12-3@0A1B2C3D.tmp", false, 0},
        {".x.12-3@zz.tmp", false, 0},            {".x.12-3@.tmp", false, 0},
    };
    for (const auto& c : cases) {
        long long pid = 0;
        EXPECT_EQ(vb::isWriteTemporaryName(c.name, &pid), c.temporary) << c.name;
        if (c.temporary) {
            EXPECT_EQ(pid, c.pid) << c.name;
        }
    }
}

TEST(TempSweep, RemovesOnlyTemporariesOfProcessesThatAreGone) {
    QTemporaryDir dir;
    const std::string app = dir.path().toStdString() + "/";
    const std::string dead = "999999999";  // above any process id the system gives
    const std::string live = std::to_string(::getpid());
    const auto put = [&](const std::string& rel) {
        fs::create_directories(fs::path(app + rel).parent_path());
        std::ofstream(app + rel) << "x";
    };
    const std::vector<std::string> gone = {".JobData.txt." + dead + "-0.tmp", ".RAVOSAFE.journal." + dead + ".tmp",
                                           "A/.JobNote.txt." + dead + "-1.tmp", "J/bin_data/sub/.x.dat." + dead + "-2.tmp"};
    const std::vector<std::string> kept = {".JobData.txt." + live + "-0.tmp",  // still being written
                                           "JobData.txt", "check.tmp", "A/RAVOBASE.mdb", "A/.hidden",
                                           "K/.x." + dead + ".tmp",             // no job folder
                                           "map_data/.m.bmp." + dead + ".tmp"}; // only the job folders go deep
    for (const auto& f : gone) put(f);
    for (const auto& f : kept) put(f);
    EXPECT_EQ(vb::sweepProgramFolder(app), static_cast<int>(gone.size()));
    for (const auto& f : gone) EXPECT_FALSE(fs::exists(app + f)) << f;
    for (const auto& f : kept) EXPECT_TRUE(fs::exists(app + f)) << f;
    // A write in progress keeps its temporary through a sweep and still lands.
    vb::AtomicFile w(app + "A/new.txt");
    w.write("whole");
    EXPECT_EQ(vb::sweepProgramFolder(app), 0);
    w.commit();
    std::ifstream in(app + "A/new.txt");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "whole");
}

// The automatic backups beside the program folder are swept as the job folders are, and the
// journal of a compacted copy that a killed compaction left goes with that copy; finished work
// files of the compaction stay.
TEST(TempSweep, TakesTheAutomaticBackupsAndTheJournalOfAKilledCompaction) {
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString() + "/";
    const std::string app = root + "prog/";
    const std::string dead = "999999999";
    const auto put = [&](const std::string& rel) {
        fs::create_directories(fs::path(root + rel).parent_path());
        std::ofstream(root + rel) << "x";
    };
    const std::vector<std::string> gone = {"VandrelBackUp/A/.RAVOBASE.mdb." + dead + "-0.tmp",
                                           "VandrelBackUp/tmp/bin_data/.x.dat." + dead + "-1.tmp",
                                           "prog/BkrstNEW.MDB-journal", "prog/BkrstNEW.MDB"};
    const std::vector<std::string> kept = {"VandrelBackUp/A/RAVOBASE.mdb", "VandrelBackUp/A/bin_data/x.dat",
                                           "prog/Bkrst.MDB", "other/.x." + dead + ".tmp"};
    for (const auto& f : gone) put(f);
    for (const auto& f : kept) put(f);
    EXPECT_EQ(vb::sweepProgramFolder(app), 3);
    for (const auto& f : gone) EXPECT_FALSE(fs::exists(root + f)) << f;
    for (const auto& f : kept) EXPECT_TRUE(fs::exists(root + f)) << f;
    // Without its journal the compacted copy is whole and stays.
    put("prog/BkrstNEW.MDB");
    EXPECT_EQ(vb::sweepProgramFolder(app), 0);
    EXPECT_TRUE(fs::exists(app + "BkrstNEW.MDB"));
}

// The copy of a compaction that is running (it holds the compaction's lock) stays through a
// sweep, journal and all; once the compaction has gone without finishing, both go.
TEST(TempSweep, LeavesTheCopyOfARunningCompaction) {
    QTemporaryDir dir;
    const std::string app = dir.path().toStdString() + "/";
    for (const char* f : {"BkrstNEW.MDB", "BkrstNEW.MDB-journal"}) std::ofstream(app + f) << "x";
    const vb::LockFileTaken owner = vb::takeLockFile(app + vb::CompactionLockFile, vb::LockStrength::Owner);
    ASSERT_GE(owner.fd, 0);
    EXPECT_EQ(vb::sweepProgramFolder(app), 0);
    EXPECT_TRUE(fs::exists(app + "BkrstNEW.MDB"));
    EXPECT_TRUE(fs::exists(app + "BkrstNEW.MDB-journal"));
    vb::releaseLockFile(app + vb::CompactionLockFile, owner.fd);
    EXPECT_EQ(vb::sweepProgramFolder(app), 1);
    EXPECT_FALSE(fs::exists(app + "BkrstNEW.MDB"));
    EXPECT_FALSE(fs::exists(app + "BkrstNEW.MDB-journal"));
    EXPECT_FALSE(fs::exists(app + vb::CompactionLockFile));
}

// A process id names a process of one machine only. The temporaries this machine writes carry
// its tag; a temporary another machine sharing the folder writes (its tag not this machine's)
// is never taken for one whose process ended, while this machine's go as before.
TEST(TempSweep, LeavesTheTemporariesOfAnotherMachine) {
    QTemporaryDir dir;
    const std::string app = dir.path().toStdString() + "/";
    const std::string dead = "999999999";
    const std::string other = vb::machineTag() == "00000000" ? "00000001" : "00000000";
    const auto put = [&](const std::string& rel) {
        fs::create_directories(fs::path(app + rel).parent_path());
        std::ofstream(app + rel) << "x";
    };
    const std::string ours = ".JobData.txt." + dead + "-0@" + vb::machineTag() + ".tmp";
    const std::string theirs = ".JobData.txt." + dead + "-0@" + other + ".tmp";
    const std::string theirsInJob = "A/bin_data/.x.dat." + dead + "-1@" + other + ".tmp";
    for (const std::string& f : {ours, theirs, theirsInJob}) put(f);
    EXPECT_EQ(vb::sweepProgramFolder(app), 1);
    EXPECT_FALSE(fs::exists(app + ours));
    EXPECT_TRUE(fs::exists(app + theirs));
    EXPECT_TRUE(fs::exists(app + theirsInJob));
    // A write of this process names this machine: another machine's sweep leaves it.
    vb::AtomicFile w(app + "A/new.txt");
    w.write("whole");
    bool found = false;
    for (const auto& e : fs::directory_iterator(app + "A")) {
        long long pid = 0;
        std::string machine;
        if (!vb::isWriteTemporaryName(e.path().filename().string(), &pid, &machine)) continue;
        found = true;
        EXPECT_EQ(pid, ::getpid());
        EXPECT_EQ(machine, vb::machineTag());
    }
    EXPECT_TRUE(found);
    w.commit();
}

// A machine renamed since it wrote a temporary still takes it for its own; machines with one
// host name are told apart by their ids; a machine whose system keeps no id goes by its host
// name; and a temporary of a release that tagged by the host name is still this machine's
// while the host keeps that name.
TEST(TempSweep, AMachineKnowsItsTemporariesAfterItsHostIsRenamed) {
    const std::string dead = "999999999";
    struct Case {
        const char* name;
        vb::MachineNames writer, sweeper;
        bool byHostName;  // written by a release that tagged by the host name
        bool swept;
    } cases[] = {
        {"renamed host", {"3d1219c7", "survey-1"}, {"3d1219c7", "office-2"}, false, true},
        {"same host", {"3d1219c7", "survey-1"}, {"3d1219c7", "survey-1"}, false, true},
        {"another machine of the same name", {"3d1219c7", "survey-1"}, {"77aa0001", "survey-1"}, false, false},
        {"no id, same host", {"", "survey-1"}, {"", "survey-1"}, false, true},
        {"no id, renamed host", {"", "survey-1"}, {"", "office-2"}, false, false},
        {"host-name tag of an earlier release", {"3d1219c7", "survey-1"}, {"3d1219c7", "Survey-1"}, true, true},
        {"host-name tag of another machine", {"77aa0001", "other"}, {"3d1219c7", "survey-1"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const std::string folder = dir.path().toStdString();
        vb::setMachineForTests(c.writer);
        const std::string tag = c.byHostName ? vb::machineTagOf({}, c.writer.host) : vb::machineTag();
        const std::string name = ".JobData.txt." + dead + "-0@" + tag + ".tmp";
        std::ofstream(folder + "/" + name) << "x";
        vb::setMachineForTests(c.sweeper);
        EXPECT_EQ(vb::sweepStaleTemporaries(folder, false), c.swept ? 1 : 0);
        EXPECT_EQ(fs::exists(folder + "/" + name), !c.swept);
    }
    vb::setMachineForTests(std::nullopt);
    // Where the system keeps an id, a write of this machine carries the id's tag.
    const QByteArray id = QSysInfo::machineUniqueId();
    if (!id.isEmpty()) {
        EXPECT_EQ(vb::machineTag(), vb::machineTagOf(id.trimmed().toStdString(), "any name"));
    }
}

}  // namespace
