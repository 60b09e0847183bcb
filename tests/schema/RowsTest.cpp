// The shared row types against the built master: every row type names its table's columns
// in stored order with the kinds the schema script declares, and its statements write and
// read a whole row back unchanged.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "dao/Dao.h"
#include "schema/Rows.h"
#include "schema/Schema.h"
#include "support/ProgramFolder.h"

namespace {

namespace fs = std::filesystem;

// Checks the shared row types from three sides: against the tables of the built master, against
// the CREATE TABLE text of the schema script, and by writing rows and reading them back.
// rowTypes() turns the compile-time row types into plain values that one loop can walk, and
// declared() parses the script into the same name and kind pairs for comparison. Tests on the Rows
// fixture each open a private copy of the master, so the rows and tables they add never reach the
// built file. The RowColumns test opens no database and compares only generated text and
// parameters.
const std::string kRowsMaster = std::string(RAVO_BINARY_DIR) + "/RAVOBASE.mdb";

// One row type as the test sees it.
struct RowType {
    std::string table;
    std::vector<schema::Column> columns;
};

// Copies the static table name and column list of Row into one runtime type, so that different row
// types can sit in the same vector.
template <class Row>
RowType rowType() {
    return {std::string(Row::table), std::vector<schema::Column>(Row::columns.begin(), Row::columns.end())};
}

// Kept by hand: the three table-by-table tests see a row type only once it is listed here. The
// list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<RowType>& rowTypes() {
    static const std::vector<RowType> all = {
        rowType<schema::EditDataRow>(),
        rowType<schema::EditTextDataRow>(),
        rowType<schema::KansokuSeikaDataRow>(),
        rowType<schema::ShuboDataRow>(),
        rowType<schema::HyousekiNoRow>(),
        rowType<schema::ZenkaiDataRow>(),
        rowType<schema::KansokuSeikaDataDaenRow>(),
        rowType<schema::KansokuSeikaDataHendRow>(),
        rowType<schema::KansokuSeikaDataSeihyouRow>(),
        rowType<schema::KansokuSeikaDataTanrosenRow>(),
        rowType<schema::KansokuSeikaDataHKSNBRow>(),
        rowType<schema::ComJigyoBangoMstRow>(),
        rowType<schema::ComKansokushameiMstRow>(),
        rowType<schema::ComRosenBangoMstRow>(),
        rowType<schema::ComShiyouHyoushakuMeiMstRow>(),
        rowType<schema::ComShiyouKIkaimeiMstRow>(),
        rowType<schema::JobDataRow>(),
        rowType<schema::A_ExePathRow>(),
        rowType<schema::HendokansokuboDataRow>(),
        rowType<schema::HensaKansokuHeadRow>(),
        rowType<schema::HensaKansokuDetRow>(),
        rowType<schema::HensaKansokuFootRow>(),
        rowType<schema::HensaZensenDetRow>(),
        rowType<schema::HensaZensenFootRow>(),
        rowType<schema::KansokuHeadRow>(),
        rowType<schema::KansokuDataRow>(),
        rowType<schema::SokuhouRenzokuHendouGraphRow>(),
        rowType<schema::SokuhoHeadRow>(),
        rowType<schema::SokuhoDataRow>(),
        rowType<schema::SokuhoHendouDataRow>(),
        rowType<schema::SokuhouGraphRow>(),
        rowType<schema::DaenHoseiChiHyouDataRow>(),
        rowType<schema::KansokuKikanRow>(),
        rowType<schema::wShuboHyousiRow>(),
        rowType<schema::wSeikahyouHyousiRow>(),
        rowType<schema::wSeikahyouUraRow>(),
        rowType<schema::wSokuhouBessiRow>(),
        rowType<schema::wSeidoKanriRow>(),
        rowType<schema::RirekiRow>(),
    };
    return all;
}

