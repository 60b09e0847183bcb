// Every step of a catalogue update and of a first start, killed: after the next start's
// recovery every job is listed, openable and whole, and the state is exactly the one
// before the change or the one after it.

#include "Scenarios.h"
#include "support/CrashDriver.h"
#include "support/FileSizeLimit.h"
#include "support/FillsAtStep.h"

#include "mainframe/core/JobFolders.h"
#include "shared/CrashPoint.h"
#include "shared/FirstStart.h"
#include "shared/HeightDiffJournal.h"
#include "shared/JobTables.h"
#include "shared/Journal.h"
#include "shared/KeptNotice.h"
#include "vb/TempSweep.h"

#include "dao/Dao.h"
#include "schema/Schema.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/TextFile.h"
#include "Files.h"
#include "win/Profile.h"

#include <QProcess>
#include <QDir>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

namespace {

using crash_files::P;
using crash_files::readLine;
using crash_files::writeList;
using crash_files::writeText;

namespace fs = std::filesystem;
namespace core = mainframe::core;

using ravo::test::kStoppedCode;

std::vector<std::string> listLines(const std::string& file) {
    std::vector<std::string> lines;
    vb::TextFile t;
    t.openInput(file);
    while (!t.eof()) lines.push_back(t.lineInput());
    return lines;
}

// The tables of a database that have a JobId column, read from the database itself.
std::vector<std::string> jobIdTables(dao::Database& db) {
    std::vector<std::string> out;
    for (auto& td : db.TableDefs())
        if (td.Fields().contains("JobId")) out.push_back(td.Name());
    return out;
}

long countWhere(dao::Database& db, const std::string& table, const std::string& where, const vb::Variant& v) {
    dao::Recordset rs = db.OpenRecordset("SELECT COUNT(*) AS n FROM " + table + " WHERE " + where,
                                         dao::dbOpenSnapshot, v);
    const long n = vb::CLng(rs["n"].Value());
    rs.Close();
    return n;
}

long countAll(dao::Database& db, const std::string& table) {
    dao::Recordset rs = db.OpenRecordset("SELECT COUNT(*) AS n FROM " + table, dao::dbOpenSnapshot);
    const long n = vb::CLng(rs["n"].Value());
    rs.Close();
    return n;
}

// Runs the crash-test subject; its exit code and the steps it passed (-1 when stopped).
std::pair<int, int> runSubject(const QStringList& args, int stopAt) {
    return ravo::test::runCrashSubject(CRASH_SUBJECT, args, stopAt, 20000);
}

class CrashTest : public ::testing::Test {
protected:
    CrashTest() : tmp_(ravo::test::crashScratchTemplate("ravo_crash")) {}
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        master_ = tmp_.path().toStdString() + "/master.mdb";
        schema::createMaster(master_);
    }
    std::string newRoot() {
        const std::string r = tmp_.path().toStdString() + "/run" + std::to_string(runs_++);
        fs::create_directories(P(r + "/prog"));
        return r;
    }
    // A new run's folder holding a copy of the folder `golden`.
    std::string copyOf(const std::string& golden) {
        const std::string root = newRoot();
        fs::remove_all(P(root));
        fs::copy(P(golden), P(root), fs::copy_options::recursive);
        return root;
    }

    QTemporaryDir tmp_;
    std::string master_;
    int runs_ = 0;
};

// ---- The catalogue ----

void addCatalogJob(const std::string& prog, const std::string& master, char letter, const std::string& line) {
    const std::string l(1, letter);
    for (const char* sub : {"", "/bin_data", "/datmorvik", "/dattarvik", "/bmp_data", "/map_data"})
        fs::create_directories(P(prog + l + sub));
    writeText(prog + l + "/bin_data/who.txt", l);
    const std::string dbPath = prog + l + "/RAVOBASE.mdb";
    dao::copyDatabaseFile(master, dbPath);
    dao::Workspace ws;
    dao::Database db = ws.OpenDatabase(dbPath);
    // One row of the job in every table with a JobId, as the database itself lists them.
    for (const std::string& t : jobIdTables(db))
        if (t != "JobData") db.Execute("INSERT INTO " + t + " (JobId) VALUES (?)", vb::Variant(l));
    const auto f1 = line.find(','), f2 = line.find(',', f1 + 1), f3 = line.find(',', f2 + 1);
    db.Execute("INSERT INTO JobData VALUES (?, ?, ?, ?, 0)", l, line.substr(f1 + 1, f2 - f1 - 1),
               line.substr(f2 + 1, f3 - f2 - 1), vb::Variant(std::stoi(line.substr(f3 + 1))));
    db.Close();
}

void buildCatalogStart(const std::string& root, const std::string& master, const crashtest::Scenario& s) {
    const std::string prog = root + "/prog/";
    dao::copyDatabaseFile(master, prog + "RAVOBASE.mdb");
    win::WritePrivateProfileString("RAVO", "User", "会社", prog + "RAVOinf.ini");
    writeList(prog + "JobData.txt", crashtest::listBefore());
    const auto& before = crashtest::listBefore();
    for (std::size_t i = 0; i < before.size(); ++i) addCatalogJob(prog, master, before[i][0], before[i]);
    for (const char* b : {"A", "B"}) {
        fs::create_directories(P(root + "/VandrelBackUp/" + b + "/bin_data"));
        writeText(root + "/VandrelBackUp/" + b + "/who.txt", b);
    }
    for (const std::string& stray : s.strays) {
        fs::create_directories(P(prog + stray));
        writeText(prog + stray + "/who.txt", "stray");
    }
}

