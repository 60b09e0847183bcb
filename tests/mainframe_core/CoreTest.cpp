// The main frame's rules without windows: the split and the catalogue's rewrites over every
// table the schema gives a JobId, the state a failed update leaves, code allocation.

#include "mainframe/core/Catalog.h"
#include "mainframe/core/Codes.h"
#include "shared/FirstStart.h"
#include "shared/JobTables.h"
#include "shared/Journal.h"

#include "dao/Dao.h"
#include "support/ProgramFolder.h"
#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/TextFile.h"
#include "win/Profile.h"
#include "support/ForkedProcess.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace core = mainframe::core;
using ravo::test::ProgramFolder;

std::vector<std::string> tablesWith(const std::string& dbPath, const std::string& column) {
    dao::Workspace ws;
    dao::Database db = ws.OpenDatabase(dbPath);
    std::vector<std::string> out;
    for (auto& td : db.TableDefs())
        if (td.Fields().contains(column)) out.push_back(td.Name());
    db.Close();
    return out;
}

std::vector<std::string> values(const std::string& dbPath, const std::string& sql, const std::string& column) {
    dao::Workspace ws;
    dao::Database db = ws.OpenDatabase(dbPath);
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant v = rs[column].Value();
        out.push_back(v.isNull() ? "<Null>" : vb::CStr(v));
    }
    rs.Close();
    db.Close();
    return out;
}

std::vector<std::string> lines(const std::string& file) {
    std::vector<std::string> out;
    vb::TextFile t;
    t.openInput(file);
    while (!t.eof()) out.push_back(t.lineInput());
    return out;
}

// ---- The split ----

struct Split : ::testing::Test {
    ProgramFolder pf;
    std::string master() const { return pf.masterPath(); }
};

// Every table with a JobId column is split: each job keeps its own rows and the rows of no
// job (a Null JobId); tables without a JobId keep every row; the master keeps only what
// its emptying leaves.
TEST_F(Split, EveryJobTableOfTheSchemaIsSplitAndNullRowsStay) {
    const auto jobTables = tablesWith(master(), "JobId");
    ASSERT_EQ(jobTables.size(), Common::JobIdTables.size());
    for (const std::string j : {"A", "B"})
        for (const auto& t : jobTables) {
            if (t == "JobData") continue;
            ProgramFolder::insertRows(master(), t, {"JobId"}, {{vb::Variant(j)}});
        }
    for (const auto& t : jobTables)
        if (t != "JobData") ProgramFolder::insertRows(master(), t, {"JobId"}, {{vb::Null}});
    ProgramFolder::insertRows(master(), "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu", "JikkouFlg"},
                              {{"A", "a", "あ", 1, 0}, {"B", "b", "い", 2, 0}});
    ProgramFolder::insertRows(master(), "SokuhoHead", {"地区名"}, {{"kept"}});

    Common::runFirstStart(pf.dir());

    EXPECT_EQ(lines(pf.path("JobData.txt")), (std::vector<std::string>{"A,a,あ,1", "B,b,い,2"}));
    for (const std::string j : {"A", "B"}) {
        const std::string db = pf.path(j + "/RAVOBASE.mdb");
        for (const auto& t : jobTables) {
            if (t == "JobData") continue;
            auto got = values(db, "SELECT JobId FROM " + t + " ORDER BY JobId", "JobId");
            EXPECT_EQ(got, (std::vector<std::string>{"<Null>", j})) << j << " " << t;
        }
        EXPECT_EQ(values(db, "SELECT JobId FROM JobData ORDER BY JobId", "JobId"),
                  (std::vector<std::string>{"A", "B"}));
        EXPECT_EQ(values(db, "SELECT 地区名 FROM SokuhoHead", "地区名"), std::vector<std::string>{"kept"});
    }
    const std::set<std::string> emptied(Common::MasterTables.begin(), Common::MasterTables.end());
    for (const auto& t : jobTables) {
        const bool kept = !emptied.count(t) && !emptied.count(t == "ShuboData" ? "Shubodata" : t);
        EXPECT_EQ(values(master(), "SELECT JobId FROM " + t, "JobId").empty(), !kept) << t;
    }
    EXPECT_FALSE(fs::exists(pf.path(Common::FirstStartJournalFile)));
}

