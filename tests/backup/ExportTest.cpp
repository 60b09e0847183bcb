// The job export into other jobs' databases, table by table from its catalogue.

#include "Rows.h"

#include "backup/core/Export.h"
#include "backup/core/ExportCatalogue.h"
#include "backup/core/Upgrades.h"
#include "support/ProgramFolder.h"
#include "vb/Sjis.h"
#include "vb/TextFile.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

using namespace backup::test;
namespace fs = std::filesystem;

// Drives the export of job A into other job databases and compares what arrives there with what
// was put in. Most tests fill the source and sometimes the target through the program folder, call
// run and then read the target back through helpers that take a database path. Exporting a second
// time is the recurring check: rows, and in one test the whole snapshot, must come out unchanged.
// Failure tests take a snapshot before the run and expect the same one after it. The parameterised
// suites at the end exercise the button's messages and the list of target jobs, with this fixture
// supplying the folder.
class Export : public ::testing::Test {
protected:
    // addJob returns the path of the job's database. The tests hand that path to readTable,
    // snapshot and OpenDatabase, while run names jobs by their letter.
    void SetUp() override {
        a = pf.addJob('A');
        b = pf.addJob('B');
    }

    // The source is fixed to job A. Notices are emptied first, so after a second run they hold
    // that run's messages only; a test that exports twice must look at the first run's notices
    // before calling again.
    bool run(const std::vector<std::string>& targets, int count = backup::AllTablesCount) {
        bool found = false;
        notices.clear();
        // The return value and found answer different questions: ok says whether the export went
        // through, found whether the source had something to export.
        const bool ok = backup::fnc_TBLUpdate(pf.dir(), "A", targets, count, found,
                                              [&](const backup::Message& n) { notices.push_back(n); });
        dataFound = found;
        return ok;
    }

    // googletest builds a new fixture object for each test, so databases, notices and Err.txt are
    // not carried from one test to the next.
    ravo::test::ProgramFolder pf;
    std::string a, b;
    std::vector<backup::Message> notices;
    bool dataFound = false;
};

// ---- The catalogue against the schema ----

struct Counts {
    // Catalogue number, passed to exportTable, whose result is dereferenced without a check. A
    // number listed here must therefore exist in the catalogue.
    int number;
    // The counts hang together: inserted is JobId plus keys plus updated plus the columns kept on
    // an update. Table 6 gives 1 + 4 + 11 = 16 with none kept; table 17 gives 1 + 4 + 12 = 17
    // against 18 inserted, so one column there is written on insertion but left alone by an
    // update. Optional columns are counted apart and are in none of the other figures.
    size_t keys, updated, inserted, optional;
};

// Lookup keys, columns an update sets and values of an insertion per keyed table. They
// are those of the statements the export was designed from, except: 6 sets DataKubun
// only as a key; 22 tells its rows apart by SaveOrder, 変動観測簿No and 補正値フラグ;
// 22 and 26 also carry the columns other programs add (optional).
const std::vector<Counts> keyedCounts = {
    {1, 1, 9, 11, 0},  {2, 1, 2, 4, 0},   {3, 1, 3, 5, 0},   {4, 1, 6, 8, 0},   {5, 1, 2, 4, 0},
    {6, 4, 11, 16, 0}, {15, 1, 1, 3, 0},  {17, 4, 12, 18, 0}, {18, 2, 4, 7, 0},  {22, 3, 17, 21, 1},
    {23, 4, 8, 13, 0}, {24, 4, 9, 14, 0}, {25, 1, 2, 4, 0},  {26, 1, 14, 16, 2}};

