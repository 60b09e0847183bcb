// The backup program's and the main frame's steps beside other programs that save into the
// same databases, all real processes: several savers (backup_mp_saver) open, save and close a
// job of more than 20 MB in loops through the suite's engine while one step runs in a process
// of its own (backup_mp_step), to its end or killed at a random moment and followed by the
// next start's recovery. Afterwards every database answers integrity_check with "ok", every
// save whose commit returned OK is in the job or in the backup it was taken into, a restored
// job is wholly the backup's (plus what was saved after the restore), each saver's own row
// agrees with its rows in every database, and no side file of the engine is left without its
// database. Beside the catalogue's exchange and rotation of letters every save is in the job
// it went into (under the letter that job has now), and each saving program's database is the
// same file before and after.
//
// RAVO_MP_KILLS sets the killed runs of each step (2 when unset), RAVO_MP_RUNS the runs to
// their end (1 when unset), for longer soaks.

#include "backup/core/Dump.h"
#include "backup/core/Runs.h"
#include "lha/Lha.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path P(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

long long now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

int envCount(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::max(0, std::atoi(v)) : fallback;
}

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

pid_t spawn(const std::vector<std::string>& args, const std::string& errFile = {}) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!errFile.empty()) posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The exit code, or -signal when it was killed, or nothing when it is still running.
std::optional<int> reaped(pid_t pid, bool wait) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, wait ? 0 : WNOHANG);
    if (r != pid) return std::nullopt;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return -WTERMSIG(status);
    return -1000;
}

// ---- What a database and a dump hold of the savers ----

struct Commit {
    int saver = 0;
    long long n = 0, began = 0, ended = 0;
};

std::vector<Commit> readLog(const std::string& path, int saver) {
    std::vector<Commit> out;
    std::ifstream in(P(path));
    Commit c;
    c.saver = saver;
    while (in >> c.n >> c.began >> c.ended) out.push_back(c);
    return out;
}

// The savers' rows in one database or dump: the save numbers of each saver, and the number
// its own row holds.
struct Marks {
    std::map<int, std::set<long long>> saves;
    std::map<int, long long> own;
    long long bulk = -1;        // rows of ShuboData
    std::set<std::string> tags; // rows of HyousekiNo named "tag:…" (the state a job is in)
    bool has(const Commit& c) const {
        auto it = saves.find(c.saver);
        return it != saves.end() && it->second.count(c.n);
    }
};

// "s<saver>:<n>;" and "h<saver>;" (with its number behind), as ASCII in the bytes.
void scanMarks(std::string_view b, Marks& m) {
    const auto digits = [&](size_t& i, long long& v) {
        const size_t from = i;
        v = 0;
        while (i < b.size() && b[i] >= '0' && b[i] <= '9') v = v * 10 + (b[i++] - '0');
        return i > from;
    };
    for (size_t i = 0; i < b.size(); ++i) {
        if (b[i] != 's' && b[i] != 'h') continue;
        size_t j = i + 1;
        long long id = 0, n = 0;
        if (!digits(j, id)) continue;
        if (b[i] == 's') {
            if (j >= b.size() || b[j] != ':') continue;
            ++j;
            if (!digits(j, n) || j >= b.size() || b[j] != ';') continue;
            m.saves[static_cast<int>(id)].insert(n);
        } else {
            if (j >= b.size() || b[j] != ';') continue;
            ++j;
            if (!digits(j, n)) continue;
            m.own[static_cast<int>(id)] = n;
        }
        i = j - 1;
    }
}

// Opens a database read-only, as another program would.
struct Reader {
    sqlite3* db = nullptr;
    explicit Reader(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        } else {
            sqlite3_busy_timeout(db, 10000);
        }
    }
    ~Reader() { sqlite3_close(db); }
    std::vector<std::vector<std::string>> rows(const std::string& sql) const {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            out.push_back({std::string("error: ") + sqlite3_errmsg(db)});
            return out;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<std::string> r;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* t = sqlite3_column_text(st, i);
                r.push_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            out.push_back(std::move(r));
        }
        if (rc != SQLITE_DONE) out.push_back({std::string("error: ") + sqlite3_errmsg(db)});
        sqlite3_finalize(st);
        return out;
    }
};

