// Every journalled change of the program folder killed at a step, then another change made
// whole by another process with no start between, then a start: every job is as before or as
// after each change (its database and field files in its own folder, the job list, the
// automatic backups), nothing of either change is left behind, every later start succeeds,
// and whatever a recovery finished or undid was told.
//
// The changes run as processes of their own (the crash-test subjects of the main frame and of
// the backup program). By default each pair of changes is tried at a few steps of the first
// (every third step for the letter exchange after an exchange and after a restore); with
// RAVO_CROSS_FULL=1 at every step of every change.

#include "Scenarios.h"
#include "support/CrashDriver.h"

#include "shared/BackupFolder.h"
#include "shared/FirstStart.h"
#include "shared/Journal.h"

#include "dao/Dao.h"
#include "schema/Schema.h"
#include "vb/Conversion.h"
#include "vb/TextFile.h"
#include "Files.h"
#include "win/Profile.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>

namespace {

using crash_files::P;
using crash_files::readLine;
using crash_files::writeList;
using crash_files::writeText;

namespace fs = std::filesystem;

std::string S(const fs::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}

std::vector<std::string> listLines(const std::string& file) {
    std::vector<std::string> lines;
    if (!fs::exists(P(file))) return lines;
    vb::TextFile t;
    t.openInput(file);
    while (!t.eof()) {
        std::string l = t.lineInput();
        if (!l.empty()) lines.push_back(l);
    }
    t.close();
    return lines;
}

// ---- The model: what the program folder holds, as the operator relies on it ----

struct Job {
    std::string db;      // the job its database names ("" for a new job's)
    std::string bin;     // the job its field files name ("" for none)
    std::string dbName;  // the name its JobData row gives it ("" for a new job)
    bool fresh = false;  // a new job's database (no rows)
    bool operator==(const Job&) const = default;
};

struct Backup {
    std::string top;  // the backup folder's own mark
    std::string bin;  // the job its copied field files name ("" for none)
    bool operator==(const Backup&) const = default;
};

struct State {
    std::map<char, Job> jobs;  // folders A to J with their database
    std::vector<std::string> list;
    std::map<char, Backup> backups;
    // Folders of no job that an update kept aside ("D_WORK": a folder with a database that the
    // job list did not name, under a letter the update gave a new job).
    std::set<std::string> keptAside;
    bool operator==(const State&) const = default;
};

std::string listedName(const State& s, char letter) {
    for (const std::string& l : s.list)
        if (!l.empty() && l[0] == letter) return l.substr(2, l.find(',', 2) - 2);
    return {};
}

// A catalogue update of rows, as the update carries it out; nothing when it cannot be made.
std::optional<State> updated(const State& s, const crashtest::Scenario& sc) {
    State y = s;
    std::set<char> leaving;
    for (const auto& r : sc.rows) {
        if (!r.changed) continue;
        if (!r.cur.empty()) {
            if (!s.jobs.count(r.cur[0]) || s.jobs.at(r.cur[0]).fresh) return std::nullopt;
            if (r.neu == mainframe::core::Catalog::Delete || r.neu != r.cur) leaving.insert(r.cur[0]);
        }
    }
    for (char l : leaving) {
        y.jobs.erase(l);
        y.backups.erase(l);
    }
    for (const auto& r : sc.rows) {
        if (!r.changed || r.neu == mainframe::core::Catalog::Delete) continue;
        if (r.cur.empty()) {
            // A folder the update's rows did not know under the new job's letter is kept aside.
            if (s.jobs.count(r.neu[0])) y.keptAside.insert(r.neu + "_WORK");
            y.jobs[r.neu[0]] = Job{"", "", "", true};
            continue;
        }
        Job j = s.jobs.at(r.cur[0]);
        if (r.name != listedName(s, r.cur[0])) j.dbName = r.name;
        y.jobs[r.neu[0]] = j;
        if (r.neu != r.cur && s.backups.count(r.cur[0])) y.backups[r.neu[0]] = s.backups.at(r.cur[0]);
    }
    y.list = mainframe::core::Catalog::jobListLines(sc.rows);
    return y;
}

const std::string RestoredLine = "A,AAA,AAA漢字,1";

std::optional<State> restored(const State& s, bool archive) {
    if (!s.jobs.count('A')) return std::nullopt;
    State y = s;
    Job& a = y.jobs['A'];
    a.db = "Aold";
    a.dbName = "AAA";
    a.fresh = false;
    if (archive) a.bin = "Aold";
    for (std::string& l : y.list)
        if (l[0] == 'A') l = RestoredLine;
    return y;
}

std::optional<State> deletedByBackup(const State& s) {
    if (!s.jobs.count('A')) return std::nullopt;
    State y = s;
    y.jobs.erase('A');
    y.list.erase(std::remove_if(y.list.begin(), y.list.end(), [](const std::string& l) { return l[0] == 'A'; }),
                 y.list.end());
    return y;
}

std::optional<State> backedUp(const State& s) {
    if (!s.jobs.count('A')) return std::nullopt;
    State y = s;
    y.backups['A'] = Backup{s.backups.count('A') ? s.backups.at('A').top : "", s.jobs.at('A').bin};
    return y;
}

std::optional<State> withNewJobFolder(const State& s) {
    State y = s;
    if (!y.jobs.count('E')) y.jobs['E'] = Job{"", "", "", true};
    return y;
}

// ---- The program folder as it is ----

// The tables of a database that have a JobId column, read from the database itself.
std::vector<std::string> jobIdTables(dao::Database& db) {
    std::vector<std::string> out;
    for (auto& td : db.TableDefs())
        if (td.Fields().contains("JobId")) out.push_back(td.Name());
    return out;
}

long count(dao::Database& db, const std::string& sql, const vb::Variant& v) {
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, v);
    const long n = vb::CLng(rs["n"].Value());
    rs.Close();
    return n;
}

std::string jobNamedIn(dao::Database& db) {
    dao::Recordset rs = db.OpenRecordset("SELECT Exe_Path FROM A_ExePath WHERE Exe_Path LIKE 'job:%'", dao::dbOpenSnapshot);
    const std::string job = rs.IsEOF() ? "" : vb::CStr(rs["Exe_Path"].Value()).substr(4);
    rs.Close();
    return job;
}

const std::set<std::string>& jobFolderEntries() {
    static const std::set<std::string> e = {"RAVOBASE.mdb", "RAVOBASE.mdb-wal", "RAVOBASE.mdb-shm", "bin_data",
                                            "datmorvik",    "dattarvik",        "bmp_data",         "map_data"};
    return e;
}

// Whether a name in a program folder is that of the steps a change still owes its backup folder.
bool isOwedJournal(const std::string& name) {
    return name.find(".owed.") != std::string::npos && name.size() > 8 && name.substr(name.size() - 8) == ".journal";
}

// "" when the program folder prog holds exactly the jobs and list of s, else what differs. With
// owedAllowed the steps owed to a backup folder the program folder no longer stands beside are
// passed over.
std::string jobDifferences(const std::string& prog, const State& s, bool owedAllowed = false) {
    std::ostringstream why;
    // (The compaction's work copies stay once it is done, as it leaves them.)
    static const std::set<std::string> topFiles = {"RAVOBASE.mdb", "RAVOBASE.mdb-wal", "RAVOBASE.mdb-shm",
                                                   "RAVOinf.ini",  "JobData.txt",      "MENUEND.TMP",
                                                   "Bkrst.MDB",    "BkrstNEW.MDB"};
    std::set<std::string> folders;
    for (const auto& e : fs::directory_iterator(P(prog))) {
        const std::string n = S(e.path().filename());
        if (e.is_directory()) folders.insert(n);
        else if (!topFiles.count(n) && !(owedAllowed && isOwedJournal(n))) why << "left in the program folder: " << n << "; ";
    }
    std::set<std::string> expected = {"map_data"};
    for (const auto& [l, j] : s.jobs) expected.insert(std::string(1, l));
    expected.insert(s.keptAside.begin(), s.keptAside.end());
    for (const std::string& f : folders)
        if (!expected.count(f)) why << "folder " << f << " of no job; ";
    for (const std::string& f : expected)
        if (!folders.count(f)) why << "folder " << f << " missing; ";
    if (listLines(prog + "JobData.txt") != s.list) why << "job list differs; ";
    for (const auto& [l, j] : s.jobs) {
        const std::string letter(1, l);
        const std::string folder = prog + letter;
        if (!fs::is_directory(P(folder))) continue;
        for (const auto& e : fs::directory_iterator(P(folder)))
            if (!jobFolderEntries().count(S(e.path().filename()))) why << letter << "/" << S(e.path().filename()) << " left; ";
        for (const char* sub : {"bin_data", "datmorvik", "dattarvik", "bmp_data", "map_data"})
            if (!fs::is_directory(P(folder + "/" + sub))) why << letter << "/" << sub << " missing; ";
        const std::string bin = fs::exists(P(folder + "/bin_data/who.txt")) ? readLine(folder + "/bin_data/who.txt") : "";
        if (bin != j.bin) why << letter << " holds the field files of " << (bin.empty() ? "none" : bin) << "; ";
        try {
            dao::Workspace ws;
            dao::Database db = ws.OpenDatabase(folder + "/RAVOBASE.mdb");
            const std::string named = jobNamedIn(db);
            if (named != j.db) why << letter << " holds the database of " << (named.empty() ? "none" : named) << "; ";
            if (j.fresh) {
                if (count(db, "SELECT COUNT(*) AS n FROM JobData WHERE 1 = ?", vb::Variant(1)) != 0)
                    why << letter << " is not a new job; ";
            } else {
                for (const std::string& t : jobIdTables(db))
                    if (count(db, "SELECT COUNT(*) AS n FROM " + t + " WHERE NOT JobId = ?", vb::Variant(letter)) != 0)
                        why << letter << "." << t << " holds rows of another letter; ";
                dao::Recordset rs = db.OpenRecordset("SELECT 地区名 FROM JobData WHERE JobId = ?", dao::dbOpenSnapshot,
                                                     vb::Variant(letter));
                const std::string name = rs.IsEOF() ? "(none)" : vb::CStr(rs["地区名"].Value());
                rs.Close();
                if (name != j.dbName) why << letter << " is named " << name << " in its database; ";
            }
            db.Close();
        } catch (const std::exception& e) {
            why << letter << " does not open: " << e.what() << "; ";
        }
    }
    return why.str();
}

