// A change that spans files (an archive restore, a text-dump restore, a deleting backup, a
// catalogue exchange of letters), held at one of its steps in a real process of its own
// (backup_mp_step_crash, stopped there as SIGSTOP stops it) while another process runs on the
// same program folder: the main frame's start, the catalogue window's opening, the automatic
// backup or a backup run. Then the change is continued: it ends as it ends alone, no file of
// the jobs is lost, and every later start succeeds. The same with the change ended at the
// step as a kill ends it: the other process finds it ended and recovers it, and the jobs are
// wholly as before or wholly as after.
//
// The steps are picked from the change's own list of steps (each kind of step once, and the
// last of the operations put in place), and the other process changes from step to step, so
// that every process meets every part of a change without running every pair.

#include "backup/core/Maintenance.h"
#include "backup/core/Runs.h"
#include "lha/Lha.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path P(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

std::string readBytes(const std::string& path) {
    std::ifstream in(P(path), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    fs::create_directories(P(path).parent_path());
    std::ofstream(P(path), std::ios::binary | std::ios::trunc) << bytes;
}

// ---- Processes ----

// Starts a program with the environment of the test less the crash points' variables, plus
// `env`; its standard error (and output) into errFile.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& errFile) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> keep;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "RAVO_CRASH_", 11) != 0) keep.emplace_back(*e);
    for (const std::string& e : env) keep.push_back(e);
    std::vector<char*> envp;
    for (std::string& e : keep) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// How a process is: ended with a code, ended by a signal (-signal), stopped, or still running.
struct Status {
    enum { Running, Exited, Stopped } how = Running;
    int code = 0;
};

// Waits for the process to end (or, with untilStopped, to stop) for at most `limit`.
Status await(pid_t pid, std::chrono::milliseconds limit, bool untilStopped = false) {
    const auto until = Clock::now() + limit;
    for (;;) {
        int st = 0;
        const pid_t r = ::waitpid(pid, &st, WNOHANG | (untilStopped ? WUNTRACED : 0));
        if (r == pid) {
            if (WIFSTOPPED(st)) return {Status::Stopped, 0};
            if (WIFEXITED(st)) return {Status::Exited, WEXITSTATUS(st)};
            if (WIFSIGNALED(st)) return {Status::Exited, -WTERMSIG(st)};
        }
        if (Clock::now() >= until) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A process that does not end within the limit is ended (and the finding said by the caller).
Status finish(pid_t pid) {
    Status s = await(pid, std::chrono::seconds(60));
    if (s.how == Status::Running) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return s;
}

constexpr int kStoppedCode = 86;  // the exit code of a process ended at a crash point

// ---- What the program folder holds ----

struct Reader {
    sqlite3* db = nullptr;
    explicit Reader(const std::string& path) {
        if (!fs::exists(P(path)) || sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        } else {
            sqlite3_busy_timeout(db, 10000);
        }
    }
    ~Reader() { sqlite3_close(db); }
    std::vector<std::string> column(const std::string& sql) const {
        std::vector<std::string> out;
        if (!db) return {"error: cannot be opened"};
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return {std::string("error: ") + sqlite3_errmsg(db)};
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const auto* t = sqlite3_column_text(st, 0);
            out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        if (rc != SQLITE_DONE) out.push_back(std::string("error: ") + sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return out;
    }
};

void execute(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << "\n" << sql;
    sqlite3_free(err);
    sqlite3_close(db);
}

// A job's JobData row and some rows of field data.
void fillJob(const std::string& db, const std::string& letter) {
    std::string sql = "BEGIN;INSERT INTO JobData VALUES ('" + letter + "','" + letter + letter + letter + "','" + letter +
                      "漢字',1,0);";
    for (int i = 0; i < 50; ++i)
        sql += "INSERT INTO ShuboData (JobId, FilName, Fil観測日, FilPAGE, FilData, SaveOrder) VALUES ('" + letter +
               "','f','2026/12/16'," + std::to_string(i) + ",'" + std::string(100, static_cast<char>('0' + i % 10)) +
               "'," + std::to_string(i) + ");";
    execute(db, sql + "COMMIT;");
}

void tag(const std::string& db, const std::string& name) {
    execute(db, "INSERT INTO HyousekiNo (JobId, 標石番号) VALUES ('A', 'tag:" + name + "')");
}

// The job a database holds (its district name), "" when there is none, "?" when it cannot be read.
std::string jobIn(const std::string& db) {
    if (!fs::exists(P(db))) return "";
    const auto rows = Reader(db).column("SELECT 地区名 FROM JobData");
    return rows.size() == 1 ? rows[0] : "?";
}

std::set<std::string> tagsIn(const std::string& db) {
    std::set<std::string> out;
    for (const std::string& t : Reader(db).column("SELECT 標石番号 FROM HyousekiNo WHERE 標石番号 LIKE 'tag:%'"))
        out.insert(t);
    return out;
}

// The job list: letter -> district name.
std::map<std::string, std::string> jobList(const std::string& prog) {
    std::map<std::string, std::string> out;
    std::istringstream in(readBytes(prog + "JobData.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto comma = line.find(',');
        if (comma == std::string::npos) continue;
        const auto next = line.find(',', comma + 1);
        out[line.substr(0, comma)] = line.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    }
    return out;
}

// ---- The cases ----

enum class Change { ArchiveRestore, DumpRestore, DeletingBackup, Exchange };
enum class Other { Start, Catalogue, AutoBackup, BackupRun };
constexpr Other kOthers[] = {Other::Start, Other::Catalogue, Other::AutoBackup, Other::BackupRun};

const char* nameOf(Other o) {
    switch (o) {
    case Other::Start: return "the start";
    case Other::Catalogue: return "the catalogue window";
    case Other::AutoBackup: return "the automatic backup";
    case Other::BackupRun: return "a backup run";
    }
    return "";
}

std::vector<std::string> otherArgs(Other o, const std::string& prog) {
    const std::string step = RAVO_MP_STEP;
    switch (o) {
    case Other::Start: return {step, "start", prog};
    case Other::Catalogue: return {step, "catalogue", prog};
    case Other::AutoBackup: return {step, "autobackup", prog};
    case Other::BackupRun: return {step, "backup", prog, prog + "../other.lzh"};
    }
    return {};
}

const char* const kJournals[] = {"RAVOHOME.split.journal", "RAVOHOME.catalog.journal", "RAVOSAFE.journal"};

std::string journalOf(Change c) { return c == Change::Exchange ? "RAVOHOME.catalog.journal" : "RAVOSAFE.journal"; }

// Texts that name a cause no case here has: the folders are writable, the disk has room and
// reads well (a database another process holds is in use, not unreadable).
std::string falseCause(const std::string& told) {
    for (const char* t : {"読み取り専用", "空き容量が不足", "disk I/O error"})
        if (told.find(t) != std::string::npos) return t;
    return {};
}

struct ChangeCase {
    const char* name;
    Change change;
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class HeldChange : public ::testing::TestWithParam<ChangeCase> {
protected:
    std::string root;         // the test's folder
    std::string restoreFile;  // the file a restore reads
    std::set<std::string> goldenEntries;
    int run = 0;

    Change change() const { return GetParam().change; }

    void SetUp() override {
        const char* shm = "/dev/shm";
        std::string base = (fs::is_directory(shm) && ::access(shm, W_OK) == 0) ? "/dev/shm/ravo_held-XXXXXX" : "/tmp/ravo_held-XXXXXX";
        std::vector<char> buf(base.begin(), base.end());
        buf.push_back('\0');
        ASSERT_NE(::mkdtemp(buf.data()), nullptr);
        root = buf.data();
        build();
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(P(root), ec);
    }

    // The program folder every run starts from: jobs A and B, job A with a file of its own;
    // for a restore, the backup of job A taken before it changed.
    void build() {
        ravo::test::ProgramFolder pf;
        pf.addJob('A');
        pf.addJob('B');
        fillJob(pf.path("A/RAVOBASE.mdb"), "A");
        fillJob(pf.path("B/RAVOBASE.mdb"), "B");
        pf.writeJobData({"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1"});
        pf.writeJobSel("A,1");
        writeBytes(pf.path("map_data/map.bmp"), "map");
        writeBytes(pf.path("A/bin_data/field.dat"), "field book");
        const std::string g = root + "/golden/prog/";
        fs::create_directories(P(g));
        for (const auto& e : fs::directory_iterator(P(pf.dir()))) {
            fs::copy(e.path(), P(g) / e.path().filename(), fs::copy_options::recursive);
            goldenEntries.insert(e.path().filename().string());
        }
        if (change() == Change::ArchiveRestore || change() == Change::DumpRestore) {
            const std::string a = g + "A/RAVOBASE.mdb";
            tag(a, "backup");
            restoreFile = root + (change() == Change::DumpRestore ? "/控え.txt" : "/控え.lzh");
            std::vector<std::string> told;
            const auto b = backup::backupRun({g, "A", restoreFile, "2026/12/16 09:00:00", "held", false, false},
                                             [&](const backup::Message& m) { told.push_back(m.text); });
            ASSERT_TRUE(b.ok) << ::testing::PrintToString(told);
            execute(a, "DELETE FROM HyousekiNo WHERE 標石番号 = 'tag:backup'");
            tag(a, "live");
        }
    }

    std::string freshCopy() {
        const std::string trial = root + "/run" + std::to_string(run++);
        fs::create_directories(P(trial));
        fs::copy(P(root + "/golden"), P(trial), fs::copy_options::recursive);
        return trial + "/prog/";
    }

    std::vector<std::string> ownerArgs(const std::string& prog) const {
        const std::string step = RAVO_MP_STEP_CRASH;
        switch (change()) {
        case Change::ArchiveRestore:
        case Change::DumpRestore: return {step, "restore", prog, restoreFile};
        case Change::DeletingBackup: return {step, "backup-clear", prog, prog + "../控え.lzh"};
        case Change::Exchange: return {step, "exchange", prog};
        }
        return {};
    }

    // The change's steps run alone (number and label), and the ones picked, one in each part
    // of the change: its first step, one half-way to its commit, the last before its journal is
    // committed (all staged), the commit, the first operation recorded done, the last operation
    // carried out (not yet recorded), the first removal of what it replaced, and its journal's
    // removal.
    std::vector<std::pair<int, std::string>> pickedSteps() {
        const std::string prog = freshCopy();
        const std::string log = prog + "../steps.log";
        const pid_t pid = spawn(ownerArgs(prog), {"RAVO_CRASH_AT=0", "RAVO_CRASH_LOG=" + log}, prog + "../owner.err");
        const Status s = finish(pid);
        EXPECT_EQ(s.code, 0) << "the change alone: " << readBytes(prog + "../owner.err");
        std::vector<std::pair<int, std::string>> all;
        std::istringstream in(readBytes(log));
        int n = 0;
        std::string label;
        while (in >> n && std::getline(in >> std::ws, label)) all.emplace_back(n, label);
        if (all.empty()) return {};
        std::set<std::size_t> at = {0};
        const auto find = [&](std::size_t from, std::initializer_list<const char*> labels, bool last = false) {
            std::size_t found = all.size();
            for (std::size_t i = from; i < all.size(); ++i)
                for (const char* l : labels)
                    if (all[i].second == l && (found == all.size() || last)) found = i;
            if (found < all.size()) at.insert(found);
            return found;
        };
        const std::size_t commit = find(0, {"journal committed"});
        if (commit < all.size()) {
            if (commit > 0) at.insert(commit - 1);
            at.insert(commit / 2);
            find(commit, {"progress written"});
            find(commit, {"operation carried out"}, true);
            find(commit, {"database removed", "old copy removed"});
            find(commit, {"journal removed"});
        }
        std::vector<std::pair<int, std::string>> picked;
        for (std::size_t i : at) picked.push_back(all[i]);
        return picked;
    }

    // ---- The state of the jobs ----

    enum class State { Before, After, Mixed };

    // Which state the jobs are in; what is lost or mixed goes to `bad`.
    State stateOf(const std::string& prog, std::vector<std::string>& bad) {
        const std::string a = prog + "A/RAVOBASE.mdb", b = prog + "B/RAVOBASE.mdb";
        const auto list = jobList(prog);
        const auto say = [&](const std::string& s) { bad.push_back(s); };
        for (const std::string& db : {a, b}) {
            if (!fs::exists(P(db))) continue;
            const auto ok = Reader(db).column("PRAGMA integrity_check");
            if (ok != std::vector<std::string>{"ok"}) say("integrity_check of " + db + ": " + ::testing::PrintToString(ok));
        }
        switch (change()) {
        case Change::ArchiveRestore:
        case Change::DumpRestore: {
            if (readBytes(prog + "A/bin_data/field.dat") != "field book") say("job A's bin_data/field.dat is lost");
            if (jobIn(a) != "AAA") say("job A's database holds " + jobIn(a));
            if (jobIn(b) != "BBB") say("job B's database holds " + jobIn(b));
            if (list != std::map<std::string, std::string>{{"A", "AAA"}, {"B", "BBB"}})
                say("the job list is " + ::testing::PrintToString(list));
            const auto tags = tagsIn(a);
            if (tags == std::set<std::string>{"tag:live"}) return State::Before;
            if (tags == std::set<std::string>{"tag:backup"}) return State::After;
            say("job A is neither as it was nor the backup's: " + ::testing::PrintToString(tags));
            return State::Mixed;
        }
        case Change::DeletingBackup: {
            if (jobIn(b) != "BBB" || list.count("B") == 0) say("job B is not whole and listed");
            const bool folder = fs::exists(P(prog + "A")), listed = list.count("A") > 0;
            if (folder && listed) {
                if (readBytes(prog + "A/bin_data/field.dat") != "field book") say("job A's bin_data/field.dat is lost");
                if (jobIn(a) != "AAA") say("job A's database holds " + jobIn(a));
                return State::Before;
            }
            if (!folder && !listed) {
                // The job is in its backup, whole.
                const std::string backup = prog + "../控え.lzh";
                try {
                    std::set<std::string> names;
                    for (const auto& m : lha::listArchive(P(backup))) names.insert(m.name);
                    for (const char* want : {"A/bin_data/field.dat", "A/DB.txt"})
                        if (!names.count(want)) say(std::string("the deleted job's backup lacks ") + want);
                } catch (const std::exception& e) {
                    say(std::string("the deleted job's backup cannot be read: ") + e.what());
                }
                return State::After;
            }
            say(std::string("job A is ") + (folder ? "in its folder but not listed" : "listed but its folder is gone"));
            return State::Mixed;
        }
        case Change::Exchange: {
            const std::string ja = jobIn(a), jb = jobIn(b);
            if (list != std::map<std::string, std::string>{{"A", ja}, {"B", jb}})
                say("the job list " + ::testing::PrintToString(list) + " does not name the jobs in the folders (A: " + ja +
                    ", B: " + jb + ")");
            State s = State::Mixed;
            if (ja == "AAA" && jb == "BBB") s = State::Before;
            else if (ja == "BBB" && jb == "AAA") s = State::After;
            else say("the databases hold A: " + ja + ", B: " + jb);
            const std::string own = s == State::After ? "B" : "A";
            if (s != State::Mixed && readBytes(prog + own + "/bin_data/field.dat") != "field book")
                say("job AAA's bin_data/field.dat is lost (not under " + own + ")");
            return s;
        }
        }
        return State::Mixed;
    }

    // A start after everything: it succeeds, no journal is left, nor anything a change staged.
    void laterStart(const std::string& prog, std::vector<std::string>& bad) {
        const pid_t pid = spawn({RAVO_MP_STEP, "start", prog}, {}, prog + "../start.err");
        const Status s = finish(pid);
        if (s.how != Status::Exited || s.code != 0)
            bad.push_back("a later start failed (" + std::to_string(s.code) + "): " + readBytes(prog + "../start.err"));
        for (const char* j : kJournals)
            if (fs::exists(P(prog + j))) bad.push_back(std::string("a journal is left after a later start: ") + j);
        for (const auto& e : fs::directory_iterator(P(prog))) {
            const std::string n = e.path().filename().string();
            // Side files of a database, and a journal's lock file, name nothing left part-way.
            const bool side = n.ends_with("-wal") || n.ends_with("-shm") || n.ends_with(".journal.lock");
            // (The compaction's work copies go with it: none may stay.)
            if (!goldenEntries.count(n) && n != backup::EndMarkerFile && !side)
                bad.push_back("left in the program folder: " + n);
        }
    }

    static std::string told(const std::string& file) {
        std::string t = readBytes(file);
        std::replace(t.begin(), t.end(), '\r', '\n');
        return t.substr(0, 400);
    }

    // A failure says its cause: something, and nothing untrue.
    static void checkTold(const std::string& who, const Status& s, const std::string& file, std::vector<std::string>& bad) {
        if (s.how != Status::Exited || s.code == 0 || s.code == kStoppedCode) return;
        const std::string t = told(file);
        if (t.empty()) bad.push_back(who + " failed without a word");
        else if (const std::string f = falseCause(t); !f.empty()) bad.push_back(who + " failed naming a cause it did not meet (" + f + "): " + t);
    }
};

// Held at each picked step while another process runs, then continued.
TEST_P(HeldChange, EndsAsAloneBesideAnotherProcess) {
    const auto steps = pickedSteps();
    ASSERT_GE(steps.size(), 4u);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto& [n, label] = steps[i];
        const Other other = kOthers[i % 4];
        const std::string what = "held at step " + std::to_string(n) + " (" + label + ") beside " + nameOf(other);
        SCOPED_TRACE(what);
        const std::string prog = freshCopy();
        std::vector<std::string> bad;
        const pid_t owner = spawn(ownerArgs(prog), {"RAVO_CRASH_AT=" + std::to_string(n), "RAVO_CRASH_STOP=1"}, prog + "../owner.err");
        const Status held = await(owner, std::chrono::seconds(60), true);
        if (held.how != Status::Stopped) {
            ADD_FAILURE() << "the change did not stop at its step: " << told(prog + "../owner.err");
            if (held.how == Status::Running) finish(owner);
            continue;
        }
        const bool exchangeStands = change() == Change::Exchange && fs::exists(P(prog + journalOf(change())));
        const pid_t pid = spawn(otherArgs(other, prog), {}, prog + "../other.err");
        // The other process runs its course, or waits for the change; then the change goes on.
        Status o = await(pid, std::chrono::milliseconds(200));
        ::kill(owner, SIGCONT);
        const Status c = finish(owner);
        if (o.how == Status::Running) o = finish(pid);
        if (o.how == Status::Running) bad.push_back(std::string(nameOf(other)) + " did not end");
        // A start and the catalogue window leave a running change alone and go on.
        if ((other == Other::Start || other == Other::Catalogue) && o.code != 0)
            bad.push_back(std::string(nameOf(other)) + " failed beside a running change");
        // A backup run does not back up a job in the middle of a letter exchange: it says that a
        // change of the jobs runs.
        if (other == Other::BackupRun && exchangeStands &&
            (o.code == 0 || told(prog + "../other.err").find("このプログラムフォルダでは、ジョブの登録・変更") == std::string::npos))
            bad.push_back("the backup run did not refuse beside a running letter exchange");
        if (c.how != Status::Exited || c.code != 0)
            bad.push_back("the change did not end as alone (" + std::to_string(c.code) + "): " + told(prog + "../owner.err"));
        checkTold("the change", c, prog + "../owner.err", bad);
        checkTold(nameOf(other), o, prog + "../other.err", bad);
        if (stateOf(prog, bad) != State::After) bad.push_back("the jobs are not as the change leaves them");
        laterStart(prog, bad);
        std::printf("%s: %s exit %d %s\n", what.c_str(), nameOf(other), o.code, o.code ? told(prog + "../other.err").c_str() : "");
        for (const std::string& b : bad) ADD_FAILURE() << b << "\n  (" << nameOf(other) << " said: " << told(prog + "../other.err") << ")";
        if (bad.empty()) fs::remove_all(P(prog + ".."));
    }
}

// Ended at each picked step as a kill ends it, then another process runs: it recovers the change.
// (A kill at the first step, before anything is staged, is the crash tests' own case.)
TEST_P(HeldChange, KilledIsRecoveredByAnotherProcess) {
    const auto steps = pickedSteps();
    ASSERT_GE(steps.size(), 4u);
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const auto& [n, label] = steps[i];
        const Other other = kOthers[(i + 1) % 4];
        const std::string what = "killed at step " + std::to_string(n) + " (" + label + "), then " + nameOf(other);
        SCOPED_TRACE(what);
        const std::string prog = freshCopy();
        std::vector<std::string> bad;
        const pid_t owner = spawn(ownerArgs(prog), {"RAVO_CRASH_AT=" + std::to_string(n)}, prog + "../owner.err");
        const Status c = finish(owner);
        if (c.code != kStoppedCode) {
            ADD_FAILURE() << "the change did not end at its step (" << c.code << "): " << told(prog + "../owner.err");
            continue;
        }
        const pid_t pid = spawn(otherArgs(other, prog), {}, prog + "../other.err");
        const Status o = finish(pid);
        if (o.how == Status::Running) bad.push_back(std::string(nameOf(other)) + " did not end");
        checkTold(nameOf(other), o, prog + "../other.err", bad);
        if (fs::exists(P(prog + journalOf(change()))))
            bad.push_back(std::string(nameOf(other)) + " left the ended change's journal");
        if ((other == Other::Start || other == Other::Catalogue) && o.code != 0)
            bad.push_back(std::string(nameOf(other)) + " failed after the change ended");
        if (stateOf(prog, bad) == State::Mixed) bad.push_back("the jobs are neither as before nor as after the change");
        laterStart(prog, bad);
        std::printf("%s: exit %d %s\n", what.c_str(), o.code, o.code ? told(prog + "../other.err").c_str() : "");
        for (const std::string& b : bad) ADD_FAILURE() << b << "\n  (" << nameOf(other) << " said: " << told(prog + "../other.err") << ")";
        if (bad.empty()) fs::remove_all(P(prog + ".."));
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, HeldChange,
                         ::testing::Values(ChangeCase{"ArchiveRestore", Change::ArchiveRestore},
                                           ChangeCase{"TextDumpRestore", Change::DumpRestore},
                                           ChangeCase{"DeletingBackup", Change::DeletingBackup},
                                           ChangeCase{"CatalogueExchange", Change::Exchange}),
                         [](const ::testing::TestParamInfo<ChangeCase>& i) { return std::string(i.param.name); });


// ---- A second process beside a run of the backup program ----

// The program folder of these cases: jobs A and B, job A with a file of its own.
class BesideARun : public ::testing::Test {
protected:
    std::string root;
    int run = 0;

    void SetUp() override {
        const char* shm = "/dev/shm";
        std::string base = (fs::is_directory(shm) && ::access(shm, W_OK) == 0) ? "/dev/shm/ravo_beside-XXXXXX" : "/tmp/ravo_beside-XXXXXX";
        std::vector<char> buf(base.begin(), base.end());
        buf.push_back('\0');
        ASSERT_NE(::mkdtemp(buf.data()), nullptr);
        root = buf.data();
        ravo::test::ProgramFolder pf;
        pf.addJob('A');
        pf.addJob('B');
        fillJob(pf.path("A/RAVOBASE.mdb"), "A");
        fillJob(pf.path("B/RAVOBASE.mdb"), "B");
        pf.writeJobData({"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1"});
        pf.writeJobSel("A,1");
        writeBytes(pf.path("map_data/map.bmp"), "map");
        writeBytes(pf.path("A/bin_data/field.dat"), "field book");
        const std::string g = root + "/golden/prog/";
        fs::create_directories(P(g));
        for (const auto& e : fs::directory_iterator(P(pf.dir())))
            fs::copy(e.path(), P(g) / e.path().filename(), fs::copy_options::recursive);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(P(root), ec);
    }

    std::string freshCopy() {
        const std::string trial = root + "/run" + std::to_string(run++);
        fs::create_directories(P(trial));
        fs::copy(P(root + "/golden"), P(trial), fs::copy_options::recursive);
        return trial + "/prog/";
    }

    // The steps of a change run alone by the crash-test build (number and label).
    std::vector<std::pair<int, std::string>> stepsOf(std::vector<std::string> args) {
        const std::string prog = freshCopy();
        for (std::string& a : args)
            if (a.rfind("@", 0) == 0) a = prog + a.substr(1);
        args.insert(args.begin(), RAVO_MP_STEP_CRASH);
        const std::string log = prog + "../steps.log";
        const Status s = finish(spawn(args, {"RAVO_CRASH_AT=0", "RAVO_CRASH_LOG=" + log}, prog + "../alone.err"));
        EXPECT_EQ(s.code, 0) << "the change alone: " << readBytes(prog + "../alone.err");
        std::vector<std::pair<int, std::string>> all;
        std::istringstream in(readBytes(log));
        int n = 0;
        std::string label;
        while (in >> n && std::getline(in >> std::ws, label)) all.emplace_back(n, label);
        return all;
    }

    static std::string said(const std::string& file) {
        std::string t = readBytes(file);
        std::replace(t.begin(), t.end(), '\r', '\n');
        return t.substr(0, 600);
    }

    // The members of an archive, or the error that reading it met.
    static std::set<std::string> membersOf(const std::string& archive) {
        std::set<std::string> names;
        try {
            for (const auto& m : lha::listArchive(P(archive))) names.insert(m.name);
        } catch (const std::exception& e) {
            names.insert(std::string("error: ") + e.what());
        }
        return names;
    }
};

// A backup run (plain and deleting) held at each of its steps from the dump on to the archive
// written, while a second backup run of the same job is started: the second one is refused,
// naming the run's journal, and leaves the first one's work files alone. Continued, the first
// run ends with the job's dump in its archive, and a restore of that archive gives the job back.
TEST_F(BesideARun, ARefusedSecondBackupRunLeavesTheRunningRunsWork) {
    for (const bool deleting : {false, true}) {
        const std::string kind = deleting ? "backup-clear" : "backup";
        const auto all = stepsOf({kind, "@", "@../控え.lzh"});
        std::vector<std::pair<int, std::string>> picked;
        bool in = false;
        for (const auto& s : all) {
            if (s.second == "backup: dump written") in = true;
            if (in) picked.push_back(s);
            if (s.second == "backup: archive written") break;
        }
        ASSERT_GE(picked.size(), 3u) << kind;
        ASSERT_EQ(picked.back().second, "backup: archive written") << kind;
        for (const auto& [n, label] : picked) {
            const std::string what = kind + " held at step " + std::to_string(n) + " (" + label + ")";
            SCOPED_TRACE(what);
            const std::string prog = freshCopy();
            const std::string archive = prog + "../控え.lzh";
            const pid_t owner = spawn({RAVO_MP_STEP_CRASH, kind, prog, archive},
                                      {"RAVO_CRASH_AT=" + std::to_string(n), "RAVO_CRASH_STOP=1"}, prog + "../owner.err");
            const Status held = await(owner, std::chrono::seconds(60), true);
            if (held.how != Status::Stopped) {
                ADD_FAILURE() << "the run did not stop at its step: " << said(prog + "../owner.err");
                if (held.how == Status::Running) finish(owner);
                continue;
            }
            const Status second = finish(spawn({RAVO_MP_STEP, "backup", prog, prog + "../second.lzh"}, {}, prog + "../second.err"));
            EXPECT_EQ(second.code, 1) << "the second run was not refused: " << said(prog + "../second.err");
            // Told in the program's words alone (a refusal, not a failed step), naming no work file.
            EXPECT_EQ(said(prog + "../second.err").find("Err="), std::string::npos) << said(prog + "../second.err");
            EXPECT_NE(said(prog + "../second.err")
                          .find("このプログラムフォルダでは、別のバックアップまたはリストアを実行中です。"
                                "終了してから、やり直してください。"),
                      std::string::npos)
                << said(prog + "../second.err");
            EXPECT_EQ(said(prog + "../second.err").find("journal"), std::string::npos) << said(prog + "../second.err");
            EXPECT_FALSE(fs::exists(P(prog + "../second.lzh")));
            ::kill(owner, SIGCONT);
            const Status c = finish(owner);
            ASSERT_EQ(c.code, 0) << "the run did not end as alone: " << said(prog + "../owner.err");
            const auto members = membersOf(archive);
            EXPECT_TRUE(members.count("A/DB.txt")) << "the archive lacks the job's dump: " << ::testing::PrintToString(members);
            EXPECT_TRUE(members.count("A/bin_data/field.dat")) << ::testing::PrintToString(members);
            if (deleting) {
                EXPECT_FALSE(fs::exists(P(prog + "A"))) << "the deleted job's folder stays";
                EXPECT_EQ(jobList(prog).count("A"), 0u);
            }
            // The archive gives the job back: restored into a copy whose job A has lost its rows.
            const std::string back = freshCopy();
            execute(back + "A/RAVOBASE.mdb", "DELETE FROM ShuboData; DELETE FROM JobData");
            const Status r = finish(spawn({RAVO_MP_STEP, "restore", back, archive}, {}, back + "../restore.err"));
            EXPECT_EQ(r.code, 0) << "the archive cannot be restored: " << said(back + "../restore.err");
            EXPECT_EQ(jobIn(back + "A/RAVOBASE.mdb"), "AAA");
            EXPECT_EQ(Reader(back + "A/RAVOBASE.mdb").column("SELECT count(*) FROM ShuboData"), std::vector<std::string>{"50"});
            if (!HasFailure()) fs::remove_all(P(prog + ".."));
        }
    }
}

// Whatever removes the job's dump while a run is held after writing it (here the test itself),
// the run does not build an archive without it: it stops, says so, and a deleting backup
// deletes nothing.
TEST_F(BesideARun, ARunWhoseDumpIsGoneStopsAndDeletesNothing) {
    for (const bool deleting : {false, true}) {
        const std::string kind = deleting ? "backup-clear" : "backup";
        SCOPED_TRACE(kind);
        int at = 0;
        for (const auto& s : stepsOf({kind, "@", "@../控え.lzh"}))
            if (s.second == "backup: database compacted") at = s.first;
        ASSERT_GT(at, 0);
        const std::string prog = freshCopy();
        const std::string archive = prog + "../控え.lzh";
        const pid_t owner = spawn({RAVO_MP_STEP_CRASH, kind, prog, archive}, {"RAVO_CRASH_AT=" + std::to_string(at), "RAVO_CRASH_STOP=1"},
                                  prog + "../owner.err");
        ASSERT_EQ(await(owner, std::chrono::seconds(60), true).how, Status::Stopped) << said(prog + "../owner.err");
        ASSERT_TRUE(fs::remove(P(prog + "A/DB.txt")));
        ::kill(owner, SIGCONT);
        const Status c = finish(owner);
        EXPECT_EQ(c.code, 1) << "the run ended without its dump: " << said(prog + "../owner.err");
        EXPECT_NE(said(prog + "../owner.err").find("DB.txt"), std::string::npos) << said(prog + "../owner.err");
        EXPECT_FALSE(fs::exists(P(archive)));
        EXPECT_EQ(jobIn(prog + "A/RAVOBASE.mdb"), "AAA");
        EXPECT_EQ(Reader(prog + "A/RAVOBASE.mdb").column("SELECT count(*) FROM ShuboData"), std::vector<std::string>{"50"});
        EXPECT_EQ(jobList(prog).count("A"), 1u);
        EXPECT_FALSE(fs::exists(P(prog + "RAVOSAFE.journal")));
        if (!HasFailure()) fs::remove_all(P(prog + ".."));
    }
}

// A compaction held while it writes its compacted copy, beside a start, the catalogue window's
// opening and the automatic backup: continued, it completes (the database replaced by its
// compacted copy, every row there), and nothing of it is left once it is done.
TEST_F(BesideARun, ACompactionWritingItsCopyCompletesBesideOtherPrograms) {
    const auto all = stepsOf({"compact", "@"});
    int at = 0;
    for (const auto& s : all)
        if (s.second == "compaction: compacted copy being written") at = s.first;
    ASSERT_GT(at, 0) << "the compaction has no step while it writes its copy";
    for (const char* other : {"start", "catalogue", "autobackup"}) {
        SCOPED_TRACE(std::string("beside ") + other);
        const std::string prog = freshCopy();
        const pid_t owner = spawn({RAVO_MP_STEP_CRASH, "compact", prog}, {"RAVO_CRASH_AT=" + std::to_string(at), "RAVO_CRASH_STOP=1"},
                                  prog + "../owner.err");
        const Status held = await(owner, std::chrono::seconds(60), true);
        ASSERT_EQ(held.how, Status::Stopped) << said(prog + "../owner.err");
        const pid_t pid = spawn({RAVO_MP_STEP, other, prog}, {}, prog + "../other.err");
        Status o = await(pid, std::chrono::milliseconds(500));
        ::kill(owner, SIGCONT);
        const Status c = finish(owner);
        if (o.how == Status::Running) o = finish(pid);
        EXPECT_EQ(c.code, 0) << "the compaction did not complete: " << said(prog + "../owner.err");
        if (std::string(other) != "autobackup") {
            EXPECT_EQ(o.code, 0) << other << ": " << said(prog + "../other.err");
        }
        EXPECT_EQ(jobIn(prog + "A/RAVOBASE.mdb"), "AAA");
        EXPECT_EQ(Reader(prog + "A/RAVOBASE.mdb").column("SELECT count(*) FROM ShuboData"), std::vector<std::string>{"50"});
        EXPECT_EQ(Reader(prog + "A/RAVOBASE.mdb").column("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
        EXPECT_FALSE(fs::exists(P(prog + "BkrstNEW.MDB-journal")));
        EXPECT_FALSE(fs::exists(P(prog + "BkrstNEW.MDB.lock")));
        if (!HasFailure()) fs::remove_all(P(prog + ".."));
    }
}

// The automatic backup as the process that recovers a stopped restore and a stopped deleting
// backup (ended before their point, so undone): what the undo means reaches the operator.
TEST_F(BesideARun, TheAutomaticBackupTellsWhatItsRecoveryUndid) {
    // A backup of job A to restore from.
    const std::string archive = root + "/控え.lzh";
    {
        const std::string g = root + "/golden/prog/";
        std::vector<std::string> told;
        const auto b = backup::backupRun({g, "A", archive, "2026/12/16 09:00:00", "told", false, false},
                                         [&](const backup::Message& m) { told.push_back(m.text); });
        ASSERT_TRUE(b.ok) << ::testing::PrintToString(told);
    }
    const struct {
        std::vector<std::string> args;  // "@": the program folder
        const char* step;               // where the change is ended, as a kill ends it
        const char* notice;
    } cases[] = {
        {{"restore", "@", archive}, "restore: journal prepared", "リストアは完了しませんでした。リストア前のデータに戻しました。"},
        {{"restore", "@", archive}, "restore: job folder staged", "リストアは完了しませんでした。リストア前のデータに戻しました。"},
        {{"backup-clear", "@", "@../控え2.lzh"}, "backup: dump written",
         "バックアップしてから元のデータを削除する処理は完了しませんでした。元のデータは削除していません。"},
        {{"backup-clear", "@", "@../控え2.lzh"}, "backup: archive written",
         "バックアップしてから元のデータを削除する処理は完了しませんでした。元のデータは削除していません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " ended at " + c.step);
        int at = 0;
        for (const auto& s : stepsOf(c.args))
            if (s.second == c.step && at == 0) at = s.first;
        ASSERT_GT(at, 0);
        const std::string prog = freshCopy();
        std::vector<std::string> args = {RAVO_MP_STEP_CRASH};
        for (const std::string& a : c.args) args.push_back(a == "@" ? prog : a.rfind("@", 0) == 0 ? prog + a.substr(1) : a);
        const Status k = finish(spawn(args, {"RAVO_CRASH_AT=" + std::to_string(at)}, prog + "../owner.err"));
        ASSERT_EQ(k.code, kStoppedCode) << said(prog + "../owner.err");
        ASSERT_TRUE(fs::exists(P(prog + "RAVOSAFE.journal")));
        const Status o = finish(spawn({RAVO_MP_STEP, "autobackup", prog}, {}, prog + "../other.err"));
        EXPECT_EQ(o.code, 0) << said(prog + "../other.err");
        EXPECT_NE(said(prog + "../other.err").find(std::string("told: ") + c.notice), std::string::npos)
            << "the operator is not told: " << said(prog + "../other.err");
        EXPECT_FALSE(fs::exists(P(prog + "RAVOSAFE.journal")));
        EXPECT_EQ(jobIn(prog + "A/RAVOBASE.mdb"), "AAA");
        EXPECT_EQ(jobList(prog).count("A"), 1u);
        if (!HasFailure()) fs::remove_all(P(prog + ".."));
    }
}

}  // namespace
