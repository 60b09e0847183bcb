// The start-up recovery of the height-difference save, column by column: a save journals the
// file's new bytes and a fingerprint of the job's rows as its transaction leaves them. After a
// kill, the text file must end as the table ends: written when the rows are the journalled
// ones, kept when any one guarded column of any one row differs from them (the transaction
// never committed). Each guarded column is changed alone, in a row that is not the first.

#include "shared/HeightDiffJournal.h"
#include "shared/Journal.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// One row of EditTextData as the save writes it: every column, JobId first left out.
struct EtRow {
    std::vector<std::pair<std::string, vb::Variant>> cells;
};

// The guarded columns of a stored row, each with a value and another value of its kind.
struct GuardedColumn {
    std::string name;
    vb::Variant value, other;
};

void PrintTo(const GuardedColumn& c, std::ostream* os) { *os << c.name; }

const std::vector<GuardedColumn>& guardedColumns() {
    static const std::vector<GuardedColumn> cols = {
        {"RECNO", vb::Variant(2), vb::Variant(3)},
        {"事業番号", vb::Variant(std::string("1 4151015")), vb::Variant(std::string("1 4151016"))},
        {"路線番号", vb::Variant(std::string("0100")), vb::Variant(std::string("0101"))},
        {"観測者", vb::Variant(std::string("1")), vb::Variant(std::string("2"))},
        {"使用測器", vb::Variant(std::string("1")), vb::Variant(std::string("2"))},
        {"使用標尺", vb::Variant(std::string("1")), vb::Variant(std::string("2"))},
        {"観測日", vb::Variant(std::string("2023/05/01")), vb::Variant(std::string("2023/05/02"))},
        {"水準点等級", vb::Variant(std::string("1")), vb::Variant(std::string("2"))},
        {"水準点", vb::Variant(std::string("BM2")), vb::Variant(std::string("BM3"))},
        {"距離", vb::Variant(1234.5), vb::Variant(1234.6)},
        {"往復点数", vb::Variant(std::string("12")), vb::Variant(std::string("14"))},
        {"比高Ⅰ", vb::Variant(1.2345), vb::Variant(1.2346)},
        {"比高Ⅱ", vb::Variant(-1.2347), vb::Variant(-1.2348)},
        {"温度", vb::Variant(std::string("15.5")), vb::Variant(std::string("-15.5"))},
        {"新旧区分", vb::Variant(std::string("0")), vb::Variant(std::string("1"))},
        {"DataKubun", vb::Variant(std::string("0")), vb::Variant(std::string("3"))},
        {"水準点種別", vb::Variant(std::string("01")), vb::Variant(std::string("02"))},
    };
    return cols;
}

class HeightDiffRecovery : public ::testing::TestWithParam<GuardedColumn> {
protected:
    ravo::test::ProgramFolder pf;
    std::string db;

    void SetUp() override {
        db = pf.addJob('A');
        writeText(textPath(), "old line\r\n");
    }
    std::string textPath() const { return pf.path("Ravotext.txt"); }

    static void writeText(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    static std::string readText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // The job's three rows: the first and last fixed, the middle one with the guarded values
    // (`changed` names a column that takes its other value).
    void storeRows(const std::string& changed) {
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        d.Execute("DELETE FROM EditTextData");
        auto insert = [&](const std::vector<GuardedColumn>& cols, bool useOther) {
            std::string names = "JobId", marks = "?";
            dao::Params values{vb::Variant(std::string("A"))};
            for (const GuardedColumn& c : cols) {
                names += "," + c.name;
                marks += ",?";
                values.push_back(useOther && c.name == changed ? c.other : c.value);
            }
            d.Execute("INSERT INTO EditTextData (" + names + ") VALUES (" + marks + ")", values);
        };
        std::vector<GuardedColumn> first = guardedColumns(), last = guardedColumns();
        first[0].value = vb::Variant(1);
        last[0].value = vb::Variant(9);
        insert(first, false);
        insert(guardedColumns(), true);
        insert(last, false);
        // Another job's row is no part of this job's fingerprint.
        d.Execute("INSERT INTO EditTextData (JobId, RECNO, 水準点) VALUES ('B', 2, 'other')");
        d.Close();
    }

    // The journal of a save that left the rows with every guarded value.
    void journalTheSave() {
        storeRows("");
        dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
        Common::writeHeightDiffJournal(textPath(), db, "A", Common::heightDiffFingerprint(d, "A"), "new line\r\n");
        d.Close();
    }
};

// The transaction committed: the rows are the journalled ones, and the file gets the new bytes.
TEST_F(HeightDiffRecovery, CommittedRowsGetTheJournalledFile) {
    journalTheSave();
    ASSERT_TRUE(Common::recoverHeightDiffSave(textPath()));
    EXPECT_EQ(readText(textPath()), "new line\r\n");
    EXPECT_FALSE(std::filesystem::exists(Common::heightDiffJournalPath(textPath())));
}

// The journal names the job's database by its place in the program folder: reached under another
// name after the stop (the folder renamed, or the job's folder found again), the recovery decides
// by the job's rows there; a database not found keeps the journal and the old file, and says which
// file it lacks rather than deciding without it.
TEST_F(HeightDiffRecovery, TheJournalIsCarriedOutWhereverTheFolderIsFound) {
    namespace fs = std::filesystem;
    journalTheSave();
    const std::string prog = pf.path(""), moved = prog.substr(0, prog.size() - 1) + "_moved/";
    fs::rename(prog, moved);
    bool recovered = false;
    EXPECT_NO_THROW(recovered = Common::recoverHeightDiffSave(moved + "Ravotext.txt"));
    EXPECT_TRUE(recovered);
    EXPECT_EQ(readText(moved + "Ravotext.txt"), "new line\r\n");
    fs::rename(moved, prog);

    journalTheSave();
    writeText(textPath(), "old line\r\n");
    fs::rename(pf.path("A"), pf.path("A_away"));
    std::vector<std::string> told;
    Common::finishInterruptedSaves(prog, &told);
    EXPECT_EQ(readText(textPath()), "old line\r\n");
    EXPECT_TRUE(fs::exists(Common::heightDiffJournalPath(textPath())));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(db), std::string::npos) << told[0];
    fs::rename(pf.path("A_away"), pf.path("A"));
    EXPECT_TRUE(Common::recoverHeightDiffSave(textPath()));
    EXPECT_EQ(readText(textPath()), "new line\r\n");
}