// "" when the folder is exactly in the state given (list, company, where each job's data
// lives, strays), else what differs.
std::string catalogState(const std::string& root, const std::vector<std::string>& list, const std::string& company,
                         const std::map<std::string, std::string>& origin, const std::vector<std::string>& strays,
                         bool strayParked) {
    std::ostringstream why;
    const std::string prog = root + "/prog/";
    const std::string backup = root + "/VandrelBackUp/";
    if (fs::exists(P(prog + Common::CatalogJournalFile))) why << "journal left; ";
    if (listLines(prog + "JobData.txt") != list) why << "job list differs; ";
    if (win::GetPrivateProfileString("RAVO", "User", "", 256, prog + "RAVOinf.ini") != company) why << "company; ";
    std::set<std::string> expectedProg, expectedBackup;
    for (const auto& line : list) {
        const std::string l = line.substr(0, 1);
        const std::string name = line.substr(2, line.find(',', 2) - 2);
        const std::string from = origin.at(l);
        expectedProg.insert(l);
        if (!fs::is_directory(P(prog + l + "/bin_data"))) {
            why << l << " has no folder; ";
            continue;
        }
        if (!from.empty() && readLine(prog + l + "/bin_data/who.txt") != from) why << l << " holds other data; ";
        try {
            dao::Workspace ws;
            dao::Database db = ws.OpenDatabase(prog + l + "/RAVOBASE.mdb");
            if (from.empty()) {
                if (countAll(db, "JobData") != 0) why << l << " is not a fresh job; ";
            } else {
                for (const std::string& t : jobIdTables(db)) {
                    if (t == "JobData") continue;
                    if (countAll(db, t) != 1 || countWhere(db, t, "JobId = ?", vb::Variant(l)) != 1)
                        why << l << "." << t << " not the job's; ";
                }
                dao::Recordset rs = db.OpenRecordset("SELECT 地区名 FROM JobData WHERE JobId = ?", dao::dbOpenSnapshot,
                                                     vb::Variant(l));
                if (rs.IsEOF() || vb::CStr(rs["地区名"].Value()) != name) why << l << " JobData row; ";
                rs.Close();
            }
            db.Close();
        } catch (const std::exception& e) {
            why << l << " does not open: " << e.what() << "; ";
        }
        if (from == "A" || from == "B") {
            expectedBackup.insert(l);
            if (readLine(backup + l + "/who.txt") != from) why << "backup " << l << " differs; ";
        }
    }
    for (const std::string& stray : strays) {
        const std::string at = strayParked ? prog + stray + "_WORK" : prog + stray;
        if (readLine(at + "/who.txt") != "stray") why << "stray " << stray << " lost; ";
        if (strayParked) expectedProg.insert(stray + "_WORK");
        else expectedProg.insert(stray);
    }
    std::set<std::string> progFolders, backupFolders;
    for (const auto& e : fs::directory_iterator(P(prog)))
        if (e.is_directory()) progFolders.insert(e.path().filename().string());
    if (fs::exists(P(backup)))
        for (const auto& e : fs::directory_iterator(P(backup))) backupFolders.insert(e.path().filename().string());
    if (progFolders != expectedProg) why << "program folder holds other folders; ";
    if (backupFolders != expectedBackup) why << "backup folder holds other folders; ";
    for (const auto& l : expectedProg) {
        if (!fs::is_directory(P(prog + l))) continue;
        for (const auto& e : fs::directory_iterator(P(prog + l)))
            if (e.path().filename().string().rfind("RAVOBASE.mdb", 0) == 0 &&
                e.path().filename().string() != "RAVOBASE.mdb")
                why << "leftover " << l << "/" << e.path().filename().string() << "; ";
    }
    return why.str();
}

// Each job's database names its job in a table the catalogue does not rewrite.
void markJob(const std::string& prog, const std::string& letter) {
    dao::Workspace ws;
    dao::Database db = ws.OpenDatabase(prog + letter + "/RAVOBASE.mdb");
    db.Execute("INSERT INTO A_ExePath (Exe_Path) VALUES (?)", vb::Variant("job:" + letter));
    db.Close();
}

// The job a database names ("" for none).
std::string jobNamedIn(dao::Database& db) {
    dao::Recordset rs = db.OpenRecordset("SELECT Exe_Path FROM A_ExePath WHERE Exe_Path LIKE 'job:%'", dao::dbOpenSnapshot);
    const std::string job = rs.IsEOF() ? "" : vb::CStr(rs["Exe_Path"].Value());
    rs.Close();
    return job;
}

// Saves one row into the database of every letter folder, as another program would; the
// saves that returned OK, by the job the database named then.
std::map<std::string, std::string> saveIntoEveryJob(const std::string& prog) {
    std::map<std::string, std::string> saved;  // job -> row saved into it
    for (char l = 'A'; l <= 'J'; ++l) {
        const std::string path = prog + std::string(1, l) + "/RAVOBASE.mdb";
        if (!fs::exists(P(path))) continue;
        try {
            dao::Workspace ws;
            dao::Database db = ws.OpenDatabase(path);
            const std::string job = jobNamedIn(db);
            const std::string row = std::string("saved into ") + l;
            db.Execute("INSERT INTO A_ExePath (Exe_Path) VALUES (?)", vb::Variant(row));
            db.Close();
            if (!job.empty()) saved[job] = row;
        } catch (const std::exception&) {
            // Refused (an emptied database has no table): nothing returned OK.
        }
    }
    return saved;
}

// "" when every save is in the database that names its job now, else what is missing. The
// saves are taken out again.
std::string savesNotInTheirJobs(const std::string& prog, const std::map<std::string, std::string>& saved) {
    std::ostringstream why;
    std::map<std::string, bool> found;
    for (char l = 'A'; l <= 'J'; ++l) {
        const std::string path = prog + std::string(1, l) + "/RAVOBASE.mdb";
        if (!fs::exists(P(path))) continue;
        try {
            dao::Workspace ws;
            dao::Database db = ws.OpenDatabase(path);
            const std::string job = jobNamedIn(db);
            const auto it = saved.find(job);
            if (it != saved.end()) {
                dao::Recordset rs = db.OpenRecordset("SELECT COUNT(*) AS n FROM A_ExePath WHERE Exe_Path = ?",
                                                     dao::dbOpenSnapshot, vb::Variant(it->second));
                found[job] = vb::CLng(rs["n"].Value()) == 1;
                rs.Close();
            }
            db.Execute("DELETE FROM A_ExePath WHERE Exe_Path LIKE 'saved into %'");
            db.Close();
        } catch (const std::exception&) {
        }
    }
    for (const auto& [job, row] : saved)
        if (!found[job]) why << "\"" << row << "\" is not in " << job << "; ";
    return why.str();
}