std::string integrity(const std::string& path) {
    Reader r(path);
    if (!r.db) return "cannot be opened";
    std::string all;
    for (const auto& row : r.rows("PRAGMA integrity_check")) all += row.empty() ? "" : row[0] + " ";
    if (!all.empty()) all.pop_back();
    return all;
}

std::optional<Marks> databaseMarks(const std::string& path) {
    if (!fs::exists(P(path))) return std::nullopt;
    Reader r(path);
    Marks m;
    if (!r.db) return m;
    std::string bytes;
    for (const auto& row : r.rows("SELECT 標石番号, 標石番号Dum FROM HyousekiNo")) {
        if (row.size() < 2) continue;
        if (row[0].rfind("tag:", 0) == 0) m.tags.insert(row[0]);
        bytes += row[0] + row[1] + "\n";
    }
    scanMarks(bytes, m);
    const auto n = r.rows("SELECT count(*) FROM ShuboData");
    if (!n.empty() && !n[0].empty()) m.bulk = std::atoll(n[0][0].c_str());
    return m;
}

// ---- The program folders ----

constexpr int kBulkRows = 90000;  // rows of ShuboData in job A: a job database of more than 20 MB

void execute(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "") << "\n" << sql.substr(0, 200);
    sqlite3_free(err);
    sqlite3_close(db);
}

