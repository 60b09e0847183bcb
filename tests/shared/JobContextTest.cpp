// The current job from JobSel.txt or JobData, and the grade of a project number.

#include "SharedFixture.h"

#include "vb/Error.h"

#include <string>
#include <vector>

namespace {

// Exercises ReadCurrentJob and FcGetJigyoToukyu through the state they leave in Common. Each test
// prepares JobSel.txt or database rows, makes the call, then checks the Common fields, and where
// it matters what the prompter recorded. The base fixture only creates the database, so a test
// that needs the JobData table must set Common::DbPath itself. The derived fixture sets it for
// every project test and adds helpers for project and section rows.
class SharedJobContext : public SharedFixture {
protected:
    void SetUp() override {
        SharedFixture::SetUp();
        db = pf.addJob('A');
    }
    void markJobs(const std::vector<std::vector<vb::Variant>>& rows) {
        ravo::test::ProgramFolder::insertRows(db, "JobData", {"JobId", "地区名", "地区名漢字", "Tokyu", "JikkouFlg"},
                                              rows);
    }
    std::string db;
};

TEST_F(SharedJobContext, JobSelGivesFirstAndLastCharacter) {
    // Only the outer characters of the line count: "AB,3" gives job "A", and "B,12" gives grade 2,
    // not 12.
    const struct {
        const char* line;
        const char* job;
        int grade;
    } cases[] = {{"C,1", "C", 1}, {"B,12", "B", 2}, {"AB,3", "A", 3}, {"J,4", "J", 4}};
    // A marked job in the table must not matter while JobSel.txt is there.
    Common::DbPath = db;
    // No line below selects job "E", so a result taken from the table would show up in CurJobId.
    markJobs({{"E", "地区", "地区漢字", 2, 1}});
    for (const auto& c : cases) {
        pf.writeJobSel(c.line);
        EXPECT_TRUE(Common::ReadCurrentJob()) << c.line;
        EXPECT_EQ(Common::CurJobId, c.job) << c.line;
        EXPECT_EQ(Common::CurTokyu, c.grade) << c.line;
    }
    EXPECT_EQ(Common::AppDir, pf.dir());
    EXPECT_TRUE(prompter.calls().empty());
}

// An empty file is a read error, not a missing file: there is no fallback to the marked row, which
// would have given job "B". AppDir is set even so.
TEST_F(SharedJobContext, EmptyJobSelShowsTheErrorAndSkipsTheTable) {
    writeBytes("JobSel.txt", QByteArray());
    Common::DbPath = db;
    markJobs({{"B", "地区", "地区漢字", 2, 1}});
    EXPECT_FALSE(Common::ReadCurrentJob());
    ASSERT_EQ(prompter.messages().size(), 1u);
    // Error 62 is Visual Basic's "Input past end of file".
    EXPECT_EQ(prompter.lastMessage(), vb::errorText(62));
    EXPECT_EQ(prompter.messages().front().icon, 0);
    EXPECT_EQ(Common::CurJobId, "");
    EXPECT_EQ(Common::AppDir, pf.dir());
}

// The job is stored before the grade is converted, so a type mismatch (error 13) returns false yet
// leaves CurJobId at "B". Callers cannot take false to mean that nothing changed.
TEST_F(SharedJobContext, GradeThatIsNoDigitFailsAfterTheJobWasSet) {
    pf.writeJobSel("B,x");
    EXPECT_FALSE(Common::ReadCurrentJob());
    EXPECT_EQ(prompter.lastMessage(), vb::errorText(13));
    EXPECT_EQ(Common::CurJobId, "B");
}

TEST_F(SharedJobContext, WithoutJobSelTheFirstMarkedRowWins) {
    Common::DbPath = db;
    // The last column is the mark: "A" has 0, while "B" and "C" both have 1, so the earlier of the
    // two is expected.
    markJobs({{"A", "a", "a", 1, 0}, {"B", "b", "b", 2, 1}, {"C", "c", "c", 3, 1}});
    EXPECT_TRUE(Common::ReadCurrentJob());
    EXPECT_EQ(Common::CurJobId, "B");
    EXPECT_EQ(Common::CurTokyu, 2);
    EXPECT_TRUE(prompter.calls().empty());
}

TEST_F(SharedJobContext, WithoutJobSelOrMarkedRowNothingChanges) {
    Common::DbPath = db;
    markJobs({{"A", "a", "a", 1, 0}});
    // Values that the row does not hold, so that any write to either field would be seen.
    Common::CurJobId = "Z";
    Common::CurTokyu = 4;
    EXPECT_FALSE(Common::ReadCurrentJob());
    EXPECT_EQ(Common::CurJobId, "Z");
    EXPECT_EQ(Common::CurTokyu, 4);
    EXPECT_TRUE(prompter.calls().empty());
}

// DbPath is left unset here. Failing to open the database shows one message, whereas a table
// without a marked row returns false silently.
TEST_F(SharedJobContext, WithoutJobSelOrCommandLineOpeningFails) {
    EXPECT_FALSE(Common::ReadCurrentJob());
    ASSERT_EQ(prompter.messages().size(), 1u);
    EXPECT_FALSE(prompter.lastMessage().empty());
    EXPECT_EQ(Common::CurJobId, "");
}

class SharedProjectGrade : public SharedJobContext {
protected:
    void SetUp() override {
        SharedJobContext::SetUp();
        Common::DbPath = db;
    }
    void addProject(const std::string& number, const vb::Variant& gradeName) {
        ravo::test::ProgramFolder::insertRows(db, "ComJigyoBangoMst", {"JobId", "等級名", "事業番号"},
                                              {{"A", gradeName, number}});
    }
    // Sections of a project, each with its two temperatures.
    void addSections(const std::string& number, const std::vector<std::pair<vb::Variant, vb::Variant>>& temps) {
        std::vector<std::vector<vb::Variant>> rows;
        // Numbers the sections from 1. Braced initialisers are evaluated left to right, so ++i in
        // the section number takes effect before i is read for GroupCount: the first row gets
        // "0001-101" and 1.
        int i = 0;
        for (const auto& [before, after] : temps)
            rows.push_back({"A", number, "0001-" + std::to_string(100 + ++i), before, after, i});
        ravo::test::ProgramFolder::insertRows(db, "EditData",
                                              {"JobId", "事業番号", "鎖部No", "前温度", "後温度", "GroupCount"}, rows);
    }
};

TEST_F(SharedProjectGrade, GradeNamesSetGradeAndTemperatureUse) {
    const struct {
        const char* name;
        int grade;
        bool temperature;
    } cases[] = {{"一等", 1, true}, {"1級", 1, true}, {"3級", 3, false}, {"4級", 4, false}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string number = "P" + std::to_string(++n);
        addProject(number, c.name);
        Common::CurTokyu = 0;
        // Starts from the opposite of the expected flag, so the call has to write it.
        Common::UseTemperature = !c.temperature;
        Common::FcGetJigyoToukyu(number);
        EXPECT_EQ(Common::CurTokyu, c.grade) << c.name;
        EXPECT_EQ(Common::UseTemperature, c.temperature) << c.name;
    }
}

TEST_F(SharedProjectGrade, UnknownGradeNameNullOrMissingProjectKeepBoth) {
    addProject("P1", "特級");
    addProject("P2", vb::Null);
    for (const char* number : {"P1", "P2", "NOPE"}) {
        // Grade 3 normally comes with temperature use off, so this pair can only survive if
        // neither field is written.
        Common::CurTokyu = 3;
        Common::UseTemperature = true;
        Common::FcGetJigyoToukyu(number);
        EXPECT_EQ(Common::CurTokyu, 3) << number;
        EXPECT_TRUE(Common::UseTemperature) << number;
    }
}

TEST_F(SharedProjectGrade, SecondGradeLooksAtTheFirstFiveSections) {
    const vb::Variant none = vb::Null;
    addProject("T5", "2級");
    // Null, empty and blank all count as no temperature. The single value in the fifth section is
    // enough for T5, while T6 has values only in its sixth, which is not looked at.
    addSections("T5", {{none, ""}, {"  ", none}, {none, none}, {none, none}, {none, "12.5"}});
    addProject("T6", "二等");
    addSections("T6", {{none, none}, {"", ""}, {" ", " "}, {none, none}, {none, none}, {"20", "21"}});
    addProject("T0", "2級");
    addProject("N5", "2級");
    addSections("N5", {{none, none}, {"", " "}});

    const struct {
        const char* project;
        bool temperature;
    } cases[] = {{"T5", true}, {"T6", false}, {"T0", false}, {"N5", false}};
    for (const auto& c : cases) {
        // A first-grade project read before must not leave its temperature use behind.
        addProject("G1" + std::string(c.project), "一等");
        Common::FcGetJigyoToukyu("G1" + std::string(c.project));
        ASSERT_TRUE(Common::UseTemperature);
        Common::FcGetJigyoToukyu(c.project);
        EXPECT_EQ(Common::CurTokyu, 2) << c.project;
        EXPECT_EQ(Common::UseTemperature, c.temperature) << c.project;
    }
}

TEST_F(SharedProjectGrade, ProjectNumberIsAValueNotSql) {
    addProject("P1", "1級");
    // Were the quote read as SQL, the condition would match P1 and the grade would become 1.
    Common::CurTokyu = 4;
    // A quote in the number neither breaks the statement nor matches another row.
    Common::FcGetJigyoToukyu("x' OR '1'='1");
    EXPECT_EQ(Common::CurTokyu, 4);
}

// An empty number does not filter: P1's grade 3 is taken, not P2's grade 1.
TEST_F(SharedProjectGrade, EmptyNumberTakesTheFirstProject) {
    addProject("P1", "3級");
    addProject("P2", "1級");
    Common::FcGetJigyoToukyu("");
    EXPECT_EQ(Common::CurTokyu, 3);
    EXPECT_FALSE(Common::UseTemperature);
}

// Unlike ReadCurrentJob, which shows a failed opening and returns false, this call throws and
// shows nothing.
TEST_F(SharedProjectGrade, DatabaseErrorsPassToTheCaller) {
    Common::DbPath = pf.path("missing.mdb");
    EXPECT_THROW(Common::FcGetJigyoToukyu("P1"), vb::Error);
    EXPECT_TRUE(prompter.calls().empty());
}

}  // namespace