// Whether a name in a backup folder is the mark a change left there.
bool isChangeMark(const std::string& name) {
    return name.rfind("RavoChange.", 0) == 0 && name.size() > 5 && name.substr(name.size() - 5) == ".mark";
}

// "" when the backup folder holds exactly the backups of s (each job's marked with its own
// letter, "top", and its field files' job), else what differs. With marksAllowed the marks a
// change left there are passed over (a folder its program folder no longer stands beside).
std::string backupDifferences(const std::string& backup, const State& s, bool marksAllowed = false) {
    std::ostringstream why;
    std::set<std::string> backupFolders;
    if (fs::exists(P(backup)))
        for (const auto& e : fs::directory_iterator(P(backup)))
            if (!marksAllowed || !isChangeMark(S(e.path().filename()))) backupFolders.insert(S(e.path().filename()));
    std::set<std::string> expectedBackups;
    for (const auto& [l, b] : s.backups) {
        const std::string letter(1, l);
        expectedBackups.insert(letter);
        const std::string top = fs::exists(P(backup + letter + "/who.txt")) ? readLine(backup + letter + "/who.txt") : "";
        const std::string bin =
            fs::exists(P(backup + letter + "/bin_data/who.txt")) ? readLine(backup + letter + "/bin_data/who.txt") : "";
        if (top != b.top || bin != b.bin) why << "backup " << letter << " holds " << top << "/" << bin << "; ";
    }
    if (backupFolders != expectedBackups) why << "backup folder holds other folders; ";
    return why.str();
}

// "" when the folder under root holds exactly the state s, else what differs.
std::string differences(const std::string& root, const State& s) {
    return jobDifferences(root + "/prog/", s) + backupDifferences(root + "/VandrelBackUp/", s);
}

// ---- The changes ----

struct Outcome {
    int code = -1;
    int steps = -1;
    std::string err;
};

Outcome runSubject(const QString& subject, const QStringList& args, int stopAt, const QString& preload = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RAVO_CRASH_AT", QString::number(stopAt));
    env.insert("RAVO_CRASH_BUSY_MS", "250");
    if (!preload.isEmpty()) env.insert("LD_PRELOAD", preload);
    p.setProcessEnvironment(env);
    p.start(subject, args);
    Outcome o;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(1000);
        return o;
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    o.steps = out.startsWith("steps ") ? out.mid(6).trimmed().toInt() : -1;
    o.err = p.readAllStandardError().toStdString();
    o.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return o;
}

struct Change {
    std::string name;
    bool backupProgram;
    std::function<QStringList(const std::string& root)> args;
    std::function<std::optional<State>(const State&)> model;
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

const std::vector<Change>& changes() {
    static const std::vector<Change> c = [] {
        std::vector<Change> out;
        for (std::size_t i = 0; i < crashtest::crossScenarios().size(); ++i) {
            const crashtest::Scenario& sc = crashtest::crossScenarios()[i];
            out.push_back({sc.name, false,
                           [i](const std::string& root) {
                               return QStringList{"xupdate", Q(root + "/prog/"), QString::number(i)};
                           },
                           [&sc](const State& s) { return updated(s, sc); }});
        }
        out.push_back({"NewJobFolder", false,
                       [](const std::string& root) { return QStringList{"newjob", Q(root + "/prog/"), "E"}; },
                       withNewJobFolder});
        out.push_back({"AutomaticBackup", false,
                       [](const std::string& root) { return QStringList{"autobackup", Q(root + "/prog/"), "A"}; },
                       backedUp});
        out.push_back({"RestoreArchive", true,
                       [](const std::string& root) { return QStringList{"restore", Q(root + "/prog/"), Q(root + "/out/A.lzh")}; },
                       [](const State& s) { return restored(s, true); }});
        out.push_back({"RestoreText", true,
                       [](const std::string& root) { return QStringList{"restore", Q(root + "/prog/"), Q(root + "/out/A.txt")}; },
                       [](const State& s) { return restored(s, false); }});
        out.push_back({"DeletingBackup", true,
                       [](const std::string& root) {
                           return QStringList{"backup-clear", Q(root + "/prog/"), Q(root + "/out/gone.lzh")};
                       },
                       deletedByBackup});
        return out;
    }();
    return c;
}

Outcome runChange(const Change& c, const std::string& root, int stopAt, const QString& preload = {}) {
    return runSubject(c.backupProgram ? BACKUP_SUBJECT : CRASH_SUBJECT, c.args(root), stopAt, preload);
}

Outcome runStart(const std::string& root) { return runSubject(CRASH_SUBJECT, {"start", Q(root + "/prog/")}, 0); }

// ---- The folder every run starts from ----

void addJob(const std::string& prog, const std::string& master, const std::string& line) {
    const std::string l = line.substr(0, 1);
    for (const char* sub : {"", "/bin_data", "/datmorvik", "/dattarvik", "/bmp_data", "/map_data"})
        fs::create_directories(P(prog + l + sub));
    writeText(prog + l + "/bin_data/who.txt", l);
    const std::string dbPath = prog + l + "/RAVOBASE.mdb";
    dao::copyDatabaseFile(master, dbPath);
    dao::Workspace ws;
    dao::Database db = ws.OpenDatabase(dbPath);
    for (const std::string& t : jobIdTables(db))
        if (t != "JobData") db.Execute("INSERT INTO " + t + " (JobId) VALUES (?)", vb::Variant(l));
    const auto f1 = line.find(','), f2 = line.find(',', f1 + 1), f3 = line.find(',', f2 + 1);
    const std::string name = line.substr(f1 + 1, f2 - f1 - 1), kanji = line.substr(f2 + 1, f3 - f2 - 1);
    const int grade = std::stoi(line.substr(f3 + 1));
    db.Execute("INSERT INTO JobData VALUES (?, ?, ?, ?, 0)", vb::Variant(l), vb::Variant(name), vb::Variant(kanji),
               vb::Variant(grade));
    db.Execute("UPDATE ComJigyoBangoMst SET 地区名 = ?, 地区名漢字 = ?, 等級名 = ?", vb::Variant(name), vb::Variant(kanji),
               vb::Variant(grade == 1 ? "1級" : "2級"));
    db.Execute("INSERT INTO A_ExePath (Exe_Path) VALUES (?)", vb::Variant("job:" + l));
    db.Close();
}

void markJob(const std::string& prog, const std::string& from, const std::string& to) {
    {
        dao::Workspace ws;
        dao::Database db = ws.OpenDatabase(prog + "A/RAVOBASE.mdb");
        db.Execute("UPDATE A_ExePath SET Exe_Path = ? WHERE Exe_Path = ?", vb::Variant("job:" + to),
                   vb::Variant("job:" + from));
        db.Close();
    }
    writeText(prog + "A/bin_data/who.txt", to);
}

State stateBefore() {
    State s;
    s.jobs['A'] = Job{"A", "A", "AAA"};
    s.jobs['B'] = Job{"B", "B", "BBB"};
    s.jobs['C'] = Job{"C", "C", "CCC"};
    s.list = crashtest::listBefore();
    s.backups['A'] = Backup{"A", "old A"};
    s.backups['B'] = Backup{"B", "old B"};
    s.backups['C'] = Backup{"C", "old C"};
    return s;
}

bool fullCross() {
    const char* v = std::getenv("RAVO_CROSS_FULL");
    return v && *v && std::string(v) != "0";
}

class FolderOfThreeJobs : public ::testing::Test {
protected:
    FolderOfThreeJobs() : tmp_(ravo::test::crashScratchTemplate("ravo_cross")) {}
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        const std::string base = tmp_.path().toStdString();
        const std::string master = base + "/master.mdb";
        schema::createMaster(master);
        golden_ = base + "/golden";
        const std::string prog = golden_ + "/prog/";
        fs::create_directories(P(prog + "map_data"));
        fs::create_directories(P(golden_ + "/out"));
        dao::copyDatabaseFile(master, prog + "RAVOBASE.mdb");
        win::WritePrivateProfileString("RAVO", "User", "会社", prog + "RAVOinf.ini");
        writeList(prog + "JobData.txt", crashtest::listBefore());
        for (const std::string& line : crashtest::listBefore()) addJob(prog, master, line);
        // Each job's backup, marked with its letter, with the field files of an earlier exit.
        for (const std::string b : {"A", "B", "C"}) {
            fs::create_directories(P(golden_ + "/VandrelBackUp/" + b + "/bin_data"));
            writeText(golden_ + "/VandrelBackUp/" + b + "/who.txt", b);
            writeText(golden_ + "/VandrelBackUp/" + b + "/bin_data/who.txt", "old " + b);
        }
        // The backups that the restores take: job A as it was earlier ("Aold").
        markJob(prog, "A", "Aold");
        for (const char* file : {"A.lzh", "A.txt"}) {
            const Outcome b = runSubject(BACKUP_SUBJECT, {"backup", Q(prog), Q(golden_ + "/out/" + file)}, 0);
            ASSERT_EQ(b.code, 0) << b.err;
        }
        markJob(prog, "Aold", "A");
        fs::remove(P(prog + "MENUEND.TMP"));
        ASSERT_EQ(differences(golden_, stateBefore()), "");
    }
    std::string copyOfGolden() {
        const std::string root = tmp_.path().toStdString() + "/run" + std::to_string(runs_++);
        fs::copy(P(golden_), P(root), fs::copy_options::recursive);
        return root;
    }

    QTemporaryDir tmp_;
    std::string golden_;
    int runs_ = 0;
};

class ChangeAfterKilledChange : public FolderOfThreeJobs, public ::testing::WithParamInterface<std::size_t> {};

// The steps of the first change tried before each second change.
std::vector<int> stepsTried(const Change& first, const Change& second, int steps) {
    std::vector<int> all;
    for (int n = 1; n <= steps; ++n) all.push_back(n);
    if (fullCross() || steps <= 4) return all;
    // The letter exchange after an exchange and after a restore: every third step.
    if (second.name == "Exchange" && (first.name == "Exchange" || first.name == "RestoreArchive")) {
        std::vector<int> every;
        for (int n = 1; n <= steps; n += 3) every.push_back(n);
        if (every.back() != steps) every.push_back(steps);
        return every;
    }
    // The first and last step, and two between chosen by the pair (the same in every run).
    unsigned seed = 2166136261u;
    for (char ch : first.name + "/" + second.name) seed = (seed ^ static_cast<unsigned char>(ch)) * 16777619u;
    std::vector<int> some = {1, steps};
    for (int k = 0; k < 2; ++k) {
        seed = seed * 1103515245u + 12345u;
        some.push_back(2 + static_cast<int>((seed >> 8) % static_cast<unsigned>(steps - 2)));
    }
    std::sort(some.begin(), some.end());
    some.erase(std::unique(some.begin(), some.end()), some.end());
    return some;
}