// The columns of a table as the schema script declares them: name and kind text.
std::vector<std::pair<std::string, std::string>> declared(const std::string& table) {
    std::vector<std::pair<std::string, std::string>> out;
    // The closing quote and the bracket belong to the prefix: without them KansokuSeikaData would
    // also match the statement of KansokuSeikaDataDaen.
    const std::string head = "CREATE TABLE \"" + table + "\" (";
    for (const std::string& s : schema::statements()) {
        if (s.rfind(head, 0) != 0) continue;
        // Group 1 is the column name, group 2 the kind with its size if it has one: "JobId"
        // TEXT(1) gives JobId and TEXT(1), while "x" LONG gives x and LONG. Whatever follows the
        // kind is left out of the comparison. Static, because building a regex is costly and this
        // runs for many tables.
        static const std::regex column(R"re("([^"]+)" ([A-Z]+(\(\d+\))?))re");
        // Kept in a named local because the regex iterator points into this string while the loop
        // runs.
        const std::string body = s.substr(head.size());
        for (auto it = std::sregex_iterator(body.begin(), body.end(), column); it != std::sregex_iterator(); ++it)
            out.emplace_back((*it)[1].str(), (*it)[2].str());
    }
    // Empty when the script has no such table, which then differs from the pairs of any row type
    // that has columns.
    return out;
}

// Gives each test its own database. Members are destroyed in reverse order, so the folder goes
// last, after the database and workspace that use a file in it.
class Rows : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes GoogleTest skip the test body, so a master that was not built
        // shows up as one message with its path.
        ASSERT_TRUE(fs::exists(kRowsMaster)) << kRowsMaster;
        // Byte for byte, as the other tests of the built master copy it at the same time.
        fs::copy_file(kRowsMaster, folder.path("copy.mdb"));
        db = ws.OpenDatabase(folder.path("copy.mdb"));
    }
    // Runs before the members are destroyed, so the copy is closed by the time its folder is
    // removed.
    void TearDown() override { ws.Close(); }

    // The folder is made without a master of its own, as SetUp puts a copy there itself.
    ravo::test::ProgramFolder folder{{.master = false}};
    dao::Workspace ws;
    dao::Database db;
};

TEST_F(Rows, NameEveryColumnOfTheirTableInStoredOrder) {
    for (const RowType& t : rowTypes()) {
        SCOPED_TRACE(t.table);
        // SELECT * yields the columns in stored order, and the field names are there even when the
        // table has no rows.
        dao::Recordset rs = db.OpenRecordset("SELECT * FROM " + t.table, dao::dbOpenSnapshot);
        std::vector<std::string> stored, typed;
        for (int i = 0; i < rs.Fields().Count(); ++i) stored.push_back(rs.Fields(i).Name());
        rs.Close();
        for (const schema::Column& c : t.columns) typed.emplace_back(c.name);
        // Comparing whole vectors checks names, order and number at once. EXPECT lets the loop go
        // on, so one run reports each table that differs.
        EXPECT_EQ(typed, stored);
    }
}

TEST_F(Rows, DeclareTheKindsOfTheSchemaScript) {
    for (const RowType& t : rowTypes()) {
        SCOPED_TRACE(t.table);
        std::vector<std::pair<std::string, std::string>> typed;
        for (const schema::Column& c : t.columns) typed.emplace_back(std::string(c.name), std::string(c.kind));
        // Kinds are compared as text, so a TEXT column with another length in the row type fails
        // even though both are text.
        EXPECT_EQ(typed, declared(t.table));
    }
}

