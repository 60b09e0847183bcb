// The journal of changes that span files: a database it removes goes only while this process
// holds it whole, and a rename it cannot make says so in the standard texts naming the file.

#include "shared/Journal.h"

#include "shared/BackupFolder.h"
#include "shared/FirstStart.h"
#include "shared/KeptNotice.h"

#include "support/OwnMount.h"
#include "vb/Error.h"
#include "win/FileLock.h"
#include "win/Profile.h"
#include "support/ForkedProcess.h"
#include "support/DatabaseOpenElsewhere.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <csignal>

#include <sys/stat.h>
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

using OtherProgram = testsupport::ProgramWithDatabaseOpen;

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

std::optional<std::string> bytesOf(const std::string& path) {
    if (!fs::exists(P(path))) return std::nullopt;
    std::ifstream in(P(path), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The one value of the database's table t, or -1 when it cannot be read.
long long valueOf(const std::string& path) {
    sqlite3* db = nullptr;
    long long v = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT a FROM t", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return v;
}

void setValue(const std::string& path, int v) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, ("UPDATE t SET a = " + std::to_string(v)).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// A change whose written steps are followed by one that fails is undone: every file and ini key
// it wrote holds again exactly what it held, and one that was not there is not there.
TEST_F(JournalDrop, AnUndoPutsBackExactlyWhatEachWrittenStepReplaced) {
    struct Case {
        const char* name;
        std::optional<std::string> file;  // the file before the change
        std::optional<std::string> key;   // the ini key before the change
    };
    for (const Case& c : {Case{"both there", std::string("old\r\n"), std::string("旧社")},
                          Case{"an empty file", std::string(), std::string()},
                          Case{"neither there", std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.name);
        const std::string list = dir + "/JobData.txt", ini = dir + "/RAVOinf.ini";
        fs::remove(P(list));
        fs::remove(P(ini));
        writeText(ini, "[Other]\r\nx=1\r\n");
        if (c.file) writeText(list, *c.file);
        if (c.key) win::WritePrivateProfileString("RAVO", "User", *c.key, ini);
        Common::Journal j(dir + "/journal");
        j.ops.push_back(Common::JournalOp::writeFile(list, "new\r\n"));
        j.ops.push_back(Common::JournalOp::writeIni(ini, "RAVO", "User", "新社"));
        j.ops.push_back({Common::JournalOp::Move, dir + "/missing", dir + "/gone"});
        EXPECT_THROW(j.commit(), vb::Error);
        EXPECT_EQ(bytesOf(list), c.file);
        EXPECT_EQ(win::GetPrivateProfileString("RAVO", "User", "\x01", 4096, ini), c.key.value_or("\x01"));
        EXPECT_EQ(win::GetPrivateProfileString("Other", "x", "", 4096, ini), "1");
        EXPECT_FALSE(fs::exists(P(dir + "/journal")));
    }
}

// A file the change made is removed by its undo only while it holds what the change wrote; a
// journal of an earlier release that recorded nothing of the file's old state leaves it as it is.
TEST_F(JournalDrop, AnUndoRemovesOnlyWhatTheChangeMade) {
    const std::string list = dir + "/JobData.txt";
    {
        Common::Journal j(dir + "/journal");
        j.state = Common::Journal::State::Commit;
        j.ops.push_back(Common::JournalOp::writeFile(list, "made\r\n"));
        j.ops.push_back({Common::JournalOp::Move, dir + "/x", dir + "/y"});
        j.done = 1;
        j.point = 2;
        j.save();
    }
    writeText(list, "another program's\r\n");
    EXPECT_TRUE(Common::Journal::recover(dir + "/journal"));
    EXPECT_EQ(bytesOf(list), std::string("another program's\r\n"));

    // The form an earlier release wrote: a file step without its old state.
    writeText(list, "A,x,y,1\r\n");
    std::string hexList, hexBytes;
    for (unsigned char ch : list) hexList += "0123456789abcdef"[ch >> 4], hexList += "0123456789abcdef"[ch & 15];
    for (unsigned char ch : std::string("A,x,y,1\r\n")) hexBytes += "0123456789abcdef"[ch >> 4], hexBytes += "0123456789abcdef"[ch & 15];
    writeText(dir + "/journal", "RAVO-JOURNAL 1\nstate undo\ndone 1\nop 2 " + hexList + " " + hexBytes + "    0\nend\n");
    EXPECT_TRUE(Common::Journal::recover(dir + "/journal"));
    EXPECT_EQ(bytesOf(list), std::string("A,x,y,1\r\n"));
    EXPECT_FALSE(fs::exists(P(dir + "/journal")));
}

// A step that does not carry the state it replaces cannot be written down.
TEST_F(JournalDrop, AStepWithoutItsOldStateIsNotWritten) {
    Common::Journal j(dir + "/journal");
    j.ops.push_back({Common::JournalOp::WriteFile, dir + "/JobData.txt", "new"});
    EXPECT_THROW(j.save(), vb::Error);
    EXPECT_FALSE(fs::exists(P(dir + "/journal")));
    j.ops[0] = {Common::JournalOp::WriteIni, dir + "/RAVOinf.ini", "RAVO", "User", "x"};
    EXPECT_THROW(j.save(), vb::Error);
    EXPECT_FALSE(fs::exists(P(dir + "/journal")));
}

// A journal is acted on only when its owner has gone. While the process that wrote it lives (here
// stopped part-way), a recovery leaves it and every file alone and says the change is running, and
// no other journal of that name can be written; once the owner is killed the next recovery
// finishes it, and no lock file stays behind.
TEST_F(JournalDrop, AJournalIsRecoveredOnlyOnceItsOwnerHasGone) {
    const std::string journal = dir + "/journal", list = dir + "/JobData.txt";
    writeText(list, "old\r\n");
    testsupport::ForkedProcess owner([&](auto holdHere) {
        Common::Journal j(journal);
        j.state = Common::Journal::State::Commit;
        j.ops.push_back(Common::JournalOp::writeFile(list, "new\r\n"));
        j.save();
        holdHere();
    });
    ASSERT_TRUE(owner.started());
    EXPECT_TRUE(Common::Journal::running(journal));
    EXPECT_EQ(Common::Journal::recoverIfHot(journal), Common::Journal::Recovery::Running);
    EXPECT_FALSE(Common::Journal::recover(journal));
    EXPECT_TRUE(fs::exists(P(journal)));
    EXPECT_EQ(bytesOf(list), std::string("old\r\n"));
    Common::Journal other(journal);
    try {
        other.save();
        ADD_FAILURE() << "a second journal was written over a running one";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number, 3045);
    }
    owner.kill();
    EXPECT_FALSE(Common::Journal::running(journal));
    EXPECT_EQ(Common::Journal::recoverIfHot(journal), Common::Journal::Recovery::Done);
    EXPECT_EQ(bytesOf(list), std::string("new\r\n"));
    EXPECT_FALSE(fs::exists(P(journal)));
    EXPECT_FALSE(fs::exists(P(Common::Journal::lockPath(journal))));
    // A lock file that a kill between the journal's removal and the lock's end left goes too.
    writeText(Common::Journal::lockPath(journal), "");
    EXPECT_EQ(Common::Journal::recoverIfHot(journal), Common::Journal::Recovery::None);
    EXPECT_FALSE(fs::exists(P(Common::Journal::lockPath(journal))));
}

// The emptying step finds a copy that an earlier attempt left under its name: the copy it takes
// holds the database as it is now (a save made since included), and an undo writes that back.
TEST_F(JournalDrop, TheEmptyingStepCopiesTheDatabaseAsItIsNow) {
    const std::string db = dir + "/RAVOBASE.mdb", kept = dir + "/RAVOBASE.mdb.old";
    makeDatabase(kept);  // an earlier attempt's copy: 7
    makeDatabase(db);
    setValue(db, 8);  // saved since
    Common::Journal j(dir + "/journal");
    j.staged.push_back(kept);
    j.ops.push_back({Common::JournalOp::EmptyDatabase, db, {}, kept});
    j.ops.push_back({Common::JournalOp::Move, dir + "/missing", dir + "/gone"});
    EXPECT_THROW(j.commit(), vb::Error);
    EXPECT_EQ(valueOf(db), 8);
    EXPECT_FALSE(fs::exists(P(kept)));
}

// A rename refused because the place it goes to is gone says so, naming that place, rather
// than calling the folder read-only.
TEST_F(JournalDrop, ARenameRefusedForAMissingPlaceNamesIt) {
    fs::create_directories(P(dir + "/A"));
    long number = 0;
    std::string text;
    try {
        Common::renamePath(dir + "/A", dir + "/moved/A_WORK");
    } catch (const vb::Error& e) {
        number = e.Number;
        text = e.Description;
    }
    EXPECT_EQ(number, 76);
    EXPECT_NE(text.find(dir + "/moved"), std::string::npos) << text;
    EXPECT_TRUE(fs::is_directory(P(dir + "/A")));
}

// A step whose file is not where the journal says stops the recovery: the words name the file,
// the journal and the copy it keeps stay, and nothing is recorded undone that was not; once the
// file is found again a start undoes the change and the database holds its rows again.
TEST_F(JournalDrop, AStepWhoseFileIsMissingStopsTheRecovery) {
    const std::string prog = dir + "/prog/", db = prog + "A/RAVOBASE.mdb", kept = prog + "RAVOBASE.mdb.A.old";
    const std::string journal = prog + "change.journal";
    fs::create_directories(P(prog + "A"));
    makeDatabase(db);
    fs::copy_file(P(db), P(kept));
    std::ofstream(P(db), std::ios::trunc).close();  // emptied by the change: no table
    {
        Common::Journal j(journal);
        j.state = Common::Journal::State::Commit;
        j.staged.push_back(kept);
        j.cleanup.push_back(kept);
        j.ops.push_back({Common::JournalOp::EmptyDatabase, db, {}, kept});
        j.ops.push_back({Common::JournalOp::Move, prog + "B", prog + "B_WORK"});
        j.done = 1;
        j.point = 2;
        j.save();
    }
    fs::rename(P(prog + "A"), P(prog + "A_away"));
    std::string words;
    try {
        Common::Journal::recover(journal);
    } catch (const vb::Error& e) {
        words = e.Description;
    }
    EXPECT_NE(words.find(db), std::string::npos) << words;
    EXPECT_NE(words.find(journal), std::string::npos) << words;
    ASSERT_TRUE(fs::exists(P(journal)));
    EXPECT_EQ(Common::Journal::load(journal)->done, 1u) << "recorded undone without being undone";
    EXPECT_EQ(valueOf(kept), 7);

    fs::rename(P(prog + "A_away"), P(prog + "A"));
    EXPECT_TRUE(Common::Journal::recover(journal));
    EXPECT_EQ(valueOf(db), 7);
    EXPECT_FALSE(fs::exists(P(kept)));
    EXPECT_FALSE(fs::exists(P(journal)));
}

// A change that moves backup folders, found in a folder whose parent holds no backup root (the
// folder reached at another mount point, or carried elsewhere): nothing of it is done, not even
// the moves inside the program folder, and the words name the backup root it needs.
TEST_F(JournalDrop, AChangeWhoseBackupRootIsNotFoundIsLeftWhole) {
    const std::string prog = dir + "/prog/", journal = prog + "change.journal";
    fs::create_directories(P(prog + "A"));
    fs::create_directories(P(dir + "/VandrelBackUp/A"));
    {
        Common::Journal j(journal);
        j.state = Common::Journal::State::Commit;
        j.ops.push_back({Common::JournalOp::Move, prog + "A", prog + "A_WORK"});
        j.ops.push_back({Common::JournalOp::Move, dir + "/VandrelBackUp/A", dir + "/VandrelBackUp/A_WORK"});
        j.save();
    }
    const std::string elsewhere = dir + "/mnt/prog/";
    fs::create_directories(P(dir + "/mnt"));
    fs::rename(P(prog), P(elsewhere));
    std::string words;
    try {
        Common::Journal::recover(elsewhere + "change.journal");
    } catch (const vb::Error& e) {
        words = e.Description;
    }
    EXPECT_NE(words.find(dir + "/mnt/VandrelBackUp/"), std::string::npos) << words;
    EXPECT_TRUE(fs::exists(P(elsewhere + "A")));
    EXPECT_TRUE(fs::exists(P(elsewhere + "change.journal")));

    fs::rename(P(elsewhere), P(prog));
    EXPECT_TRUE(Common::Journal::recover(journal));
    EXPECT_TRUE(fs::exists(P(prog + "A_WORK")));
    EXPECT_TRUE(fs::exists(P(dir + "/VandrelBackUp/A_WORK")));
}

std::string hexOf(const std::string& s) {
    std::string h;
    for (unsigned char ch : s) h += "0123456789abcdef"[ch >> 4], h += "0123456789abcdef"[ch & 15];
    return h;
}

// A journal is acted on only where it records its own folder: one naming a path out of its
// folder (a step out, a whole path) and one of an earlier release written in another folder are
// named and left with every file as it is; an earlier one written in this folder, or through a
// link to it, and one of this release are carried out where the folder is found.
TEST_F(JournalDrop, AJournalOfAnotherFolderIsNamedNeverActedOn) {
    const std::string prog = dir + "/prog/", other = dir + "/other/", link = dir + "/link/";
    fs::create_directories(P(prog));
    fs::create_directories(P(other));
    fs::create_directory_symlink(P(prog), P(dir + "/link"));
    const auto text = [](int version, const std::string& a, const std::string& b) {
        return "RAVO-JOURNAL " + std::to_string(version) + "\nstate commit \ndone 0000000000\nop 0 " + hexOf(a) + " " +
               hexOf(b) + "    0 1\nend\n";
    };
    struct Case {
        const char* name;
        std::string journal;
        bool acted;
    };
    const std::vector<Case> cases = {
        {"a step out of its folder", text(2, "P../other/A", "P../other/A_WORK"), false},
        {"a whole path", text(2, "P" + other + "A", "P" + other + "A_WORK"), false},
        {"a path of no folder of its own", text(2, "Z" + other + "A", "Z" + other + "A_WORK"), false},
        {"an earlier journal of another folder", text(1, other + "A", other + "A_WORK"), false},
        {"an earlier journal of this folder", text(1, prog + "A", prog + "A_WORK"), true},
        {"an earlier journal written through a link", text(1, link + "A", link + "A_WORK"), true},
        {"a journal of this release", text(2, "PA", "PA_WORK"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& f : {prog, other}) {
            fs::remove_all(P(f + "A_WORK"));
            fs::create_directories(P(f + "A"));
        }
        const std::string journal = prog + "change.journal";
        writeText(journal, c.journal);
        std::string words;
        try {
            Common::Journal::recover(journal);
        } catch (const vb::Error& e) {
            words = e.Description;
        }
        EXPECT_EQ(fs::exists(P(prog + "A_WORK")), c.acted);
        EXPECT_TRUE(fs::exists(P(other + "A")));
        EXPECT_FALSE(fs::exists(P(other + "A_WORK")));
        EXPECT_EQ(fs::exists(P(journal)), !c.acted);
        if (!c.acted) {
            EXPECT_NE(words.find(journal), std::string::npos) << words;
        }
        fs::remove(P(journal));
    }
}

// A journal whose numbers or lines are damaged (by a disk, a tool or a hand) is refused in words
// naming the file and what is wrong, before anything is acted on: every file stays as the kill
// left it and the journal stays byte for byte, whether a start finds it among the folder's
// journals or as steps owed to the backup folder. The same journal undamaged is carried out
// (a refusal for the right reason, not for any journal).
TEST_F(JournalDrop, ADamagedJournalIsRefusedInWordsAndNothingIsActedOn) {
    const std::string prog = dir + "/prog/";
    const auto op = [](const std::string& kind, const std::string& a, const std::string& b, const std::string& flags) {
        return "op " + kind + " " + hexOf(a) + " " + hexOf(b) + "    " + flags + "\n";
    };
    // Of this release: the first of two moves done, the second to do; of the release before and
    // the one before it likewise.
    const std::string v3 = "RAVO-JOURNAL 3\nstate commit \ndone 0000000001\nbegun 0000000000\n" +
                           op("0", "Px", "Px_WORK", "0 1") + op("0", "Py", "Py_WORK", "0 1") + "point 1\nend\n";
    const std::string v2 = "RAVO-JOURNAL 2\nstate commit \ndone 0000000001\n" + op("0", "Px", "Px_WORK", "0 1") +
                           op("0", "Py", "Py_WORK", "0 1") + "end\n";
    const std::string v1 = "RAVO-JOURNAL 1\nstate commit\ndone 1\n" + op("0", prog + "x", prog + "x_WORK", "0") +
                           op("0", prog + "y", prog + "y_WORK", "0") + "end\n";
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::string opY = op("0", "Py", "Py_WORK", "0 1");
    struct Case {
        const char* name;
        std::string journal;
        const char* why;  // what the words say is wrong ("" none: carried out)
    };
    const std::vector<Case> cases = {
        {"this release's, whole", v3, ""},
        {"the release before's, whole", v2, ""},
        {"an earlier release's, whole", v1, ""},
        {"letters in the count", replaced(v3, "done 0000000001", "done 00000000zz"), "「done」の値「00000000zz」が 0 から 2 までの数ではない"},
        {"a 25-digit count", replaced(v3, "done 0000000001", "done 1234567890123456789012345"), "「done」の値「1234567890123456789012345」"},
        {"a count past every number", replaced(v3, "done 0000000001", "done 99999999999999999999"), "「done」の値"},
        {"a negative count", replaced(v3, "done 0000000001", "done -000000001"), "「done」の値「-000000001」"},
        {"a count with a plus", replaced(v3, "done 0000000001", "done +000000001"), "「done」の値「+000000001」"},
        {"a blank inside the count", replaced(v3, "done 0000000001", "done 00000 00001"), "「done」の行の欄の数が合わない"},
        {"two blanks before the count", replaced(v3, "done 0000000001", "done  0000000001"), "「done」の行の欄の数が合わない"},
        {"a tab before the count", replaced(v3, "done 0000000001", "done\t0000000001"), "記録にない種類の行"},
        {"an empty count", replaced(v3, "done 0000000001", "done "), "「done」の行の欄の数が合わない"},
        {"more done than steps", replaced(v3, "done 0000000001", "done 0000000003"), "「done」の値「0000000003」が 0 から 2 までの数ではない"},
        {"a step begun past the steps", replaced(v3, "begun 0000000000", "begun 0000000007"), "「begun」の値「0000000007」"},
        {"a point past the steps", replaced(v3, "point 1", "point 4"), "「point」の値「4」が 0 から 3 までの数ではない"},
        {"a letter after the point's digit", replaced(v3, "point 1", "point 0x"), "「point」の値「0x」"},
        {"a step of no kind", replaced(v3, opY, op("x", "Py", "Py_WORK", "0 1")), "「op」の手順の種類「x」が 0 から 7 までの数ではない"},
        {"a step of a kind past the last", replaced(v3, opY, op("8", "Py", "Py_WORK", "0 1")), "「op」の手順の種類「8」"},
        {"a negative step kind", replaced(v3, opY, op("-0", "Py", "Py_WORK", "0 1")), "「op」の手順の種類「-0」"},
        {"a step's flag not 0 or 1", replaced(v3, opY, op("0", "Py", "Py_WORK", "0 2")), "「op」の値「2」が 0 か 1 ではない"},
        {"a step's path not hex", replaced(v3, opY, "op 0 zz " + hexOf("Py_WORK") + "    0 1\n"), "「op」の値が16進の文字列ではない"},
        {"a state of no name", replaced(v3, "state commit ", "state commitx"), "「state」の値「commitx」が prepare、commit、undo のどれでもない"},
        {"the count twice", replaced(v3, "done 0000000001\n", "done 0000000001\ndone 0000000000\n"), "「done」の行が二つある"},
        {"no count", replaced(v3, "done 0000000001\n", ""), "「done」の行がない"},
        {"cut before its end", replaced(v3, "end\n", ""), "途中で切れている"},
        {"a line after its end", v3 + "done 0000000000\n", "「end」の行の後にも行がある"},
        {"a line of no kind", replaced(v3, "end\n", "dome 0000000001\nend\n"), "記録にない種類の行「dome」"},
        {"no head", replaced(v3, "RAVO-JOURNAL 3", "RAVO-JOURNAL 9"), "先頭の行が変更の記録の見出し"},
        {"the release before's with letters in the count", replaced(v2, "done 0000000001", "done 00000000zz"), "「done」の値「00000000zz」"},
        {"the release before's with a step begun", replaced(v2, "done 0000000001\n", "done 0000000001\nbegun 0000000000\n"), "「begun」の行は RAVO-JOURNAL 2 の記録にはない"},
        {"an earlier release's with a negative count", replaced(v1, "done 1", "done -1"), "「done」の値「-1」"},
    };
    for (const bool owed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (owed ? ", owed" : ""));
            // (An owed journal of the first version is none: owed journals came with marks.)
            if (owed && c.journal.rfind("RAVO-JOURNAL 3", 0) != 0) continue;
            fs::remove_all(P(prog));
            fs::create_directories(P(prog + "x_WORK"));  // (the first move made)
            fs::create_directories(P(prog + "y"));
            const std::string journal = prog + (owed ? "RAVOHOME.catalog.owed.00ff.journal" : Common::CatalogJournalFile);
            writeText(journal, c.journal);
            std::vector<std::string> told;
            std::string words;
            try {
                Common::recoverBeforeChange(prog, &told);
            } catch (const Common::JournalStop& e) {
                words = e.Description;
            }
            if (!*c.why) {
                EXPECT_EQ(words, "");
                EXPECT_TRUE(fs::exists(P(prog + "y_WORK")));
                EXPECT_FALSE(fs::exists(P(journal)));
                continue;
            }
            EXPECT_NE(words.find("中断していた変更の記録「" + journal + "」は壊れている（"), std::string::npos) << words;
            EXPECT_NE(words.find(c.why), std::string::npos) << words;
            EXPECT_NE(words.find("「" + journal + "」をこのフォルダの外へ移してください"), std::string::npos) << words;
            EXPECT_TRUE(fs::exists(P(prog + "x_WORK")));
            EXPECT_TRUE(fs::exists(P(prog + "y")));
            EXPECT_FALSE(fs::exists(P(prog + "x")));
            EXPECT_FALSE(fs::exists(P(prog + "y_WORK")));
            EXPECT_EQ(bytesOf(journal), c.journal);
        }
    }
}

// A journal (or any file a recovery reads) that is no regular file of a sane size is refused at
// once in words naming it: a FIFO (no writer: a read would wait for ever), a link to a device
// (endless), a file over the size; a link to a regular file is read through.
TEST_F(JournalDrop, AFileThatIsNoRegularFileOfASaneSizeIsRefusedInWords) {
    const std::string fifo = dir + "/fifo", device = dir + "/device", huge = dir + "/huge", plain = dir + "/plain",
                      link = dir + "/link";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", P(device));
    std::ofstream(P(huge)).close();
    fs::resize_file(P(huge), 4097);
    writeText(plain, "bytes");
    fs::create_symlink(P(plain), P(link));
    struct Case {
        std::string path;
        const char* words;  // "" read
    };
    for (const Case& c : {Case{fifo, "は通常のファイルではない"}, Case{device, "は通常のファイルではない"},
                          Case{huge, "は大きすぎる（4097 バイト。読み込むのは 4096 バイトまで）"}, Case{plain, ""},
                          Case{link, ""}}) {
        SCOPED_TRACE(c.path);
        std::string words;
        std::optional<std::string> bytes;
        try {
            bytes = Common::readChangeFile(c.path, 4096, "記録");
        } catch (const Common::JournalStop& e) {
            words = e.Description;
        }
        if (*c.words) {
            EXPECT_NE(words.find("記録「" + c.path + "」" + c.words), std::string::npos) << words;
        } else {
            EXPECT_EQ(bytes, std::optional<std::string>("bytes")) << words;
        }
    }
    EXPECT_EQ(Common::readChangeFile(dir + "/none", 4096, "記録"), std::nullopt);

    // A journal that is a FIFO stops its recovery in words and stays.
    const std::string journal = dir + "/prog/change.journal";
    fs::create_directories(P(dir + "/prog"));
    ASSERT_EQ(::mkfifo(journal.c_str(), 0644), 0);
    std::string words;
    try {
        Common::Journal::recover(journal);
    } catch (const Common::JournalStop& e) {
        words = e.Description;
    }
    EXPECT_NE(words.find("中断していた変更の記録「" + journal + "」は通常のファイルではない"), std::string::npos) << words;
    EXPECT_TRUE(fs::exists(fs::symlink_status(P(journal))));

    // A kept notice that is a FIFO is passed over, never waited on.
    const std::string notice = dir + "/prog/change.journal.notice.00000000000000000001-0000000000000000";
    ASSERT_EQ(::mkfifo(notice.c_str(), 0644), 0);
    std::vector<std::string> told;
    Common::takeKeptNotices(dir + "/prog/", told);
    EXPECT_TRUE(told.empty());
}

// A journal of the release before (no mark) that exchanges two backups (each parked under
// "_WORK", then moved to the other's letter), its program folder's step with them, undone by a
// start. It acts on the backup folder where the parked names are there as its progress leaves
// them; where its progress leaves none of them (every move made), the names cannot tell the
// exchange from one a copy's start undid already: the backups stay as they are, named; where a
// parked name is missing (a copy undid it), likewise. The program folder's step is undone in
// every case, the journal goes.
TEST_F(JournalDrop, APreviousReleaseJournalActsOnItsBackupsOnlyWhereTheNamesTell) {
    const std::string prog = dir + "/prog/", backup = dir + "/VandrelBackUp/", journal = prog + "change.journal";
    const auto op = [](const std::string& a, const std::string& b) {
        return "op 0 " + hexOf(a) + " " + hexOf(b) + "    0 1\n";
    };
    const std::string ops = op("Px", "Px_WORK") + op("BA", "BA_WORK") + op("BB", "BB_WORK") + op("BA_WORK", "BB") +
                            op("BB_WORK", "BA") + op("Py", "Py_WORK");
    const auto who = [&](const std::string& name) {
        std::ifstream in(P(backup + name + "/who.txt"));
        std::string w;
        std::getline(in, w);
        return w;
    };
    struct Case {
        const char* name;
        int done;
        std::map<std::string, std::string> found;  // backup folder -> the job it holds, before the start
        std::map<std::string, std::string> after;  // after the start
        std::string words;                          // "" none
    };
    const std::vector<Case> cases = {
        {"both parked, as left", 3, {{"A_WORK", "A"}, {"B_WORK", "B"}}, {{"A", "A"}, {"B", "B"}}, ""},
        {"exchanged, as left or undone already", 5, {{"A", "B"}, {"B", "A"}}, {{"A", "B"}, {"B", "A"}},
         "「" + backup + "A」「" + backup + "B」が、変更を中断したときのままか"},
        {"parked, undone by a copy", 3, {{"A", "A"}, {"B", "B"}}, {{"A", "A"}, {"B", "B"}},
         "「" + backup + "A」がすでにある"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(P(prog));
        fs::remove_all(P(backup));
        fs::create_directories(P(prog + "x_WORK"));  // (the program folder's "x", moved by the first step)
        fs::create_directories(P(prog + "y"));
        for (const auto& [folder, job] : c.found) writeText(backup + folder + "/who.txt", job);
        writeText(journal, "RAVO-JOURNAL 2\nstate commit \ndone " + std::string(10 - std::to_string(c.done).size(), '0') +
                               std::to_string(c.done) + "\n" + ops + "point 6\nend\n");
        std::vector<std::string> told;
        EXPECT_TRUE(Common::Journal::recover(journal, &told));
        std::string all;
        for (const std::string& t : told) all += t;
        for (const auto& [folder, job] : c.after) EXPECT_EQ(who(folder), job) << folder;
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(P(backup))) names.insert(e.path().filename().string());
        std::set<std::string> want;
        for (const auto& [folder, job] : c.after) want.insert(folder);
        EXPECT_EQ(names, want);
        EXPECT_TRUE(fs::exists(P(prog + "x")));
        EXPECT_FALSE(fs::exists(P(journal)));
        if (!c.words.empty()) {
            EXPECT_NE(all.find(c.words), std::string::npos) << all;
            EXPECT_NE(all.find("バックアップフォルダ「" + backup + "」での手順は"), std::string::npos) << all;
        } else {
            EXPECT_EQ(all.find("バックアップフォルダ"), std::string::npos) << all;
        }
    }
}

// A journal of the release before that moved backups between letters (an exchange, a rotation,
// a letter changed) and was killed where its names cannot tell whether a copy's start carried
// its steps on already: the backups stay where they stand (no guess), and the words say which
// job's backup stands under which letter if the journal's progress is true, and that taking each
// job's automatic backup again puts them right, naming only folders that are there. The program
// folder's step goes the way the change goes.
TEST_F(JournalDrop, APreviousReleaseJournalThatCannotTellSaysWhichBackupStandsWhere) {
    const std::string prog = dir + "/prog/", backup = dir + "/VandrelBackUp/", journal = prog + "change.journal";
    const auto op = [](const std::string& a, const std::string& b) {
        return "op 0 " + hexOf(a) + " " + hexOf(b) + "    0 1\n";
    };
    const auto moves = [&](const std::vector<std::pair<std::string, std::string>>& list) {
        std::string t;
        for (const auto& [a, b] : list) t += op("B" + a, "B" + b);
        return t;
    };
    const std::string exchange = moves({{"A", "A_WORK"}, {"B", "B_WORK"}, {"A_WORK", "B"}, {"B_WORK", "A"}});
    const std::string rotation =
        moves({{"A", "A_WORK"}, {"B", "B_WORK"}, {"C", "C_WORK"}, {"A_WORK", "B"}, {"B_WORK", "C"}, {"C_WORK", "A"}});
    const std::string renamed = moves({{"A", "A_WORK"}, {"A_WORK", "D"}});
    const auto where = [&](const std::string& folder, const std::string& job) {
        return "「" + backup + folder + "」にはジョブ「" + job + "」のバックアップ";
    };
    struct Case {
        const char* name;
        std::string ops;
        int done, point;
        std::map<std::string, std::string> found;  // backup folder -> whose backup it holds (unchanged by the start)
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"an exchange undone after its moves", exchange, 4, 6, {{"A", "B"}, {"B", "A"}},
         {where("A", "B") + "、" + where("B", "A") + "があります", "ジョブ「A」「B」をそれぞれ選んでメインメニューを終了すると"}},
        {"a rotation undone after its moves", rotation, 6, 8, {{"A", "C"}, {"B", "A"}, {"C", "B"}},
         {where("A", "C") + "、" + where("B", "A") + "、" + where("C", "B"), "ジョブ「A」「B」「C」をそれぞれ選んで"}},
        {"an exchange finished before its moves", exchange, 0, 0, {{"A", "A"}, {"B", "B"}},
         {where("A", "B") + "、" + where("B", "A") + "があります", "ジョブ「A」「B」をそれぞれ選んで"}},
        {"a letter changed, finished before its moves", renamed, 0, 0, {{"A", "A"}},
         {where("A", "D") + "があります", "ジョブ「D」をそれぞれ選んで",
          "「" + backup + "A」は取り直しでは置き換わりません。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(P(prog));
        fs::remove_all(P(backup));
        // The program folder's step (the first) made, then the backups' moves, then one more step.
        fs::create_directories(P(prog + "x_WORK"));
        fs::create_directories(P(prog + "y"));
        for (const auto& [folder, job] : c.found) writeText(backup + folder + "/who.txt", job);
        const std::string done = std::to_string(c.done + 1);
        writeText(journal, "RAVO-JOURNAL 2\nstate commit \ndone " + std::string(10 - done.size(), '0') + done + "\n" +
                               op("Px", "Px_WORK") + c.ops + op("Py", "Py_WORK") +
                               (c.point ? "point " + std::to_string(c.point + 1) + "\n" : std::string()) + "end\n");
        std::vector<std::string> told;
        EXPECT_TRUE(Common::Journal::recover(journal, &told));
        std::string all;
        for (const std::string& t : told) all += t;
        EXPECT_NE(all.find("見分けられない"), std::string::npos) << all;
        for (const std::string& w : c.words) EXPECT_NE(all.find(w), std::string::npos) << w << "\n" << all;
        // Left as they stood.
        for (const auto& [folder, job] : c.found) {
            std::ifstream in(P(backup + folder + "/who.txt"));
            std::string w;
            std::getline(in, w);
            EXPECT_EQ(w, job) << folder;
        }
        // Every folder the words name is there.
        for (std::size_t at = all.find("「" + backup); at != std::string::npos; at = all.find("「" + backup, at + 1)) {
            const std::size_t end = all.find("」", at);
            const std::string named = all.substr(at + std::string("「").size(), end - at - std::string("「").size());
            EXPECT_TRUE(fs::exists(P(named))) << named;
        }
        EXPECT_EQ(fs::exists(P(prog + "x")), c.point != 0);
        EXPECT_FALSE(fs::exists(P(journal)));
    }
}

}  // namespace