// The notices of the journals a killed change left: (undone, finished).
std::vector<std::pair<std::string, std::string>> leftNotices(const std::string& prog) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* file : {Common::FirstStartJournalFile, Common::CatalogJournalFile, Common::BackupJournalFile}) {
        try {
            if (auto j = Common::Journal::load(prog + file)) out.push_back({j->notice, j->finishedNotice});
        } catch (const std::exception&) {
            out.push_back({"", ""});  // a journal cut by the kill: nothing done yet
        }
    }
    return out;
}

TEST_P(ChangeAfterKilledChange, EveryJobBeforeOrAfterEachChange) {
    const Change& first = changes()[GetParam()];
    const State before = stateBefore();
    const std::optional<State> afterFirst = first.model(before);
    ASSERT_TRUE(afterFirst);

    // The first change whole, to count its steps; its result is the model's.
    const std::string whole = copyOfGolden();
    const Outcome w = runChange(first, whole, 0);
    ASSERT_EQ(w.code, 0) << w.err;
    ASSERT_GT(w.steps, 1);
    EXPECT_EQ(differences(whole, *afterFirst), "") << first.name << " alone";
    fs::remove_all(P(whole));

    int runs = 0;
    for (const Change& second : changes()) {
        for (int n : stepsTried(first, second, w.steps)) {
            SCOPED_TRACE(first.name + " killed at step " + std::to_string(n) + ", then " + second.name);
            const std::string root = copyOfGolden();
            const std::string prog = root + "/prog/";
            const Outcome killed = runChange(first, root, n);
            ASSERT_EQ(killed.code, ravo::test::kStoppedCode) << killed.err;
            const auto notices = leftNotices(prog);

            const Outcome next = runChange(second, root, 0);
            const Outcome start = runStart(root);
            EXPECT_EQ(start.code, 0) << "the start after: " << start.err;
            const Outcome again = runStart(root);
            EXPECT_EQ(again.code, 0) << "the start after that: " << again.err;
            EXPECT_EQ(again.err.find("told:"), std::string::npos) << "a second start found more: " << again.err;

            // Where the first change is before or after, with the second made over it (or refused
            // where it cannot be made).
            struct Candidate {
                State state;
                bool secondMade;
                bool firstDone;
            };
            std::vector<Candidate> candidates;
            for (const bool done : {false, true}) {
                const State& base = done ? *afterFirst : before;
                if (const std::optional<State> y = second.model(base)) candidates.push_back({*y, true, done});
                else candidates.push_back({base, false, done});
            }
            std::string why;
            std::optional<Candidate> matched;
            for (const Candidate& c : candidates) {
                const std::string d = differences(root, c.state);
                if (d.empty() && (!matched || c.secondMade == (next.code == 0))) matched = c;
                why += std::string(c.firstDone ? "\n  after the first: " : "\n  before the first: ") + d;
            }
            ASSERT_TRUE(matched) << why << "\n  the second said: " << next.err;
            EXPECT_EQ(next.code == 0, matched->secondMade) << "the second's exit " << next.code << ": " << next.err;

            // What the recovery of the killed change did was told, by the second change or the start.
            const std::string told = next.err + start.err;
            for (const auto& [undone, finished] : notices) {
                bool ok = undone.empty() && finished.empty();
                for (const Candidate& c : candidates) {
                    if (differences(root, c.state).empty()) {
                        const std::string& want = c.firstDone ? finished : undone;
                        ok = ok || want.empty() || told.find(want) != std::string::npos;
                    }
                }
                EXPECT_TRUE(ok) << "not told: \"" << undone << "\" / \"" << finished << "\"; told: " << told;
            }
            ++runs;
            fs::remove_all(P(root));
            if (HasFatalFailure()) return;
        }
    }
    std::printf("%s: %d steps, %d runs\n", first.name.c_str(), w.steps, runs);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangeAfterKilledChange, ::testing::Range<std::size_t>(0, changes().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) { return changes()[info.param].name; });

// ---- What a recovery tells, across a second kill ----

// How often text stands in out.
int timesIn(const std::string& out, const std::string& text) {
    int n = 0;
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++n;
    return n;
}

const Change& changeNamed(const std::string& name) {
    for (const Change& c : changes())
        if (c.name == name) return c;
    throw std::runtime_error("no change " + name);
}

// The first change killed where its journal holds words for the operator; then the second change
// (the job selection, the automatic backup, the catalogue, a restore: each of which recovers the
// first before its own change, and shows what it recovered only after) killed at each of its
// steps, or made whole; then a start, and another. The words of the first change's recovery are
// shown once in all: twice only where the second was killed exactly after showing them and
// before letting them go. With renamed, the folder is renamed before the starts (words kept
// by the second change are found under the folder's new name).
struct KillPair {
    const char* first;
    const char* second;
    bool renamed = false;
};

void PrintTo(const KillPair& p, std::ostream* os) {
    *os << p.first << " then " << p.second << (p.renamed ? ", the folder renamed" : "");
}

class NoticeAfterTwoKills : public FolderOfThreeJobs, public ::testing::WithParamInterface<KillPair> {};

// The steps of a change at which a kill leaves its journal holding words for the operator: the
// first such step and the last (undone and finished, where the change has both).
std::vector<int> stepsWithNotice(const Change& c, int steps, const std::function<std::string()>& copy) {
    const auto holdsNotice = [&](int n) {
        const std::string root = copy();
        const Outcome o = runChange(c, root, n);
        bool holds = false;
        if (o.code == ravo::test::kStoppedCode)
            for (const auto& [undone, finished] : leftNotices(root + "/prog/")) holds = holds || !undone.empty() || !finished.empty();
        fs::remove_all(P(root));
        return holds;
    };
    std::vector<int> out;
    for (int n = 1; n <= steps && out.empty(); ++n)
        if (holdsNotice(n)) out.push_back(n);
    for (int n = steps; n > (out.empty() ? 0 : out.front()); --n)
        if (holdsNotice(n)) {
            out.push_back(n);
            break;
        }
    return out;
}

TEST_P(NoticeAfterTwoKills, ShownOnce) {
    const Change& first = changeNamed(GetParam().first);
    const Change& second = changeNamed(GetParam().second);
    const std::string whole = copyOfGolden();
    const Outcome w = runChange(first, whole, 0);
    ASSERT_EQ(w.code, 0) << w.err;
    fs::remove_all(P(whole));
    const std::vector<int> firstSteps = stepsWithNotice(first, w.steps, [this] { return copyOfGolden(); });
    ASSERT_FALSE(firstSteps.empty()) << first.name << " never leaves a journal with words for the operator";

    int runs = 0, killedShowing = 0;
    for (int n : firstSteps) {
        // The steps of the second change made over the first one killed at n.
        const std::string counted = copyOfGolden();
        ASSERT_EQ(runChange(first, counted, n).code, ravo::test::kStoppedCode);
        const auto notices = leftNotices(counted + "/prog/");
        const Outcome secondWhole = runChange(second, counted, 0);
        fs::remove_all(P(counted));
        ASSERT_GT(secondWhole.steps, 0) << secondWhole.err;
        for (int m = 0; m <= secondWhole.steps; ++m) {
            SCOPED_TRACE(first.name + " killed at step " + std::to_string(n) + ", then " + second.name +
                         (m ? " killed at step " + std::to_string(m) : std::string(" whole")));
            const std::string root = copyOfGolden();
            ASSERT_EQ(runChange(first, root, n).code, ravo::test::kStoppedCode);
            const Outcome next = runChange(second, root, m);
            std::string startAt = root + "/prog/";
            if (GetParam().renamed) {
                startAt = root + "/renamed/";
                fs::rename(P(root + "/prog/"), P(startAt));
            }
            const Outcome start = runSubject(CRASH_SUBJECT, {"start", Q(startAt)}, 0);
            const Outcome again = runSubject(CRASH_SUBJECT, {"start", Q(startAt)}, 0);
            EXPECT_EQ(start.code, 0) << start.err;
            EXPECT_EQ(again.code, 0) << again.err;
            const std::string told = next.err + start.err + again.err;
            // Killed just after showing the words and before letting them go: shown again.
            const bool killedAfterShowing = next.err.find("(notice shown)") != std::string::npos;
            int times = 0;
            for (const auto& [undone, finished] : notices) {
                if (!undone.empty()) times += timesIn(told, undone);
                if (!finished.empty()) times += timesIn(told, finished);
            }
            if (killedAfterShowing) {
                ++killedShowing;
                EXPECT_TRUE(times == 1 || times == 2) << times << " times: " << told;
            } else {
                EXPECT_EQ(times, 1) << told;
            }
            EXPECT_EQ(again.err.find("told:"), std::string::npos) << "a second start found more: " << again.err;
            ++runs;
            fs::remove_all(P(root));
            if (HasFatalFailure()) return;
        }
    }
    std::printf("%s, then %s: %d runs, %d killed just after showing\n", first.name.c_str(), second.name.c_str(), runs,
                killedShowing);
    EXPECT_GT(killedShowing, 0) << "no run was killed between showing the words and letting them go";
}

INSTANTIATE_TEST_SUITE_P(Pairs, NoticeAfterTwoKills,
                         ::testing::Values(KillPair{"Exchange", "NewJobFolder"}, KillPair{"RestoreText", "AutomaticBackup"},
                                           KillPair{"DeletingBackup", "Create"}, KillPair{"Delete", "RestoreText"},
                                           KillPair{"Exchange", "NewJobFolder", true},
                                           KillPair{"DeletingBackup", "Create", true}),
                         [](const ::testing::TestParamInfo<KillPair>& info) {
                             return std::string(info.param.first) + "Then" + info.param.second +
                                    (info.param.renamed ? "ThenRenamed" : "");
                         });