// Runs in two passes. The first walks the catalogue against the master database and finds names
// the schema does not have; the second recounts the columns of the keyed tables, so that a column
// moved between key, kept and updated is noticed even though its name is still valid.
TEST_F(Export, CatalogueNamesTablesAndColumnsOfTheSchema) {
    const std::vector<std::string> tables = tableNames(pf.masterPath());
    dao::Database master = dao::DBEngine::Workspaces(0).OpenDatabase(pf.masterPath());
    int walked = 0;
    for (const backup::ExportTable& t : backup::exportTables()) {
        ++walked;
        // Numbers must run from 1 without a gap, in the order of the catalogue. The nameless
        // entries count too, which is why the walk is advanced before they are skipped.
        EXPECT_EQ(t.number, walked);
        if (!t.name) continue;
        // This one asserts instead of expecting: reading the columns of a table that is not there
        // would make the checks below meaningless.
        ASSERT_NE(std::find(tables.begin(), tables.end(), t.name), tables.end()) << t.name;
        const std::vector<std::string> cols = backup::tableColumns(master, t.name);
        for (const backup::ExportColumn& c : t.columns)
            EXPECT_NE(std::find(cols.begin(), cols.end(), c.name), cols.end()) << t.name << "." << c.name;
        // A key has to be among the exported columns as well, otherwise a row would be looked up
        // by a value the export does not carry. One side is turned into a std::string because two
        // char pointers would compare by address.
        for (const char* k : t.keys) {
            const bool listed = std::any_of(t.columns.begin(), t.columns.end(),
                                            [&](const backup::ExportColumn& c) { return std::string(c.name) == k; });
            EXPECT_TRUE(listed) << t.name << " key " << k;
        }
        // Row copies of these kinds carry every column of the table but its counter.
        if ((t.kind == backup::ExportKind::Keyed && !t.source.empty()) || t.kind == backup::ExportKind::Renumbered ||
            t.number == 34) {
            EXPECT_EQ(t.columns.size(), cols.size()) << t.name;
        }
        // One column fewer than the table has: the counter, which is left out of the copied
        // columns.
        if (t.kind == backup::ExportKind::Sections) {
            EXPECT_EQ(t.columns.size() + 1, cols.size()) << t.name;
        }
    }
    master.Close();
    EXPECT_EQ(walked, 34);
    for (const Counts& c : keyedCounts) {
        const backup::ExportTable& t = *backup::exportTable(c.number);
        size_t inserted = 0, optional = 0, updated = 0;
        for (const backup::ExportColumn& col : t.columns) {
            // Counted and left at once, so an optional column raises neither inserted nor updated.
            if (col.optional) {
                ++optional;
                continue;
            }
            ++inserted;
            const std::string n = col.name;
            const bool key = std::any_of(t.keys.begin(), t.keys.end(), [&](const char* k) { return n == k; });
            const bool kept =
                std::any_of(t.keptOnUpdate.begin(), t.keptOnUpdate.end(), [&](const char* k) { return n == k; });
            // What an update sets is the remainder: JobId and the keys already agree in the row
            // found, and the kept columns hold the target's own values.
            if (n != "JobId" && !key && !kept) ++updated;
        }
        EXPECT_EQ(t.keys.size(), c.keys) << t.name;
        EXPECT_EQ(updated, c.updated) << t.name;
        EXPECT_EQ(inserted, c.inserted) << t.name;
        EXPECT_EQ(optional, c.optional) << t.name;
    }
}

// Kind 1 is also the answer for numbers outside the catalogue (0 and 35) and for entries without a
// source statement such as 27, 29 and 33. The kind alone therefore does not tell whether a table
// is exported; the empty SELECT does.
TEST_F(Export, KindsAndSourceStatementsByNumber) {
    EXPECT_EQ(backup::fnc_TBLSerach(7), 4);
    EXPECT_EQ(backup::fnc_TBLSerach(8), 3);
    EXPECT_EQ(backup::fnc_TBLSerach(19), 3);
    for (int n : {9, 10, 11, 12, 13, 14, 16, 20, 21, 28, 34}) EXPECT_EQ(backup::fnc_TBLSerach(n), 2) << n;
    for (int n : {0, 1, 6, 15, 27, 29, 33, 35}) EXPECT_EQ(backup::fnc_TBLSerach(n), 1) << n;
    for (int n : {0, 27, 29, 30, 31, 32, 33, 35}) EXPECT_EQ(backup::fnc_GetMstSelectSQL(n), "") << n;
    // RECNO comes last in the order, so the rows of one set arrive together and in their running
    // order. The joining of sets depends on which row of a set is first.
    EXPECT_EQ(backup::fnc_GetMstSelectSQL(8), "SELECT * FROM EditTextData ORDER BY 事業番号,路線番号,DataKubun,RECNO");
}

// ---- Every table, twice ----

// Columns that the export numbers anew or fills in itself.
const std::map<std::string, std::vector<std::string>> renumberedColumns = {
    {"EditData", {"JobId", "GroupCount", "UniqueKey"}},
    {"EditTextData", {"JobId", "RECNO"}},
    {"KansokuSeikaData", {"JobId", "SaveOrder"}},
    {"ZenkaiData", {"JobId", "SaveOrder"}}};

// Sorting makes the comparison independent of the order in which the rows are read. Repeated rows
// stay in the list, so a row lost or copied twice still shows.
std::vector<std::string> texts(const std::vector<Row>& rows, const std::vector<std::string>& leaveOut) {
    std::vector<std::string> out;
    for (const Row& r : rows) out.push_back(rowText(r, leaveOut));
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Export, EveryTableReachesTheTargetAndASecondExportAddsNothing) {
    fillEveryTable(a, 8, "A");
    ASSERT_TRUE(run({"B"})) << (notices.empty() ? std::string() : notices[0].text);
    EXPECT_TRUE(dataFound);
    EXPECT_TRUE(notices.empty());

    std::set<std::string> exported;
    for (const backup::ExportTable& t : backup::exportTables()) {
        // An empty source statement marks an entry that is not exported. It may also have no name,
        // so it must be skipped before the name is used.
        if (t.source.empty()) continue;
        exported.insert(t.name);
        const auto src = readTable(a, t.name);
        const auto dst = readTable(b, t.name);
        for (const Row& r : dst) EXPECT_EQ(r.at("JobId").str(), "B") << t.name;
        auto leaveOut = std::vector<std::string>{"JobId"};
        // The list found replaces the default one, it is not added to it. That is why each entry
        // of renumberedColumns names JobId again.
        if (auto it = renumberedColumns.find(t.name); it != renumberedColumns.end()) leaveOut = it->second;
        std::vector<std::string> want = texts(src, leaveOut), got = texts(dst, leaveOut);
        // std::unique drops neighbours only and relies on texts having sorted the rows.
        if (t.kind == backup::ExportKind::Keyed) {
            // Rows of one key are one row in the target (the Null-key rows here).
            want.erase(std::unique(want.begin(), want.end()), want.end());
        }
        EXPECT_EQ(got, want) << t.name;
    }
    // The reverse check: a table of the target that the catalogue does not export must still be
    // empty, so the export has not written beyond its list.
    for (const std::string& t : tableNames(b)) {
        if (!exported.count(t)) {
            EXPECT_TRUE(readTable(b, t).empty()) << t << " is not exported";
        }
    }

    // The whole database is compared, including the running numbers left out above. A second
    // export that deleted its rows and added them again under new numbers would fail here.
    const auto once = snapshot(b);
    ASSERT_TRUE(run({"B"})) << (notices.empty() ? std::string() : notices[0].text);
    EXPECT_EQ(snapshot(b), once);
}

