// The job database brought to the current layout at RAVOEXPORT's start: the one read of the
// columns and key that the upgrades look at finds every layout that an upgrade changes, and
// the start then runs exactly what the whole list runs on its own, failures included. Read on
// the job opened ahead, the check finds what it finds at the load.

#include "hdfile/core/StartUpgrade.h"

#include "schema/Upgrade.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace hdfile::core;
using ravo::test::ProgramFolder;

namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

struct Layout {
    const char* name;
    Lines older;  // statements that make the layout from the master's
    bool current;  // the one read finds every table as its upgrade wants it
};

void PrintTo(const Layout& c, std::ostream* os) { *os << c.name; }

// One layout for each upgrade of the list, as a release before it made the table, and
// layouts that look otherwise but need nothing.
const Layout kLayouts[] = {
    {"master", {}, true},
    {"EditTextDataWithoutKind", {"ALTER TABLE EditTextData DROP COLUMN 水準点種別"}, false},
    {"SetupCountOfThree", {"ALTER TABLE EditTextData ALTER COLUMN 往復点数 TEXT(3)"}, false},
    // Not the master's spelling: left to the whole list (whose size check a LONG passes).
    {"SetupCountAsNumber", {"ALTER TABLE EditTextData ALTER COLUMN 往復点数 LONG"}, false},
    {"RirekiWithoutKind", {"ALTER TABLE Rireki DROP COLUMN 測定方法", "ALTER TABLE Rireki DROP COLUMN 水準点種別"}, false},
    {"RirekiGradeAsNumber", {"ALTER TABLE Rireki ALTER COLUMN 等級 LONG"}, false},
    {"RirekiWithoutMethod", {"ALTER TABLE Rireki DROP COLUMN 測定方法"}, false},
    {"RirekiLatitudeSecondsWhole", {"ALTER TABLE Rireki ALTER COLUMN 新点緯度_秒 LONG"}, false},
    {"RirekiSecondsSingle",
     {"ALTER TABLE Rireki ALTER COLUMN 新点緯度_秒 SINGLE", "ALTER TABLE Rireki ALTER COLUMN 新点経度_秒 SINGLE"}, false},
    // Only the latitude's type is looked at.
    {"RirekiLongitudeSecondsWhole", {"ALTER TABLE Rireki ALTER COLUMN 新点経度_秒 LONG"}, true},
    // Any text passes for the grade, whatever its size.
    {"RirekiGradeWiderText", {"ALTER TABLE Rireki ALTER COLUMN 等級 TEXT(5)"}, true},
    {"ZenkaiWithoutSaveOrder", {"ALTER TABLE ZenkaiData DROP COLUMN SaveOrder"}, false},
    {"ZenkaiNumberOfTwenty", {"ALTER TABLE ZenkaiData ALTER COLUMN 等級標石番号 TEXT(20)"}, false},
    {"HeadWithoutRoute", {"ALTER TABLE KansokuHead DROP COLUMN 路線番号"}, false},
    {"SeikaBookWithoutRouteEnd", {"ALTER TABLE KansokuSeikaDataHKSNB DROP COLUMN RosenEndFlg"}, false},
    {"VariationBookWithoutRouteEnd", {"ALTER TABLE HendokansokuboData DROP COLUMN RosenEndFlg"}, false},
    {"EditDataWithoutKey", {"DROP INDEX PrimaryKey ON EditData"}, false},
    {"EditDataKeyNotUnique",
     {"DROP INDEX PrimaryKey ON EditData",
      "CREATE INDEX PrimaryKey ON EditData (JobId,事業番号,路線番号,観測日,鎖部No,GroupCount)"},
     false},
    {"EditDataKeyOfFewerColumns",
     {"DROP INDEX PrimaryKey ON EditData", "CREATE INDEX PrimaryKey ON EditData (JobId,事業番号) WITH PRIMARY"}, false},
    {"EditDataKeyInAnotherOrder",
     {"DROP INDEX PrimaryKey ON EditData",
      "CREATE INDEX PrimaryKey ON EditData (JobId,路線番号,事業番号,観測日,鎖部No,GroupCount) WITH PRIMARY"},
     false},
    {"ResultsWithoutProjectIndex", {"DROP INDEX KansokuSeikaDataProjects ON KansokuSeikaData"}, false},
    // The index looked for by its name in any case, as its step looks for it.
    {"ResultsProjectIndexNamedInSmallLetters",
     {"DROP INDEX KansokuSeikaDataProjects ON KansokuSeikaData",
      "CREATE INDEX kansokuseikadataprojects ON KansokuSeikaData (JobId,事業番号) WHERE 事業番号 = 事業番号"},
     true},
    // No results table: nothing to index, and the whole list leaves it so.
    {"WithoutResults", {"DROP TABLE KansokuSeikaData"}, false},
    {"WithoutRireki", {"DROP TABLE Rireki"}, false},
    {"WithoutEditData", {"DROP TABLE EditData"}, false},
};