class CatalogueCrash : public CrashTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(CatalogueCrash, KilledAtEveryStep) {
    const auto& all = crashtest::scenarios();
    int kills = 0;
    {
        const std::size_t i = GetParam();
        const crashtest::Scenario& s = all[i];
        const std::map<std::string, std::string> same = {{"A", "A"}, {"B", "B"}, {"C", "C"}};
        const std::string golden = newRoot();
        buildCatalogStart(golden, master_, s);
        for (const std::string& line : crashtest::listBefore()) markJob(golden + "/prog/", line.substr(0, 1));
        ASSERT_EQ(catalogState(golden, crashtest::listBefore(), "会社", same, s.strays, false), "");

        // The whole update, to count its steps.
        const std::string full = copyOf(golden);
        const auto [code, steps] = runSubject({"update", QString::fromStdString(full + "/prog/"), QString::number(i)}, 0);
        ASSERT_EQ(code, 0);
        ASSERT_GT(steps, 5);
        std::printf("%s: %d steps\n", s.name, steps);
        EXPECT_EQ(catalogState(full, s.listAfter, s.company, s.origin, s.strays, true), "");

        for (int n = 1; n <= steps; ++n) {
            const std::string root = copyOf(golden);
            const auto [stopped, _] =
                runSubject({"update", QString::fromStdString(root + "/prog/"), QString::number(i)}, n);
            ASSERT_EQ(stopped, kStoppedCode) << "step " << n;
            ++kills;
            // Another program saves into every job database it can between the stop and the next
            // start; each save that returned OK must be in its job afterwards, wherever it is.
            const auto saved = saveIntoEveryJob(root + "/prog/");
            // The next start.
            std::vector<std::string> told;
            ASSERT_NO_THROW(Common::recoverInterruptedChanges(root + "/prog/", &told)) << "step " << n;
            Common::showTold(told, [](const std::string&) {});  // the start shows what it tells
            EXPECT_EQ(savesNotInTheirJobs(root + "/prog/", saved), "") << "step " << n;
            const std::string before = catalogState(root, crashtest::listBefore(), "会社", same, s.strays, false);
            const std::string after = catalogState(root, s.listAfter, s.company, s.origin, s.strays, true);
            EXPECT_TRUE(before.empty() || after.empty())
                << "step " << n << "\n  as before: " << before << "\n  as after: " << after;
            fs::remove_all(P(root));
        }
    }
    EXPECT_GT(kills, 20);
}

INSTANTIATE_TEST_SUITE_P(Updates, CatalogueCrash, ::testing::Range<std::size_t>(0, crashtest::scenarios().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(crashtest::scenarios()[info.param].name);
                         });

// ---- A disk that fills to its last block ----

// "" when every job of the job list is in its folder over its own data: its database holds the
// job's rows under its letter and the name the list gives it, and names the job it came from as
// origin says. Else what differs.
std::string listOverOwnData(const std::string& prog, const std::map<std::string, std::string>& origin) {
    std::ostringstream why;
    for (const std::string& line : listLines(prog + "JobData.txt")) {
        if (line.empty()) continue;
        const std::string l = line.substr(0, 1);
        const std::string name = line.substr(2, line.find(',', 2) - 2);
        try {
            dao::Workspace ws;
            dao::Database db = ws.OpenDatabase(prog + l + "/RAVOBASE.mdb");
            dao::Recordset rs = db.OpenRecordset("SELECT 地区名 FROM JobData WHERE JobId = ?", dao::dbOpenSnapshot,
                                                 vb::Variant(l));
            if (rs.IsEOF() || vb::CStr(rs["地区名"].Value()) != name) why << l << " is listed over other data; ";
            rs.Close();
            if (countWhere(db, "EditData", "JobId = ?", vb::Variant(l)) != 1) why << l << " lacks its rows; ";
            const auto from = origin.find(l);
            if (from != origin.end() && !from->second.empty() && jobNamedIn(db) != "job:" + from->second)
                why << l << " holds job " << jobNamedIn(db) << "; ";
            db.Close();
        } catch (const std::exception& e) {
            why << l << " does not open: " << e.what() << "; ";
        }
    }
    return why.str();
}

class CatalogueFullDisk : public CrashTest, public ::testing::WithParamInterface<std::size_t> {};