// A backup copy that holds more jobs than the master (left by an earlier start) is kept.
TEST_F(Split, BackupCopyIsNeverReplacedByAMasterWithFewerJobs) {
    ProgramFolder::insertRows(master(), "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu"},
                              {{"A", "a", "あ", 1}, {"B", "b", "い", 1}});
    dao::copyDatabaseFile(master(), master() + ".BAK");
    {
        dao::Workspace ws;
        dao::Database db = ws.OpenDatabase(master());
        db.Execute("DELETE FROM JobData WHERE JobId = 'B'");
        db.Close();
    }
    Common::runFirstStart(pf.dir());
    EXPECT_EQ(Common::jobCount(master() + ".BAK"), 2);
    // A master with as many jobs or more replaces the copy.
    fs::remove(pf.path("JobData.txt"));
    ProgramFolder::insertRows(master(), "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu"},
                              {{"A", "a", "あ", 1}, {"B", "b", "い", 1}, {"C", "c", "う", 1}});
    Common::runFirstStart(pf.dir());
    EXPECT_EQ(Common::jobCount(master() + ".BAK"), 3);
}

// A job database left from an earlier start that another program has open is not replaced:
// the split waits, then raises naming the file, and changes nothing; the program's later save
// stays in that database.
TEST_F(Split, LeftJobDatabaseThatAnotherProgramHasOpenIsNotReplaced) {
    const std::string left = pf.addJob('A');
    ProgramFolder::insertRows(master(), "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu"}, {{"A", "a", "あ", 1}});
    ProgramFolder::insertRows(master(), "ComKansokushameiMst", {"JobId", "観測者名_分類番号"}, {{"A", "1"}});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(left.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "SELECT COUNT(*) FROM JobData", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        Common::runFirstStart(pf.dir());
        ADD_FAILURE() << "replaced while another program had it open";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number, 3045);
        EXPECT_EQ(e.Description, "'" + left + "' は既に使用中のため、使用できませんでした。");
    }
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO ComKansokushameiMst (JobId, 観測者名_分類番号) VALUES ('A', '7')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    EXPECT_FALSE(fs::exists(pf.path("JobData.txt")));
    EXPECT_FALSE(fs::exists(pf.path(Common::FirstStartJournalFile)));
    EXPECT_EQ(values(left, "SELECT 観測者名_分類番号 FROM ComKansokushameiMst", "観測者名_分類番号"), std::vector<std::string>{"7"});
    EXPECT_EQ(values(master(), "SELECT 観測者名_分類番号 FROM ComKansokushameiMst", "観測者名_分類番号"),
              std::vector<std::string>{"1"});
}

// ---- The catalogue ----

struct CatalogCore : ::testing::Test {
    ProgramFolder pf;
    std::string prog, ini;
    void SetUp() override {
        prog = pf.path("prog") + "/";
        fs::create_directories(prog);
        dao::copyDatabaseFile(pf.masterPath(), prog + "RAVOBASE.mdb");
        ini = prog + "RAVOinf.ini";
        win::WritePrivateProfileString("RAVO", "User", "会社", ini);
    }
    std::string addJob(const std::string& l) {
        for (const char* sub : {"", "/bin_data", "/datmorvik", "/dattarvik", "/bmp_data", "/map_data"})
            fs::create_directories(prog + l + sub);
        const std::string db = prog + l + "/RAVOBASE.mdb";
        dao::copyDatabaseFile(prog + "RAVOBASE.mdb", db);
        return db;
    }
    void writeList(const std::vector<std::string>& ls) {
        vb::TextFile t;
        t.openOutput(prog + "JobData.txt");
        for (const auto& l : ls) t.print(l);
        t.close();
    }
};

