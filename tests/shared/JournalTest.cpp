// The journal of changes that span files: a database it removes goes only while this process
// holds it whole, and a rename it cannot make says so in the standard texts naming the file.

#include "shared/Journal.h"

#include "support/OwnMount.h"
#include "vb/Error.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path P(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

void writeText(const std::string& path, const std::string& text) {
    fs::create_directories(P(path).parent_path());
    std::ofstream(P(path)) << text;
}

// A database in the engine's log mode, holding one row.
void makeDatabase(const std::string& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t (a); INSERT INTO t VALUES (7)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// Another program that has the database open (it has read it) until it is ended.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& path) {
        int ready[2], stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(db, "SELECT count(*) FROM t", nullptr, nullptr, nullptr);
            char c = 1;
            (void)!::write(ready[1], &c, 1);
            (void)!::read(stop[0], &c, 1);
            sqlite3_close(db);
            ::_exit(0);
        }
        char c = 0;
        (void)!::read(ready[0], &c, 1);
        stop_ = stop[1];
        ::close(ready[0]);
        ::close(ready[1]);
        ::close(stop[0]);
    }
    ~OtherProgram() {
        if (stop_ >= 0) ::close(stop_);
        int status = 0;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = -1;
    int stop_ = -1;
};

struct JournalDrop : ::testing::Test {
    std::string dir;
    void SetUp() override {
        char tmpl[] = "/tmp/ravo_journal-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { fs::remove_all(P(dir)); }
};

// A finished change removes a database it lists to drop only while no other program has it
// open: then it goes with its side files and its folder; else it stays, whole, in its folder
// (the folder's other entries go), and the change is finished all the same.
TEST_F(JournalDrop, ADatabaseGoesOnlyWhileNoOtherProgramHasItOpen) {
    struct Case {
        const char* name;
        bool otherOpen;
    };
    for (const Case& c : {Case{"nobody has it open", false}, Case{"another program has it open", true}}) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir + "/A.deleted";
        const std::string db = folder + "/RAVOBASE.mdb";
        fs::create_directories(P(folder));
        makeDatabase(db);
        writeText(folder + "/bin_data/x.dat", "x");
        writeText(db + "-shm", "");
        {
            std::optional<OtherProgram> other;
            if (c.otherOpen) other.emplace(db);
            Common::Journal j(dir + "/journal");
            j.drop.push_back(db);
            j.cleanup.push_back(folder);
            j.commit();
            EXPECT_FALSE(fs::exists(P(dir + "/journal")));
            EXPECT_FALSE(fs::exists(P(folder + "/bin_data")));
            EXPECT_EQ(fs::exists(P(db)), c.otherOpen);
            EXPECT_EQ(fs::exists(P(folder)), c.otherOpen);
        }
        if (c.otherOpen) {
            // The other program's database is still whole.
            sqlite3* h = nullptr;
            ASSERT_EQ(sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(h, "SELECT a FROM t", -1, &st, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
            EXPECT_EQ(sqlite3_column_int(st, 0), 7);
            sqlite3_finalize(st);
            sqlite3_close(h);
        } else {
            for (const char* side : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::exists(P(db + side))) << side;
        }
        fs::remove_all(P(folder));
    }
}

// A rename the folder refuses says so in the standard text, naming what was to be moved.
TEST_F(JournalDrop, ARefusedRenameNamesTheFileInTheStandardText) {
    const std::string from = dir + "/ro/A";
    fs::create_directories(P(from));
    testsupport::OwnMount ro(dir + "/ro");
    if (::geteuid() == 0) {
        if (!ro.readOnlyBind()) GTEST_SKIP() << "cannot bind the folder read-only here (needs CAP_SYS_ADMIN)";
    } else {
        fs::permissions(P(dir + "/ro"), fs::perms::owner_read | fs::perms::owner_exec);
    }
    long number = 0;
    std::string text;
    try {
        Common::renamePath(from, dir + "/ro/A_WORK");
    } catch (const vb::Error& e) {
        number = e.Number;
        text = e.Description;
    }
    ro.unmount();
    fs::permissions(P(dir + "/ro"), fs::perms::owner_all);
    EXPECT_EQ(number, 75);
    EXPECT_EQ(text, "'" + from + "' またはそのフォルダが読み取り専用のため、書き込めませんでした。");
    EXPECT_TRUE(fs::is_directory(P(from)));
}

}  // namespace