// A restore or a deleting backup killed after its change was made, before it told its end (no
// journal left): the next start tells that it completed, once.
TEST_F(FolderOfThreeJobs, ChangeKilledAfterItsCommitIsToldAtTheNextStart) {
    const std::map<std::string, std::string> finishedText = {
        {"RestoreText", "中断していたリストアを完了させました。"},
        {"RestoreArchive", "中断していたリストアを完了させました。"},
        {"DeletingBackup", "中断していた、バックアップしてから元のデータを削除する処理を完了させました。"}};
    for (const auto& [name, text] : finishedText) {
        const Change& c = changeNamed(name);
        const std::string whole = copyOfGolden();
        const Outcome w = runChange(c, whole, 0);
        ASSERT_EQ(w.code, 0) << w.err;
        fs::remove_all(P(whole));
        const State after = *c.model(stateBefore());
        int tried = 0;
        // The last steps, back to the first that leaves a journal.
        for (int n = w.steps; n > 0; --n) {
            SCOPED_TRACE(name + " killed at step " + std::to_string(n));
            const std::string root = copyOfGolden();
            const Outcome killed = runChange(c, root, n);
            ASSERT_EQ(killed.code, ravo::test::kStoppedCode) << killed.err;
            if (fs::exists(P(root + "/prog/" + Common::BackupJournalFile))) {
                fs::remove_all(P(root));
                break;
            }
            const Outcome start = runStart(root);
            const Outcome again = runStart(root);
            EXPECT_EQ(differences(root, after), "");
            EXPECT_EQ(timesIn(start.err + again.err, text), 1) << start.err << again.err;
            EXPECT_EQ(again.err.find("told:"), std::string::npos) << again.err;
            ++tried;
            fs::remove_all(P(root));
        }
        EXPECT_GT(tried, 0) << name << " has no step after its change";
    }
}

// Two programs start at once over a change a process left: the one that recovered it holds its
// words while it shows them (held here just after showing, before letting them go), and the
// other does not show them too; nor does a start after both.
TEST_F(FolderOfThreeJobs, NoticeBeingShownByOneStartIsNotShownByAnother) {
    const Change& first = changeNamed("Delete");
    const std::string whole = copyOfGolden();
    const Outcome w = runChange(first, whole, 0);
    ASSERT_EQ(w.code, 0) << w.err;
    fs::remove_all(P(whole));
    const std::vector<int> steps = stepsWithNotice(first, w.steps, [this] { return copyOfGolden(); });
    ASSERT_FALSE(steps.empty());
    const auto startHeldAt = [](const std::string& root, const QString& at, const QString& log, QProcess& p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("RAVO_CRASH_AT", at);
        env.insert("RAVO_CRASH_STOP", "1");
        if (!log.isEmpty()) env.insert("RAVO_CRASH_LOG", log);
        p.setProcessEnvironment(env);
        p.start(CRASH_SUBJECT, {"start", Q(root + "/prog/")});
    };
    for (int n : steps) {
        SCOPED_TRACE(first.name + " killed at step " + std::to_string(n));
        // The step at which a start shows the words.
        const std::string counted = copyOfGolden();
        ASSERT_EQ(runChange(first, counted, n).code, ravo::test::kStoppedCode);
        const auto notices = leftNotices(counted + "/prog/");
        const QString log = Q(counted + "/steps.log");
        {
            QProcess p;
            startHeldAt(counted, "0", log, p);
            ASSERT_TRUE(p.waitForFinished(60000));
        }
        int shownAt = 0;
        {
            std::ifstream in(P(log.toStdString()));
            for (std::string line; std::getline(in, line);)
                if (line.find(" notice shown") != std::string::npos && !shownAt) shownAt = std::stoi(line);
        }
        fs::remove_all(P(counted));
        ASSERT_GT(shownAt, 0) << "the start shows nothing";

        const std::string root = copyOfGolden();
        ASSERT_EQ(runChange(first, root, n).code, ravo::test::kStoppedCode);
        QProcess held;
        startHeldAt(root, QString::number(shownAt), {}, held);
        std::string heldErr;
        for (int waited = 0; heldErr.find("stopped at step") == std::string::npos && waited < 600; ++waited) {
            held.waitForReadyRead(100);
            heldErr += held.readAllStandardError().toStdString();
        }
        ASSERT_NE(heldErr.find("stopped at step"), std::string::npos) << heldErr;
        const Outcome other = runStart(root);
        ::kill(static_cast<pid_t>(held.processId()), SIGCONT);
        ASSERT_TRUE(held.waitForFinished(60000));
        heldErr += held.readAllStandardError().toStdString();
        const Outcome again = runStart(root);
        EXPECT_EQ(other.code, 0) << other.err;
        EXPECT_EQ(other.err.find("told:"), std::string::npos) << "the other start showed it too: " << other.err;
        EXPECT_EQ(again.err.find("told:"), std::string::npos) << "a later start showed it again: " << again.err;
        int times = 0;
        for (const auto& [undone, finished] : notices) {
            if (!undone.empty()) times += timesIn(heldErr + other.err + again.err, undone);
            if (!finished.empty()) times += timesIn(heldErr + other.err + again.err, finished);
        }
        EXPECT_EQ(times, 1) << heldErr << other.err << again.err;
        fs::remove_all(P(root));
    }
}

// ---- A program folder reached by another path ----

// How the folder that a killed change worked through is reached afterwards: a link to it that
// is removed after the kill (the starts go through the folder's real path, then through the
// link once it is back), or the folder's own name, renamed after the kill and back again. Or,
// for the changes that move the jobs' backups: the folder copied beside itself (both copies
// share the parent's backup folder; a start in the copy, then in the original), or moved alone
// under another parent whose backup folder is another installation's.
// (MarkCopied: moved alone after the change's marks were copied into the other installation's
// backup folder; MarkedMarkCopied the same with the journal as the previous release wrote it, its
// mark recorded but not its backup folder. PreviousCopied, PreviousMovedAlone: copied or moved
// alone with the journal written as the release before that wrote it. Whole, MarkedWhole: the
// whole installation, the program folder with its backup folder, copied with its parent or
// moved, with today's journal and with the previous release's.)
enum class Way {
    Link,
    Renamed,
    Copied,
    MovedAlone,
    MarkCopied,
    PreviousCopied,
    PreviousMovedAlone,
    MarkedMarkCopied,
    Whole,
    MarkedWhole
};

bool fullMoved() {
    const char* v = std::getenv("RAVO_MOVED_FULL");
    return v && *v && std::string(v) != "0";
}