// A job's JobData row and, for A, the bulk of the job.
void fillJob(const std::string& db, const std::string& letter, int bulk) {
    std::string sql = "BEGIN;INSERT INTO JobData VALUES ('" + letter + "','" + letter + letter + letter + "','" + letter +
                      "漢字',1,0);";
    execute(db, sql + "COMMIT;");
    if (bulk == 0) return;
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO ShuboData (JobId, FilName, Fil観測日, FilPAGE, FilData, SaveOrder) "
                       "VALUES (?, ?, '2026/12/16', ?, ?, ?)",
                       -1, &st, nullptr);
    std::mt19937 rng(1);
    for (int i = 0; i < bulk; ++i) {
        std::string data(200, 'x');
        for (char& c : data) c = static_cast<char>('0' + rng() % 10);
        const std::string name = "f" + std::to_string(i / 100);
        sqlite3_bind_text(st, 1, letter.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, i % 100);
        sqlite3_bind_text(st, 4, data.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 5, i);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

void tag(const std::string& db, const std::string& name) {
    execute(db, "INSERT INTO HyousekiNo (JobId, 標石番号) VALUES ('A', 'tag:" + name + "')");
}

// Steps whose faults beside other programs are still to be mended in the engine layer: what
// they find skips them, naming it.

// The steps, each with where its savers save and what it must leave.
enum class Step { Backup, DeletingBackup, Compaction, DumpRestore, ArchiveRestore, OldRestore, Exchange, Rotation, Delete, FirstStart, Export };

struct StepCase {
    const char* name;
    Step step;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class BesideSavers : public ::testing::TestWithParam<StepCase> {
protected:
    std::string root;         // the test's folder
    std::string golden;       // the program folder every run starts from (with separator)
    std::string restoreFile;  // the file a restore reads
    long long backupBulk = -1, liveBulk = -1;
    int run = 0;

    void SetUp() override {
        char tmpl[] = "/tmp/ravo_mp-XXXXXX";
        const char* shm = "/dev/shm";
        std::string base = (fs::is_directory(shm) && ::access(shm, W_OK) == 0) ? "/dev/shm/ravo_mp-XXXXXX" : tmpl;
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

    // The template program folder of the step.
    void build() {
        ravo::test::ProgramFolder pf;
        const Step s = GetParam().step;
        const std::string g = root + "/golden/prog/";
        fs::create_directories(P(g));
        if (s == Step::FirstStart) {
            // The master arrives holding job A's rows; B's folder is left from an earlier start.
            fs::copy_file(P(pf.masterPath()), P(g + "RAVOBASE.mdb"));
            fillJob(g + "RAVOBASE.mdb", "A", kBulkRows);
            fillJob(g + "RAVOBASE.mdb", "B", 0);
            fs::create_directories(P(g + "B/bin_data"));
            fs::copy_file(P(pf.masterPath()), P(g + "B/RAVOBASE.mdb"));
            for (const char* f : {"RAVOinf.ini", "RAVOver.ini"}) fs::copy_file(P(pf.path(f)), P(g + f));
            golden = g;
            return;
        }
        pf.addJob('A');
        pf.addJob('B');
        fillJob(pf.path("A/RAVOBASE.mdb"), "A", kBulkRows);
        fillJob(pf.path("B/RAVOBASE.mdb"), "B", 0);
        if (s == Step::Rotation) {
            // A third job, and job A's backup folder, which goes with the job.
            pf.addJob('C');
            fillJob(pf.path("C/RAVOBASE.mdb"), "C", 0);
            writeBytes(root + "/golden/VandrelBackUp/A/who.txt", "A");
            pf.writeJobData({"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1", "C,CCC,CCC漢字,1"});
        } else {
            pf.writeJobData({"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1"});
        }
        pf.writeJobSel("A,1");
        writeBytes(pf.path("map_data/map.bmp"), "map");
        writeBytes(pf.path("A/bin_data/field.dat"), "field book");
        for (const auto& e : fs::directory_iterator(P(pf.dir())))
            fs::copy(e.path(), P(g) / e.path().filename(), fs::copy_options::recursive);
        golden = g;
        const std::string a = g + "A/RAVOBASE.mdb";
        if (s == Step::DumpRestore || s == Step::ArchiveRestore) {
            // The backup, then the job changed after it: a restore brings the backup's state back.
            tag(a, "backup");
            restoreFile = root + (s == Step::DumpRestore ? "/控え.txt" : "/控え.lzh");
            std::vector<std::string> told;
            const auto b = backup::backupRun({g, "A", restoreFile, "2026/12/16 09:00:00", "mp", false, false},
                                             [&](const backup::Message& m) { told.push_back(m.text); });
            ASSERT_TRUE(b.ok) << ::testing::PrintToString(told);
            execute(a, "DELETE FROM HyousekiNo WHERE 標石番号 = 'tag:backup'");
            tag(a, "live");
            execute(a, "DELETE FROM ShuboData WHERE SaveOrder < 1000");
            backupBulk = kBulkRows;
            liveBulk = kBulkRows - 1000;
        }
        if (s == Step::OldRestore) {
            // An archive of the earlier release: the master's dump and a job folder, no flag file.
            ravo::test::ProgramFolder old;
            tag(old.masterPath(), "backup");
            backup::DumpDataBase(old.masterPath(), old.path("DB.txt"), "t", "旧");
            writeBytes(old.path("C/bin_data/c.dat"), "c-data");
            restoreFile = root + "/旧.lzh";
            lha::writeArchive(P(restoreFile), {{"DB.txt", P(old.path("DB.txt"))}, {"C/bin_data/c.dat", P(old.path("C/bin_data/c.dat"))}});
            tag(g + "RAVOBASE.mdb", "live");
        }
    }

    // A fresh copy of the template; its program folder with the separator.
    std::string freshCopy() {
        const std::string trial = root + "/run" + std::to_string(run++);
        fs::create_directories(P(trial));
        fs::copy(P(root + "/golden"), P(trial), fs::copy_options::recursive);
        return trial + "/prog/";
    }

    struct Saver {
        int id;
        std::string db;
        std::string job;
        std::string log;
        pid_t pid = -1;
    };

    // Where the step's savers save (by path, as a program that opened the job saves).
    std::vector<Saver> saversFor(const std::string& prog) const {
        const std::string a = prog + "A/RAVOBASE.mdb", b = prog + "B/RAVOBASE.mdb", m = prog + "RAVOBASE.mdb";
        switch (GetParam().step) {
        case Step::Exchange:
        case Step::Delete:
        case Step::Export: return {{0, a, "A", ""}, {1, a, "A", ""}, {2, b, "B", ""}};
        case Step::Rotation: return {{0, a, "A", ""}, {1, b, "B", ""}, {2, prog + "C/RAVOBASE.mdb", "C", ""}};
        case Step::OldRestore: return {{0, a, "A", ""}, {1, m, "A", ""}, {2, m, "A", ""}};
        case Step::FirstStart: return {{0, m, "A", ""}, {1, m, "A", ""}, {2, b, "B", ""}};
        default: return {{0, a, "A", ""}, {1, a, "A", ""}, {2, a, "A", ""}};
        }
    }

    std::vector<std::string> stepArgs(const std::string& prog) const {
        const std::string step = RAVO_MP_STEP;
        switch (GetParam().step) {
        case Step::Backup: return {step, "backup", prog, prog + "../控え.lzh"};
        case Step::DeletingBackup: return {step, "backup-clear", prog, prog + "../控え.lzh"};
        case Step::Compaction: return {step, "compact", prog};
        case Step::DumpRestore:
        case Step::ArchiveRestore:
        case Step::OldRestore: return {step, "restore", prog, restoreFile};
        case Step::Exchange: return {step, "exchange", prog};
        case Step::Rotation: return {step, "rotation", prog};
        case Step::Delete: return {step, "delete", prog};
        case Step::FirstStart: return {step, "firststart", prog};
        case Step::Export: return {step, "export", prog};
        }
        return {};
    }

    struct Outcome {
        int code = 0;            // the step's exit code (0 completed, 1 refused or failed)
        bool killed = false;     // killed before its end
        bool hung = false;       // did not end within the limit
        long long t0 = 0, t1 = 0;  // when the step began and when it ended or was killed
        std::string told;        // what it said
        std::vector<Commit> commits;
        std::vector<Saver> savers;
        std::string prog;
        std::string recovery;    // what the next start said when it failed
        // The file (device, inode) at each saver's database path before the step.
        std::map<std::string, std::pair<unsigned long long, unsigned long long>> files;
    };

    static std::optional<std::pair<unsigned long long, unsigned long long>> fileAt(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return std::nullopt;
        return std::make_pair(static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
    }

    // One run: savers started, the step run (killed after killAfterMs when given), the savers
    // stopped, and after a kill the next start's recovery.
    Outcome runOnce(std::optional<int> killAfterMs) {
        Outcome o;
        o.prog = freshCopy();
        const std::string stop = o.prog + "../stop";
        o.savers = saversFor(o.prog);
        for (Saver& s : o.savers) {
            s.log = o.prog + "../saver" + std::to_string(s.id) + ".log";
            // Beside the deleting backup the savers leave longer pauses, in which the job can be
            // taken whole and deleted; beside the other steps they save as fast as they can.
            const int pause = GetParam().step == Step::DeletingBackup ? 4000 : 4;
            s.pid = spawn({RAVO_MP_SAVER, s.db, s.log, std::to_string(s.id), s.job, stop, std::to_string(pause)});
            EXPECT_GT(s.pid, 0);
        }
        // Every saver has saved before the step begins.
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        for (const Saver& s : o.savers)
            while (readLog(s.log, s.id).empty() && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (const Saver& s : o.savers) EXPECT_FALSE(readLog(s.log, s.id).empty()) << "saver " << s.id << " did not save";

        for (const Saver& s : o.savers)
            if (const auto f = fileAt(s.db)) o.files[s.db] = *f;
        const std::string err = o.prog + "../step.err";
        o.t0 = now();
        const pid_t step = spawn(stepArgs(o.prog), err);
        std::optional<int> code;
        if (killAfterMs) {
            const auto until = Clock::now() + std::chrono::milliseconds(*killAfterMs);
            while (!(code = reaped(step, false)) && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!code) {
                ::kill(step, SIGKILL);
                reaped(step, true);
                o.killed = true;
            }
        } else {
            // A step that does not end within the limit is a finding too.
            const auto until = Clock::now() + std::chrono::seconds(90);
            while (!(code = reaped(step, false)) && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (!code) {
                ::kill(step, SIGKILL);
                reaped(step, true);
                o.hung = true;
            }
        }
        o.t1 = now();
        o.code = code.value_or(-9);
        o.told = readBytes(err);
        // The savers save on a while after the step, then stop.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        writeBytes(stop, "");
        for (Saver& s : o.savers) {
            const auto r = reaped(s.pid, true);
            EXPECT_EQ(r.value_or(-1), 0) << "saver " << s.id;
            for (const Commit& c : readLog(s.log, s.id)) o.commits.push_back(c);
        }
        if (o.killed) {
            const pid_t rec = spawn({RAVO_MP_STEP, "recover", o.prog}, o.prog + "../recover.err");
            const auto r = reaped(rec, true);
            if (r.value_or(-1) != 0) o.recovery = "the next start's recovery failed: " + readBytes(o.prog + "../recover.err");
        }
        return o;
    }

    // ---- The checks ----

    // A side file of the engine ("-wal", "-shm", "-journal") whose database is not there.
    static std::vector<std::string> orphanSideFiles(const std::string& folder) {
        std::vector<std::string> out;
        for (const auto& e : fs::recursive_directory_iterator(P(folder))) {
            const std::u8string u = e.path().u8string();
            const std::string n(u.begin(), u.end());
            for (const char* side : {"-wal", "-shm", "-journal"}) {
                const std::string sfx(side);
                if (n.size() > sfx.size() && n.compare(n.size() - sfx.size(), sfx.size(), sfx) == 0 &&
                    !fs::exists(P(n.substr(0, n.size() - sfx.size()))))
                    out.push_back(n);
            }
        }
        return out;
    }

    // The savers' rows in the dump of a backup file: a bare dump or an archive of job A.
    std::optional<Marks> backupMarks(const std::string& file, const std::string& scratch) {
        if (!fs::exists(P(file))) return std::nullopt;
        std::string bytes;
        if (file.size() > 4 && file.substr(file.size() - 4) == ".txt") {
            bytes = readBytes(file);
        } else {
            try {
                lha::extractArchive(P(file), P(scratch));
            } catch (const std::exception& e) {
                ADD_FAILURE() << "the backup cannot be read: " << e.what();
                return std::nullopt;
            }
            bytes = readBytes(scratch + "/A/DB.txt");
        }
        Marks m;
        scanMarks(bytes, m);
        return m;
    }

    // What is wrong after the run, each finding a line.
    std::vector<std::string> check(const Outcome& o) {
        std::vector<std::string> bad;
        const auto say = [&](const std::string& s) { bad.push_back(s); };
        if (!o.recovery.empty()) say(o.recovery);
        if (o.hung) say("the step did not end within 90 s");
        const std::string trial = o.prog + "..";
        for (const std::string& f : orphanSideFiles(trial)) say("a side file without its database: " + f);
        const std::string a = o.prog + "A/RAVOBASE.mdb", b = o.prog + "B/RAVOBASE.mdb", m = o.prog + "RAVOBASE.mdb";
        const std::string c3 = o.prog + "C/RAVOBASE.mdb";
        std::map<std::string, std::optional<Marks>> dbs;
        for (const std::string& path : {a, b, m, c3}) {
            dbs[path] = databaseMarks(path);
            if (!dbs[path]) continue;
            const std::string ok = integrity(path);
            if (ok != "ok") say("integrity_check of " + path + ": " + ok.substr(0, 300));
            // Each saver's own row names its last save that the database holds.
            for (const auto& [id, saves] : dbs[path]->saves) {
                const auto own = dbs[path]->own.find(id);
                const long long last = *saves.rbegin();
                if (own == dbs[path]->own.end() || own->second != last)
                    say(path + ": saver " + std::to_string(id) + "'s own row says " +
                        (own == dbs[path]->own.end() ? std::string("nothing") : std::to_string(own->second)) +
                        ", its last save there is " + std::to_string(last) + " (a mixed database)");
            }
        }
        const auto targetOf = [&](int saver) {
            for (const Saver& s : o.savers)
                if (s.id == saver) return s.db;
            return std::string();
        };
        const auto in = [&](const std::string& path, const Commit& c) { return dbs[path] && dbs[path]->has(c); };
        const auto lost = [&](const Commit& c, const std::string& where) {
            std::ostringstream s;
            s << "saver " << c.saver << "'s save " << c.n << " (committed " << (c.ended - o.t0) / 1000000
              << " ms after the step began, step " << (o.killed ? "killed" : "ended") << " at " << (o.t1 - o.t0) / 1000000
              << " ms) is not " << where;
            say(s.str());
        };
        int lostCount = 0;
        const auto lose = [&](const Commit& c, const std::string& where) {
            if (++lostCount <= 3) lost(c, where);
        };
        const bool completed = !o.killed && o.code == 0;
        const std::string backupFile = o.prog + "../控え.lzh";
        switch (GetParam().step) {
        case Step::Backup:
        case Step::Compaction:
        case Step::Export:
            for (const Commit& c : o.commits)
                if (!in(targetOf(c.saver), c)) lose(c, "in its job");
            if (GetParam().step == Step::Backup && completed) {
                const auto dump = backupMarks(backupFile, o.prog + "../unpacked");
                if (!dump) {
                    say("the backup is missing");
                } else {
                    for (const Commit& c : o.commits)
                        if (c.ended < o.t0 && !dump->has(c)) lose(c, "in the backup taken after it");
                }
            }
            break;
        case Step::DeletingBackup: {
            if (dbs[a]) {
                if (completed) say("the deleting backup ended and the job is still there");
                for (const Commit& c : o.commits)
                    if (!in(a, c)) lose(c, "in the job, which was not deleted");
            } else {
                const auto dump = backupMarks(backupFile, o.prog + "../unpacked");
                if (!dump) say("the job is deleted and its backup is missing");
                else
                    for (const Commit& c : o.commits)
                        if (!dump->has(c)) lose(c, "in the backup of the deleted job");
            }
            break;
        }
        case Step::DumpRestore:
        case Step::ArchiveRestore:
        case Step::OldRestore: {
            const bool old = GetParam().step == Step::OldRestore;
            const std::string job = old ? m : a;  // the database the restore gives back
            const auto& d = dbs[job];
            if (!d) {
                say("the restored database is missing");
                break;
            }
            const bool live = d->tags.count("tag:live") > 0;
            const bool restored = d->tags.count("tag:backup") > 0;
            if (live == restored) say(job + ": neither the job as it was nor the backup's (a mixed job)");
            if (!old && live && d->bulk != liveBulk) say("the job as it was has " + std::to_string(d->bulk) + " bulk rows");
            if (!old && restored && d->bulk != backupBulk)
                say("the restored job has " + std::to_string(d->bulk) + " bulk rows, the backup " + std::to_string(backupBulk));
            if (restored && !completed && !o.killed) say("the restore failed and the job is the backup's");
            if (completed && !restored) say("the restore ended and the job is not the backup's");
            for (const Commit& c : o.commits) {
                const std::string target = targetOf(c.saver);
                if (target == job) {
                    if (live && !in(job, c)) lose(c, "in the job, which was not restored");
                    if (restored && c.ended < o.t0 && in(job, c))
                        say("saver " + std::to_string(c.saver) + "'s save " + std::to_string(c.n) +
                            ", made before the restore, is in the restored job (a mixed job)");
                    if (restored && !o.killed && c.began > o.t1 && !in(job, c)) lose(c, "in the job restored before it");
                } else if (!dbs[target] && !o.killed && c.began > o.t1) {
                    lose(c, "anywhere: its job was removed before it began");
                } else if (dbs[target] && !in(target, c)) {
                    lose(c, "in its job, which the restore left");
                }
            }
            break;
        }
        case Step::Exchange:
        case Step::Rotation: {
            // Which job each database holds, by its district name (kept by a change of letter).
            const auto jobIn = [](const std::string& path) {
                if (!fs::exists(P(path))) return std::string();
                Reader r(path);
                const auto rows = r.rows("SELECT 地区名 FROM JobData");
                return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : std::string("?");
            };
            const std::map<std::string, std::string> before =
                GetParam().step == Step::Exchange ? std::map<std::string, std::string>{{a, "AAA"}, {b, "BBB"}}
                                                  : std::map<std::string, std::string>{{a, "AAA"}, {b, "BBB"}, {c3, "CCC"}};
            std::map<std::string, std::string> where;  // job -> its database now
            for (const auto& [path, name] : before) where[jobIn(path)] = path;
            bool moved = true;
            for (const auto& [path, name] : before) {
                if (!where.count(name)) say("job " + name + " is in no database");
                moved = moved && where.count(name) && where[name] != path;
            }
            // The savers keep no job open between their saves: the change can take them whole.
            if (!o.killed && !o.hung && o.code != 0) say("the change was refused: " + o.told.substr(0, 300));
            if (completed && !moved) say("the change ended and the jobs kept their letters");
            if (!completed && !o.killed && moved) say("the change failed and the jobs changed their letters");
            // Every saving program's database is the same file before and after.
            for (const auto& [path, file] : o.files)
                if (fileAt(path) != file) say(path + " is another file after the change (the file a program has open moved)");
            // The backup folder goes with its job.
            if (GetParam().step == Step::Rotation && where.count("AAA")) {
                const std::string letter = where["AAA"].substr(o.prog.size(), 1);
                if (readBytes(o.prog + "../VandrelBackUp/" + letter + "/who.txt") != "A")
                    say("job AAA's backup folder is not under its letter " + letter);
            }
            // A save is in the job whose database it went into: before the change the job that
            // had the path, after it the one that has it now, during it either.
            for (const Commit& c : o.commits) {
                const std::string path = targetOf(c.saver);
                const std::string was = before.at(path);
                const std::string& wasDb = where.count(was) ? where[was] : path;
                if (c.ended < o.t0) {
                    if (!in(wasDb, c)) lose(c, "in its job " + was + " (" + wasDb + ")");
                } else if (completed && c.began > o.t1) {
                    if (!in(path, c)) lose(c, "in the job that has its path now (" + path + ")");
                } else if (!in(wasDb, c) && !in(path, c)) {
                    lose(c, "in job " + was + " nor in the job that has its path now");
                }
            }
            break;
        }
        case Step::Delete:
            for (const Commit& c : o.commits) {
                const std::string target = targetOf(c.saver);
                if (dbs[target]) {
                    if (!in(target, c)) lose(c, "in its job");
                } else if (!o.killed && c.began > o.t1) {
                    lose(c, "anywhere: its job was deleted before it began");
                }
            }
            if (completed && dbs[a]) say("the catalogue deleted job A and it is still there");
            break;
        case Step::FirstStart:
            for (const Commit& c : o.commits) {
                if (targetOf(c.saver) == m) {
                    if (!in(m, c) && !in(a, c)) lose(c, "in the master or in job A");
                } else if (!o.killed && c.began > o.t1 && !in(b, c)) {
                    lose(c, "in job B, replaced before it began");
                }
            }
            break;
        }
        if (lostCount > 3) say("… " + std::to_string(lostCount) + " saves lost in all, of " + std::to_string(o.commits.size()));
        return bad;
    }

    void record(const Outcome& o, const std::vector<std::string>& bad, const std::string& what) {
        std::ostringstream s;
        s << GetParam().name << " " << what << ": exit " << o.code << ", " << o.commits.size() << " saves, step "
          << (o.t1 - o.t0) / 1000000 << " ms";
        if (!o.told.empty()) s << ", said: " << o.told.substr(0, 200);
        std::printf("%s\n", s.str().c_str());
        for (const std::string& b : bad) {
            ADD_FAILURE() << what << ": " << b << "\n  (" << s.str() << ")";
        }
    }
};

TEST_P(BesideSavers, NothingCommittedIsLostAndNothingIsMixed) {
    const int runs = std::max(1, envCount("RAVO_MP_RUNS", 1));
    const int kills = envCount("RAVO_MP_KILLS", 2);
    long long longest = 0;
    for (int i = 0; i < runs; ++i) {
        const Outcome o = runOnce(std::nullopt);
        record(o, check(o), "run " + std::to_string(i));
        longest = std::max(longest, (o.t1 - o.t0) / 1000000);
    }
    std::mt19937 rng(static_cast<unsigned>(std::random_device{}()));
    for (int i = 0; i < kills; ++i) {
        const int at = static_cast<int>(rng() % static_cast<unsigned>(std::max<long long>(longest, 1)));
        const Outcome o = runOnce(at);
        record(o, check(o), "killed at " + std::to_string(at) + " ms" + (o.killed ? "" : " (had ended)"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BesideSavers,
    ::testing::Values(StepCase{"PlainBackup", Step::Backup}, StepCase{"DeletingBackup", Step::DeletingBackup},
                      StepCase{"Compaction", Step::Compaction}, StepCase{"TextDumpRestore", Step::DumpRestore},
                      StepCase{"ArchiveRestore", Step::ArchiveRestore}, StepCase{"OldFormatRestore", Step::OldRestore},
                      StepCase{"CatalogueExchange", Step::Exchange}, StepCase{"CatalogueRotation", Step::Rotation},
                      StepCase{"CatalogueDelete", Step::Delete},
                      StepCase{"FirstStart", Step::FirstStart}, StepCase{"JobExport", Step::Export}),
    [](const ::testing::TestParamInfo<StepCase>& i) { return std::string(i.param.name); });

}  // namespace
