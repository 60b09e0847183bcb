// Previous-survey sets in the job database: save and reopen under a trimmed key code, the
// save that replaces a set in one transaction, the list, and the column upgrades.

#include "hdfile/core/ZenkaiSets.h"

#include "support/ProgramFolder.h"
#include "vb/Conversion.h"

#include <gtest/gtest.h>

using namespace hdfile::core;
using ravo::test::ProgramFolder;

namespace {

// Cells not set here stay empty, which matters because whole rows are compared with what is read
// back. A grid alternates such a row with an interval row, the pair making one stored record.
ZenkaiRow bench(const std::string& jigyo, const std::string& rosen, const std::string& hyoseki,
                const std::string& date) {
    ZenkaiRow r{};
    r[zcJigyo] = jigyo;
    r[zcRosen] = rosen;
    r[zcHyoseki] = hyoseki;
    r[zcDate] = date;
    return r;
}
ZenkaiRow interval(const std::string& run1, const std::string& run2, const std::string& mean) {
    ZenkaiRow r{};
    r[zcRun1] = run1;
    r[zcRun2] = run2;
    r[zcMean] = mean;
    return r;
}

class ZenkaiSets : public ::testing::Test {
protected:
    // The order of these three members matters: they are initialised as declared, and the database
    // needs the path, which needs the folder.
    ProgramFolder pf;
    std::string path = pf.addJob('A');
    dao::Database db = dao::DBEngine::Workspaces(0).OpenDatabase(path);

    void TearDown() override { db.Close(); }

    // Reads the table directly instead of through FcZeReadDB, which undoes the padding, the
    // repeated numbers and the nulls that the tests want to see.
    std::vector<std::string> stored() {
        dao::Recordset rs = db.OpenRecordset(
            "SELECT JobId, FilName, SaveOrder, 事業番号, 路線番号, 等級標石番号, 前回観測日, 前回観測比高1, "
            "前回観測比高2, 前回中数 FROM ZenkaiData ORDER BY JobId, FilName, SaveOrder",
            dao::dbOpenSnapshot);
        std::vector<std::string> out;
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::string r;
            for (int i = 0; i < rs.Fields().Count(); ++i) {
                const vb::Variant v = rs.Fields(i).Value();
                // Null gets a mark of its own so that it cannot pass for an empty text.
                r += (i ? "|" : "") + (v.isNull() ? std::string("<Null>") : vb::CStr(v));
            }
            out.push_back(r);
        }
        return out;
    }

    // Three pairs are to be saved. The second leaves project and route blank and the third only
    // the project, to be filled from above; the second benchmark has 15 characters, the third
    // five. The pair with "L0 99" comes after the end and must not be stored.
    const std::vector<ZenkaiRow> grid = {
        bench("1", "1", "L0 0000000012", "2019/06/01"), interval("25.1234", "-25.1237", "25.1255"),
        bench("", "", "ABCDEFGHIJKLMNO", "1989/01/07"), interval("-1.5", "1.5002", "-1.5000"),
        bench("", "2", "L0 12", ""),                    interval("", "", ""),
        // the first benchmark row without a benchmark ends the set
        bench("", "", "", "2000/01/01"),                interval("1", "-1", "1.0000"),
        bench("9", "9", "L0 99", "2001/01/01"),         interval("1", "-1", "1.0000"),
    };
};