// The steps a change is killed at: every one with RAVO_MOVED_FULL=1, else about eight spread
// over the change (its first and last among them), the same in every run.
// Steps where a change once lost a job's rows this way (an emptied database with its copy
// beside it, parked folders left) are always among them.
std::vector<int> movedSteps(const std::string& change, int steps) {
    std::vector<int> out;
    const int stride = fullMoved() ? 1 : std::max(1, steps / 8);
    for (int n = 1; n <= steps; n += stride) out.push_back(n);
    static const std::map<std::string, std::vector<int>> known = {
        {"Exchange", {50}}, {"Rotation", {44, 72}}, {"Delete", {17}}};
    if (const auto it = known.find(change); it != known.end())
        for (int n : it->second)
            if (n <= steps) out.push_back(n);
    out.push_back(steps);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The databases of the program folder that hold no table (an emptied one left so).
std::string databasesWithoutTables(const std::string& prog) {
    std::string why;
    for (const auto& e : fs::recursive_directory_iterator(P(prog))) {
        const std::string n = S(e.path().filename());
        if (!e.is_regular_file() || n != "RAVOBASE.mdb") continue;
        try {
            dao::Workspace ws;
            dao::Database db = ws.OpenDatabase(S(e.path()));
            if (db.TableDefs().Count() == 0) why += S(e.path()) + " holds no table; ";
            db.Close();
        } catch (const std::exception& ex) {
            why += S(e.path()) + " does not open: " + ex.what() + "; ";
        }
    }
    return why;
}

// The states of a change (before, after) whose jobs the program folder holds (both where the
// change leaves the jobs as they are), with what differs when neither.
std::vector<const State*> sidesOf(const std::string& prog, const State& before, const State& after, std::string& why,
                                  bool owedAllowed = false) {
    std::vector<const State*> out;
    const std::string b = jobDifferences(prog, before, owedAllowed), a = jobDifferences(prog, after, owedAllowed);
    if (b.empty()) out.push_back(&before);
    if (a.empty()) out.push_back(&after);
    if (out.empty()) why = "\n  before: " + b + "\n  after: " + a;
    return out;
}

// Whether the backup folder holds the backups of one of the states (marks passed over with
// marksAllowed).
bool backupsOfOneOf(const std::string& backup, const std::vector<const State*>& sides, bool marksAllowed = false) {
    for (const State* s : sides)
        if (backupDifferences(backup, *s, marksAllowed).empty()) return true;
    return false;
}

// Each journal a killed change left in prog rewritten line by line: `kept` gives the line as
// it is to be written, or nothing to leave it out. False when it left none.
bool rewriteJournals(const std::string& prog,
                     const std::function<std::optional<std::string>(const std::string&)>& kept) {
    bool any = false;
    for (const char* file : {Common::CatalogJournalFile, Common::BackupJournalFile}) {
        const std::string path = prog + file;
        if (!fs::exists(P(path))) continue;
        std::ifstream in(P(path), std::ios::binary);
        std::string text, line;
        while (std::getline(in, line))
            if (const std::optional<std::string> k = kept(line)) text += *k + "\n";
        in.close();
        writeText(path, text);
        any = true;
    }
    return any;
}

// The journal a killed change left in prog written as the release before wrote it (its first
// line, no step begun, no mark nor backup folder recorded), its marks gone from the backup
// folder. False when it left none.
bool asPreviousRelease(const std::string& prog, const std::string& backup) {
    const bool any = rewriteJournals(prog, [](const std::string& line) -> std::optional<std::string> {
        if (line == "RAVO-JOURNAL 3") return std::string("RAVO-JOURNAL 2");
        if (line.rfind("begun ", 0) == 0 || line.rfind("mark ", 0) == 0 || line.rfind("root ", 0) == 0)
            return std::nullopt;
        return line;
    });
    for (const auto& e : fs::directory_iterator(P(backup)))
        if (isChangeMark(S(e.path().filename()))) fs::remove(e.path());
    return any;
}

// The journal a killed change left in prog written as the previous release wrote it: its mark
// recorded, the backup folder's identity not. False when it left none.
bool asMarkedPreviousRelease(const std::string& prog) {
    return rewriteJournals(prog, [](const std::string& line) -> std::optional<std::string> {
        if (line.rfind("root ", 0) == 0) return std::nullopt;
        return line;
    });
}

// The folders that told words name (「…/」) and that do not exist.
std::string missingFoldersNamed(const std::string& told) {
    std::string missing;
    for (std::size_t at = told.find("「"); at != std::string::npos; at = told.find("「", at + 1)) {
        const std::size_t from = at + std::string("「").size(), to = told.find("」", from);
        if (to == std::string::npos) break;
        const std::string named = told.substr(from, to - from);
        if (!named.empty() && named.front() == '/' && named.back() == '/' && !fs::is_directory(P(named)))
            missing += named + "; ";
    }
    return missing;
}

// Every path below root with its size (a folder's -1): what a start elsewhere must not touch.
std::map<std::string, std::intmax_t> snapshot(const std::string& root) {
    std::map<std::string, std::intmax_t> out;
    for (const auto& e : fs::recursive_directory_iterator(P(root))) {
        const std::string rel = S(e.path()).substr(root.size());
        out[rel] = e.is_regular_file() ? static_cast<std::intmax_t>(e.file_size()) : -1;
    }
    return out;
}

class ChangeKilledInMovedFolder : public FolderOfThreeJobs,
                                  public ::testing::WithParamInterface<std::tuple<std::size_t, Way>> {
protected:
    // The change killed at each sampled step, then the folder copied beside itself (or moved
    // alone under a parent holding another installation's marked backups, the change's marks
    // copied there or not) and started there. Every start succeeds; every job is before or after
    // the change, and its backup with it once a start has acted on the backup folder; a start
    // that leaves a backup folder as it is (another copy's or another installation's) names it;
    // the other installation's backups are untouched; a second start finds nothing more. A folder
    // moved alone is then moved back and started at home: what was owed to its own backup folder
    // is done and told, every job's backup is under its own letter, nothing is left.
    // With a journal of the release before (previous): no backup is swapped (a backup folder left
    // as the journal cannot tell is named), and nothing is owed.
    void backupSharedOrForeign(const Change& change, Way way, int steps, const State& before, const State& after) {
        const bool previous = way == Way::PreviousCopied || way == Way::PreviousMovedAlone;
        const bool copied = way == Way::Copied || way == Way::PreviousCopied;
        int runs = 0;
        for (int n : movedSteps(change.name, steps)) {
            SCOPED_TRACE(change.name + " killed at step " + std::to_string(n));
            const std::string root = copyOfGolden();
            const std::string prog = root + "/prog/";
            const std::string backup = root + "/VandrelBackUp/";
            const Outcome killed = runChange(change, root, n);
            ASSERT_EQ(killed.code, ravo::test::kStoppedCode) << killed.err;
            if ((previous && !asPreviousRelease(prog, backup)) ||
                (way == Way::MarkedMarkCopied && !asMarkedPreviousRelease(prog))) {
                fs::remove_all(P(root));
                continue;
            }
            const auto notices = leftNotices(prog);
            const auto start = [](const std::string& at) { return runSubject(CRASH_SUBJECT, {"start", Q(at)}, 0); };

            if (copied) {
                // A safety copy beside the folder, then a start in it, then one in the original.
                const std::string copy = root + "/prog copy/";
                fs::copy(P(prog), P(copy), fs::copy_options::recursive);
                const Outcome inCopy = start(copy);
                EXPECT_EQ(inCopy.code, 0) << "the start in the copy: " << inCopy.err;
                std::string why;
                const std::vector<const State*> copySides = sidesOf(copy, before, after, why);
                EXPECT_FALSE(copySides.empty()) << "the copy after its start" << why;
                // A backup folder the copy's start left mid-change (the original's to carry on;
                // its mark apart) is named.
                if (!copySides.empty() && !backupsOfOneOf(backup, copySides, true)) {
                    EXPECT_NE(inCopy.err.find(backup), std::string::npos)
                        << "the backup folder left as it is, unnamed: " << backupDifferences(backup, *copySides[0])
                        << "\n  told: " << inCopy.err;
                }
                const Outcome inOriginal = start(prog);
                EXPECT_EQ(inOriginal.code, 0) << "the start in the original: " << inOriginal.err;
                std::vector<const State*> sides = sidesOf(prog, before, after, why);
                EXPECT_FALSE(sides.empty()) << "the original after its start" << why;
                std::erase_if(sides, [&](const State* s) {
                    return std::find(copySides.begin(), copySides.end(), s) == copySides.end();
                });
                EXPECT_FALSE(sides.empty()) << "the copy and the original went different ways";
                // (A journal of the release before may leave the backups as they stand where its
                // names cannot tell: never moved, and named.)
                const bool named = (inCopy.err + inOriginal.err).find("バックアップフォルダ「" + backup) != std::string::npos;
                EXPECT_TRUE(backupsOfOneOf(backup, sides) || (previous && named && backupsOfOneOf(backup, {&before, &after})))
                    << "the backups after both starts: " << backupDifferences(backup, before) << " / "
                    << backupDifferences(backup, after) << "\n  told: " << inCopy.err << inOriginal.err;
                // Where they stand under other jobs' letters, the words say whose backup stands
                // where and how to put them right.
                if (previous && !sides.empty() && !backupsOfOneOf(backup, sides)) {
                    const std::string told = inCopy.err + inOriginal.err;
                    EXPECT_NE(told.find("のバックアップがあります"), std::string::npos) << "whose backup stands where: " << told;
                    EXPECT_NE(told.find("をそれぞれ選んでメインメニューを終了すると"), std::string::npos) << told;
                }
                for (const std::string& at : {copy, prog}) {
                    const Outcome again = start(at);
                    EXPECT_EQ(again.code, 0) << at << ": " << again.err;
                    EXPECT_EQ(again.err.find("told:"), std::string::npos) << at << " found more: " << again.err;
                }
                EXPECT_EQ(databasesWithoutTables(copy), "");
            } else {
                // Another installation beside: its program folder gone, its backups marked as its own.
                const std::string other = root + "/other/";
                const std::string otherBackup = other + "VandrelBackUp/";
                for (const char* b : {"A", "B", "C"}) {
                    fs::create_directories(P(otherBackup + b + "/bin_data"));
                    writeText(otherBackup + b + "/who.txt", std::string("other ") + b);
                    writeText(otherBackup + b + "/bin_data/who.txt", std::string("other ") + b);
                }
                State others;
                for (char b : {'A', 'B', 'C'})
                    others.backups[b] = Backup{std::string("other ") + b, std::string("other ") + b};
                // The change's marks copied there with its backups' names (by hand, or a tool).
                if (way == Way::MarkCopied || way == Way::MarkedMarkCopied)
                    for (const auto& e : fs::directory_iterator(P(backup)))
                        if (isChangeMark(S(e.path().filename())))
                            fs::copy_file(e.path(), P(otherBackup + S(e.path().filename())));
                const bool marksThere = way == Way::MarkCopied || way == Way::MarkedMarkCopied;
                const std::string moved = other + "prog/";
                fs::rename(P(prog), P(moved));
                const Outcome first = start(moved);
                EXPECT_EQ(first.code, 0) << "the start in the moved folder: " << first.err;
                std::string why;
                const std::vector<const State*> sides = sidesOf(moved, before, after, why, true);
                EXPECT_FALSE(sides.empty()) << "after the start" << why;
                EXPECT_EQ(backupDifferences(otherBackup, others, marksThere), "") << "the other installation's backups";
                // The backup folder left behind is as the kill left it; the start names the one
                // beside it that it leaves alone when the change had anything left there. (A
                // journal of the release before, which records no backup folder, names it where
                // the names there are not as it left its own; where they are, it removes only
                // names of its own making, none of which the other installation has.)
                if (!previous && !sides.empty() && !backupsOfOneOf(backup, sides, true)) {
                    EXPECT_NE(first.err.find(otherBackup), std::string::npos)
                        << "the backup folder beside is not named; told: " << first.err;
                }
                // What was done is told in the change's own words.
                for (const auto& [undone, finished] : notices) {
                    if (sides.size() != 1) break;
                    const std::string& told = sides[0] == &after ? finished : undone;
                    if (!told.empty()) {
                        EXPECT_NE(first.err.find(told), std::string::npos) << "not told: " << told << "; told: " << first.err;
                    }
                }
                bool owed = false;
                for (const auto& e : fs::directory_iterator(P(moved))) owed = owed || isOwedJournal(S(e.path().filename()));
                // Every later start asks about the steps still owed, naming the owed journal, and
                // sends the office to no folder that does not exist.
                for (int k = 0; k < 2; ++k) {
                    const Outcome again = start(moved);
                    EXPECT_EQ(again.code, 0) << again.err;
                    EXPECT_EQ(again.err.find("told:"), std::string::npos) << "the second start found more: " << again.err;
                    EXPECT_EQ(again.err.find("asked: ") != std::string::npos, owed) << again.err;
                    EXPECT_EQ(missingFoldersNamed(first.err + again.err), "") << first.err << again.err;
                }
                EXPECT_EQ(backupDifferences(otherBackup, others, marksThere), "") << "the other installation's backups";
                EXPECT_EQ(databasesWithoutTables(moved), "");

                // Back home: what the change owed its own backup folder is done there, and told.
                EXPECT_FALSE(previous && owed) << "a journal of the release before left steps owed";
                fs::rename(P(moved), P(prog));
                if (!previous) {
                    const Outcome home = start(prog);
                    EXPECT_EQ(home.code, 0) << "the start back home: " << home.err;
                    const std::vector<const State*> homeSides = sidesOf(prog, before, after, why);
                    EXPECT_FALSE(homeSides.empty()) << "back home" << why;
                    EXPECT_TRUE(backupsOfOneOf(backup, homeSides))
                        << "the backups back home: " << backupDifferences(backup, before) << " / "
                        << backupDifferences(backup, after) << "\n  told: " << first.err << home.err;
                    if (owed) {
                        EXPECT_NE(home.err.find("残っていたバックアップフォルダ「" + backup + "」での手順"), std::string::npos)
                            << "the start back home does not say what it finished; told: " << home.err;
                    }
                    EXPECT_EQ(home.err.find("asked: "), std::string::npos) << home.err;
                    const Outcome homeAgain = start(prog);
                    EXPECT_EQ(homeAgain.code, 0) << homeAgain.err;
                    EXPECT_EQ(homeAgain.err.find("told:"), std::string::npos) << "home found more: " << homeAgain.err;
                    EXPECT_EQ(homeAgain.err.find("asked: "), std::string::npos) << homeAgain.err;
                    EXPECT_EQ(backupDifferences(otherBackup, others, marksThere), "") << "the other installation's backups";
                }
            }
            ++runs;
            fs::remove_all(P(root));
            if (HasFailure()) return;
        }
        std::printf("%s: %d steps, %d runs\n", change.name.c_str(), steps, runs);
    }

    // The change killed at each sampled step, then the whole installation (the program folder
    // with its backup folder) copied with its parent while the original stands, copied while
    // the original is gone, and moved (its parent renamed); or the change made through a link to
    // the parent that is gone before the start; a start in each. Every start
    // succeeds and takes its own backup folder as the change's: every job and every backup is
    // wholly before or after the change, under its own letter, no owed journal nor mark is left,
    // what was done is told in the change's words, and no word names a folder that does not
    // exist; a start in a copy touches nothing of the original; a second start finds nothing.
    void wholeInstallation(const Change& change, bool markedPrevious, int steps, const State& before,
                           const State& after) {
        int runs = 0;
        for (int n : movedSteps(change.name, steps)) {
            SCOPED_TRACE(change.name + " killed at step " + std::to_string(n));
            const std::string first = copyOfGolden();
            const Outcome killed = runChange(change, first, n);
            ASSERT_EQ(killed.code, ravo::test::kStoppedCode) << killed.err;
            if (markedPrevious && !asMarkedPreviousRelease(first + "/prog/")) {
                fs::remove_all(P(first));
                continue;
            }
            auto notices = leftNotices(first + "/prog/");
            const std::string kept = first + " copy", gone = first + " copy 2", moved = first + " moved";
            fs::copy(P(first), P(kept), fs::copy_options::recursive);
            fs::copy(P(first), P(gone), fs::copy_options::recursive);
            const auto startIn = [&](const std::string& root, const char* how) {
                SCOPED_TRACE(how);
                const std::string prog = root + "/prog/", backup = root + "/VandrelBackUp/";
                const Outcome o = runSubject(CRASH_SUBJECT, {"start", Q(prog)}, 0);
                EXPECT_EQ(o.code, 0) << o.err;
                const std::string asBefore = differences(root, before), asAfter = differences(root, after);
                EXPECT_TRUE(asBefore.empty() || asAfter.empty())
                    << "jobs and backups\n  before: " << asBefore << "\n  after: " << asAfter << "\n  told: " << o.err;
                EXPECT_EQ(databasesWithoutTables(prog), "");
                EXPECT_EQ(missingFoldersNamed(o.err), "") << "told: " << o.err;
                for (const auto& [undone, finished] : notices) {
                    if (asBefore.empty() == asAfter.empty()) break;
                    const std::string& told = asAfter.empty() ? finished : undone;
                    if (!told.empty()) {
                        EXPECT_NE(o.err.find(told), std::string::npos) << "not told: " << told << "; told: " << o.err;
                    }
                }
                const Outcome again = runSubject(CRASH_SUBJECT, {"start", Q(prog)}, 0);
                EXPECT_EQ(again.code, 0) << again.err;
                EXPECT_EQ(again.err.find("told:"), std::string::npos) << "the second start found more: " << again.err;
            };
            const auto untouched = snapshot(first);
            startIn(kept, "copied with its parent, the original kept");
            EXPECT_TRUE(snapshot(first) == untouched) << "the start in the copy touched the original";
            fs::rename(P(first), P(moved));
            startIn(gone, "copied with its parent, the original gone");
            startIn(moved, "moved, its parent renamed");
            // The change made through a link to the parent, the link gone before the start.
            const std::string reached = copyOfGolden(), link = reached + " link";
            fs::create_directory_symlink(P(reached), P(link));
            const Outcome throughLink = runSubject(change.backupProgram ? BACKUP_SUBJECT : CRASH_SUBJECT, change.args(link), n);
            ASSERT_EQ(throughLink.code, ravo::test::kStoppedCode) << throughLink.err;
            fs::remove(P(link));
            if (!markedPrevious || asMarkedPreviousRelease(reached + "/prog/")) {
                notices = leftNotices(reached + "/prog/");
                startIn(reached, "made through a link to its parent, the link gone");
            }
            ++runs;
            for (const std::string& r : {kept, gone, moved, reached}) fs::remove_all(P(r));
            if (HasFailure()) return;
        }
        std::printf("%s: %d steps, %d runs\n", change.name.c_str(), steps, runs);
    }
};

// Each journalled change runs through the folder reached by another path and is killed at a
// step; the link goes (or the folder is renamed) and a start runs through the real path; the link
// comes back (or the old name) and a start runs again. After each start every job is as before
// or as after the change (none mixed, no database without tables), the first start tells what
// it did in the words of the change as it is found (finished or undone) and the second finds
// nothing more; every start succeeds.
TEST_P(ChangeKilledInMovedFolder, EveryJobBeforeOrAfterWhereverTheFolderIsFound) {
    const auto [index, way] = GetParam();
    const Change& change = changes()[index];
    const State before = stateBefore();
    const std::optional<State> after = change.model(before);
    ASSERT_TRUE(after);

    const std::string whole = copyOfGolden();
    const Outcome w = runChange(change, whole, 0);
    ASSERT_EQ(w.code, 0) << w.err;
    ASSERT_GT(w.steps, 1);
    fs::remove_all(P(whole));

    if (way == Way::Whole || way == Way::MarkedWhole) {
        wholeInstallation(change, way == Way::MarkedWhole, w.steps, before, *after);
        return;
    }
    if (way != Way::Link && way != Way::Renamed) {
        backupSharedOrForeign(change, way, w.steps, before, *after);
        return;
    }

    int runs = 0;
    for (int n : movedSteps(change.name, w.steps)) {
        SCOPED_TRACE(change.name + " killed at step " + std::to_string(n));
        const std::string root = copyOfGolden();
        const std::string real = root + "/prog/";
        // The path the change works through: the link, or the folder's name before the rename.
        const std::string link = root + "/link";
        const std::string moved = root + "/moved/";
        if (way == Way::Link) fs::create_directory_symlink(P(real), P(link));
        const std::string through = way == Way::Link ? link + "/" : real;
        QStringList args = change.args(root);
        for (QString& a : args)
            if (a == Q(real)) a = Q(through);
        const Outcome killed = runSubject(change.backupProgram ? BACKUP_SUBJECT : CRASH_SUBJECT, args, n);
        ASSERT_EQ(killed.code, ravo::test::kStoppedCode) << killed.err;
        const auto notices = leftNotices(real);

        // The link gone (the folder renamed): a start through the folder's own path.
        if (way == Way::Link) fs::remove(P(link));
        else fs::rename(P(real), P(moved));
        const std::string startAt = way == Way::Link ? real : moved;
        const Outcome first = runSubject(CRASH_SUBJECT, {"start", Q(startAt)}, 0);
        EXPECT_EQ(first.code, 0) << "the start through the real path: " << first.err;
        if (way == Way::Renamed) fs::rename(P(moved), P(real));

        const std::string asBefore = differences(root, before);
        const std::string asAfter = differences(root, *after);
        EXPECT_TRUE(asBefore.empty() || asAfter.empty())
            << "after the first start\n  before: " << asBefore << "\n  after: " << asAfter;
        EXPECT_EQ(databasesWithoutTables(real), "");
        // What was told is what was done: the words of the change as it is found.
        for (const auto& [undone, finished] : notices) {
            if (asBefore.empty() == asAfter.empty()) break;
            const std::string& told = asAfter.empty() ? finished : undone;
            const std::string& untrue = asAfter.empty() ? undone : finished;
            if (!told.empty()) {
                EXPECT_NE(first.err.find(told), std::string::npos) << "not told: " << told << "; told: " << first.err;
            }
            if (!untrue.empty()) {
                EXPECT_EQ(first.err.find(untrue), std::string::npos) << "told untrue: " << first.err;
            }
        }

        // The link back (the old name): a start through it finds nothing more to do.
        if (way == Way::Link) fs::create_directory_symlink(P(real), P(link));
        const Outcome second = runSubject(CRASH_SUBJECT, {"start", Q(through)}, 0);
        EXPECT_EQ(second.code, 0) << "the start through the link: " << second.err;
        EXPECT_EQ(second.err.find("told:"), std::string::npos) << "the second start found more: " << second.err;
        if (way == Way::Link) fs::remove(P(link));
        EXPECT_EQ(differences(root, asBefore.empty() ? before : *after), "") << "after the second start";
        EXPECT_EQ(databasesWithoutTables(real), "");
        ++runs;
        fs::remove_all(P(root));
        if (HasFailure()) return;
    }
    std::printf("%s: %d steps, %d runs\n", change.name.c_str(), w.steps, runs);
}

std::string wayName(const ::testing::TestParamInfo<std::tuple<std::size_t, Way>>& info) {
    static const char* names[] = {"ThroughALink",
                                  "Renamed",
                                  "CopiedBesideItself",
                                  "MovedAloneBesideAnotherBackupFolder",
                                  "MovedAloneWithItsMarksCopiedThere",
                                  "PreviousReleaseJournalCopiedBesideItself",
                                  "PreviousReleaseJournalMovedAlone",
                                  "MarkedPreviousReleaseJournalMovedAloneWithItsMarksCopiedThere",
                                  "WholeInstallationCopiedOrMoved",
                                  "MarkedPreviousReleaseJournalWholeInstallationCopiedOrMoved"};
    return changes()[std::get<0>(info.param)].name + names[static_cast<int>(std::get<1>(info.param))];
}

std::size_t changeIndex(const std::string& name) {
    for (std::size_t i = 0; i < changes().size(); ++i)
        if (changes()[i].name == name) return i;
    throw std::runtime_error("no change " + name);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangeKilledInMovedFolder,
    ::testing::Combine(::testing::Range<std::size_t>(0, changes().size()), ::testing::Values(Way::Link, Way::Renamed)),
    wayName);

// The changes that move, remove or write the jobs' backups.
INSTANTIATE_TEST_SUITE_P(
    BackupChanges, ChangeKilledInMovedFolder,
    ::testing::Combine(::testing::Values(changeIndex("Exchange"), changeIndex("Rotation"), changeIndex("Delete"),
                                         changeIndex("AutomaticBackup")),
                       ::testing::Values(Way::Copied, Way::MovedAlone, Way::MarkCopied, Way::PreviousCopied,
                                         Way::PreviousMovedAlone, Way::MarkedMarkCopied, Way::Whole,
                                         Way::MarkedWhole)),
    wayName);

// A letter change killed while a backup is parked ("B_WORK" in the backup folder), the parked
// backup then gone (removed by hand, or moved on by another copy's start): the next start
// neither counts the parked step done nor never made. It finishes or undoes the jobs, names the
// backup folder and the missing name and says what to do, and a start after it finds nothing more.
TEST_F(FolderOfThreeJobs, ParkedBackupGoneEndsTheBackupFolderRecoveryInWords) {
    for (const char* name : {"Exchange", "Rotation"}) {
        const Change& change = changeNamed(name);
        const State before = stateBefore();
        const State after = *change.model(before);
        const std::string whole = copyOfGolden();
        const Outcome w = runChange(change, whole, 0);
        ASSERT_EQ(w.code, 0) << w.err;
        fs::remove_all(P(whole));
        int tried = 0;
        for (int n : movedSteps(change.name, w.steps)) {
            SCOPED_TRACE(change.name + " killed at step " + std::to_string(n));
            const std::string root = copyOfGolden();
            const std::string backup = root + "/VandrelBackUp/";
            ASSERT_EQ(runChange(change, root, n).code, ravo::test::kStoppedCode);
            std::string parked;
            for (const auto& e : fs::directory_iterator(P(backup))) {
                const std::string f = S(e.path().filename());
                if (f.size() > 5 && f.substr(f.size() - 5) == "_WORK") parked = f;
            }
            if (parked.empty() || !fs::exists(P(root + "/prog/" + Common::CatalogJournalFile))) {
                fs::remove_all(P(root));
                continue;
            }
            fs::remove_all(P(backup + parked));
            const Outcome first = runStart(root);
            EXPECT_EQ(first.code, 0) << first.err;
            std::string why;
            EXPECT_FALSE(sidesOf(root + "/prog/", before, after, why).empty()) << why;
            EXPECT_NE(first.err.find(backup + parked), std::string::npos) << first.err;
            EXPECT_NE(first.err.find("取り直されます"), std::string::npos) << first.err;
            const Outcome again = runStart(root);
            EXPECT_EQ(again.code, 0) << again.err;
            EXPECT_EQ(again.err.find("told:"), std::string::npos) << again.err;
            for (const auto& e : fs::directory_iterator(P(backup)))
                EXPECT_FALSE(isChangeMark(S(e.path().filename()))) << "the change's mark is left";
            ++tried;
            fs::remove_all(P(root));
            if (HasFailure()) return;
        }
        EXPECT_GT(tried, 0) << name << " was never killed with a backup parked";
    }
}

// A letter change killed, its program folder then moved alone beside another installation: the
// steps owed to its own backup folder are asked about at every start, and the office's answer
// gives them up: the owed journal goes, nothing else in either backup folder is touched, and
// later starts ask nothing. Moved back home, the start leaves the parked backups as they were
// named (only the change's mark goes) and asks nothing either.
TEST_F(FolderOfThreeJobs, StepsOwedToABackupFolderElsewhereAreGivenUpByTheOfficesAnswer) {
    const Change& change = changeNamed("Rotation");
    const std::string whole = copyOfGolden();
    const Outcome w = runChange(change, whole, 0);
    ASSERT_EQ(w.code, 0) << w.err;
    fs::remove_all(P(whole));
    int tried = 0;
    for (int n : movedSteps(change.name, w.steps)) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        const std::string root = copyOfGolden();
        const std::string prog = root + "/prog/", backup = root + "/VandrelBackUp/";
        ASSERT_EQ(runChange(change, root, n).code, ravo::test::kStoppedCode);
        const std::string other = root + "/other/", moved = other + "prog/";
        fs::create_directories(P(other + "VandrelBackUp/A"));
        writeText(other + "VandrelBackUp/A/who.txt", "other A");
        fs::rename(P(prog), P(moved));
        const auto start = [](const std::string& at, bool giveUp) {
            QStringList args = {"start", Q(at)};
            if (giveUp) args << "giveup";
            return runSubject(CRASH_SUBJECT, args, 0);
        };
        const Outcome first = start(moved, false);
        EXPECT_EQ(first.code, 0) << first.err;
        std::string owed;
        for (const auto& e : fs::directory_iterator(P(moved)))
            if (isOwedJournal(S(e.path().filename()))) owed = S(e.path());
        if (owed.empty()) {
            fs::remove_all(P(root));
            continue;
        }
        const auto homeBackups = snapshot(backup), otherBackups = snapshot(other + "VandrelBackUp/");
        const Outcome kept = start(moved, false);
        EXPECT_NE(kept.err.find("asked: "), std::string::npos) << kept.err;
        EXPECT_NE(kept.err.find("「" + owed + "」"), std::string::npos) << kept.err;
        EXPECT_TRUE(fs::exists(P(owed)));
        const Outcome givenUp = start(moved, true);
        EXPECT_NE(givenUp.err.find("said: " + Common::owedGivenUpText(owed)), std::string::npos) << givenUp.err;
        EXPECT_FALSE(fs::exists(P(owed)));
        EXPECT_FALSE(fs::exists(P(owed + ".lock")));
        EXPECT_TRUE(snapshot(backup) == homeBackups) << "the backup folder the change began in was touched";
        EXPECT_TRUE(snapshot(other + "VandrelBackUp/") == otherBackups) << "the other installation's backups were touched";
        const Outcome after = start(moved, false);
        EXPECT_EQ(after.err.find("asked: "), std::string::npos) << after.err;
        EXPECT_EQ(after.err.find("told:"), std::string::npos) << after.err;
        // Back home: the parked backups stay as they were named; the change's mark goes.
        fs::rename(P(moved), P(prog));
        const Outcome home = start(prog, false);
        EXPECT_EQ(home.code, 0) << home.err;
        EXPECT_EQ(home.err.find("asked: "), std::string::npos) << home.err;
        auto withoutMarks = homeBackups;
        std::erase_if(withoutMarks, [](const auto& e) { return isChangeMark(e.first); });
        EXPECT_TRUE(snapshot(backup) == withoutMarks) << "the backups back home differ from what was named";
        ++tried;
        fs::remove_all(P(root));
        if (HasFailure()) return;
    }
    EXPECT_GT(tried, 0) << "the rotation never left steps owed";
}

