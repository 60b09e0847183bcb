// Column upgrades of an old job database.

#include "MainframeFixture.h"

#include "vb/Error.h"

namespace {

using MainframeUpgrade = MainframeFixture;

// The type code and size of a column as the database reports them. {-1, -1} is the marker that
// columnOf gives for a column the table lacks.
struct Column {
    int type;
    long size;
};

// Opens its own handle and closes it on both return paths. The contains check comes before the
// lookup, so an absent column gives {-1, -1}, which then fails the type and size comparisons of a
// test as ordinary mismatches. The table itself gets no such check.
Column columnOf(const std::string& db, const std::string& table, const std::string& column) {
    dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
    const dao::TableDef def = d.TableDefs()(table);
    if (!def.Fields().contains(column)) {
        d.Close();
        return {-1, -1};
    }
    const dao::FieldDef f = def.Fields()(column);
    d.Close();
    return {f.Type, f.Size};
}

// Executes the statements in order over one handle. The order matters: a DROP has to precede the
// CREATE of the same table, and the INSERT follows both.
void run(const std::string& db, const std::vector<std::string>& statements) {
    dao::Database d = dao::DBEngine::Workspaces(0).OpenDatabase(db);
    for (const std::string& s : statements) d.Execute(s);
    d.Close();
}

// One old layout and what the upgrade should make of it. The statements are applied to the
// database that addJob creates, so a case describes just the table it replaces, and the other
// tables stay as addJob made them.
struct UpgradeCase {
    const char* name;
    std::vector<std::string> oldLayout;  // statements that make the old table, with one row
    const char* table;
    const char* column;
    Column expected;
    const char* valueQuery;  // what the old row reads afterwards
    // A Null here means that the column is expected to hold no value for the old row, as when the
    // upgrade has just added it.
    vb::Variant value;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages in place of a dump of the struct.
void PrintTo(const UpgradeCase& c, std::ostream* os) { *os << c.name; }

class MainframeTableUpgrade : public MainframeFixture, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(MainframeTableUpgrade, BringsTheColumnUpToDateAndKeepsTheRows) {
    const UpgradeCase& c = GetParam();
    // sub_TableUpgrade takes no argument, so the database is chosen through this shared path,
    // which must be set before the call.
    Common::DbPath = pf->addJob('A');
    run(Common::DbPath, c.oldLayout);

    mainframe::sub_TableUpgrade();

