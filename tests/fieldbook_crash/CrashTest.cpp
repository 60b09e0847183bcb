// The height-difference save killed at every step: after the next start's recovery the job's
// EditTextData rows and Ravotext.txt are both as before the save or both as it left them, and
// no journal stays behind.

#include "fieldbook/core/HeightDiff.h"
#include "shared/HeightDiffJournal.h"
#include "support/CrashDriver.h"
#include "support/ProgramFolder.h"
#include "vb/Conversion.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace fieldbook;

using ravo::test::kStoppedCode;

fs::path P(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

std::string readBytes(const std::string& path) {
    std::ifstream in(P(path), std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The job's stored rows, every column, in RECNO order.
std::vector<std::string> storedRows(const std::string& dbPath) {
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
    dao::Recordset rs = db.OpenRecordset("SELECT * FROM EditTextData ORDER BY JobId, RECNO", dao::dbOpenSnapshot);
    std::vector<std::string> out;
    while (!rs.IsEOF()) {
        std::string s;
        for (int c = 0; c < rs.Fields().Count(); ++c) {
            const vb::Variant v = rs.Fields(c).Value();
            s += (c ? "|" : "") + (v.isNull() ? std::string("<null>") : vb::CStr(v));
        }
        out.push_back(s);
        rs.MoveNext();
    }
    rs.Close();
    db.Close();
    return out;
}

struct State {
    std::vector<std::string> rows;
    std::string file;
    bool operator==(const State&) const = default;
};

// Runs the subject; its exit code and the steps it passed.
std::pair<int, int> runSubject(const QStringList& args, int stopAt) {
    return ravo::test::runCrashSubject(CRASH_SUBJECT, args, stopAt, 30000);
}

class TextSaveCrash : public ::testing::Test {
protected:
    ravo::test::ProgramFolder pf;
    std::string db;
    State before;

    void SetUp() override {
        db = pf.addJob('A');
        // Rows of another job stay whatever happens.
        ravo::test::ProgramFolder::insertRows(db, "EditTextData", {"RECNO", "JobId", "事業番号"}, {{1, "B", "other"}});
        // The earlier save: table and file agree.
        TextGrid g;
        g.cell(1, tcJigyo) = "OLD";
        g.cell(1, tcBench) = "旧１";
        ASSERT_TRUE(FcTextSave(Job{db, "A"}, g, pf.path("Ravotext.txt")));
        before = stateOf(pf.dir());
    }

    std::string copyOf(int n) const {
        const std::string to = pf.path("copy" + std::to_string(n));
        fs::create_directories(P(to));
        for (const char* f : {"Ravotext.txt", "A"})
            fs::copy(P(pf.path(f)), P(to + "/" + f), fs::copy_options::recursive);
        return to + "/";
    }
    static State stateOf(const std::string& prog) {
        return {storedRows(prog + "A/RAVOBASE.mdb"), readBytes(prog + "Ravotext.txt")};
    }
    static QStringList save(const std::string& prog) {
        return {"save", QString::fromStdString(prog + "A/RAVOBASE.mdb"), QString::fromStdString(prog + "Ravotext.txt")};
    }
};

TEST_F(TextSaveCrash, KilledAtEveryStepLeavesTableAndFileBothOldOrBothNew) {
    const std::string whole = copyOf(0);
    const auto [code, steps] = runSubject(save(whole), 0);
    ASSERT_EQ(code, 0);
    ASSERT_GE(steps, 3);
    const State after = stateOf(whole);
    ASSERT_NE(after.rows, before.rows);
    ASSERT_NE(after.file, before.file);
    ASSERT_FALSE(fs::exists(P(whole + "RAVOBOOK.journal")));

    int sawOld = 0, sawNew = 0;
    for (int stop = 1; stop <= steps; ++stop) {
        SCOPED_TRACE("stopped at step " + std::to_string(stop));
        const std::string prog = copyOf(stop);
        EXPECT_EQ(runSubject(save(prog), stop).first, kStoppedCode);
        // The next start.
        EXPECT_EQ(runSubject({"start", QString::fromStdString(prog)}, 0).first, 0);
        const State now = stateOf(prog);
        EXPECT_TRUE(now == before || now == after) << ::testing::PrintToString(now.rows);
        (now == before ? sawOld : sawNew) += 1;
        EXPECT_FALSE(fs::exists(P(prog + "RAVOBOOK.journal")));
        // A second start finds nothing more to do.
        EXPECT_EQ(runSubject({"start", QString::fromStdString(prog)}, 0).first, 0);
        EXPECT_TRUE(stateOf(prog) == now);
    }
    // Steps before the commit undo, steps after it finish.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
}

// A journal left by a save whose transaction never committed, beside a database another save
// changed since: the file is left alone (the journal's bytes belong to rows that were never
// stored), and the journal goes.
TEST_F(TextSaveCrash, AJournalWhoseRowsWereNeverStoredIsDropped) {
    const std::string prog = copyOf(0);
    ASSERT_EQ(runSubject(save(prog), 1).first, kStoppedCode);  // stopped with the journal written
    ASSERT_TRUE(fs::exists(P(prog + "RAVOBOOK.journal")));
    EXPECT_TRUE(Common::recoverHeightDiffSave(prog + "Ravotext.txt"));
    EXPECT_TRUE(stateOf(prog) == before);
    EXPECT_FALSE(fs::exists(P(prog + "RAVOBOOK.journal")));
    EXPECT_FALSE(Common::recoverHeightDiffSave(prog + "Ravotext.txt"));
}

// The start of either program (RAVOBOOK or RAVOHOME) finishes the save and also removes the
// temporaries that killed writes left in the program folder and in the job folders, with
// their subfolders; a temporary of a running process stays.
TEST_F(TextSaveCrash, TheStartAlsoSweepsTheTemporariesOfKilledWrites) {
    const std::string prog = copyOf(0);
    const auto [code, steps] = runSubject(save(prog), 0);
    ASSERT_EQ(code, 0);
    const State saved = stateOf(prog);
    ASSERT_EQ(runSubject(save(prog), 2).first, kStoppedCode);  // stopped after the commit
    ASSERT_TRUE(fs::exists(P(prog + "RAVOBOOK.journal")));
    // Writes of a killed program (a process id no system hands out), and one of this process.
    const std::string running = "A/bin_data/.x.dat." + std::to_string(QCoreApplication::applicationPid()) + "-1.tmp";
    fs::create_directories(P(prog + "A/bin_data"));
    for (const std::string& t : {std::string(".Ravotext.txt.999999999-1.tmp"), std::string("A/.RAVOBASE.mdb.999999999-2.tmp"),
                                 std::string("A/bin_data/.x.dat.999999999-3.tmp"), running})
        std::ofstream(P(prog + t)) << "part";
    EXPECT_EQ(runSubject({"start", QString::fromStdString(prog)}, 0).first, 0);
    EXPECT_TRUE(stateOf(prog) == saved);
    EXPECT_FALSE(fs::exists(P(prog + "RAVOBOOK.journal")));
    EXPECT_FALSE(fs::exists(P(prog + ".Ravotext.txt.999999999-1.tmp")));
    EXPECT_FALSE(fs::exists(P(prog + "A/.RAVOBASE.mdb.999999999-2.tmp")));
    EXPECT_FALSE(fs::exists(P(prog + "A/bin_data/.x.dat.999999999-3.tmp")));
    EXPECT_TRUE(fs::exists(P(prog + running)));
}

}  // namespace