// A journal of an earlier release (its paths written whole) found in the program folder under a
// new name: the start names it and says that giving the folder its name back carries it out,
// touching nothing; under its old name a start carries it out.
TEST_F(FolderOfThreeJobs, EarlierReleaseJournalInARenamedFolderSaysToGiveTheNameBack) {
    const std::string root = copyOfGolden();
    const std::string prog = root + "/prog/", renamed = root + "/renamed/";
    fs::create_directories(P(prog + "stray"));
    const auto hex = [](const std::string& t) {
        std::string h;
        for (unsigned char ch : t) h += "0123456789abcdef"[ch >> 4], h += "0123456789abcdef"[ch & 15];
        return h;
    };
    writeText(prog + Common::CatalogJournalFile, "RAVO-JOURNAL 1\nstate commit\ndone 0\nop 0 " + hex(prog + "stray") + " " +
                                                      hex(prog + "stray_WORK") + "    0\nend\n");
    fs::rename(P(prog), P(renamed));
    const Outcome there = runSubject(CRASH_SUBJECT, {"start", Q(renamed)}, 0);
    EXPECT_NE(there.code, 0);
    EXPECT_NE(there.err.find(renamed + Common::CatalogJournalFile), std::string::npos) << there.err;
    EXPECT_NE(there.err.find("プログラムフォルダの名前を「" + prog + "」に戻して起動すると続きを行います。"), std::string::npos)
        << there.err;
    EXPECT_TRUE(fs::exists(P(renamed + "stray")));
    EXPECT_TRUE(fs::exists(P(renamed + Common::CatalogJournalFile)));

    fs::rename(P(renamed), P(prog));
    const Outcome back = runSubject(CRASH_SUBJECT, {"start", Q(prog)}, 0);
    EXPECT_EQ(back.code, 0) << back.err;
    EXPECT_TRUE(fs::exists(P(prog + "stray_WORK")));
    EXPECT_FALSE(fs::exists(P(prog + Common::CatalogJournalFile)));
    fs::remove_all(P(root));
}