// ---- Keys and running numbers ----

TEST_F(Export, AKeyedRowUpdatesTheTargetRowOfItsKey) {
    // Three situations in one table: key 1 exists on both sides and takes the source's name, the
    // Null key finds the target's Null row instead of adding another, and key 2 has no source row
    // and keeps "two". The target had three rows and must still have three.
    const std::vector<std::string> cols = {"JobId", "観測者名_分類番号", "観測者名", "観測者名漢字"};
    pf.insertRows(a, "ComKansokushameiMst", cols, {{"A", "1", "new", "新"}, {"A", vb::Null, "nokey", "無"}});
    pf.insertRows(b, "ComKansokushameiMst", cols, {{"B", "1", "old", "旧"}, {"B", vb::Null, "x", "x"}, {"B", "2", "two", "二"}});
    ASSERT_TRUE(run({"B"}, backup::CommentTablesCount));
    const auto rows = readTable(b, "ComKansokushameiMst");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at("観測者名").str(), "new");
    EXPECT_EQ(rows[1].at("観測者名").str(), "nokey");
    EXPECT_EQ(rows[2].at("観測者名").str(), "two");
}

// One set of rows on each side and the state expected after the export. Source and target rows
// share the column list, so each row must give its values in exactly that order.
struct SetCase {
    const char* name;
    const char* table;
    std::vector<std::string> columns;
    std::vector<std::vector<vb::Variant>> target;  // rows already in the target job
    std::vector<std::vector<vb::Variant>> source;
    std::string order;                             // the column read back in order
    std::vector<std::vector<vb::Variant>> result;  // (order column, point, height or run I) per row
    // Must name as many columns as a result row has values, in the same order: the comparison
    // loops over the columns read and uses the same index in result.
    std::string check;                             // columns read back with it
};

// googletest finds this overload through the type of the argument and prints the case's name
// instead of the bytes of the struct.
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

// Export already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in Test a second time.
class ExportSets : public Export, public ::testing::WithParamInterface<SetCase> {};

// The target is filled first, then the source, and the export has to decide from the rows alone
// whether the source's set continues the target's. The second run then finds the joined set and
// must not join it again.
TEST_P(ExportSets, ContinueTheTargetSetAndDeleteOnlyTheRowMeant) {
    const SetCase& c = GetParam();
    pf.insertRows(b, c.table, c.columns, c.target);
    pf.insertRows(a, c.table, c.columns, c.source);
    ASSERT_TRUE(run({"B"})) << (notices.empty() ? "" : notices[0].text);
    // Opens the database anew on each call and closes it before returning, so it sees what the
    // export stored and holds no connection during the next run.
    const auto read = [&] {
        std::vector<std::vector<vb::Variant>> got;
        dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(b);
        dao::Recordset rs = db.OpenRecordset("SELECT " + c.check + " FROM " + c.table + " ORDER BY " + c.order,
                                             dao::dbOpenSnapshot);
        while (!rs.IsEOF()) {
            std::vector<vb::Variant> row;
            for (int i = 0; i < rs.Fields().Count(); ++i) row.push_back(rs.Fields(i).Value());
            got.push_back(row);
            rs.MoveNext();
        }
        rs.Close();
        db.Close();
        return got;
    };
    const auto got = read();
    // Asserted because the loops below index result by the rows read.
    ASSERT_EQ(got.size(), c.result.size());
    // Both sides pass through rowText under the dummy column name v, so values are compared as
    // text, and a Null is compared like the others.
    for (size_t i = 0; i < got.size(); ++i)
        for (size_t j = 0; j < got[i].size(); ++j)
            EXPECT_EQ(rowText({{"v", got[i][j]}}), rowText({{"v", c.result[i][j]}})) << "row " << i << " col " << j;
    ASSERT_TRUE(run({"B"}));
    // Only the number of rows is checked here; the numbering after a second export is covered by
    // the snapshot comparison of the full export.
    EXPECT_EQ(read().size(), c.result.size()) << "the second export added rows";
}