// A letter exchange or rotation whose disk fills to the last block at any one of its steps: the
// update fails (or, filled after its last write, succeeds) and leaves every job as before or as
// after, the job list naming each job over its own data; the operator is told when the update
// could not be undone at once, and the next start, with room again, puts it in order and says so.
TEST_P(CatalogueFullDisk, FilledAtEveryStepLeavesEveryJobListedOverItsOwnData) {
    const crashtest::Scenario& s = crashtest::scenarios()[GetParam()];
    const std::map<std::string, std::string> same = {{"A", "A"}, {"B", "B"}, {"C", "C"}};
    const std::string golden = newRoot();
    buildCatalogStart(golden, master_, s);
    for (const std::string& line : crashtest::listBefore()) markJob(golden + "/prog/", line.substr(0, 1));
    const std::string disk = tmp_.path().toStdString() + "/disk";
    fs::create_directories(P(disk));
    testsupport::OwnMount mount(disk);
    if (!mount.tmpfs("48m")) GTEST_SKIP() << "cannot mount a small tmpfs here (needs CAP_SYS_ADMIN)";
    const std::string root = disk + "/run";
    const std::string prog = root + "/prog/";
    const auto args = [&] { return std::vector<std::string>{"update", prog, std::to_string(GetParam())}; };

    fs::copy(P(golden), P(root), fs::copy_options::recursive);
    const ravo::test::FilledRun whole = ravo::test::runFillingAt(CRASH_SUBJECT, args(), 0, disk, tmp_.path().toStdString());
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const int steps = ravo::test::stepsOf(whole);
    ASSERT_GT(steps, 5);
    fs::remove_all(P(root));

    int failed = 0, left = 0;
    for (int n = 1; n <= steps; ++n) {
        SCOPED_TRACE("filled at step " + std::to_string(n));
        fs::copy(P(golden), P(root), fs::copy_options::recursive);
        const ravo::test::FilledRun r = ravo::test::runFillingAt(CRASH_SUBJECT, args(), n, disk, tmp_.path().toStdString());
        ASSERT_TRUE(r.held);
        ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode << " " << r.err;
        if (r.exitCode == 1) ++failed;
        // What the operator finds once the update has ended (read with room for the reader's
        // own log files: the folders are as the update left them).
        const bool journalLeft = fs::exists(P(prog + Common::CatalogJournalFile));
        // The failure's box speaks the program's words, whichever step met the full disk.
        EXPECT_EQ(r.err.find("cannot be"), std::string::npos) << r.err;
        fs::remove(P(disk + "/filler"));
        const std::string before = catalogState(root, crashtest::listBefore(), "会社", same, s.strays, false);
        const std::string after = catalogState(root, s.listAfter, s.company, s.origin, s.strays, true);
        const bool isAfter = listLines(prog + "JobData.txt") == s.listAfter;
        EXPECT_EQ(listOverOwnData(prog, isAfter ? s.origin : same), "");
        if (journalLeft) {
            ++left;
            std::printf("step %d: the update could not undo itself: %s\n", n, r.err.c_str());
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_NE(r.err.find("ジョブの変更を元に戻せませんでした。次回の起動時に完了させるか、元に戻します。"),
                      std::string::npos)
                << r.err;
        } else {
            EXPECT_TRUE(r.exitCode == 0 ? after.empty() : before.empty())
                << "\n  as before: " << before << "\n  as after: " << after << "\n" << r.err;
        }
        // The next start.
        std::vector<std::string> told;
        ASSERT_NO_THROW(Common::recoverInterruptedChanges(prog, &told));
        Common::showTold(told, [](const std::string&) {});  // the start shows what it tells
        const std::string before2 = catalogState(root, crashtest::listBefore(), "会社", same, s.strays, false);
        const std::string after2 = catalogState(root, s.listAfter, s.company, s.origin, s.strays, true);
        EXPECT_TRUE(before2.empty() || after2.empty()) << "\n  as before: " << before2 << "\n  as after: " << after2;
        EXPECT_EQ(told.size(), journalLeft ? 1u : 0u) << ::testing::PrintToString(told);
        fs::remove_all(P(root));
    }
    EXPECT_GT(failed, steps / 2) << "the full disk stopped too few updates";
    EXPECT_EQ(left, 0) << "an update that could not undo itself";
}

INSTANTIATE_TEST_SUITE_P(Updates, CatalogueFullDisk, ::testing::Values<std::size_t>(0, 1),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(crashtest::scenarios()[info.param].name);
                         });

// ---- A chain of renames ----

// A chain of renames in one journal (A to A_WORK, then X to A, then a file written), killed at
// every step: the next start finishes it, or, when the change is undone from a stop before its
// end, puts every name back, though the stop came between a rename and its recorded progress.
TEST_F(CrashTest, ChainOfRenamesKilledAtEveryStepIsBeforeOrAfter) {
    const auto read = [](const std::string& path) { return readLine(path); };
    const auto state = [&](const std::string& prog) {
        std::ostringstream s;
        s << "A=" << read(prog + "A/who.txt") << " X=" << read(prog + "X/who.txt")
          << " A_WORK=" << read(prog + "A_WORK/who.txt") << " list=" << read(prog + "list.txt")
          << (fs::exists(P(prog + "chain.journal")) ? " journal" : "");
        return s.str();
    };
    const std::string before = "A=a X=x A_WORK= list=before", after = "A=x X= A_WORK=a list=after";
    struct Case {
        const char* how;
        const char* expected;  // after a stop before the end; "" for either
    };
    for (const Case& c : {Case{"finish", "after"}, Case{"undo", ""}}) {
        SCOPED_TRACE(c.how);
        const std::string golden = newRoot();
        const std::string gp = golden + "/prog/";
        fs::create_directories(P(gp + "A"));
        fs::create_directories(P(gp + "X"));
        writeText(gp + "A/who.txt", "a");
        writeText(gp + "X/who.txt", "x");
        writeText(gp + "list.txt", "before");
        const std::string full = copyOf(golden);
        const auto [code, steps] = runSubject({"chain", QString::fromStdString(full + "/prog/"), c.how}, 0);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(state(full + "/prog/"), after);
        for (int n = 1; n <= steps; ++n) {
            const std::string root = copyOf(golden);
            const std::string prog = root + "/prog/";
            const auto [stopped, _] = runSubject({"chain", QString::fromStdString(prog), c.how}, n);
            ASSERT_EQ(stopped, kStoppedCode) << "step " << n;
            ASSERT_NO_THROW(Common::Journal::recover(prog + "chain.journal")) << "step " << n << ": " << state(prog);
            const std::string got = state(prog);
            if (std::string(c.expected) == "after") {
                EXPECT_EQ(got, after) << "step " << n;
            } else {
                EXPECT_TRUE(got == before || got == after) << "step " << n << ": " << got;
            }
            fs::remove_all(P(root));
        }
    }
}

// A change killed past its point, with the room for its undo set aside, and a disk that filled
// to its last block since: the start gives that room back before the finish needs it, and
// finishes the change (a start that kept it would fail, and every later start with it).
TEST_F(CrashTest, StartOnAFullDiskFinishesAChangePastItsPoint) {
    const std::string disk = tmp_.path().toStdString() + "/disk";
    fs::create_directories(P(disk));
    testsupport::OwnMount mount(disk);
    if (!mount.tmpfs("8m")) GTEST_SKIP() << "cannot mount a small tmpfs here (needs CAP_SYS_ADMIN)";
    const std::string prog = disk + "/prog/";
    fs::create_directories(P(prog + "A"));
    fs::create_directories(P(prog + "X"));
    writeText(prog + "A/who.txt", "a");
    writeText(prog + "X/who.txt", "x");
    writeText(prog + "list.txt", "before");
    // Steps: the journal committed (1), the first rename carried out (2), its progress written (3).
    const auto [stopped, _] = runSubject({"chain", QString::fromStdString(prog), "point1"}, 3);
    ASSERT_EQ(stopped, kStoppedCode);
    ASSERT_TRUE(fs::exists(P(Common::Journal::reservePath(prog + "chain.journal"))));
    testsupport::fillDisk(disk);
    std::vector<std::string> told;
    EXPECT_NO_THROW(Common::Journal::recover(prog + "chain.journal", &told));
    fs::remove(P(disk + "/filler"));
    EXPECT_EQ(readLine(prog + "A/who.txt"), "x");
    EXPECT_EQ(readLine(prog + "A_WORK/who.txt"), "a");
    EXPECT_EQ(readLine(prog + "list.txt"), "after");
    EXPECT_FALSE(fs::exists(P(prog + "chain.journal")));
    EXPECT_FALSE(fs::exists(P(Common::Journal::reservePath(prog + "chain.journal"))));
}

