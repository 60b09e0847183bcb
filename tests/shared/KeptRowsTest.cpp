// A set's rows replaced where they stand: a table of saves over a table that holds the set's rows
// between another set's, each held against the rows it must leave, in the table's own order.

#include "shared/KeptRows.h"

#include "dao/Dao.h"
#include "schema/Schema.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using D = schema::KansokuSeikaDataDaenRow;

// One row: project, route, SaveOrder and height ("P1", "R1", 1, "10.0").
struct Line {
    std::string project, route;
    int order;
    std::string height;
};

dao::Params params(const Line& l) {
    return {vb::Variant("A"), vb::Variant(static_cast<std::int16_t>(l.order)), vb::Variant(l.project),
            vb::Variant(l.route), vb::Variant("BM"), vb::Variant(100.0), vb::Null, vb::Variant(l.height), vb::Null,
            vb::Null, vb::Null, vb::Null, vb::Variant("1"), vb::Null};
}

class KeptRowsDb : public ::testing::Test {
protected:
    void SetUp() override { db = dao::DBEngine::Workspaces(0).OpenDatabase(pf.masterPath()); }
    void TearDown() override { db.Close(); }
    // The table's rows in the order it holds them, each with its rowid.
    std::vector<std::string> table() {
        std::vector<std::string> out;
        dao::Recordset rs = db.OpenRecordset(
            "SELECT rowid, 事業番号, 路線番号, SaveOrder, 標高 FROM KansokuSeikaDataDaen ORDER BY rowid",
            dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::string row;
            for (int i = 0; i < 5; ++i) row += (i ? "/" : "") + vb::CStr(rs.Fields(i).Value());
            out.push_back(row);
        }
        rs.Close();
        return out;
    }
    long totalChanges() {
        dao::Recordset rs = db.OpenRecordset("SELECT total_changes()", dao::dbOpenSnapshot);
        const long n = vb::CLng(rs.Fields(0).Value());
        rs.Close();
        return n;
    }
    ravo::test::ProgramFolder pf;  // a master database of its own
    dao::Database db;
};

// The stored table: set P1 (two routes, each counting SaveOrder from 1) with set P2's rows
// between its own.
const std::vector<Line> kStored = {{"P1", "R1", 1, "10.0"}, {"P2", "R1", 1, "20.0"}, {"P1", "R1", 2, "11.0"},
                                   {"P1", "R2", 1, "12.0"}, {"P2", "R1", 2, "21.0"}, {"P1", "R2", 2, "13.0"}};

struct Case {
    const char* name;
    std::vector<Line> written;         // set P1 as the save writes it, in the order it writes
    std::vector<std::string> expected;  // the table afterwards: rowid/project/route/order/height
    int changes;                        // rows written, added and deleted
};

const Case kCases[] = {
    {"the same rows stay byte for byte where they stood",
     {{"P1", "R1", 1, "10.0"}, {"P1", "R1", 2, "11.0"}, {"P1", "R2", 1, "12.0"}, {"P1", "R2", 2, "13.0"}},
     {"1/P1/R1/1/10.0", "2/P2/R1/1/20.0", "3/P1/R1/2/11.0", "4/P1/R2/1/12.0", "5/P2/R1/2/21.0", "6/P1/R2/2/13.0"}, 0},
    {"a changed value is written where its row stands",
     {{"P1", "R1", 1, "10.0"}, {"P1", "R1", 2, "11.5"}, {"P1", "R2", 1, "12.0"}, {"P1", "R2", 2, "13.0"}},
     {"1/P1/R1/1/10.0", "2/P2/R1/1/20.0", "3/P1/R1/2/11.5", "4/P1/R2/1/12.0", "5/P2/R1/2/21.0", "6/P1/R2/2/13.0"}, 1},
    {"a row no longer written is deleted, only it",
     {{"P1", "R1", 1, "10.0"}, {"P1", "R1", 2, "11.0"}, {"P1", "R2", 2, "13.0"}},
     {"1/P1/R1/1/10.0", "2/P2/R1/1/20.0", "3/P1/R1/2/11.0", "5/P2/R1/2/21.0", "6/P1/R2/2/13.0"}, 1},
    {"a new row goes at the table's end",
     {{"P1", "R1", 1, "10.0"},
      {"P1", "R1", 2, "11.0"},
      {"P1", "R2", 1, "12.0"},
      {"P1", "R2", 2, "13.0"},
      {"P1", "R2", 3, "14.0"}},
     {"1/P1/R1/1/10.0", "2/P2/R1/1/20.0", "3/P1/R1/2/11.0", "4/P1/R2/1/12.0", "5/P2/R1/2/21.0", "6/P1/R2/2/13.0",
      "7/P1/R2/3/14.0"}, 1},
    {"each route's rows go over that route's rows, whatever order they come in",
     {{"P1", "R2", 1, "12.0"}, {"P1", "R2", 2, "13.0"}, {"P1", "R1", 1, "10.0"}, {"P1", "R1", 2, "11.0"}},
     {"1/P1/R1/1/10.0", "2/P2/R1/1/20.0", "3/P1/R1/2/11.0", "4/P1/R2/1/12.0", "5/P2/R1/2/21.0", "6/P1/R2/2/13.0"}, 0},
    {"a value that differs only by a trailing blank is written",
     {{"P1", "R1", 1, "10.0"}, {"P1", "R1", 2, "11.0 "}, {"P1", "R2", 1, "12.0"}, {"P1", "R2", 2, "13.0"}},
     {"1/P1/R1/1/10.0", "2/P2/R1/1/20.0", "3/P1/R1/2/11.0 ", "4/P1/R2/1/12.0", "5/P2/R1/2/21.0", "6/P1/R2/2/13.0"}, 1},
    {"a route renamed is written anew at the end and its old rows deleted",
     {{"P1", "R1", 1, "10.0"}, {"P1", "R1", 2, "11.0"}, {"P1", "R3", 1, "12.0"}, {"P1", "R3", 2, "13.0"}},
     {"1/P1/R1/1/10.0", "2/P2/R1/1/20.0", "3/P1/R1/2/11.0", "5/P2/R1/2/21.0", "7/P1/R3/1/12.0", "8/P1/R3/2/13.0"}, 4},
};