// A change of letter, names and grade rewrites JobId in every table the schema gives a
// JobId, and every name and grade column the rewrite lists.
TEST_F(CatalogCore, LetterNameAndGradeChangeReachEveryTable) {
    const std::string db = addJob("A");
    const auto jobTables = tablesWith(db, "JobId");
    for (const auto& t : jobTables)
        if (t != "JobData") ProgramFolder::insertRows(db, t, {"JobId"}, {{"A"}});
    ProgramFolder::insertRows(db, "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu"}, {{"A", "a", "あ", 1}});
    struct Col {
        std::string table, column, value;
    };
    std::vector<Col> cols;
    for (const auto& [t, k] : Common::ChikumeiTables) cols.push_back({t, Common::columnOf(k), "新名"});
    for (const auto& [t, k] : Common::KanjiTables) cols.push_back({t, Common::columnOf(k), "新漢字"});
    for (const auto& [t, k] : Common::ToukyuTables) cols.push_back({t, Common::columnOf(k), "2"});
    for (const Col& c : cols) {
        if (c.table == "JobData") continue;
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        d.Execute("INSERT INTO " + c.table + " (" + c.column + ") VALUES ('x')");
        d.Close();
    }
    writeList({"A,a,あ,1"});
    core::Catalog cat(prog, ini);
    const auto failure = cat.update({{"A", "C", "新名", "新漢字", "2", true}}, "会社", cat.readList());
    ASSERT_FALSE(failure) << failure->message;

    const std::string moved = prog + "C/RAVOBASE.mdb";
    for (const auto& t : jobTables)
        for (const auto& v : values(moved, "SELECT JobId FROM " + t, "JobId"))
            EXPECT_EQ(v, "C") << t;
    for (const Col& c : cols)
        for (const auto& v : values(moved, "SELECT " + c.column + " FROM " + c.table, c.column))
            EXPECT_EQ(v, c.value) << c.table << "." << c.column;
    EXPECT_EQ(lines(prog + "JobData.txt"), std::vector<std::string>{"C,新名,新漢字,2"});
    EXPECT_FALSE(fs::exists(prog + "A"));
}

// A failed update leaves no transaction open and the job database writable through the
// same engine state, and nothing of the update behind.
TEST_F(CatalogCore, FailedUpdateLeavesNoTransactionAndAWritableDatabase) {
    const std::string a = addJob("A");
    const std::string b = addJob("B");
    {
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(b);
        d.Execute("DROP TABLE ZenkaiData");
        d.Close();
    }
    writeList({"A,a,あ,1", "B,b,い,1"});
    core::Catalog cat(prog, ini);
    const auto failure = cat.update({{"A", "C", "a", "あ", "1", true}, {"B", "D", "b", "い", "1", true}}, "会社", cat.readList());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->title, "sub_DBUpdate");
    EXPECT_EQ(failure->job, "B");
    EXPECT_EQ(failure->statement, "UPDATE ZenkaiData SET JobId = 'D' ");

    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    EXPECT_EQ(ws.transactionLevel(), 0);
    for (const std::string& path : {a, b}) {
        dao::Database d = ws.OpenDatabase(path);
        d.Execute("INSERT INTO ComKansokushameiMst (JobId, 観測者名_分類番号) VALUES ('Z', '9')");
        d.Close();
        EXPECT_EQ(values(path, "SELECT JobId FROM ComKansokushameiMst", "JobId"), std::vector<std::string>{"Z"})
            << path;
    }
    ws.Close();
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(prog)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"A", "B", "JobData.txt", "RAVOBASE.mdb", "RAVOinf.ini"}));
    EXPECT_FALSE(fs::exists(b + ".new"));
}