// ---- The first start ----

const std::vector<std::string> kJobs = {"A", "B", "C"};

void buildFirstStart(const std::string& root, const std::string& master) {
    const std::string prog = root + "/prog/";
    const std::string m = prog + "RAVOBASE.mdb";
    dao::copyDatabaseFile(master, m);
    dao::Workspace ws;
    dao::Database db = ws.OpenDatabase(m);
    for (const std::string& j : kJobs) {
        db.Execute("INSERT INTO JobData VALUES (?, ?, ?, 1, 0)", j, j + j + j, j + "漢字");
        for (const std::string& t : jobIdTables(db))
            if (t != "JobData") db.Execute("INSERT INTO " + t + " (JobId) VALUES (?)", vb::Variant(j));
    }
    // A row of no job, which every job's copy keeps.
    db.Execute("INSERT INTO EditTextData (JobId, 水準点) VALUES (NULL, 'shared')");
    db.Close();
    // B's folder is left from an earlier start: its subfolders and files stay, its
    // database is replaced.
    fs::create_directories(P(prog + "B/bin_data"));
    writeText(prog + "B/bin_data/keep.txt", "keep");
    dao::copyDatabaseFile(master, prog + "B/RAVOBASE.mdb");
}

std::string untouchedState(const std::string& root) {
    std::ostringstream why;
    const std::string prog = root + "/prog/";
    if (fs::exists(P(prog + "JobData.txt"))) why << "job list written; ";
    if (fs::exists(P(prog + Common::FirstStartJournalFile))) why << "journal left; ";
    if (fs::exists(P(prog + "A")) || fs::exists(P(prog + "C"))) why << "job folder made; ";
    if (readLine(prog + "B/bin_data/keep.txt") != "keep") why << "B's files lost; ";
    for (const auto& e : fs::directory_iterator(P(prog))) {
        const std::string n = e.path().filename().string();
        if (n.find("_NEW") != std::string::npos || n.find(".split") != std::string::npos ||
            n.find(".template") != std::string::npos)
            why << "leftover " << n << "; ";
    }
    if (fs::exists(P(prog + "B/RAVOBASE.mdb.new"))) why << "leftover B/RAVOBASE.mdb.new; ";
    dao::Workspace ws;
    dao::Database db = ws.OpenDatabase(prog + "RAVOBASE.mdb");
    if (countAll(db, "JobData") != 3) why << "master lost jobs; ";
    for (const char* t : Common::JobTables)
        if (countAll(db, t) != (std::string(t) == "EditTextData" ? 4 : 3)) why << "master " << t << "; ";
    db.Close();
    return why.str();
}

std::string splitState(const std::string& root) {
    std::ostringstream why;
    const std::string prog = root + "/prog/";
    if (fs::exists(P(prog + Common::FirstStartJournalFile))) why << "journal left; ";
    if (!fs::exists(P(prog + "JobData.txt"))) return "no job list; ";
    if (listLines(prog + "JobData.txt") != std::vector<std::string>{"A,AAA,A漢字,1", "B,BBB,B漢字,1", "C,CCC,C漢字,1"})
        why << "job list differs; ";
    if (readLine(prog + "B/bin_data/keep.txt") != "keep") why << "B's files lost; ";
    for (const std::string& j : kJobs) {
        try {
            dao::Workspace ws;
            dao::Database db = ws.OpenDatabase(prog + j + "/RAVOBASE.mdb");
            for (const std::string& t : jobIdTables(db)) {
                if (t == "JobData") {
                    if (countAll(db, t) != 3) why << j << " JobData; ";
                    continue;
                }
                const long nulls = t == "EditTextData" ? 1 : 0;
                if (countAll(db, t) != 1 + nulls || countWhere(db, t, "JobId = ?", vb::Variant(j)) != 1)
                    why << j << "." << t << " not the job's; ";
            }
            db.Close();
        } catch (const std::exception& e) {
            why << j << " does not open: " << e.what() << "; ";
        }
    }
    dao::Workspace ws;
    dao::Database db = ws.OpenDatabase(prog + "RAVOBASE.mdb");
    for (const char* t : Common::MasterTables)
        if (countAll(db, t) != 0) why << "master " << t << " not emptied; ";
    db.Close();
    dao::Database bak = ws.OpenDatabase(prog + "RAVOBASE.mdb.BAK");
    if (countAll(bak, "JobData") != 3) why << "backup copy lacks jobs; ";
    bak.Close();
    return why.str();
}

TEST_F(CrashTest, FirstStartKilledAtEveryStep) {
    const std::string golden = newRoot();
    buildFirstStart(golden, master_);
    ASSERT_EQ(untouchedState(golden), "");

    const std::string full = copyOf(golden);
    const auto [code, steps] = runSubject({"firststart", QString::fromStdString(full + "/prog/")}, 0);
    ASSERT_EQ(code, 0);
    ASSERT_GT(steps, 5);
    std::printf("first start: %d steps\n", steps);
    EXPECT_EQ(splitState(full), "");

    for (int n = 1; n <= steps; ++n) {
        const std::string root = copyOf(golden);
        const auto [stopped, _] = runSubject({"firststart", QString::fromStdString(root + "/prog/")}, n);
        ASSERT_EQ(stopped, kStoppedCode) << "step " << n;
        const std::string prog = root + "/prog/";
        const bool journalLeft = fs::exists(P(prog + Common::FirstStartJournalFile));
        std::vector<std::string> told;
        ASSERT_NO_THROW(Common::recoverInterruptedChanges(prog, &told)) << "step " << n;
        Common::showTold(told, [](const std::string&) {});  // the start shows what it tells
        const std::string untouched = untouchedState(root);
        const std::string split = splitState(root);
        EXPECT_TRUE(untouched.empty() || split.empty())
            << "step " << n << "\n  untouched: " << untouched << "\n  split: " << split;
        // The operator is told in words what the recovery did, and only where it did something.
        std::vector<std::string> expected;
        if (journalLeft)
            expected.push_back(untouched.empty() ? "初回起動の処理は完了しませんでした。処理前のデータに戻しました。"
                                                 : "中断していた初回起動の処理を完了させました。");
        EXPECT_EQ(told, expected) << "step " << n;
        // The next start splits again when it finds no job list, and the backup copy keeps
        // every job.
        if (untouched.empty()) {
            Common::runFirstStart(prog);
            EXPECT_EQ(splitState(root), "") << "step " << n;
        }
        fs::remove_all(P(root));
    }
}

