#pragma once
// A job database with observed results and the four correction tables, for the work data
// of the results tables: rows are given by the columns they fill, and the work rows are
// read back as text ("~" for Null) in the order they were written.

#include "reports/core/Seikahyou.h"
#include "support/ProgramFolder.h"
#include "vb/Conversion.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace seikahyou_test {

namespace rc = reports::core;
using Row = std::map<std::string, vb::Variant>;

inline const char* const kProject = "1 4151015";

class SeikahyouJob : public ::testing::Test {
protected:
    ravo::test::ProgramFolder pf;
    std::string dbPath;
    dao::Database db;

    void SetUp() override {
        dbPath = pf.addJob('A');
        db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
    }
    void TearDown() override { db.Close(); }

    // Inserts rows into a table; each row names the columns it fills, `common` fills the rest.
    void insert(const std::string& table, const std::vector<Row>& rows, const Row& common = {}) {
        for (Row r : rows) {
            for (const auto& [k, v] : common) r.try_emplace(k, v);
            std::vector<std::string> cols;
            std::vector<vb::Variant> vals;
            for (const auto& [k, v] : r) {
                cols.push_back(k);
                vals.push_back(v);
            }
            ravo::test::ProgramFolder::insertRows(dbPath, table, cols, {vals});
        }
    }
    // Observed results of one route: SaveOrder 1.. in the order given.
    void addRoute(const std::string& kind, const std::string& route, std::vector<Row> rows) {
        int order = 0;
        for (Row& r : rows) {
            r.try_emplace("SaveOrder", ++order);
            r.try_emplace("路線番号", route);
            r.try_emplace("DataKubun", kind);
        }
        insert("KansokuSeikaData", rows, {{"JobId", "A"}, {"事業番号", kProject}, {"RosenEndDataFlg", "0"}});
    }
    // A correction row of a benchmark of a route.
    void addCorrection(const std::string& table, const std::string& kind, const std::string& route, int saveOrder,
                       const std::string& mark, Row values) {
        const bool byPointNumber = table == "KansokuSeikaDataSeihyou" || table == "KansokuSeikaDataTanrosen";
        values.try_emplace(byPointNumber ? "水準点番号" : "標石番号", mark);
        insert(table, {values},
               {{"JobId", "A"}, {"事業番号", kProject}, {"路線番号", route}, {"SaveOrder", saveOrder}, {"DataKubun", kind}});
    }

    rc::SeikahyouRequest request(rc::SeikahyouKind kind, bool portrait = false, const std::string& route = "",
                                 int tokyu = 1) {
        rc::SeikahyouRequest rq;
        rq.kind = kind;
        rq.jobId = "A";
        rq.tokyu = tokyu;
        rq.projectText = std::string(kProject) + " 事業";
        rq.routeText = route;
        rq.portrait = portrait;
        return rq;
    }
    rc::SeikahyouResult build(const rc::SeikahyouRequest& rq) {
        rc::SeikahyouResult r = rc::buildSeikahyouWork(db, rq);
        EXPECT_TRUE(r.ok) << r.step << ": " << r.message;
        return r;
    }

    static std::string text(const vb::Variant& v) { return v.isNull() ? std::string("~") : vb::CStr(v); }
    // The named columns of every row of a table, joined by '|', in the order given.
    std::vector<std::string> read(const std::string& table, const std::vector<std::string>& columns,
                                  const std::string& order = "rowid", const std::string& where = "") {
        std::string sql = "SELECT ";
        for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
        sql += " FROM " + table + (where.empty() ? std::string() : " WHERE " + where) + " ORDER BY " + order;
        std::vector<std::string> out;
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::string line;
            for (size_t i = 0; i < columns.size(); ++i) line += (i ? "|" : "") + text(rs.Fields(static_cast<int>(i)).Value());
            out.push_back(line);
        }
        rs.Close();
        return out;
    }
    long count(const std::string& table) {
        dao::Recordset rs = db.OpenRecordset("SELECT COUNT(*) AS n FROM " + table, dao::dbOpenSnapshot);
        const long n = vb::CLng(rs["n"].Value());
        rs.Close();
        return n;
    }
};

// n plain data rows of one route: benchmark "P<k>", distance 1000 m and one setup each, a
// mean of 0.1 m, heights 10.0 + 0.1·(k − 1).
inline std::vector<Row> plainRows(int n) {
    std::vector<Row> rows;
    for (int k = 1; k <= n; ++k) {
        char height[32];
        std::snprintf(height, sizeof height, "%.4f", 10.0 + 0.1 * (k - 1));
        rows.push_back({{"標石番号", "P" + std::to_string(k)}, {"標高", std::string(height)}, {"距離", "1000"},
                        {"測点数", "1"}, {"中数", "0.1000"}, {"観測年月日", "20230501"}});
    }
    return rows;
}

}  // namespace seikahyou_test