TEST_F(ZenkaiSets, SaveAndReopenUnderATrimmedKeyCode) {
    EXPECT_EQ(zenkaiRowsToSave(grid), 3);
    // The result counts benchmarks, not grid rows: six rows give 3. In the table the blanks are
    // filled with the numbers above, the benchmark is cut or padded to 13 characters and empty
    // cells become null.
    EXPECT_EQ(FcZeSaveDB(db, "A", "  K1 ", grid), 3);
    EXPECT_EQ(stored(), (std::vector<std::string>{
                            "A|K1|1|1|1|L0 0000000012|2019/06/01|25.1234|-25.1237|25.1255",
                            "A|K1|2|1|1|ABCDEFGHIJKLM|1989/01/07|-1.5|1.5002|-1.5000",
                            "A|K1|3|1|2|L0 12        |<Null>|<Null>|<Null>|<Null>",
                        }));
    EXPECT_EQ(FcZeFileList(db, "A"), std::vector<std::string>{"K1"});
    EXPECT_TRUE(zenkaiSetExists(db, "A", "K1"));
    // The job is part of the key, so the same name under another job is no match.
    EXPECT_FALSE(zenkaiSetExists(db, "B", "K1"));

    // Reopened under the name the list shows, or as typed with blanks.
    for (const char* key : {"K1", " K1 "}) {
        SCOPED_TRACE(key);
        const std::vector<ZenkaiRow> back = FcZeReadDB(db, "A", key);
        // Two grid rows for each of the three records. ASSERT, because the lines below index into
        // the result.
        ASSERT_EQ(back.size(), 6u);
        EXPECT_EQ(back[0], bench("1", "1", "L0 0000000012", "2019/06/01"));
        EXPECT_EQ(back[1], interval("25.1234", "-25.1237", "25.1255"));
        // Numbers equal to those of the record before come back blank, as they were typed, though
        // the table holds them. The characters cut at the save are gone for good.
        EXPECT_EQ(back[2], bench("", "", "ABCDEFGHIJKLM", "1989/01/07"));
        EXPECT_EQ(back[4], bench("", "2", "L0 12", ""));
        EXPECT_EQ(back[5], interval("", "", ""));
    }
    EXPECT_TRUE(FcZeReadDB(db, "A", "K2").empty());
}

TEST_F(ZenkaiSets, SavingAgainReplacesTheSetAndAFailedSaveKeepsTheOldOne) {
    FcZeSaveDB(db, "A", "K1", grid);
    FcZeSaveDB(db, "A", "K2", grid);
    // One pair against the three saved before: a save that only overwrote matching records would
    // leave two behind, and the size of 2 below would not hold. K2 shows that other sets are
    // untouched.
    const std::vector<ZenkaiRow> shorter = {bench("3", "3", "GR00000000001", "2020/01/01"),
                                            interval("0.5", "-0.5", "0.5000")};
    EXPECT_EQ(FcZeSaveDB(db, "A", "K1", shorter), 1);
    EXPECT_EQ(FcZeReadDB(db, "A", "K1").size(), 2u);
    EXPECT_EQ(FcZeReadDB(db, "A", "K2").size(), 6u);

    // A date cell that the column cannot take (more than 10 characters) on the second row:
    // nothing of the save stays, the set saved before is whole.
    std::vector<ZenkaiRow> bad = grid;
    // Eleven characters here and twelve with the next line. The test does not care which step
    // refuses the value, only that the earlier set is still there afterwards.
    bad[2][zcDate] = "1989/01/07 ";
    bad[2][zcDate] += "x";
    EXPECT_ANY_THROW(FcZeSaveDB(db, "A", "K1", bad));
    const std::vector<ZenkaiRow> kept = FcZeReadDB(db, "A", "K1");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0][zcHyoseki], "GR00000000001");

    // An empty grid deletes the set and saves nothing.
    EXPECT_EQ(FcZeSaveDB(db, "A", "K1", {ZenkaiRow{}}), 0);
    EXPECT_FALSE(zenkaiSetExists(db, "A", "K1"));
    EXPECT_EQ(FcZeFileList(db, "A"), std::vector<std::string>{"K2"});
}

// The rows are put in past the save, with blanks around the name that the save would have trimmed.
// Job B has the same trimmed name and must be neither read nor replaced.
TEST_F(ZenkaiSets, SetsStoredWithBlanksAreFoundAndReplacedUnderTheTrimmedName) {
    ProgramFolder::insertRows(path, "ZenkaiData", {"JobId", "FilName", "SaveOrder", "等級標石番号"},
                              {{"A", " OLD ", 1, "L0 1"}, {"A", " OLD ", 2, "L0 2"}, {"B", "OLD", 1, "L0 3"}});
    EXPECT_EQ(FcZeFileList(db, "A"), std::vector<std::string>{"OLD"});
    // Two records of job A, two grid rows each.
    EXPECT_EQ(FcZeReadDB(db, "A", "OLD").size(), 4u);
    FcZeSaveDB(db, "A", "OLD", {bench("1", "1", "L0 9", "")});
    // Both blank-padded records are gone and one is stored under the trimmed name. Job B's
    // benchmark has no padding because it never went through the save.
    EXPECT_EQ(stored(), (std::vector<std::string>{"A|OLD|1|1|1|L0 9         |<Null>|<Null>|<Null>|<Null>",
                                                  "B|OLD|1|<Null>|<Null>|L0 3|<Null>|<Null>|<Null>|<Null>"}));
}