// A table made from a row type's own declarations reports, column by column, the kind,
// size and attributes that the master's table reports.
TEST_F(Rows, KindsReadBackAsTheMastersColumns) {
    for (const RowType& t : rowTypes()) {
        SCOPED_TRACE(t.table);
        // The prefix keeps the new table from clashing with the master's table in the same copy.
        std::string ddl = "CREATE TABLE \"Typed_" + t.table + "\" (";
        for (std::size_t i = 0; i < t.columns.size(); ++i)
            ddl += (i ? ", \"" : "\"") + std::string(t.columns[i].name) + "\" " + std::string(t.columns[i].kind);
        db.Execute(ddl + ")");
        dao::Recordset typed = db.OpenRecordset("Typed_" + t.table, dao::dbOpenTable);
        dao::Recordset stored = db.OpenRecordset(t.table, dao::dbOpenTable);
        // The loop below uses one index for both recordsets, so unequal counts must stop the test
        // before it reads past the shorter one.
        ASSERT_EQ(typed.Fields().Count(), stored.Fields().Count());
        for (int i = 0; i < stored.Fields().Count(); ++i) {
            SCOPED_TRACE(stored.Fields(i).Name());
            EXPECT_EQ(typed.Fields(i).Type(), stored.Fields(i).Type());
            EXPECT_EQ(typed.Fields(i).Size(), stored.Fields(i).Size());
            EXPECT_EQ(typed.Fields(i).Attributes(), stored.Fields(i).Attributes());
        }
        typed.Close();
        stored.Close();
    }
}

// Checks the SQL text itself, so a change in spacing or commas in the generated statements fails
// here before any database is involved.
TEST(RowColumns, BuildTheirStatementsFromTheOneList) {
    using R = schema::EditDataRow;
    const schema::Columns<R> some{R::鎖部No, R::比高, R::GroupCount};
    EXPECT_EQ(some.list(), "鎖部No,比高,GroupCount");
    EXPECT_EQ(some.selectFrom(), "SELECT 鎖部No,比高,GroupCount FROM EditData");
    EXPECT_EQ(some.selectDistinctFrom(), "SELECT DISTINCT 鎖部No,比高,GroupCount FROM EditData");
    EXPECT_EQ(some.insertInto(), "INSERT INTO EditData (鎖部No,比高,GroupCount) VALUES (?,?,?)");
    EXPECT_EQ(some.updateSet(), "UPDATE EditData SET 鎖部No = ?,比高 = ?,GroupCount = ?");
    EXPECT_EQ(some.listAs("e"), "e.鎖部No,e.比高,e.GroupCount");
    EXPECT_EQ(schema::nameAs<R>("e", R::比高), "e.比高");
    // whereEq takes either a braced list of columns or, as in the next line, a Columns object;
    // both join the conditions with AND in the order given.
    EXPECT_EQ(schema::whereEq<R>({R::JobId, R::鎖部No}), " WHERE JobId = ? AND 鎖部No = ?");
    EXPECT_EQ(schema::whereEq(some), " WHERE 鎖部No = ? AND 比高 = ? AND GroupCount = ?");
    R row;
    row[R::鎖部No] = vb::Variant(std::string("12"));
    row[R::GroupCount] = vb::Variant(static_cast<std::int32_t>(3));
    // Values come out in the order of the column list, one for each ? of the statements above. 比高
    // was never assigned, so it arrives as Empty in second place and GroupCount still lines up
    // with the third ?.
    const dao::Params taken = some.takeParams(row);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(vb::CStr(taken[0]), "12");
    EXPECT_TRUE(taken[1].isEmpty());
    EXPECT_EQ(vb::CStr(taken[2]), "3");
    using K = schema::KansokuSeikaDataRow;
    // The given order is kept: RosenEndDataFlg stays first although the table stores JobId before
    // it.
    EXPECT_EQ(schema::Columns<K>(std::vector<K::Col>{K::RosenEndDataFlg, K::JobId}).list(), "RosenEndDataFlg,JobId");
    // Built without arguments, Columns covers the whole table.
    const schema::Columns<schema::EditTextDataRow> all;
    EXPECT_EQ(all.size(), 18u);
    EXPECT_EQ(all.list().rfind("RECNO,JobId,", 0), 0u);
    using J = schema::ComJigyoBangoMstRow;
    EXPECT_EQ(schema::columnName<J>(J::JobId), "JobId");
    EXPECT_EQ(schema::columnName<J>(J::事業番号), "事業番号");
    EXPECT_EQ("WHERE " + schema::nameOf<J>(J::事業番号A) + " = ?", "WHERE 事業番号A = ?");
    EXPECT_EQ(schema::columnName<schema::A_ExePathRow>(schema::A_ExePathRow::Exe_Dir), "Exe_Dir");
}