class StartUpgrade : public ::testing::TestWithParam<Layout> {
protected:
    void TearDown() override { dao::DBEngine::Workspaces(0).Close(); }
    // Job A in the case's older layout, and its twin copy for the whole list to run on.
    std::pair<std::string, std::string> olderJobAndTwin(const Layout& c) {
        const std::string path = pf.addJob('A');
        {
            dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
            for (const std::string& s : c.older) db.Execute(s);
            db.Close();
        }
        const std::string twin = pf.path("twin.mdb");
        fs::copy_file(path, twin);
        return {path, twin};
    }
    ProgramFolder pf;
};

// What the whole list does on a database, as the statements it runs or the step it fails at.
struct Outcome {
    Lines ran;
    std::string failedStep;
    bool operator==(const Outcome&) const = default;
};
void PrintTo(const Outcome& o, std::ostream* os) {
    for (const std::string& s : o.ran) *os << s << "; ";
    if (!o.failedStep.empty()) *os << "failed at " << o.failedStep;
}

template <class Run>
Outcome outcomeOf(Run run) {
    Outcome o;
    try {
        o.ran = run();
    } catch (const schema::UpgradeFailed& e) {
        o.failedStep = e.step;
    }
    return o;
}

}  // namespace

TEST_P(StartUpgrade, FindsEveryLayoutThatNeedsAnUpgradeAndRunsWhatTheWholeListRuns) {
    const Layout& c = GetParam();
    const auto [path, twin] = olderJobAndTwin(c);

    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
    EXPECT_EQ(jobLayoutCurrent(db), c.current);
    const Outcome atStart = outcomeOf([&] { return upgradeJobAtStart(db); });
    dao::Database other = dao::DBEngine::Workspaces(0).OpenDatabase(twin);
    const Outcome whole = outcomeOf([&] { return schema::upgradeJobDatabase(other); });
    EXPECT_EQ(atStart, whole);
    if (c.current) {
        EXPECT_TRUE(atStart.ran.empty());
    }
    // Once upgraded, the next start reads the layout as current.
    if (!whole.ran.empty() && whole.failedStep.empty()) {
        EXPECT_TRUE(jobLayoutCurrent(db));
    }
    db.Close();
    other.Close();
}

INSTANTIATE_TEST_SUITE_P(Layouts, StartUpgrade, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& i) { return std::string(i.param.name); });

// The check run on the job as it is opened ahead gives what it gives at the load, and the start
// that takes it runs what the whole list runs.
TEST_P(StartUpgrade, OnTheJobOpenedAheadFindsWhatTheLoadFindsAndRunsWhatTheWholeListRuns) {
    const Layout& c = GetParam();
    const auto [path, twin] = olderJobAndTwin(c);

    dao::openAhead(path, jobLayoutCurrentAhead);
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
    const std::optional<std::any> ahead = dao::takeAheadRead(db);
    ASSERT_TRUE(ahead.has_value());
    ASSERT_NE(std::any_cast<bool>(&*ahead), nullptr);
    EXPECT_EQ(std::any_cast<bool>(*ahead), c.current);
    EXPECT_EQ(jobLayoutCurrent(db), c.current);
    db.Close();
    dao::closeOpenedAhead();

    dao::openAhead(path, jobLayoutCurrentAhead);
    db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
    const Outcome atStart = outcomeOf([&] { return upgradeJobAtStart(db); });
    EXPECT_FALSE(dao::takeAheadRead(db).has_value()) << "the start took it";
    dao::Database other = dao::DBEngine::Workspaces(0).OpenDatabase(twin);
    const Outcome whole = outcomeOf([&] { return schema::upgradeJobDatabase(other); });
    EXPECT_EQ(atStart, whole);
    db.Close();
    other.Close();
    dao::closeOpenedAhead();
}