// A journal that is a FIFO (no writer: a read would wait for ever) is refused in words naming it,
// at once; the journal and the file stay as they are.
TEST_F(HeightDiffRecovery, AJournalThatIsAFifoIsRefusedInWords) {
    const std::string journal = Common::heightDiffJournalPath(textPath());
    ASSERT_EQ(::mkfifo(journal.c_str(), 0644), 0);
    std::string words;
    try {
        Common::recoverHeightDiffSave(textPath());
    } catch (const Common::JournalStop& e) {
        words = e.Description;
    }
    EXPECT_NE(words.find("「" + journal + "」は通常のファイルではない"), std::string::npos) << words;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(journal)));
    EXPECT_EQ(readText(textPath()), "old line\r\n");
}

// Another job's rows changing is no sign of this save's transaction.
TEST_F(HeightDiffRecovery, AnotherJobsRowsAreNotGuarded) {
    journalTheSave();
    dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
    d.Execute("UPDATE EditTextData SET 水準点 = 'changed' WHERE JobId = 'B'");
    d.Close();
    ASSERT_TRUE(Common::recoverHeightDiffSave(textPath()));
    EXPECT_EQ(readText(textPath()), "new line\r\n");
}

// The transaction never committed: the table holds the rows as they were, which differ from
// the journalled ones in this one column of one row. The file keeps its old bytes.
TEST_P(HeightDiffRecovery, RowsDifferingInOneColumnKeepTheOldFile) {
    const GuardedColumn& c = GetParam();
    journalTheSave();
    storeRows(c.name);
    ASSERT_TRUE(Common::recoverHeightDiffSave(textPath()));
    EXPECT_EQ(readText(textPath()), "old line\r\n") << c.name << " is not guarded by the fingerprint";
    EXPECT_FALSE(std::filesystem::exists(Common::heightDiffJournalPath(textPath())));
}

// A Null where the journalled rows held the value.
TEST_P(HeightDiffRecovery, RowsWithANullInOneColumnKeepTheOldFile) {
    const GuardedColumn& c = GetParam();
    journalTheSave();
    dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
    d.Execute("UPDATE EditTextData SET " + c.name + " = NULL WHERE JobId = 'A' AND 水準点 = 'BM2'");
    d.Close();
    ASSERT_TRUE(Common::recoverHeightDiffSave(textPath()));
    EXPECT_EQ(readText(textPath()), "old line\r\n") << c.name << " is not guarded by the fingerprint";
}

INSTANTIATE_TEST_SUITE_P(Columns, HeightDiffRecovery, ::testing::ValuesIn(guardedColumns()),
                         [](const auto& info) {
                             // Test names hold ASCII only: the column's position and, for an
                             // ASCII name, the name.
                             std::string name = "column" + std::to_string(info.index + 1);
                             bool ascii = true;
                             for (unsigned char ch : info.param.name) ascii = ascii && ch < 0x80;
                             if (ascii) name += "_" + info.param.name;
                             return name;
                         });

// Every column of the table but JobId is guarded: a column added to the table and left out of
// the list above makes this fail.
TEST(HeightDiffGuardedColumns, EveryColumnButTheJobIsInTheList) {
    ravo::test::ProgramFolder pf;
    const std::string db = pf.addJob('A');
    dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
    const dao::TableDef def = d.TableDefs()("EditTextData");
    std::vector<std::string> columns;
    for (int i = 0; i < def.Fields().Count(); ++i) {
        const std::string n = def.Fields()(i).Name;
        if (n != "JobId") columns.push_back(n);
    }
    d.Close();
    std::vector<std::string> listed;
    for (const GuardedColumn& c : guardedColumns()) listed.push_back(c.name);
    EXPECT_EQ(columns, listed);
}

}  // namespace