// A job database that the update replaces is held whole first: while another program has it
// open the update waits, then refuses naming the file, and changes nothing; what that program
// saves afterwards stays in the job.
TEST_F(CatalogCore, UpdateRefusesWhileAnotherProgramHasAChangedJobOpen) {
    const std::string a = addJob("A");
    ProgramFolder::insertRows(a, "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu"}, {{"A", "a", "あ", 1}});
    writeList({"A,a,あ,1"});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(a.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "SELECT COUNT(*) FROM JobData", nullptr, nullptr, nullptr), SQLITE_OK);
    core::Catalog cat(prog, ini);
    const auto failure = cat.update({{"A", "C", "新名", "あ", "1", true}}, "会社", cat.readList());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->title, "RAVOHOME");
    EXPECT_NE(failure->message.find("'" + a + "' は既に使用中のため、使用できませんでした。"), std::string::npos)
        << failure->message;
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO ComKansokushameiMst (JobId, 観測者名_分類番号) VALUES ('A', '7')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(prog)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"A", "JobData.txt", "RAVOBASE.mdb", "RAVOinf.ini"}));
    EXPECT_EQ(lines(prog + "JobData.txt"), std::vector<std::string>{"A,a,あ,1"});
    EXPECT_EQ(values(a, "SELECT 地区名 FROM JobData", "地区名"), std::vector<std::string>{"a"});
    EXPECT_EQ(values(a, "SELECT 観測者名_分類番号 FROM ComKansokushameiMst", "観測者名_分類番号"), std::vector<std::string>{"7"});
}

// While another program's restore runs (its journal held by a live process), the update is
// refused, saying that another backup or restore of the program folder runs, and changes nothing.
TEST_F(CatalogCore, UpdateRefusesWhileARestoreRuns) {
    const std::string a = addJob("A");
    ProgramFolder::insertRows(a, "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu"}, {{"A", "a", "あ", 1}});
    writeList({"A,a,あ,1"});
    const std::string journal = prog + Common::BackupJournalFile;
    testsupport::ForkedProcess owner([&](auto holdHere) {
        Common::Journal j(journal);
        j.save();
        holdHere();
    });
    ASSERT_TRUE(owner.started());
    core::Catalog cat(prog, ini);
    const auto failure = cat.update({{"A", "C", "新名", "あ", "1", true}}, "会社", cat.readList());
    owner.kill();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->title, "RAVOHOME");
    EXPECT_EQ(failure->message, "3045：このプログラムフォルダでは、別のバックアップまたはリストアを実行中です。"
                                "終了してから、やり直してください。");
    EXPECT_TRUE(fs::exists(prog + "A/RAVOBASE.mdb"));
    EXPECT_FALSE(fs::exists(prog + "C"));
    EXPECT_EQ(lines(prog + "JobData.txt"), std::vector<std::string>{"A,a,あ,1"});
    EXPECT_EQ(values(a, "SELECT 地区名 FROM JobData", "地区名"), std::vector<std::string>{"a"});
}