TEST_F(KeptRowsDb, SetRowsKeepTheirPlaces) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        db.Execute("DELETE FROM KansokuSeikaDataDaen");
        const std::string insert = schema::Columns<D>().insertInto();
        for (const Line& l : kStored) db.Execute(insert, params(l));
        // The deletes above leave rowids counting on: number the expected rows from the first.
        const std::vector<std::string> before = table();
        ASSERT_EQ(before.size(), kStored.size());
        const long first = std::stol(before.front().substr(0, before.front().find('/')));
        const long changesBefore = totalChanges();
        {
            dao::Transaction tx;
            keptrows::Replacement<D> stored(db, " WHERE JobId = ? AND 事業番号 = ?", {vb::Variant("A"), vb::Variant("P1")},
                                            {D::路線番号, D::SaveOrder});
            for (const Line& l : c.written) stored.write(params(l));
            stored.finish();
            tx.commit();
        }
        std::vector<std::string> expected;
        for (const std::string& e : c.expected) {
            const std::size_t slash = e.find('/');
            expected.push_back(std::to_string(first - 1 + std::stol(e.substr(0, slash))) + e.substr(slash));
        }
        EXPECT_EQ(table(), expected);
        EXPECT_EQ(totalChanges() - changesBefore, c.changes);
    }
}

// A save that writes some columns only: a kept row keeps the others as they were stored, a new
// row has none of them.
TEST_F(KeptRowsDb, ColumnsTheSaveDoesNotWriteStayOnTheRowsItKeeps) {
    const std::string insert = schema::Columns<D>().insertInto();
    for (const Line& l : kStored) {
        dao::Params p = params(l);
        p[D::備考1] = vb::Variant("remark " + l.height);
        db.Execute(insert, p);
    }
    const schema::Columns<D> written{D::JobId, D::SaveOrder, D::事業番号, D::路線番号, D::標高};
    {
        dao::Transaction tx;
        keptrows::Replacement<D> stored(db, " WHERE JobId = ? AND 事業番号 = ?", {vb::Variant("A"), vb::Variant("P1")},
                                        {D::路線番号, D::SaveOrder}, written);
        for (const Line& l : {Line{"P1", "R1", 1, "10.5"}, Line{"P1", "R1", 2, "11.0"}, Line{"P1", "R2", 3, "14.0"}})
            stored.write({vb::Variant("A"), vb::Variant(static_cast<std::int16_t>(l.order)), vb::Variant(l.project),
                          vb::Variant(l.route), vb::Variant(l.height)});
        stored.finish();
        tx.commit();
    }
    std::vector<std::string> rows;
    dao::Recordset rs = db.OpenRecordset(
        "SELECT 事業番号, 路線番号, SaveOrder, 標高, 備考1, 標石番号 FROM KansokuSeikaDataDaen ORDER BY rowid",
        dao::dbOpenSnapshot);
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::string row;
        for (int i = 0; i < 6; ++i) {
            const vb::Variant v = rs.Fields(i).Value();
            row += (i ? "/" : "") + (v.isNull() ? std::string() : vb::CStr(v));
        }
        rows.push_back(row);
    }
    rs.Close();
    EXPECT_EQ(rows, (std::vector<std::string>{"P1/R1/1/10.5/remark 10.0/BM", "P2/R1/1/20.0/remark 20.0/BM",
                                              "P1/R1/2/11.0/remark 11.0/BM", "P2/R1/2/21.0/remark 21.0/BM",
                                              "P1/R2/3/14.0//"}));
}

}  // namespace