// A journal of the release before (paths relative to its folders, no mark in the backup folder)
// that moves a backup, found in the folder under a new name: carried out as before, the backup
// folder's step with the rest.
TEST_F(FolderOfThreeJobs, PreviousReleaseJournalIsCarriedOutAsBefore) {
    const std::string root = copyOfGolden();
    const std::string prog = root + "/prog/", renamed = root + "/renamed/";
    const auto hex = [](const std::string& t) {
        std::string h;
        for (unsigned char ch : t) h += "0123456789abcdef"[ch >> 4], h += "0123456789abcdef"[ch & 15];
        return h;
    };
    fs::create_directories(P(prog + "stray"));
    writeText(prog + Common::CatalogJournalFile, "RAVO-JOURNAL 2\nstate commit \ndone 0000000000\nop 0 " + hex("Pstray") +
                                                      " " + hex("Pstray_WORK") + "    0 1\nop 0 " + hex("BC") + " " +
                                                      hex("BC_WORK") + "    0 1\nend\n");
    fs::rename(P(prog), P(renamed));
    const Outcome there = runSubject(CRASH_SUBJECT, {"start", Q(renamed)}, 0);
    EXPECT_EQ(there.code, 0) << there.err;
    EXPECT_TRUE(fs::exists(P(renamed + "stray_WORK")));
    EXPECT_TRUE(fs::exists(P(root + "/VandrelBackUp/C_WORK")));
    EXPECT_FALSE(fs::exists(P(renamed + Common::CatalogJournalFile)));
    fs::remove_all(P(root));
}