// Every job database keeps its file (its path and the file itself) across a change of
// letters, and its content goes with its job: exchanged, rotated, moved to a new letter, deleted
// beside a change, created where a folder of no job holds a database. A letter no job has any
// more keeps no folder; a backup folder goes with its job, and a job without one gets none.
TEST_F(CatalogCore, EveryDatabaseKeepsItsFileAndItsContentGoesWithItsJob) {
    using R = core::CatalogRow;
    using Catalog = core::Catalog;
    struct Case {
        const char* name;
        std::vector<std::string> before;             // jobs listed before (letters)
        std::vector<std::string> backups;            // letters with a backup folder before
        bool strayDatabaseAtD;                        // a folder of no job, with a database, at D
        std::vector<R> rows;
        std::map<std::string, std::string> after;    // letter -> the letter its job had ("" new)
    };
    const std::vector<Case> cases = {
        {"exchange", {"A", "B"}, {"A"}, false,
         {R{"A", "B", "a", "あ", "1", true}, R{"B", "A", "b", "い", "1", true}}, {{"A", "B"}, {"B", "A"}}},
        {"rotation", {"A", "B", "C"}, {"A", "B", "C"}, false,
         {R{"A", "B", "a", "あ", "1", true}, R{"B", "C", "b", "い", "1", true}, R{"C", "A", "c", "う", "1", true}},
         {{"A", "C"}, {"B", "A"}, {"C", "B"}}},
        {"new letter", {"A", "B"}, {}, false,
         {R{"A", "E", "a", "あ", "1", true}, R{"B", "B", "b", "い", "1", false}}, {{"E", "A"}, {"B", "B"}}},
        {"delete and take its letter", {"A", "B"}, {"A", "B"}, false,
         {R{"A", Catalog::Delete, "a", "あ", "1", true}, R{"B", "A", "b", "い", "1", true}}, {{"A", "B"}}},
        {"create over a folder of no job", {"A"}, {}, true,
         {R{"A", "A", "a", "あ", "1", false}, R{"", "D", "d", "え", "1", true}}, {{"A", "A"}, {"D", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(pf.path("prog"));
        fs::remove_all(pf.path("VandrelBackUp"));
        SetUp();
        std::vector<std::string> list;
        std::map<std::string, std::pair<dev_t, ino_t>> files;
        const auto fileOf = [](const std::string& path) {
            struct stat st {};
            return ::stat(path.c_str(), &st) == 0 ? std::make_pair(st.st_dev, st.st_ino) : std::make_pair(dev_t(0), ino_t(0));
        };
        for (const std::string& l : c.before) {
            const std::string db = addJob(l);
            ProgramFolder::insertRows(db, "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu"}, {{l, "name" + l, "漢" + l, 1}});
            std::ofstream(prog + l + "/bin_data/who.txt") << l;
            files[l] = fileOf(db);
            list.push_back(l + ",name" + l + ",漢" + l + ",1");
        }
        for (const std::string& l : c.backups) {
            fs::create_directories(pf.path("VandrelBackUp/" + l));
            std::ofstream(pf.path("VandrelBackUp/" + l + "/who.txt")) << l;
        }
        if (c.strayDatabaseAtD) {
            const std::string db = addJob("D");
            ProgramFolder::insertRows(db, "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu"}, {{"D", "stray", "s", 1}});
            std::ofstream(prog + "D/who.txt") << "stray";
            files["D"] = fileOf(db);
        }
        writeList(list);
        std::vector<R> rows = c.rows;
        for (R& r : rows)
            if (!r.cur.empty()) r.name = "name" + r.cur, r.kanji = "漢" + r.cur;
        for (R& r : rows)
            if (r.cur.empty()) r.name = "new", r.kanji = "新";
        core::Catalog cat(prog, ini);
        const auto failure = cat.update(rows, "会社", cat.readList());
        ASSERT_FALSE(failure) << failure->message;

        std::set<std::string> folders, expected;
        for (const auto& e : fs::directory_iterator(prog))
            if (e.is_directory()) folders.insert(e.path().filename().string());
        for (const auto& [letter, from] : c.after) {
            expected.insert(letter);
            const std::string db = prog + letter + "/RAVOBASE.mdb";
            if (files.count(letter)) {
                EXPECT_EQ(fileOf(db), files[letter]) << letter << " is another file";
            }
            const auto names = values(db, "SELECT 地区名 FROM JobData", "地区名");
            EXPECT_EQ(names, std::vector<std::string>(from.empty() ? 0 : 1, "name" + from)) << letter;
            if (!from.empty()) {
                EXPECT_EQ(values(db, "SELECT JobId FROM JobData", "JobId"), std::vector<std::string>{letter});
                std::ifstream who(prog + letter + "/bin_data/who.txt");
                std::string w;
                who >> w;
                EXPECT_EQ(w, from) << letter << "'s folder holds other entries";
            }
            const bool hadBackup = std::find(c.backups.begin(), c.backups.end(), from) != c.backups.end();
            EXPECT_EQ(fs::exists(pf.path("VandrelBackUp/" + letter + "/who.txt")), hadBackup && !from.empty()) << letter;
            for (const char* side : {".new", "-journal"}) EXPECT_FALSE(fs::exists(db + side)) << letter << side;
        }
        if (c.strayDatabaseAtD) {
            // The folder of no job is parked whole, its database as it was.
            expected.insert("D_WORK");
            EXPECT_EQ(values(prog + "D_WORK/RAVOBASE.mdb", "SELECT 地区名 FROM JobData", "地区名"),
                      std::vector<std::string>{"stray"});
            EXPECT_TRUE(fs::exists(prog + "D_WORK/who.txt"));
        }
        EXPECT_EQ(folders, expected);
        std::set<std::string> top;
        for (const auto& e : fs::directory_iterator(prog))
            if (!e.is_directory()) top.insert(e.path().filename().string());
        EXPECT_EQ(top, (std::set<std::string>{"JobData.txt", "RAVOBASE.mdb", "RAVOinf.ini"}));
    }
}

// Two catalogue windows read the same job list and company name; one saves, then the other saves
// the rows and the company name it read (or its own). The second is refused in words and changes
// nothing: every listed job keeps its own name over its own database, and the list and the
// company name stay as the first left them.
TEST_F(CatalogCore, AnUpdateFromAListOrCompanyNameAnotherProgramChangedSinceIsRefused) {
    using R = core::CatalogRow;
    const auto row = [](const std::string& cur, const std::string& neu, bool changed = true,
                        const std::string& name = {}) {
        const std::string n = name.empty() ? cur + cur + cur : name;
        return R{cur, neu, n, n + "漢字", "1", changed};
    };
    const std::vector<R> exchange = {row("A", "B"), row("B", "A"), row("C", "C", false)};
    const std::vector<R> rotation = {row("A", "B"), row("B", "C"), row("C", "A")};
    const std::vector<R> rename = {row("A", "D"), row("B", "B", false), row("C", "C", false)};
    const std::vector<R> remove = {row("A", core::Catalog::Delete), row("B", "B", false), row("C", "C", false)};
    const std::vector<R> newName = {row("A", "A", true, "新名"), row("B", "B", false), row("C", "C", false)};
    const std::vector<R> nothing = {row("A", "A", false), row("B", "B", false), row("C", "C", false)};
    const std::string byList = core::Catalog::listChangedMessage(), byCompany = core::Catalog::companyChangedMessage();
    struct Case {
        const char* name;
        std::vector<R> first;
        std::string firstCompany;
        std::vector<R> second;
        std::string secondCompany;
        std::string refusal;
    } cases[] = {
        {"exchange after exchange", exchange, "会社", exchange, "会社", byList},
        {"rotation after rotation", rotation, "会社", rotation, "会社", byList},
        {"rename after exchange", exchange, "会社", rename, "会社", byList},
        {"delete after rotation", rotation, "会社", remove, "会社", byList},
        {"exchange after a new name", newName, "会社", exchange, "会社", byList},
        {"the company name alone after a delete", remove, "会社", nothing, "別会社", byList},
        {"a new name after a rename", rename, "会社", newName, "会社", byList},
        // The first changes the company name alone: the job list stays byte for byte.
        {"exchange after the company name", nothing, "別会社", exchange, "会社", byCompany},
        {"rotation after the company name", nothing, "別会社", rotation, "会社", byCompany},
        {"rename after the company name", nothing, "別会社", rename, "会社", byCompany},
        {"delete after the company name", nothing, "別会社", remove, "会社", byCompany},
        {"a new name after the company name", nothing, "別会社", newName, "会社", byCompany},
        {"the company name after the company name", nothing, "別会社", nothing, "第三会社", byCompany},
        {"the company name after both", rename, "別会社", nothing, "第三会社", byList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(prog))
            if (e.is_directory()) fs::remove_all(e.path());
        win::WritePrivateProfileString("RAVO", "User", "会社", ini);
        std::vector<std::string> list;
        for (const std::string l : {"A", "B", "C"}) {
            const std::string db = addJob(l);
            ProgramFolder::insertRows(db, "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu"},
                                      {{l, l + l + l, l + l + l + "漢字", 1}});
            list.push_back(l + "," + l + l + l + "," + l + l + l + "漢字,1");
        }
        writeList(list);
        core::Catalog one(prog, ini), two(prog, ini);
        const core::CatalogRead readByOne = one.readList(), readByTwo = two.readList();
        const auto first = one.update(c.first, c.firstCompany, readByOne);
        ASSERT_FALSE(first) << first->message;
        const std::vector<std::string> after = lines(prog + "JobData.txt");
        ASSERT_EQ(win::GetPrivateProfileString("RAVO", "User", "", 256, ini), c.firstCompany);

        const auto second = two.update(c.second, c.secondCompany, readByTwo);
        ASSERT_TRUE(second);
        EXPECT_TRUE(second->readChanged);
        EXPECT_EQ(second->title, "RAVOHOME");
        EXPECT_EQ(second->message, c.refusal);
        EXPECT_EQ(lines(prog + "JobData.txt"), after);
        EXPECT_EQ(win::GetPrivateProfileString("RAVO", "User", "", 256, ini), c.firstCompany);
        // Every listed job's database carries its letter and the listed name.
        for (const std::string& line : after) {
            const std::string letter = line.substr(0, 1);
            const std::string name = line.substr(2, line.find(',', 2) - 2);
            EXPECT_EQ(values(prog + letter + "/RAVOBASE.mdb", "SELECT 地区名 FROM JobData WHERE JobId = '" + letter + "'",
                             "地区名"),
                      std::vector<std::string>{name})
                << letter;
        }
        for (const auto& e : fs::directory_iterator(prog))
            EXPECT_EQ(e.path().filename().string().find("_"), std::string::npos) << e.path();
    }
}