// The order here is the order in which textRows lists its values; resultCols and resultRows are
// paired in the same way. Change both together.
const std::vector<std::string> textCols = {"RECNO", "JobId", "事業番号", "路線番号", "DataKubun", "水準点", "比高Ⅰ"};
const std::vector<std::string> resultCols = {"JobId", "事業番号", "路線番号", "DataKubun", "SaveOrder", "標石番号", "標高"};

// recnos sets the number of rows, and points needs at least as many entries. The last value grows
// with the position: {1, 2} gives 0.5 for RECNO 1 and 1.5 for RECNO 2.
std::vector<std::vector<vb::Variant>> textRows(const char* job, const char* route, std::vector<int> recnos,
                                               std::vector<const char*> points) {
    std::vector<std::vector<vb::Variant>> rows;
    for (size_t i = 0; i < recnos.size(); ++i)
        rows.push_back({recnos[i], job, "P1", route, "0", points[i], 0.5 + static_cast<double>(i)});
    return rows;
}

std::vector<std::vector<vb::Variant>> resultRows(const char* job, int first, std::vector<const char*> points,
                                                 const char* height) {
    std::vector<std::vector<vb::Variant>> rows;
    for (size_t i = 0; i < points.size(); ++i)
        rows.push_back({job, "P1", "R1", "0", first + static_cast<int>(i), points[i], height});
    return rows;
}