// A journal or a mark that is no regular file of a sane size (a FIFO, a link to a device, a huge
// file), or a mark naming such a journal as its holder: every start, automatic backup and
// catalogue change of the folder refuses in words naming it, and returns (one that waited would
// be stopped by the test's time limit); the killed change's journal stays for a start after the
// file is mended.
TEST_F(FolderOfThreeJobs, HostileJournalsAndMarksAreRefusedInWords) {
    const Change& exchange = changeNamed("Exchange");
    const auto markIn = [](const std::string& backup) {
        for (const auto& e : fs::directory_iterator(P(backup)))
            if (isChangeMark(S(e.path().filename()))) return S(e.path());
        return std::string();
    };
    // The first step of the letter exchange at which its journal and its mark stand.
    int marked = 0;
    for (int n = 1; n < 40 && !marked; ++n) {
        const std::string root = copyOfGolden();
        ASSERT_EQ(runChange(exchange, root, n).code, ravo::test::kStoppedCode);
        if (fs::exists(P(root + "/prog/" + Common::CatalogJournalFile)) && !markIn(root + "/VandrelBackUp/").empty())
            marked = n;
        fs::remove_all(P(root));
    }
    ASSERT_GT(marked, 0) << "the exchange never leaves its mark";

    enum class Kind { Fifo, DeviceLink, Huge };
    const auto makeHostile = [](const std::string& path, Kind kind, std::uintmax_t huge) {
        fs::remove(P(path));
        if (kind == Kind::Fifo) {
            ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
        } else if (kind == Kind::DeviceLink) {
            fs::create_symlink("/dev/zero", P(path));
        } else {
            std::ofstream(P(path)).close();
            fs::resize_file(P(path), huge);  // (sparse: nothing written)
        }
    };
    enum class Place { Journal, Mark, Holder };
    for (const Place place : {Place::Journal, Place::Mark, Place::Holder}) {
        for (const Kind kind : {Kind::Fifo, Kind::DeviceLink, Kind::Huge}) {
            const std::string root = copyOfGolden();
            const std::string prog = root + "/prog/", backup = root + "/VandrelBackUp/";
            const std::string journal = prog + Common::CatalogJournalFile;
            std::string hostile;
            if (place == Place::Journal) {
                hostile = journal;
                makeHostile(hostile, kind, Common::JournalSizeLimit + 1);
            } else {
                ASSERT_EQ(runChange(exchange, root, marked).code, ravo::test::kStoppedCode);
                const std::string mark = markIn(backup);
                if (place == Place::Mark) {
                    hostile = mark;
                    makeHostile(hostile, kind, Common::MarkSizeLimit + 1);
                } else {
                    // The mark names a journal of a copy beside (as if held by it) that is no journal.
                    hostile = root + "/prog copy/" + Common::CatalogJournalFile;
                    fs::create_directories(P(root + "/prog copy"));
                    makeHostile(hostile, kind, Common::JournalSizeLimit + 1);
                    std::string hex;
                    for (unsigned char ch : hostile) hex += "0123456789abcdef"[ch >> 4], hex += "0123456789abcdef"[ch & 15];
                    writeText(mark, "RAVO-BACKUP-MARK\njournal " + hex + "\n");
                }
            }
            const std::string why = kind == Kind::Huge ? "」は大きすぎる" : "」は通常のファイルではない";
            for (const QStringList& args : {QStringList{"start", Q(prog)}, QStringList{"autobackup", Q(prog), "A"},
                                            QStringList{"xupdate", Q(prog), "0"}}) {
                SCOPED_TRACE(hostile + " (" + std::to_string(static_cast<int>(kind)) + "), " + args[0].toStdString());
                const Outcome o = runSubject(CRASH_SUBJECT, args, 0);
                EXPECT_EQ(o.code, 1) << o.err;
                EXPECT_NE(o.err.find("「" + hostile + why), std::string::npos) << o.err;
                EXPECT_TRUE(fs::exists(fs::symlink_status(P(hostile))));
                EXPECT_TRUE(fs::exists(fs::symlink_status(P(journal))));
            }
            fs::remove_all(P(root));
            if (HasFailure()) return;
        }
    }
}

// What a folder holds, entry by entry (a file with its bytes), lock files apart: what a refused
// start must leave as it found.
std::map<std::string, std::string> treeOf(const std::string& root) {
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(P(root))) {
        const std::string rel = S(e.path()).substr(root.size());
        if (rel.size() > 5 && rel.substr(rel.size() - 5) == ".lock") continue;
        if (e.is_symlink() || !e.is_regular_file()) {
            tree[rel] = e.is_directory() ? "folder" : "other";
            continue;
        }
        std::ifstream in(e.path(), std::ios::binary);
        tree[rel] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return tree;
}

// The letter exchange killed with its journal committed and a step done, the journal's numbers
// then damaged (letters in a count, a count too long for any number, a sign, blanks, a count past
// its steps, an empty count, a step of no kind): every start, automatic backup and catalogue
// change of the folder refuses in words naming the journal and saying what to do, and acts on
// nothing (the jobs, their backups and the journal as the kill left them). The journal mended
// (its own bytes put back), a start finishes or undoes the change as it would have.
TEST_F(FolderOfThreeJobs, DamagedNumbersInAJournalAreRefusedInWordsAndNothingIsActedOn) {
    const Change& exchange = changeNamed("Exchange");
    const State before = stateBefore();
    const State after = *exchange.model(before);
    const auto journalOf = [](const std::string& root) {
        std::ifstream in(P(root + "/prog/" + Common::CatalogJournalFile), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // The first step of the exchange at which its journal is committed with a step done in the
    // backup folder (read as 0, the change would be undone from the wrong place).
    int killedAt = 0;
    for (int n = 1; n < 80 && !killedAt; ++n) {
        const std::string root = copyOfGolden();
        ASSERT_EQ(runChange(exchange, root, n).code, ravo::test::kStoppedCode);
        const std::string j = journalOf(root);
        if (j.find("\nstate commit") != std::string::npos && j.find("\ndone 0000000000") == std::string::npos &&
            j.find("\ndone ") != std::string::npos && fs::exists(P(root + "/VandrelBackUp/A_WORK")))
            killedAt = n;
        fs::remove_all(P(root));
    }
    ASSERT_GT(killedAt, 0) << "the exchange is never killed with a backup parked and a step done";

    // Each damage: the line it replaces (by its start) and the new line.
    struct Damage {
        const char* name;
        std::string line, replacement, why;
    };
    const std::vector<Damage> damages = {
        {"letters in the count", "done ", "done 00000000zz", "「done」の値「00000000zz」"},
        {"a 25-digit count", "done ", "done 1234567890123456789012345", "「done」の値「1234567890123456789012345」"},
        {"a negative count", "done ", "done -000000001", "「done」の値「-000000001」"},
        {"a count with a plus", "done ", "done +000000001", "「done」の値「+000000001」"},
        {"blanks in the count", "done ", "done 00000 00001", "「done」の行の欄の数が合わない"},
        {"a count past its steps", "done ", "done 0000009999", "「done」の値「0000009999」が 0 から"},
        {"a count past every number", "done ", "done 18446744073709551616", "「done」の値「18446744073709551616」"},
        {"an empty count", "done ", "done", "「done」の行の欄の数が合わない"},
        {"a step begun past its steps", "begun ", "begun 0000009999", "「begun」の値「0000009999」"},
        {"a step of no kind", "op ", "op x", "「op」の手順の種類「x」"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        const std::string root = copyOfGolden();
        const std::string prog = root + "/prog/", journal = prog + Common::CatalogJournalFile;
        ASSERT_EQ(runChange(exchange, root, killedAt).code, ravo::test::kStoppedCode);
        const std::string whole = journalOf(root);
        // The damaged line: the first that starts so (for a step, its kind and the blank after it).
        std::string damaged;
        std::istringstream lines(whole);
        bool replacedOne = false;
        for (std::string l; std::getline(lines, l);) {
            if (!replacedOne && l.rfind(d.line, 0) == 0) {
                l = d.line == "op " ? d.replacement + l.substr(l.find(' ', 3)) : d.replacement;
                replacedOne = true;
            }
            damaged += l + "\n";
        }
        ASSERT_TRUE(replacedOne) << whole;
        writeText(journal, damaged);
        const auto kept = treeOf(root);
        for (const QStringList& args : {QStringList{"start", Q(prog)}, QStringList{"autobackup", Q(prog), "A"},
                                        QStringList{"xupdate", Q(prog), "0"}}) {
            SCOPED_TRACE(args[0].toStdString());
            const Outcome o = runSubject(CRASH_SUBJECT, args, 0);
            EXPECT_EQ(o.code, 1) << o.err;
            EXPECT_NE(o.err.find("中断していた変更の記録「" + journal + "」は壊れている（"), std::string::npos) << o.err;
            EXPECT_NE(o.err.find(d.why), std::string::npos) << o.err;
            EXPECT_NE(o.err.find("「" + journal + "」をこのフォルダの外へ移してください"), std::string::npos) << o.err;
            EXPECT_EQ(o.err.find("stoul"), std::string::npos) << o.err;
            EXPECT_EQ(o.err.find("Broken"), std::string::npos) << o.err;
            EXPECT_TRUE(treeOf(root) == kept) << "a refused start changed the folder";
        }
        // Mended, the journal is carried on: every job and backup wholly before or after.
        writeText(journal, whole);
        const Outcome mended = runStart(root);
        EXPECT_EQ(mended.code, 0) << mended.err;
        std::string why;
        const std::vector<const State*> sides = sidesOf(prog, before, after, why);
        EXPECT_FALSE(sides.empty()) << why;
        EXPECT_TRUE(backupsOfOneOf(root + "/VandrelBackUp/", sides)) << mended.err;
        fs::remove_all(P(root));
        if (HasFailure()) return;
    }
}

// On a file system that cannot set room aside for a file (every posix_fallocate refused), every
// change goes on without the room for its undo, and says nothing of it.
TEST_F(FolderOfThreeJobs, ChangesGoOnWhereTheFileSystemCannotSetRoomAside) {
    for (const Change& c : changes()) {
        SCOPED_TRACE(c.name);
        const std::string root = copyOfGolden();
        const Outcome o = runChange(c, root, 0, FALLOCATE_REFUSED);
        EXPECT_EQ(o.code, 0) << o.err;
        EXPECT_EQ(differences(root, *c.model(stateBefore())), "");
        EXPECT_EQ(o.err.find("書き込めませんでした"), std::string::npos) << o.err;
        fs::remove_all(P(root));
    }
}

// On a file system without open-file locks no change can keep another program off its journal:
// every change is refused before it changes anything, saying so, not as a file that could not
// be written. A second try says the same (nothing left behind takes the folder for busy).
TEST_F(FolderOfThreeJobs, ChangesAreRefusedInWordsWhereTheFileSystemHasNoLocks) {
    for (const Change& c : changes()) {
        SCOPED_TRACE(c.name);
        const std::string root = copyOfGolden();
        for (int attempt = 0; attempt < 2; ++attempt) {
            const Outcome o = runChange(c, root, 0, LOCKS_REFUSED);
            EXPECT_NE(o.code, 0) << o.err;
            EXPECT_NE(o.err.find("ファイルをロックできない"), std::string::npos) << o.err;
            EXPECT_EQ(o.err.find("書き込めませんでした"), std::string::npos) << o.err;
            EXPECT_EQ(o.err.find("使用中"), std::string::npos) << o.err;
        }
        EXPECT_EQ(differences(root, stateBefore()), "");
        fs::remove_all(P(root));
    }
}

}  // namespace