// Two catalogue updates meet: the second has read the list and planned its change when another
// program's change takes the program folder, a moment before its first save. The second is
// refused in words that speak of that change alone (nothing of its own was made, so nothing of
// it is left for the next start), and the folder stays as it was.
TEST_F(CatalogCore, AnUpdateRefusedBeforeItsFirstSaveSpeaksOfTheRefusalAlone) {
    struct Case {
        const char* name;
        const char* otherJournal;  // the journal of the change that takes the folder first
    } cases[] = {
        {"another catalogue update", Common::CatalogJournalFile},
        {"a backup or restore", Common::BackupJournalFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : fs::directory_iterator(prog))
            if (e.is_directory() || e.path().filename().string().find("journal") != std::string::npos)
                fs::remove_all(e.path());
        for (const std::string l : {"A", "B"})
            ProgramFolder::insertRows(addJob(l), "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu"},
                                      {{l, l + l + l, l + l + l + "漢字", 1}});
        writeList({"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1"});

        // The update, held at its first step: planned, nothing saved yet.
        const std::string out = pf.path("subject.out");
        std::string arg0 = CATALOG_UPDATE_SUBJECT, arg1 = prog;
        std::vector<char*> argv = {arg0.data(), arg1.data(), nullptr};
        std::vector<std::string> env = {"RAVO_CRASH_AT=1", "RAVO_CRASH_STOP=1"};
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
        ASSERT_TRUE(WIFSTOPPED(status)) << "the update ended before its first step";

        // The other change begins: its journal saved and held by a live process.
        const std::string journal = prog + c.otherJournal;
        testsupport::ForkedProcess other([&](auto holdHere) {
            Common::Journal j(journal);
            j.save();
            holdHere();
        });
        ASSERT_TRUE(other.started());
        ::kill(pid, SIGCONT);
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        other.kill();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ifstream in(out);
        const std::string said{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(said, "RAVOHOME\t3045：" + Common::runningChangeText(journal));

        EXPECT_EQ(lines(prog + "JobData.txt"), (std::vector<std::string>{"A,AAA,AAA漢字,1", "B,BBB,BBB漢字,1"}));
        for (const std::string l : {"A", "B"})
            EXPECT_EQ(values(prog + l + "/RAVOBASE.mdb", "SELECT 地区名 FROM JobData", "地区名"),
                      std::vector<std::string>{l + l + l});
        // The other change's journal is its own: left for the next start, the only one there.
        for (const char* own : {Common::CatalogJournalFile, Common::BackupJournalFile})
            EXPECT_EQ(fs::exists(prog + own), own == std::string(c.otherJournal)) << own;
    }
}