// The first list is taken by value, so the rows are appended to a copy and calls can be nested.
std::vector<std::vector<vb::Variant>> concat(std::vector<std::vector<vb::Variant>> a,
                                             const std::vector<std::vector<vb::Variant>>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// HeightDifferencesJoined: R1 ends at point 5, where the source begins, so its RECNO 5 goes; the
// table's largest RECNO is 40 (R3), so the source gets 41 to 43. HeightDifferencesNewSet: R9 has
// no rows in the target, nothing is deleted and numbering goes on at 3. ResultsJoined: B8 stands
// on both sides and remains once, as number 8 with a Null height, followed by B9 and B10 as 9 and
// 10. ResultsAppended: C1 differs from the last point B2, so both sets stay whole.
INSTANTIATE_TEST_SUITE_P(
    Sets, ExportSets,
    ::testing::Values(
        // The target's set ends at the source's first benchmark: that end row gives way,
        // the rows follow the whole table's largest RECNO. Another set's row of the same
        // RECNO stays.
        SetCase{"HeightDifferencesJoined", "EditTextData", textCols,
                concat(concat(textRows("B", "R1", {1, 2, 3, 4, 5}, {"1", "2", "3", "4", "5"}),
                              textRows("B", "R2", {5}, {"5"})),
                       textRows("B", "R3", {40}, {"9"})),
                textRows("A", "R1", {1, 2, 3}, {"5", "6", "7"}), "路線番号, RECNO",
                {{1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {41, "5"}, {42, "6"}, {43, "7"}, {5, "5"}, {40, "9"}},
                "RECNO, 水準点"},
        SetCase{"HeightDifferencesNewSet", "EditTextData", textCols, textRows("B", "R1", {1, 2}, {"1", "2"}),
                textRows("A", "R9", {7, 8}, {"5", "6"}), "路線番号, RECNO",
                {{1, "1"}, {2, "2"}, {3, "5"}, {4, "6"}}, "RECNO, 水準点"},
        SetCase{"ResultsJoined", "KansokuSeikaData", resultCols,
                resultRows("B", 1, {"B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8"}, "10.5"),
                resultRows("A", 1, {"B8", "B9", "B10"}, "20.5"), "SaveOrder",
                concat(concat(std::vector<std::vector<vb::Variant>>{{1, "B1", "10.5"}, {2, "B2", "10.5"}, {3, "B3", "10.5"},
                                                                    {4, "B4", "10.5"}, {5, "B5", "10.5"}, {6, "B6", "10.5"},
                                                                    {7, "B7", "10.5"}},
                              {{8, "B8", vb::Null}}),
                       {{9, "B9", "20.5"}, {10, "B10", "20.5"}}),
                "SaveOrder, 標石番号, 標高"},
        SetCase{"ResultsAppended", "KansokuSeikaData", resultCols, resultRows("B", 1, {"B1", "B2"}, "10.5"),
                resultRows("A", 1, {"C1", "C2"}, "20.5"), "SaveOrder",
                {{1, "B1", "10.5"}, {2, "B2", "10.5"}, {3, "C1", "20.5"}, {4, "C2", "20.5"}}, "SaveOrder, 標石番号, 標高"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where each saved height comes from (標高区分) goes with the results to the target; a source
// saved before the column existed gives Null there (read by the heights until the next save).
TEST_F(Export, ResultsCarryWhereEachHeightComesFrom) {
    const std::vector<std::string> cols = {"JobId", "事業番号", "路線番号", "DataKubun", "SaveOrder", "標石番号", "標高",
                                           "標高区分"};
    // The third row has no height but does have a 標高区分, so the column must travel on its own
    // account and not depend on 標高 being filled.
    pf.insertRows(a, "KansokuSeikaData", cols,
                  {{"A", "P1", "R1", "0", 1, "K", "10.2000", "2"}, {"A", "P1", "R1", "0", 2, "L", "10.3009", "1"},
                   {"A", "P1", "R1", "0", 3, "M", vb::Null, "0"}});
    ASSERT_TRUE(run({"B"})) << (notices.empty() ? "" : notices[0].text);
    std::vector<std::string> got;
    for (const Row& r : readTable(b, "KansokuSeikaData"))
        got.push_back(vb::CStr(r.at("標石番号")) + "=" + (r.at("標高区分").isNull() ? "Null" : vb::CStr(r.at("標高区分"))));
    EXPECT_EQ(got, (std::vector<std::string>{"K=2", "L=1", "M=0"}));

    // The target has to be emptied, since rows left from the first export would still show their
    // old 標高区分 and hide what the second one writes.
    execute(b, {"DELETE FROM KansokuSeikaData"});
    // Only the source loses the column. The target keeps it, so the read below finds it and gets
    // Null.
    execute(a, {"ALTER TABLE KansokuSeikaData DROP COLUMN 標高区分"});
    ASSERT_TRUE(run({"B"})) << (notices.empty() ? "" : notices[0].text);
    got.clear();
    for (const Row& r : readTable(b, "KansokuSeikaData"))
        got.push_back(vb::CStr(r.at("標石番号")) + "=" + (r.at("標高区分").isNull() ? "Null" : vb::CStr(r.at("標高区分"))));
    EXPECT_EQ(got, (std::vector<std::string>{"K=Null", "L=Null", "M=Null"}));
}

// The target's largest group is 10 and the source's groups are 1, 2, 2 and 3. They arrive as 12,
// 13, 13 and 14, that is 10 + 1 + the old number, so 11 stays free. Both rows of group 2 move by
// the same amount and remain one group. The row with a Null DelFlg is exported like the rest.
TEST_F(Export, SectionsMoveBehindTheTargetsLargestGroupAndKeepThePrimaryKey) {
    const std::vector<std::string> cols = {"JobId", "事業番号", "路線番号", "観測日", "鎖部No", "GroupCount", "DelFlg"};
    pf.insertRows(b, "EditData", cols, {{"B", "P1", "R1", "2023/12/01", "1", 10, 0}});
    pf.insertRows(a, "EditData", cols,
                  {{"A", "P1", "R1", "2024/01/01", "1", 1, 0}, {"A", "P1", "R1", "2024/01/02", "1", 2, 0},
                   {"A", "P1", "R1", "2024/01/02", "2", 2, 0}, {"A", "P1", "R1", "2024/01/03", "1", 3, vb::Null}});
    ASSERT_TRUE(run({"B"})) << (notices.empty() ? "" : notices[0].text);
    std::vector<long> groups;
    for (const Row& r : readTable(b, "EditData")) groups.push_back(r.at("GroupCount").toLong());
    EXPECT_EQ(groups, (std::vector<long>{10, 12, 13, 13, 14}));
    // The sections now carry other group numbers than in the source, so the second export must
    // recognise them without relying on GroupCount.
    ASSERT_TRUE(run({"B"}));
    EXPECT_EQ(readTable(b, "EditData").size(), 5u);
    // The primary key refuses a second row of the same six key values.
    bool refused = false;
    try {
        // These are the six key values the first source row has after its move to group 12. The
        // insertion must fail, which shows that the unique key is in place once the export is
        // done.
        execute(b, {"INSERT INTO EditData (JobId, 事業番号, 路線番号, 観測日, 鎖部No, GroupCount) "
                    "VALUES ('B', 'P1', 'R1', '2024/01/01', '1', 12)"});
    } catch (const vb::Error&) {
        refused = true;
    }
    EXPECT_TRUE(refused);
}

// Only the target's tables are rebuilt in the older form; the source keeps the present one. The
// export must therefore add the columns its statements need, or do without them, before rows can
// go over.
TEST_F(Export, StatementsOfOlderLayoutsRun) {
    // A target made by an earlier release: no ZenkaiData.SaveOrder, no KansokuHead.路線番号,
    // Rireki of its first 16 columns, KansokuSeikaDataHKSNB without RosenEndFlg.
    execute(b, {"DROP TABLE ZenkaiData",
                "CREATE TABLE ZenkaiData (JobId TEXT(1), FilName TEXT(255), 事業番号 TEXT(9), 路線番号 TEXT(8), "
                "等級標石番号 TEXT(13), 前回観測日 TEXT(10), 前回観測比高1 TEXT(255), 前回観測比高2 TEXT(255), 前回中数 TEXT(255))",
                "DROP TABLE KansokuHead",
                "CREATE TABLE KansokuHead (JobId TEXT(1), 事業番号 TEXT(9), 事業番号A TEXT(1), 路線_分類番号 TEXT(1), "
                "観測者名_分類番号 TEXT(1), 使用機械名_分類番号 TEXT(1), 使用標尺名_分類番号 TEXT(1), 速報No TEXT(255), "
                "年号漢字 TEXT(255), 観測者名 TEXT(255), 使用機械名 TEXT(255), 使用標尺名 TEXT(255), 膨張係数 TEXT(255), "
                "膨張べき数 TEXT(255), 膨張定数 TEXT(255), 観測年 TEXT(255), 観測前年 TEXT(255))",
                "DROP TABLE Rireki",
                "CREATE TABLE Rireki (JobId TEXT(1), RecNo LONG, 等級 TEXT(1), 標石番号 TEXT(255), 変更コード LONG, "
                "年号 LONG, 年月日 TEXT(6), 旧点標高 DOUBLE, 新点標高 DOUBLE, 新点緯度_度 LONG, 新点緯度_分 LONG, "
                "新点緯度_秒 DOUBLE, 新点経度_度 LONG, 新点経度_分 LONG, 新点経度_秒 DOUBLE, 新点重力値 DOUBLE)",
                "DROP TABLE KansokuSeikaDataHKSNB",
                "CREATE TABLE KansokuSeikaDataHKSNB (JobId TEXT(1), SaveOrder SHORT, 変動観測簿No TEXT(255), "
                "事業番号 TEXT(9), 路線番号 TEXT(8), 補正値フラグ TEXT(1), 水準点番号 TEXT(255), 都道府県 TEXT(255), "
                "郡市 TEXT(255), 町村 TEXT(255), 観測比高 TEXT(255), 今回中数 TEXT(255), 正標高補正値 TEXT(255), "
                "正標高補正結果 TEXT(255), 今回観測成果 TEXT(255), 前回観測成果 TEXT(255), 変動量 TEXT(255), "
                "備考1 TEXT(255), 備考2 TEXT(255), 今回観測日付 TEXT(255), 前回観測日付 TEXT(255))"});
    fillEveryTable(a, 4, "A");
    ASSERT_TRUE(run({"B"})) << (notices.empty() ? "" : notices[0].text);
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(b);
    // Not just that the export ran: the missing columns must have been added to the target itself
    // and still be there when it is opened again.
    EXPECT_TRUE(db.TableDefs()("ZenkaiData").Fields().contains("SaveOrder"));
    EXPECT_TRUE(db.TableDefs()("KansokuHead").Fields().contains("路線番号"));
    db.Close();
    // The source was filled with a count of 4, so 4 rows in each of these tables means none was
    // dropped for want of a column.
    EXPECT_EQ(readTable(b, "Rireki").size(), 4u);
    EXPECT_EQ(readTable(b, "ZenkaiData").size(), 4u);
    EXPECT_EQ(readTable(b, "KansokuSeikaDataHKSNB").size(), 4u);
}

TEST_F(Export, ColumnUpgradesAddAMissingColumnOnceAndReportAFailedProbe) {
    // Sets up both outcomes in one database: ZenkaiData lacks a column and has a row that must
    // survive the upgrade, while KansokuHead is gone, so looking for its column fails.
    execute(b, {"ALTER TABLE ZenkaiData DROP COLUMN SaveOrder", "INSERT INTO ZenkaiData (JobId, FilName) VALUES ('B', 'f')",
                "DROP TABLE KansokuHead"});
    std::vector<backup::Message> seen;
    const auto sink = [&](const backup::Message& n) { seen.push_back(n); };
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(b);
    // True although KansokuHead cannot be examined: a failed probe is reported through the sink
    // and does not stop the export.
    EXPECT_TRUE(backup::upgradeForExport(db, sink));
    // Called again without a sink, so what it meets is not recorded and seen still holds the one
    // notice of the first call. A column added twice would show in the field count below.
    EXPECT_TRUE(backup::upgradeForExport(db));
    const dao::TableDef def = db.TableDefs()("ZenkaiData");
    // Nine columns remained after the drop; SaveOrder, added once, makes ten.
    EXPECT_EQ(def.Fields().Count(), 10);
    EXPECT_EQ(def.Fields()("SaveOrder").Type, dao::dbLong);
    db.Close();
    // The row from before the upgrade is kept and has no number yet.
    EXPECT_TRUE(readTable(b, "ZenkaiData").at(0).at("SaveOrder").isNull());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "sub_KansokuHeadAddColumn");
    EXPECT_EQ(seen[0].icon, backup::Icon::Critical);
    EXPECT_NE(seen[0].text.find("KansokuHead"), std::string::npos) << seen[0].text;

    // Without ZenkaiData the export is told so under the column upgrade's title and goes on.
    execute(a, {"DROP TABLE ZenkaiData"});
    seen.clear();
    db = dao::DBEngine::Workspaces(0).OpenDatabase(a);
    // Job A still has its KansokuHead, so the one notice expected here comes from ZenkaiData.
    EXPECT_TRUE(backup::upgradeForExport(db, sink));
    db.Close();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "sub_ZenkaiDataAddColumn");
    EXPECT_EQ(seen[0].icon, backup::Icon::Critical);
}

// ---- Failures ----

std::string readBytes(const std::string& path) {
    // Binary mode keeps CR and LF as they are in the file; the check on the log's line end depends
    // on it.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The targets are worked through in the order given: C is finished, B fails, D is not begun. Each
// therefore stands for one promise: a finished target keeps its rows, the failing one goes back to
// its earlier state, and the ones after it are not touched.
TEST_F(Export, AFailingTargetIsLeftAsItWasAndLaterTargetsUntouched) {
    const std::string c = pf.addJob('C');
    const std::string d = pf.addJob('D');
    fillEveryTable(a, 4, "A");
    // B's set of the source's first KansokuSeikaData rows is numbered up to the limit.
    pf.insertRows(b, "KansokuSeikaData", {"JobId", "事業番号", "路線番号", "DataKubun", "SaveOrder", "標石番号"},
                  {{"B", vb::Null, vb::Null, vb::Null, 32767, "X"}});
    const auto before = snapshot(b);
    const auto untouched = snapshot(d);
    EXPECT_FALSE(run({"C", "B", "D"}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "fnc_TBLUpdate");
    EXPECT_EQ(notices[0].icon, backup::Icon::Exclamation);
    // A test for the beginning of the text: rfind from position 0 can match nowhere else. 6 is
    // Visual Basic's run-time error number for an overflow.
    EXPECT_EQ(notices[0].text.rfind("6：", 0), 0u) << notices[0].text;
    // The snapshot was taken after the row with 32767 went in, so that row has to survive, while
    // whatever the failed run wrote to B has to be undone.
    EXPECT_EQ(snapshot(b), before);
    EXPECT_EQ(snapshot(d), untouched);
    EXPECT_FALSE(readTable(c, "KansokuSeikaData").empty());  // handled before the failure
    const std::string log = vb::fromSjis(readBytes(pf.path("Err.txt")));
    EXPECT_NE(log.find("KansokuSeikaData"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    // One line feed, together with the CR LF at the end, means exactly one line was logged for the
    // failure.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

TEST_F(Export, APrimaryKeyThatCannotBeMadeLeavesTheTargetsKeyAsItWas) {
    // Has the name of the regular key but a seventh column, 等級. Rows that differ only in 等級 are
    // allowed by it and would break the six-column key the export wants.
    const std::string keyed = "CREATE UNIQUE INDEX \"PrimaryKey\" ON \"EditData\" (JobId, 事業番号, 路線番号, 観測日, 鎖部No, GroupCount, 等級)";
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(b.c_str(), &raw), SQLITE_OK);
        // The order matters: the old index must go before one of the same name can be made, and
        // the two rows, equal in the six columns, can be inserted only once the seven-column index
        // has taken its place.
        for (const std::string& s : {std::string("DROP INDEX \"PrimaryKey\""), keyed,
                                     std::string("INSERT INTO EditData (JobId, 事業番号, 路線番号, 観測日, 鎖部No, GroupCount, 等級) "
                                                 "VALUES ('B','P','R','2024/01/01','1',1,'1')"),
                                     std::string("INSERT INTO EditData (JobId, 事業番号, 路線番号, 観測日, 鎖部No, GroupCount, 等級) "
                                                 "VALUES ('B','P','R','2024/01/01','1',1,'2')")})
            ASSERT_EQ(sqlite3_exec(raw, s.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        // Closed before the export opens the same file.
        sqlite3_close(raw);
    }
    fillEveryTable(a, 2, "A");
    const auto before = snapshot(b);
    EXPECT_FALSE(run({"B"}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "sub_IndexAdd");
    EXPECT_EQ(notices[0].icon, backup::Icon::Critical);
    EXPECT_EQ(snapshot(b), before);
    // SQLite keeps the text of the CREATE statement in sqlite_master, so equal text shows that the
    // index is back with its seven columns, not merely one of the same name.
    EXPECT_EQ(scalar(b, "SELECT sql FROM sqlite_master WHERE name = 'PrimaryKey'").str(), keyed);
}

// A target that cannot be opened ends the same way as one that fails midway: false, one notice
// under the export's title, and an entry in Err.txt.
TEST_F(Export, AMissingTargetDatabaseIsReported) {
    pf.addJob('C', false);
    fillEveryTable(a, 1, "A");
    EXPECT_FALSE(run({"C"}));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "fnc_TBLUpdate");
    EXPECT_TRUE(fs::exists(pf.path("Err.txt")));
}

// ---- The button ----

struct ButtonCase {
    const char* name;
    std::vector<std::string> entries;
    // Goes with entries by position: chosen[i] tells whether entries[i] is ticked.
    std::vector<bool> chosen;
    // commentOnly and all are the two table choices, and both false means none was made.
    // sourceRows decides whether job A gets a row to export.
    bool commentOnly, all, sourceRows;
    // The complete list in order, so an additional message fails the test just as a missing one
    // does.
    std::vector<std::string> messages;
};

void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class ExportButton : public Export, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ExportButton, ChecksTheChoicesAndTellsTheOutcome) {
    const ButtonCase& c = GetParam();
    if (c.sourceRows)
        pf.insertRows(a, "ComRosenBangoMst", {"JobId", "路線_分類番号", "路線番号"}, {{"A", "1", "0001"}});
    backup::ExportRequest req{pf.dir(), "A", c.entries, c.chosen, c.commentOnly, c.all};
    std::vector<std::string> got;
    // The title is checked inside the callback because it is the same for each message; the texts
    // are collected and compared afterwards.
    backup::exportButton(req, [&](const backup::Message& n) {
        got.push_back(n.text);
        EXPECT_EQ(n.title, "エクスポート処理");
    });
    EXPECT_EQ(got, c.messages);
}

// Each case gets one check further than the one before: no entries, none ticked, no table choice,
// nothing in the source, success. The first three do have source rows, so their message cannot
// come from an empty job.
INSTANTIATE_TEST_SUITE_P(
    Choices, ExportButton,
    ::testing::Values(
        ButtonCase{"NoTargetJob", {}, {}, true, false, true, {"エクスポート先ジョブIDがありません｡"}},
        ButtonCase{"NoneChosen", {"B"}, {false}, true, false, true, {"エクスポート先ジョブIDを選択してください｡"}},
        ButtonCase{"NoTableChoice", {"B"}, {true}, false, false, true, {"エクスポート先テーブルを選択してください｡"}},
        ButtonCase{"NothingToExport", {"B"}, {true}, true, false, false, {"エクスポートデータがありませんでした｡"}},
        ButtonCase{"Exported", {"B"}, {true}, false, true, true, {"エクスポートが完了しました｡"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The target list of the tab ----

struct TargetsCase {
    const char* name;
    std::string bytes;  // the job list file as stored (Shift-JIS)
    std::string own;
    std::vector<std::string> entries;
};

void PrintTo(const TargetsCase& c, std::ostream* os) { *os << c.name; }

class ExportTargets : public Export, public ::testing::WithParamInterface<TargetsCase> {};

// The list as the tab read it line by line through the text file, decoding every line.
std::vector<std::string> targetsLineByLine(const std::string& path, const std::string& own) {
    // Serves as the yardstick for exportTargets: a plain reading line by line whose result the
    // function must match for the same bytes.
    std::vector<std::string> out;
    vb::TextFile f;
    f.openInput(path);
    while (!f.eof()) {
        const std::string line = f.lineInput();
        // Without this an empty line would yield an empty entry, since substr(0, 1) of an empty
        // string is empty and differs from a job letter.
        if (line.empty()) continue;
        // An empty own equals no one-character string, so then every non-empty line gives an
        // entry.
        if (line.substr(0, 1) != own) out.push_back(line.substr(0, 1));
    }
    return out;
}

TEST_P(ExportTargets, FirstCharacterOfEveryOtherJobsLineInOrder) {
    const TargetsCase& c = GetParam();
    const std::string path = pf.path("JobData.txt");
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // it is read below.
    std::ofstream(path, std::ios::binary) << c.bytes;
    // Compared twice: with the entries written out in the case, and with the line reader, so that
    // a mistake shared by the function and the reader is still caught by the literal list.
    EXPECT_EQ(backup::exportTargets(path, c.own), c.entries);
    EXPECT_EQ(backup::exportTargets(path, c.own), targetsLineByLine(path, c.own));
}

const std::string chi = vb::toSjis("地");      // a double-byte first character
const std::string kana = vb::toSjis("ｱ");      // a single-byte one above ASCII
// LF, CR and CR LF each end a line, and the last line needs no end. An entry is the first char of
// the decoded line, so for 地 it is what substr(0, 1) leaves of the decoded text. The lone \x81 is
// the first half of a double-byte character with the file ending after it, and must still give the
// entry that decoding it gives.
INSTANTIATE_TEST_SUITE_P(
    Lines, ExportTargets,
    ::testing::Values(
        TargetsCase{"CrLf", vb::toSjis("A,地区,地区漢字,1\r\nC,区,漢字,2\r\nB,x,y,1\r\n"), "A", {"C", "B"}},
        TargetsCase{"LfAndCrAlone", "C,a\nA,b\rD,c\r\nE", "A", {"C", "D", "E"}},
        TargetsCase{"EmptyLinesGiveNoEntry", "\r\n\r\nC,a\r\n\n\r\r\nD\r\n", "A", {"C", "D"}},
        TargetsCase{"OwnJobLeftOut", "A,1\r\nA,2\r\nB,3\r\n", "A", {"B"}},
        TargetsCase{"NoOwnJobTakesEveryLine", "A,1\r\nB,2\r\n", "", {"A", "B"}},
        TargetsCase{"LineWithoutEnd", "B,1", "A", {"B"}},
        TargetsCase{"NonAsciiFirstCharacters", chi + ",1\r\n" + kana + ",2\r\n" + "\x81", "A",
                    {vb::fromSjis(chi).substr(0, 1), vb::fromSjis(kana).substr(0, 1), vb::fromSjis("\x81").substr(0, 1)}},
        TargetsCase{"EmptyFile", "", "A", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A path that cannot be read as a list gives the same empty result as an empty file, and no
// exception reaches the caller.
TEST_F(Export, NoJobListGivesNoTargets) {
    EXPECT_TRUE(backup::exportTargets(pf.path("JobData.txt"), "A").empty());
    EXPECT_TRUE(backup::exportTargets(pf.dir() + "A", "A").empty());  // a folder, not a file
}

}  // namespace