    const Column got = columnOf(Common::DbPath, c.table, c.column);
    EXPECT_EQ(got.type, c.expected.type);
    EXPECT_EQ(got.size, c.expected.size);
    const vb::Variant v = scalar(Common::DbPath, c.valueQuery);
    // Nullness is compared first, and the text comparison is skipped when Null is expected.
    // Comparing through CStr lets a value that changed type still match: the LONG 2 in
    // GradeNumberBecomesText is expected back as the text "2".
    EXPECT_EQ(v.isNull(), c.value.isNull());
    if (!c.value.isNull()) {
        EXPECT_EQ(vb::CStr(v), vb::CStr(c.value));
    }
    // The other two tables are current afterwards as well.
    EXPECT_EQ(columnOf(Common::DbPath, "ZenkaiData", "SaveOrder").type, dao::dbLong);
    // Checked in every case, so a case that replaces Rireki or ZenkaiData also shows that the
    // setup count column still has its size of 4.
    EXPECT_EQ(columnOf(Common::DbPath, "EditTextData", "往復点数").size, 4);
}

// The cases cover columns that are added, widened, narrowed, converted or left alone. A text grade
// of size 2 keeps its size and its "12", while a LONG grade becomes text of size 1. Narrowing
// 等級標石番号 from 20 to 13 keeps "1-2345", which has six characters. The lambda turns the case name
// into the test name, so names must be unique and hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    OldLayouts, MainframeTableUpgrade,
    ::testing::Values(
        UpgradeCase{"CurrentDatabase",
                    {"INSERT INTO EditTextData (JobId, 往復点数) VALUES ('A', '1234')"},
                    "EditTextData", "往復点数", {dao::dbText, 4},
                    "SELECT 往復点数 FROM EditTextData", vb::Variant("1234")},
        UpgradeCase{"SetupCountOfThree",
                    {"DROP TABLE EditTextData",
                     "CREATE TABLE EditTextData (JobId TEXT(1), 往復点数 TEXT(3), 水準点種別 TEXT(2))",
                     "INSERT INTO EditTextData VALUES ('A', '123', 'X')"},
                    "EditTextData", "往復点数", {dao::dbText, 4},
                    "SELECT 往復点数 FROM EditTextData", vb::Variant("123")},
        UpgradeCase{"BenchmarkKindMissing",
                    {"DROP TABLE EditTextData",
                     "CREATE TABLE EditTextData (JobId TEXT(1), 往復点数 TEXT(4))",
                     "INSERT INTO EditTextData VALUES ('A', '12')"},
                    "EditTextData", "水準点種別", {dao::dbText, 2},
                    "SELECT 水準点種別 FROM EditTextData", vb::Variant(vb::Null)},
        UpgradeCase{"GradeTextOfTwoStays",
                    {"DROP TABLE Rireki",
                     "CREATE TABLE Rireki (JobId TEXT(1), 等級 TEXT(2), 水準点種別 TEXT(2))",
                     "INSERT INTO Rireki VALUES ('A', '12', NULL)"},
                    "Rireki", "等級", {dao::dbText, 2},
                    "SELECT 等級 FROM Rireki", vb::Variant("12")},
        UpgradeCase{"GradeNumberBecomesText",
                    {"DROP TABLE Rireki",
                     "CREATE TABLE Rireki (JobId TEXT(1), 等級 LONG)",
                     "INSERT INTO Rireki VALUES ('A', 2)"},
                    "Rireki", "等級", {dao::dbText, 1},
                    "SELECT 等級 FROM Rireki", vb::Variant("2")},
        UpgradeCase{"SaveOrderMissing",
                    {"DROP TABLE ZenkaiData",
                     "CREATE TABLE ZenkaiData (JobId TEXT(1), 等級標石番号 TEXT(13))",
                     "INSERT INTO ZenkaiData VALUES ('A', '1-2345')"},
                    "ZenkaiData", "SaveOrder", {dao::dbLong, 4},
                    "SELECT SaveOrder FROM ZenkaiData", vb::Variant(vb::Null)},
        UpgradeCase{"BenchmarkNumberOfTwenty",
                    {"DROP TABLE ZenkaiData",
                     "CREATE TABLE ZenkaiData (JobId TEXT(1), 等級標石番号 TEXT(20), SaveOrder LONG)",
                     "INSERT INTO ZenkaiData VALUES ('A', '1-2345', 7)"},
                    "ZenkaiData", "等級標石番号", {dao::dbText, 13},
                    "SELECT 等級標石番号 FROM ZenkaiData", vb::Variant("1-2345")}),
    [](const ::testing::TestParamInfo<UpgradeCase>& info) { return std::string(info.param.name); });

// The upgrade lets the database error reach its caller as vb::Error. The first half removes a
// whole table, the second leaves a table without the columns the upgrade works on.
TEST_F(MainframeUpgrade, AMissingTableOrColumnFailsToTheCaller) {
    Common::DbPath = pf->addJob('A');
    run(Common::DbPath, {"DROP TABLE Rireki"});
    EXPECT_THROW(mainframe::sub_TableUpgrade(), vb::Error);

    // A second job gives a new database that still has Rireki, so the error expected below comes
    // from the ZenkaiData layout and not from the table dropped above.
    Common::DbPath = pf->addJob('B');
    run(Common::DbPath, {"DROP TABLE ZenkaiData", "CREATE TABLE ZenkaiData (JobId TEXT(1))"});
    EXPECT_THROW(mainframe::sub_TableUpgrade(), vb::Error);
    // The statement that ran before the failing one stays applied.
    EXPECT_EQ(columnOf(Common::DbPath, "ZenkaiData", "SaveOrder").type, dao::dbLong);
}

}  // namespace