// A whole EditTextData row written and read back through the shared list keeps every
// value: Null apart from '' and ' ', numbers in their columns.
TEST_F(Rows, WriteAndReadAWholeRowUnchanged) {
    using R = schema::EditTextDataRow;
    const schema::Columns<R> all;
    R row;
    // Gives each column a value first, so none is left Empty; the lines below then replace those
    // that need a special value.
    for (int c = 0; c < R::ColumnCount; ++c) row[c] = vb::Variant(std::string("1"));
    row[R::RECNO] = vb::Variant(static_cast<std::int32_t>(7));
    row[R::JobId] = vb::Variant(std::string("A"));
    row[R::水準点] = vb::Variant(std::string("交2"));
    row[R::距離] = vb::Variant(1.25);
    row[R::比高Ⅰ] = vb::Variant(-0.1234);
    // This and the next two lines set up the three cases that are easily mixed up: Null, a text
    // without characters and a single blank.
    row[R::比高Ⅱ] = vb::Variant::null();
    row[R::温度] = vb::Variant(std::string(""));
    row[R::新旧区分] = vb::Variant(std::string(" "));
    // Statement and values come from the same column list, so each ? meets its own column. The row
    // is compared again below, so params must leave it as it is.
    db.Execute(all.insertInto(), all.params(row));

    dao::Recordset rs = db.OpenRecordset(all.selectFrom() + " WHERE JobId = ?", dao::dbOpenSnapshot, "A");
    // read takes the values of the current row, so the test stops here if the insert left none to
    // read.
    ASSERT_FALSE(rs.IsEOF());
    R back;
    all.read(rs, back);
    rs.Close();
    for (int c = 0; c < R::ColumnCount; ++c) {
        SCOPED_TRACE(std::string(R::columns[static_cast<std::size_t>(c)].name));
        EXPECT_EQ(back[c].isNull(), row[c].isNull());
        if (!row[c].isNull()) {
            // Compared as text, since a numeric column may hand back a number where the text "1"
            // was written. CStr is called only on values that are not Null.
            EXPECT_EQ(vb::CStr(back[c]), vb::CStr(row[c]));
        }
    }
    // Stated once more as fixed values, so these three cases do not depend on what row holds.
    EXPECT_TRUE(back[R::比高Ⅱ].isNull());
    EXPECT_EQ(vb::CStr(back[R::温度]), "");
    EXPECT_EQ(vb::CStr(back[R::新旧区分]), " ");
}

// The program folder read from A_ExePath: nothing without a row, "" for a Null folder,
// the first row's folder otherwise.
TEST_F(Rows, ReadTheProgramFolderOfTheFirstRow) {
    using AE = schema::A_ExePathRow;
    // Starts from an empty table, so the result rests only on the rows this test adds.
    db.Execute("DELETE FROM A_ExePath");
    EXPECT_FALSE(schema::readExeDir(db).has_value());
    const schema::Columns<AE> all;
    AE row;
    row[AE::Exe_Path] = vb::Variant(std::string("C:\\RAVO\\RAVO.exe"));
    row[AE::Exe_Dir] = vb::Variant::null();
    db.Execute(all.insertInto(), all.params(row));
    // A row with a Null folder gives an optional that holds a text, which is not the same as the
    // missing value checked above.
    EXPECT_EQ(schema::readExeDir(db), std::optional<std::string>(""));
    db.Execute("DELETE FROM A_ExePath");
    row[AE::Exe_Dir] = vb::Variant(std::string("C:\\RAVO\\"));
    db.Execute(all.insertInto(), all.params(row));
    // A second row with another folder: the reader must still return the one inserted first.
    row[AE::Exe_Dir] = vb::Variant(std::string("D:\\OTHER\\"));
    db.Execute(all.insertInto(), all.params(row));
    EXPECT_EQ(schema::readExeDir(db), std::optional<std::string>("C:\\RAVO\\"));
}

}  // namespace