// The first start made through a link to the program folder (or under the folder's name before
// it is renamed), killed at a step: the start through the folder's real path (the link gone, or
// the new name) leaves the master untouched or the split whole and says which; a start through the
// link (the old name) again finds nothing more to do. Every step with RAVO_MOVED_FULL=1, else
// about a dozen.
TEST_F(CrashTest, FirstStartKilledInAMovedFolderIsUntouchedOrSplit) {
    const std::string golden = newRoot();
    buildFirstStart(golden, master_);
    const std::string full = copyOf(golden);
    const auto [code, steps] = runSubject({"firststart", QString::fromStdString(full + "/prog/")}, 0);
    ASSERT_EQ(code, 0);
    const char* all = std::getenv("RAVO_MOVED_FULL");
    const int stride = all && *all && std::string(all) != "0" ? 1 : std::max(1, steps / 12);
    for (const bool link : {true, false}) {
        for (int n = 1; n <= steps; n = n == steps ? steps + 1 : std::min(steps, n + stride)) {
            SCOPED_TRACE(std::string(link ? "through a link" : "renamed") + ", step " + std::to_string(n));
            const std::string root = copyOf(golden);
            const std::string prog = root + "/prog/", other = root + (link ? "/link/" : "/moved/");
            if (link) fs::create_directory_symlink(P(prog), P(root + "/link"));
            const std::string through = link ? other : prog;
            const auto [stopped, _] = runSubject({"firststart", QString::fromStdString(through)}, n);
            ASSERT_EQ(stopped, kStoppedCode);
            const bool journalLeft = fs::exists(P(prog + Common::FirstStartJournalFile));
            if (link) fs::remove(P(root + "/link"));
            else fs::rename(P(prog), P(other));
            std::vector<std::string> told;
            EXPECT_NO_THROW(Common::recoverInterruptedChanges(link ? prog : other, &told));
            Common::showTold(told, [](const std::string&) {});  // the start shows what it tells
            if (!link) fs::rename(P(other), P(prog));
            const std::string untouched = untouchedState(root);
            const std::string split = splitState(root);
            EXPECT_TRUE(untouched.empty() || split.empty()) << "\n  untouched: " << untouched << "\n  split: " << split;
            std::vector<std::string> expected;
            if (journalLeft)
                expected.push_back(untouched.empty() ? "初回起動の処理は完了しませんでした。処理前のデータに戻しました。"
                                                     : "中断していた初回起動の処理を完了させました。");
            EXPECT_EQ(told, expected);
            if (link) fs::create_directory_symlink(P(prog), P(root + "/link"));
            told.clear();
            EXPECT_NO_THROW(Common::recoverInterruptedChanges(through, &told));
            Common::showTold(told, [](const std::string&) {});
            EXPECT_TRUE(told.empty());
            EXPECT_EQ(untouched.empty() ? untouchedState(root) : splitState(root), "");
            fs::remove_all(P(root));
            if (HasFailure()) return;
        }
    }
}

// ---- A new job's folder and the automatic backup ----

// The write temporaries under a folder, with their subfolders.
std::vector<std::string> temporariesUnder(const std::string& folder) {
    std::vector<std::string> out;
    if (!fs::is_directory(P(folder))) return out;
    for (const auto& e : fs::recursive_directory_iterator(P(folder)))
        if (vb::isWriteTemporaryName(e.path().filename().string())) out.push_back(e.path().string());
    return out;
}

// The next start of the main frame: the journalled changes are finished or undone, and what
// killed writes left is swept.
void nextStart(const std::string& prog) {
    std::vector<std::string> told;
    Common::recoverInterruptedChanges(prog, &told);
    Common::showTold(told, [](const std::string&) {});  // the start shows what it tells
    Common::finishInterruptedSaves(prog);
}

// Why a job folder is not whole (its subfolders and a database that opens), or "".
std::string jobFolderFaults(const std::string& folder) {
    std::ostringstream why;
    for (const char* sub : mainframe::core::JobSubfolders)
        if (!fs::is_directory(P(folder + "/" + sub))) why << "no " << sub << "; ";
    try {
        dao::Workspace ws;
        dao::Database db = ws.OpenDatabase(folder + "/RAVOBASE.mdb");
        countAll(db, "JobData");
        db.Close();
    } catch (const std::exception& e) {
        why << "database: " << e.what() << "; ";
    }
    return why.str();
}