TEST(CatalogChecks, NamesCountTheBytesThatAreStored) {
    const std::string eighty(80, 'x');
    std::string fortyWide;
    for (int i = 0; i < 40; ++i) fortyWide += "地";
    struct Case {
        std::string name, kanji, message;
    } cases[] = {
        {eighty, "K", ""},
        {fortyWide, "K", ""},
        {" " + eighty, "K", "地区名は80バイト以内で入力してください。"},
        {eighty + " ", "K", "地区名は80バイト以内で入力してください。"},
        {"N", " " + std::string(249, 'k'), ""},
        {"N", " " + std::string(250, 'k'), "地区名漢字は250バイト以内で入力してください。"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::Catalog::checkEntry("A", c.name, c.kanji, "1"), c.message) << "[" << c.name << "]";
}

// ---- Classification codes ----

TEST(Codes, NextCodeIsTheJobsOwnAndTheFreeSearchStartsAtOne) {
    ProgramFolder pf;
    struct Case {
        const char* label;
        std::vector<std::string> jobA, jobB;
        std::string expected;
    } cases[] = {
        {"no rows of the job", {}, {"5"}, "1"},
        {"after the job's highest", {"1", "3"}, {"Z"}, "4"},
        {"9 then A", {"9"}, {}, "A"},
        {"Z then ｱ", {"Z"}, {}, "ｱ"},
        // After ﾝ the search starts at "1"; another job's use of a code does not count.
        {"after ﾝ from the start", {"ﾝ", "2"}, {"1"}, "1"},
        {"after ﾝ the first free", {"ﾝ", "1", "2", "a"}, {"3"}, "3"},
    };
    for (const Case& c : cases) {
        const std::string db = pf.path(std::string("codes") + std::to_string(&c - cases) + ".mdb");
        dao::copyDatabaseFile(pf.masterPath(), db);
        for (const auto& code : c.jobA)
            ProgramFolder::insertRows(db, "ComKansokushameiMst", {"JobId", "観測者名_分類番号"}, {{"A", code}});
        for (const auto& code : c.jobB)
            ProgramFolder::insertRows(db, "ComKansokushameiMst", {"JobId", "観測者名_分類番号"}, {{"B", code}});
        dao::Workspace ws;
        dao::Database d = ws.OpenDatabase(db);
        EXPECT_EQ(core::nextFreeCode(d, "ComKansokushameiMst", "A"), c.expected) << c.label;
        d.Close();
    }
    // All 80 codes of the job in use: none is handed out.
    const std::string full = pf.path("full.mdb");
    dao::copyDatabaseFile(pf.masterPath(), full);
    std::vector<std::vector<vb::Variant>> rows;
    for (const auto& code : core::codeSequence()) rows.push_back({"A", code});
    ProgramFolder::insertRows(full, "ComKansokushameiMst", {"JobId", "観測者名_分類番号"}, rows);
    dao::Workspace ws;
    dao::Database d = ws.OpenDatabase(full);
    EXPECT_EQ(core::nextFreeCode(d, "ComKansokushameiMst", "A"), "");
    EXPECT_EQ(core::nextFreeCode(d, "ComKansokushameiMst", "B"), "1");
    d.Close();
}

}  // namespace