TEST_F(ZenkaiSets, ColumnUpgradesOfAnOldTable) {
    db.Execute("DROP TABLE ZenkaiData");
    db.Execute(
        "CREATE TABLE ZenkaiData (JobId TEXT(1), FilName TEXT(255), 事業番号 TEXT(9), 路線番号 TEXT(8), "
        "等級標石番号 TEXT(10), 前回観測日 TEXT(10), 前回観測比高1 TEXT(255), 前回観測比高2 TEXT(255), 前回中数 TEXT(255))");
    // Fills the old ten-character column exactly, to show that the row survives the upgrades with
    // its value whole.
    db.Execute("INSERT INTO ZenkaiData (JobId, FilName, 等級標石番号) VALUES ('A', 'K', 'L000000001')");
    FcZeAlterTable(db);
    AddColumn(db);
    // Reads the definition afresh at each call. The table definition is local, so a pointer into
    // it would not outlive the call; the static copy does, but the next call overwrites it, so use
    // a result before asking for another field.
    auto field = [&](const char* name) -> const dao::FieldDef* {
        static dao::FieldDef copy;
        const dao::TableDef def = db.TableDefs()("ZenkaiData");
        for (int i = 0; i < def.Fields().Count(); ++i)
            if (def.Fields()(i).Name == name) return &(copy = def.Fields()(i));
        return nullptr;
    };
    ASSERT_NE(field("等級標石番号"), nullptr);
    EXPECT_EQ(field("等級標石番号")->Size, 13);
    ASSERT_NE(field("SaveOrder"), nullptr);
    EXPECT_EQ(field("SaveOrder")->Type, dao::dbLong);
    // Run again, nothing changes; the row stayed.
    FcZeAlterTable(db);
    AddColumn(db);
    EXPECT_EQ(FcZeReadDB(db, "A", "K").at(0)[zcHyoseki], "L000000001");
    // A 13-character benchmark now fits.
    EXPECT_EQ(FcZeSaveDB(db, "A", "K", {bench("1", "1", "L010000000012", "")}), 1);
}

}  // namespace

namespace {

// A date typed into the grid that is no day of the calendar, or not in "yyyy/mm/dd", is
// refused with its row named before anything is stored; the set saved before stays whole.
TEST_F(ZenkaiSets, DatesThatAreNoCalendarDaysAreRefusedBeforeTheSave) {
    FcZeSaveDB(db, "A", "K1", grid);
    // A snapshot of the raw table, so that any trace of a refused save shows, not just a change in
    // the row count.
    const std::vector<std::string> before = stored();
    // The first two have the right form but no such day exists: 2019 is no leap year and there is
    // no month 13. The others fail by form: a one-digit day, an era year and hyphens.
    for (const char* date : {"2019/02/29", "2019/13/01", "2019/06/1", "R1/06/01", "2019-06-01"}) {
        SCOPED_TRACE(date);
        std::vector<ZenkaiRow> typed = grid;
        typed[2][zcDate] = date;
        try {
            FcZeSaveDB(db, "A", "K1", typed);
            ADD_FAILURE() << "saved";
        } catch (const vb::Error& e) {
            // Rows are numbered from 1 over the whole grid, interval rows included, so index 2 is
            // row 3 although it is the second benchmark.
            EXPECT_NE(e.Description.find("3 行目の観測日「" + std::string(date) + "」"), std::string::npos)
                << e.Description;
        }
        EXPECT_EQ(stored(), before);
    }
    // The counterpart to 2019/02/29: 2020 is a leap year, so the same day is accepted and all
    // three records are saved.
    std::vector<ZenkaiRow> leap = grid;
    leap[2][zcDate] = "2020/02/29";
    EXPECT_EQ(FcZeSaveDB(db, "A", "K1", leap), 3);
}

}  // namespace