// A new job's folder, killed at every step: after the next start the job has no folder (and
// nothing part-built is left) or a whole one, and choosing it then makes it whole. A folder
// left without its database by an older run is made whole when the job is chosen.
TEST_F(CrashTest, NewJobFolderKilledAtEveryStepIsNoneOrWhole) {
    const std::string golden = newRoot();
    const std::string goldenProg = golden + "/prog/";
    dao::copyDatabaseFile(master_, goldenProg + "RAVOBASE.mdb");
    int stopped = 0;
    for (int n = 1; n < 50; ++n) {
        SCOPED_TRACE("step " + std::to_string(n));
        const std::string root = copyOf(golden);
        const std::string prog = root + "/prog/";
        const auto [code, steps] = runSubject({"newjob", QString::fromStdString(prog), "D"}, n);
        if (code == 0) {
            std::printf("new job: %d steps\n", steps);
            EXPECT_EQ(jobFolderFaults(prog + "D"), "");
            EXPECT_GE(stopped, 3);
            break;
        }
        ASSERT_EQ(code, kStoppedCode);
        ++stopped;
        nextStart(prog);
        EXPECT_FALSE(fs::exists(P(prog + "D.new")));
        EXPECT_FALSE(fs::exists(P(prog + Common::CatalogJournalFile)));
        if (fs::exists(P(prog + "D"))) { EXPECT_EQ(jobFolderFaults(prog + "D"), ""); }
        mainframe::core::prepareJobFolder(prog, "D");
        EXPECT_EQ(jobFolderFaults(prog + "D"), "");
        fs::remove_all(P(root));
    }
    // A folder without its database, as an older run could leave it: made whole, its files kept.
    const std::string prog = newRoot() + "/prog/";
    dao::copyDatabaseFile(master_, prog + "RAVOBASE.mdb");
    fs::create_directories(P(prog + "E/bin_data"));
    writeText(prog + "E/bin_data/keep.txt", "keep");
    mainframe::core::prepareJobFolder(prog, "E");
    EXPECT_EQ(jobFolderFaults(prog + "E"), "");
    EXPECT_EQ(readLine(prog + "E/bin_data/keep.txt"), "keep");
}

// The automatic backup, killed at every step and half-way through writing its copy of the
// database: after the next start no temporary is left in the backup folder, the job is as it
// was, and the backup's database is the earlier one or the job's, whole.
TEST_F(CrashTest, AutomaticBackupKilledAtEveryStepLeavesNoTemporary) {
    const std::string golden = newRoot();
    const std::string goldenProg = golden + "/prog/";
    dao::copyDatabaseFile(master_, goldenProg + "RAVOBASE.mdb");
    addCatalogJob(goldenProg, master_, 'A', "A,AAA,AAA漢字,1");
    // An earlier backup of the job: its database lacks the job's rows.
    fs::create_directories(P(golden + "/VandrelBackUp/A/bin_data"));
    dao::copyDatabaseFile(master_, golden + "/VandrelBackUp/A/RAVOBASE.mdb");
    writeText(golden + "/VandrelBackUp/A/bin_data/old.txt", "old");
    const auto jobRows = [](const std::string& db) {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        const long n = countAll(d, "JobData");
        d.Close();
        return n;
    };
    const auto check = [&](const std::string& root, bool completed) {
        const std::string prog = root + "/prog/";
        EXPECT_TRUE(temporariesUnder(root + "/VandrelBackUp").empty())
            << ::testing::PrintToString(temporariesUnder(root + "/VandrelBackUp"));
        EXPECT_EQ(jobRows(prog + "A/RAVOBASE.mdb"), 1);
        const std::string copy = root + "/VandrelBackUp/A/RAVOBASE.mdb";
        if (fs::exists(P(copy))) {
            const long rows = jobRows(copy);
            EXPECT_TRUE(rows == 0 || rows == 1) << rows;
            if (completed) { EXPECT_EQ(rows, 1); }
        }
        // The backup's bin_data is the earlier one or the job's, whole; nothing stays parked.
        const auto names = [](const std::string& folder) {
            std::vector<std::string> out;
            if (fs::is_directory(P(folder)))
                for (const auto& e : fs::directory_iterator(P(folder))) out.push_back(e.path().filename().string());
            std::sort(out.begin(), out.end());
            return out;
        };
        const auto bin = names(root + "/VandrelBackUp/A/bin_data");
        EXPECT_TRUE(bin == std::vector<std::string>{"old.txt"} || bin == std::vector<std::string>{"who.txt"})
            << ::testing::PrintToString(bin);
        if (completed) { EXPECT_EQ(bin, std::vector<std::string>{"who.txt"}); }
        if (bin == std::vector<std::string>{"who.txt"}) { EXPECT_EQ(readLine(root + "/VandrelBackUp/A/bin_data/who.txt"), "A"); }
        EXPECT_EQ(names(root + "/VandrelBackUp"), std::vector<std::string>{"A"}) << "a parked or staged folder is left";
        EXPECT_EQ(names(root + "/VandrelBackUp/A"), (std::vector<std::string>{"RAVOBASE.mdb", "bin_data"}));
    };
    int stopped = 0;
    for (int n = 1; n < 50; ++n) {
        SCOPED_TRACE("step " + std::to_string(n));
        const std::string root = copyOf(golden);
        const auto [code, steps] = runSubject({"autobackup", QString::fromStdString(root + "/prog/"), "A"}, n);
        if (code == 0) {
            std::printf("automatic backup: %d steps\n", steps);
            check(root, true);
            EXPECT_GE(stopped, 3);
            break;
        }
        ASSERT_EQ(code, kStoppedCode);
        ++stopped;
        nextStart(root + "/prog/");
        check(root, false);
        fs::remove_all(P(root));
    }
    const std::string root = copyOf(golden);
    const auto [code, steps] = runSubject({"autobackup-killed-copying", QString::fromStdString(root + "/prog/"), "A"}, 0);
    ASSERT_EQ(code, kStoppedCode);
    ASSERT_EQ(temporariesUnder(root + "/VandrelBackUp/A").size(), 1u) << "the kill left a part-written copy";
    nextStart(root + "/prog/");
    check(root, false);
    EXPECT_EQ(jobRows(root + "/VandrelBackUp/A/RAVOBASE.mdb"), 0) << "the earlier backup's database stays";

    // A backup that fails (the job has no bin_data) leaves the earlier bin_data parked, as the
    // failure says; the next start puts it back.
    const std::string failed = copyOf(golden);
    fs::remove_all(P(failed + "/prog/A/bin_data"));
    try {
        mainframe::core::autoBackUp(failed + "/prog/", "A", failed + "/prog/A/RAVOBASE.mdb");
        ADD_FAILURE() << "the backup of a job without bin_data did not fail";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number, 76);
    }
    EXPECT_TRUE(fs::exists(P(failed + "/VandrelBackUp/tmp/old.txt")));
    fs::create_directories(P(failed + "/prog/A/bin_data"));
    writeText(failed + "/prog/A/bin_data/who.txt", "A");
    nextStart(failed + "/prog/");
    check(failed, false);
    EXPECT_TRUE(fs::exists(P(failed + "/VandrelBackUp/A/bin_data/old.txt"))) << "the earlier bin_data is back";

    // On a full disk the backup says so naming the file it was writing; the next start puts the
    // earlier bin_data back.
    const std::string full = copyOf(golden);
    writeText(full + "/prog/A/bin_data/big.dat", std::string(256 * 1024, 'b'));
    {
        ravo::test::FileSizeLimit limit(64 * 1024);
        if (!limit.available()) GTEST_SKIP() << "no file size limit here";
        try {
            mainframe::core::autoBackUp(full + "/prog/", "A", full + "/prog/A/RAVOBASE.mdb");
            ADD_FAILURE() << "the backup onto a full disk did not fail";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.Number, 61);
            EXPECT_EQ(e.Description, "ディスクの空き容量が不足しているため、'" + full +
                                         "/VandrelBackUp/A/bin_data/big.dat' に書き込めませんでした。");
        }
    }
    fs::remove(P(full + "/prog/A/bin_data/big.dat"));
    nextStart(full + "/prog/");
    check(full, false);
    EXPECT_TRUE(fs::exists(P(full + "/VandrelBackUp/A/bin_data/old.txt"))) << "the earlier bin_data is back";
}

}  // namespace

