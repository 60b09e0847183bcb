#pragma once
// A job database with hand-made observed results for the correction program's tests: one
// result record per benchmark, in the columns the levelling computation fills.

#include "corr/core/Corr.h"
#include "support/ProgramFolder.h"
#include "vb/Conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corr_test {

using Rows = std::vector<std::vector<std::string>>;

// Every row a query returns, each value's text ("<Null>" for Null).
inline Rows recordRows(dao::Database& db, const std::string& sql) {
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
    Rows out;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        std::vector<std::string> r;
        for (int i = 0; i < rs.Fields().Count(); ++i) {
            const vb::Variant v = rs.Fields(i).Value();
            r.push_back(v.isNull() ? "<Null>" : vb::CStr(v));
        }
        out.push_back(r);
    }
    rs.Close();
    return out;
}

// One result record: route, SaveOrder, benchmark, distance (m), given height, mean height
// difference, mark ("  " unmarked, "-1" route end, "-2" pair member).
struct Rec {
    std::string route;
    int order;
    vb::Variant bm;
    vb::Variant dist;
    vb::Variant height;
    vb::Variant mean;
    std::string mark = "  ";
    std::string kind = "0";
    std::string project = "R1";
};

class JobDb : public ::testing::Test {
protected:
    void SetUp() override {
        path = pf.addJob('A');
        db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
    }
    void TearDown() override {
        if (db.isOpen()) db.Close();
    }
    void addResults(const std::vector<Rec>& recs) {
        std::vector<std::vector<vb::Variant>> rows;
        for (const Rec& r : recs)
            rows.push_back({"A", r.project, corr::core::route8(r.route), r.order, r.kind, r.bm, r.dist, r.height,
                            r.mean, r.mark});
        ravo::test::ProgramFolder::insertRows(
            path, "KansokuSeikaData",
            {"JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "標石番号", "距離", "標高", "中数",
             "RosenEndDataFlg"},
            rows);
    }
    // Every row of a table, ordered by rowid, each value's text ("<Null>" for Null).
    Rows rows(const std::string& sql) { return recordRows(db, sql); }
    long count(const std::string& table) {
        dao::Recordset rs = db.OpenRecordset("SELECT COUNT(*) FROM " + table, dao::dbOpenSnapshot);
        const long n = vb::CLng(rs.Fields(0).Value());
        rs.Close();
        return n;
    }
    // One column of the grid's rows 1 …
    static std::vector<std::string> column(const corr::core::TextGrid& g, int c) {
        std::vector<std::string> out;
        for (int r = 1; r < g.Rows(); ++r) out.push_back(g.at(r, c));
        return out;
    }

    ravo::test::ProgramFolder pf;
    std::string path;
    dao::Database db;
};

}  // namespace corr_test