// A job's first automatic backup, killed at every step and half-way through copying a file of
// its bin_data: the next start leaves no part-copied bin_data nor a temporary of a copy. The
// job's backup folder is absent or whole (its bin_data the job's, its database the job's); a
// backup folder that held only an earlier database keeps a database that opens.
TEST_F(CrashTest, FirstAutomaticBackupKilledLeavesNothingPartMade) {
    struct Start {
        const char* name;
        bool earlierDatabase;  // the job's backup folder holds an earlier database, no bin_data
    };
    for (const Start& s : {Start{"no backup folder", false}, Start{"an earlier database only", true}}) {
        SCOPED_TRACE(s.name);
        const std::string golden = newRoot();
        const std::string goldenProg = golden + "/prog/";
        dao::copyDatabaseFile(master_, goldenProg + "RAVOBASE.mdb");
        addCatalogJob(goldenProg, master_, 'A', "A,AAA,AAA漢字,1");
        writeText(goldenProg + "A/bin_data/big.dat", std::string(256 * 1024, 'b'));
        if (s.earlierDatabase) {
            fs::create_directories(P(golden + "/VandrelBackUp/A"));
            dao::copyDatabaseFile(master_, golden + "/VandrelBackUp/A/RAVOBASE.mdb");
        }
        const auto names = [](const std::string& folder) {
            std::vector<std::string> out;
            if (fs::is_directory(P(folder)))
                for (const auto& e : fs::directory_iterator(P(folder))) out.push_back(e.path().filename().string());
            std::sort(out.begin(), out.end());
            return out;
        };
        const auto check = [&](const std::string& root, bool completed) {
            const std::string backup = root + "/VandrelBackUp/A";
            EXPECT_FALSE(fs::exists(P(root + "/prog/" + Common::CatalogJournalFile)));
            EXPECT_EQ(names(root + "/VandrelBackUp"), s.earlierDatabase || fs::exists(P(backup))
                                                          ? std::vector<std::string>{"A"}
                                                          : std::vector<std::string>{})
                << "a parked or staged folder is left";
            const auto bin = names(backup + "/bin_data");
            if (fs::exists(P(backup + "/bin_data")) || completed) {
                // A bin_data that is there is whole, with nothing of a copy beside its files.
                EXPECT_EQ(bin, (std::vector<std::string>{"big.dat", "who.txt"}));
                std::error_code ec;
                EXPECT_EQ(fs::file_size(P(backup + "/bin_data/big.dat"), ec), 256u * 1024u);
                EXPECT_EQ(names(backup), (std::vector<std::string>{"RAVOBASE.mdb", "bin_data"}));
            } else if (s.earlierDatabase) {
                EXPECT_EQ(names(backup), std::vector<std::string>{"RAVOBASE.mdb"});
            } else {
                EXPECT_FALSE(fs::exists(P(backup))) << ::testing::PrintToString(names(backup));
            }
            if (fs::exists(P(backup + "/RAVOBASE.mdb"))) {
                dao::Workspace ws;
                dao::Database d = ws.OpenDatabase(backup + "/RAVOBASE.mdb");
                const long rows = countAll(d, "JobData");
                d.Close();
                EXPECT_TRUE(rows == 0 || rows == 1) << rows;
                if (completed || !bin.empty()) { EXPECT_EQ(rows, 1) << "the bin_data is new and the database is not"; }
            }
        };
        int stopped = 0;
        for (int n = 1; n < 50; ++n) {
            SCOPED_TRACE("step " + std::to_string(n));
            const std::string root = copyOf(golden);
            const auto [code, steps] = runSubject({"autobackup", QString::fromStdString(root + "/prog/"), "A"}, n);
            if (code == 0) {
                check(root, true);
                EXPECT_GE(stopped, 3);
                break;
            }
            ASSERT_EQ(code, kStoppedCode);
            ++stopped;
            nextStart(root + "/prog/");
            check(root, false);
            fs::remove_all(P(root));
        }
        // Killed half-way through copying a file of the bin_data: the copy's temporary is there
        // until the next start.
        const std::string root = copyOf(golden);
        const auto [code, steps] =
            runSubject({"autobackup-killed-copying", QString::fromStdString(root + "/prog/"), "A", "big.dat"}, 0);
        ASSERT_EQ(code, kStoppedCode);
        const auto copying = [&] {
            int n = 0;
            for (const auto& e : fs::directory_iterator(P(root + "/VandrelBackUp/A/bin_data"))) {
                const std::string name = e.path().filename().string();
                if (name.rfind(".big.dat.", 0) == 0 && vb::isWriteTemporaryName(name)) ++n;
            }
            return n;
        };
        ASSERT_EQ(copying(), 1) << "the copy's own temporary";
        nextStart(root + "/prog/");
        check(root, false);
        EXPECT_FALSE(fs::exists(P(root + "/VandrelBackUp/A/bin_data"))) << "the part-copied bin_data is left";
    }
}
