/*
 * Builds a job database for tests of the results tables and reads the resulting work rows back as
 * text. The base fixture opens a job file, and its helpers insert observed rows and correction
 * rows that share the job, project, route, data kind and SaveOrder values. A request is then
 * filled in and passed to the work builder, after which the tables are read through the same open
 * database. The derived fixture loads a small, hand-calculated job on top of this, while free
 * functions generate plain rows or a large set of routes. Inserts go through the file path, reads
 * and the build through the open database object, so both must refer to the same file.
 */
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

// Inserted rows carry this exact text as 事業番号, and request() starts its project text with it, so
// both sides change together.
inline const char* const kProject = "1 4151015";

class SeikahyouJob : public ::testing::Test {
protected:
    ravo::test::ProgramFolder pf;
    std::string dbPath;
    // Members are destroyed in reverse order of declaration, so the database object goes before
    // the folder object that supplied its path.
    dao::Database db;

    void SetUp() override {
        // The letter matches the JobId "A" written into the rows and set in request().
        dbPath = pf.addJob('A');
        db = dao::DBEngine::Workspaces(0).OpenDatabase(dbPath);
    }
    void TearDown() override { db.Close(); }

    // Inserts rows into a table; each row names the columns it fills, `common` fills the rest.
    void insert(const std::string& table, const std::vector<Row>& rows, const Row& common = {}) {
        // Each row is taken by copy, so filling in the common columns leaves the caller's rows
        // unchanged.
        for (Row r : rows) {
            // try_emplace keeps a value the row already has: a row with RosenEndDataFlg "-1" is
            // not reset by a common "0".
            for (const auto& [k, v] : common) r.try_emplace(k, v);
            std::vector<std::string> cols;
            std::vector<vb::Variant> vals;
            // Names and values are pushed in the same pass, so the two lists stay aligned by
            // position.
            for (const auto& [k, v] : r) {
                cols.push_back(k);
                vals.push_back(v);
            }
            // One call per row, because rows of the same list may fill different columns.
            ravo::test::ProgramFolder::insertRows(dbPath, table, cols, {vals});
        }
    }
    // Observed results of one route: SaveOrder 1.. in the order given.
    void addRoute(const std::string& kind, const std::string& route, std::vector<Row> rows) {
        int order = 0;
        for (Row& r : rows) {
            // The counter advances even when a row brings its own SaveOrder: if the second of
            // three rows names 7, the order is 1, 7, 3.
            r.try_emplace("SaveOrder", ++order);
            r.try_emplace("路線番号", route);
            r.try_emplace("DataKubun", kind);
        }
        // Rows that name no RosenEndDataFlg become "0"; the set rows ("-2") and route ends ("-1")
        // keep their own.
        insert("KansokuSeikaData", rows, {{"JobId", "A"}, {"事業番号", kProject}, {"RosenEndDataFlg", "0"}});
    }
    // A correction row of a benchmark of a route.
    void addCorrection(const std::string& table, const std::string& kind, const std::string& route, int saveOrder,
                       const std::string& mark, Row values) {
        // Two of the correction tables hold the benchmark under 水準点番号, the others under 標石番号; a
        // new table with the former column must be added here.
        const bool byPointNumber = table == "KansokuSeikaDataSeihyou" || table == "KansokuSeikaDataTanrosen";
        values.try_emplace(byPointNumber ? "水準点番号" : "標石番号", mark);
        // saveOrder is the position of the observed row within its route. It tells apart two rows
        // of one benchmark, such as BM3 at 3 and 4 in the fixture job.
        insert(table, {values},
               {{"JobId", "A"}, {"事業番号", kProject}, {"路線番号", route}, {"SaveOrder", saveOrder}, {"DataKubun", kind}});
    }

    rc::SeikahyouRequest request(rc::SeikahyouKind kind, bool portrait = false, const std::string& route = "",
                                 int tokyu = 1) {
        rc::SeikahyouRequest rq;
        rq.kind = kind;
        rq.jobId = "A";
        rq.tokyu = tokyu;
        // Gives "1 4151015 事業", the project number followed by a name.
        rq.projectText = std::string(kProject) + " 事業";
        rq.routeText = route;
        rq.portrait = portrait;
        return rq;
    }
    rc::SeikahyouResult build(const rc::SeikahyouRequest& rq) {
        // A failed build is reported with its step and message but does not stop the test, so the
        // caller still receives the result.
        rc::SeikahyouResult r = rc::buildSeikahyouWork(db, rq);
        EXPECT_TRUE(r.ok) << r.step << ": " << r.message;
        return r;
    }

    // The mark keeps Null distinguishable from an empty string, which would otherwise look the
    // same in a joined line.
    static std::string text(const vb::Variant& v) { return v.isNull() ? std::string("~") : vb::CStr(v); }
    // The named columns of every row of a table, joined by '|', in the order given.
    std::vector<std::string> read(const std::string& table, const std::vector<std::string>& columns,
                                  const std::string& order = "rowid", const std::string& where = "") {
        // Table, columns, condition and order are pasted in as they are, so a caller writes its
        // own quotes around text values, and at least one column is needed.
        std::string sql = "SELECT ";
        for (size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
        sql += " FROM " + table + (where.empty() ? std::string() : " WHERE " + where) + " ORDER BY " + order;
        std::vector<std::string> out;
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::string line;
            // Fields are read by position, in the order of the select list, so a column may also
            // be an SQL expression.
            for (size_t i = 0; i < columns.size(); ++i) line += (i ? "|" : "") + text(rs.Fields(static_cast<int>(i)).Value());
            out.push_back(line);
        }
        rs.Close();
        return out;
    }
    long count(const std::string& table) {
        // The alias gives the count a name by which the next line can fetch it.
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
        // Four fixed decimals, as in the hand-written rows: k = 3 gives "10.2000". Each height
        // exceeds the one before by the 0.1000 mean.
        std::snprintf(height, sizeof height, "%.4f", 10.0 + 0.1 * (k - 1));
        rows.push_back({{"標石番号", "P" + std::to_string(k)}, {"標高", std::string(height)}, {"距離", "1000"},
                        {"測点数", "1"}, {"中数", "0.1000"}, {"観測年月日", "20230501"}});
    }
    return rows;
}

// plainRows(n) observed by observer, instrument and rod 1 of their masters.
inline std::vector<Row> rowsWithMasters(int n) {
    std::vector<Row> rows = plainRows(n);
    for (Row& r : rows) {
        // These are only references; a test that needs the names must also insert the master rows
        // numbered 1, as FixtureJob does.
        r["観測者名_分類番号"] = "1";
        r["使用機械名_分類番号"] = "1";
        r["使用標尺名_分類番号"] = "1";
    }
    return rows;
}

// The fixture job: a route with a forward/backward set and a route end without correction
// row, a loop route stored padded to 8 whose first height is missing, two routes of data
// kind "1" in one group, a check-survey route of dated rows.
class FixtureJob : public SeikahyouJob {
protected:
    void SetUp() override {
        // The base opens the database and sets dbPath, which every insert below uses, so it has to
        // run first.
        SeikahyouJob::SetUp();
        const Row group{{"観測者名_分類番号", "1"}, {"使用機械名_分類番号", "1"}, {"使用標尺名_分類番号", "1"}};
        // Adds the three master numbers unless the row names its own.
        auto g = [&](Row r) {
            for (const auto& [k, v] : group) r.try_emplace(k, v);
            return r;
        };
        // Means link the heights: 10.0000 + 1.2345 = 11.2345 at BM2, then - 0.5001 = 10.7344 at
        // BM3. BM3 fills two rows, so BM4 has SaveOrder 5 and BM5 has 6. The closing BM3 row
        // doubles the first one's distance and setups, 800 and 8 to 1600 and 16. O'Hara puts a
        // quote character into the data.
        addRoute("0", "01000001",
                 {g({{"標石番号", "BM1"}, {"標高", "10.0000"}, {"観測年月日", "20230501"}, {"距離", "1234.5"},
                     {"測点数", "12"}, {"往観側符号", "+"}, {"往観側比高", "1.2340"}, {"復観側符号", "-"},
                     {"復観側比高", "1.2350"}, {"温度符号", "+"}, {"温度", "15.5"}, {"補正値", "0.3"},
                     {"中数", "1.2345"}, {"図", "東京"}, {"都道府県", "東京都"}, {"郡市", "千代田区"}, {"町村", "丸の内"}}),
                  g({{"標石番号", "BM2"}, {"標高", "11.2345"}, {"観測年月日", "20230502"}, {"距離", "1000"},
                     {"測点数", "10"}, {"往観側符号", "-"}, {"往観側比高", "0.5000"}, {"復観側符号", "+"},
                     {"復観側比高", "0.5002"}, {"温度符号", "-"}, {"温度", "2"}, {"中数", "-0.5001"}}),
                  g({{"標石番号", "BM3"}, {"RosenEndDataFlg", "-2"}, {"標高", "10.7344"}, {"観測年月日", "20230503"},
                     {"距離", "800"}, {"測点数", "8"}}),
                  g({{"標石番号", "BM3"}, {"RosenEndDataFlg", "-2"}, {"標高", "10.7350"}, {"観測年月日", "20230504"},
                     {"距離", "1600"}, {"測点数", "16"}, {"中数", "0.0006"}}),
                  g({{"標石番号", "BM4"}, {"標高", "10.7360"}, {"観測年月日", "20230505"}, {"距離", "900"},
                     {"測点数", "9"}, {"往観側符号", "+"}, {"往観側比高", "0.1000"}, {"復観側符号", "-"},
                     {"復観側比高", "0.1002"}, {"中数", "0.1001"}}),
                  g({{"標石番号", "BM5"}, {"RosenEndDataFlg", "-1"}, {"標高", "10.8361"}, {"都道府県", "神奈川県"},
                     {"町村", "O'Hara"}})});
        // The four trailing spaces belong to the key, and the correction row below repeats them.
        // The loop leaves BM10 by 2.0001 and returns by -2.0001, ending at 20.0000.
        addRoute("0", "0102    ",
                 {g({{"標石番号", "BM10"}, {"観測年月日", "20230510"}, {"距離", "500"}, {"測点数", "5"},
                     {"往観側符号", "+"}, {"往観側比高", "2.0000"}, {"復観側符号", "-"}, {"復観側比高", "2.0002"},
                     {"中数", "2.0001"}, {"都道府県", "埼玉県"}, {"町村", "川口"}}),
                  g({{"標石番号", "BM11"}, {"標高", "22.0001"}, {"観測年月日", "20230511"}, {"距離", "500"},
                     {"測点数", "5"}, {"中数", "-2.0001"}}),
                  g({{"標石番号", "BM10"}, {"RosenEndDataFlg", "-1"}, {"標高", "20.0000"}, {"都道府県", "埼玉県"},
                     {"町村", "川口"}})});
        // This route and the next share the characters 0201 in the middle of their numbers and
        // meet at BM21, 5.0000 + 0.5000 = 5.5000.
        addRoute("1", "AA0201BB",
                 {g({{"標石番号", "BM20"}, {"標高", "5.0000"}, {"観測年月日", "20230520"}, {"距離", "300"},
                     {"測点数", "3"}, {"中数", "0.5000"}}),
                  g({{"標石番号", "BM21"}, {"RosenEndDataFlg", "-1"}, {"標高", "5.5000"}})});
        addRoute("1", "CC0201DD",
                 {g({{"標石番号", "BM21"}, {"標高", "5.5000"}, {"観測年月日", "20230521"}, {"距離", "300"},
                     {"測点数", "3"}, {"中数", "0.2500"}}),
                  g({{"標石番号", "BM22"}, {"RosenEndDataFlg", "-1"}, {"標高", "5.7500"}})});
        // Heights follow from the means: 30.0000, 30.1000, 30.3000, 30.6000. BM30's forward value
        // is a stored zero, unlike the later rows, which leave that column out.
        addRoute("3", "03000003",
                 {g({{"標石番号", "BM30"}, {"標高", "30.0000"}, {"観測年月日", "20230601"}, {"距離", "100"},
                     {"測点数", "1"}, {"往観側符号", "+"}, {"往観側比高", "0.0000"}, {"復観側符号", "-"},
                     {"復観側比高", "0.1000"}, {"中数", "0.1000"}}),
                  g({{"標石番号", "BM31"}, {"標高", "30.1000"}, {"観測年月日", "20230602"}, {"距離", "200"},
                     {"測点数", "2"}, {"中数", "0.2000"}}),
                  g({{"標石番号", "BM32"}, {"標高", "30.3000"}, {"観測年月日", "20230603"}, {"距離", "300"},
                     {"測点数", "3"}, {"中数", "0.3000"}}),
                  g({{"標石番号", "BM33"}, {"RosenEndDataFlg", "-1"}, {"標高", "30.6000"}})});

        const std::string daen = "KansokuSeikaDataDaen";
        // Ellipse corrections are in millimetres and results in metres: 10.0000 with 0.2 gives
        // 10.0002.
        addCorrection(daen, "0", "01000001", 1, "BM1", {{"標高", "10.0000"}, {"楕円補正値", "0.2"}, {"楕円補正結果", "10.0002"}});
        // No height is stored here; the result follows from the observed one, 11.2345 + 0.0003 =
        // 11.2348.
        addCorrection(daen, "0", "01000001", 2, "BM2", {{"楕円補正値", "0.3"}, {"楕円補正結果", "11.2348"}});
        addCorrection(daen, "0", "01000001", 3, "BM3", {{"標高", "10.7344"}, {"楕円補正値", "0.1"}});
        addCorrection(daen, "0", "01000001", 4, "BM3", {{"標高", "10.7350"}, {"楕円補正値", "0.1"}});
        // The height 10.7361 differs from the observed 10.7360, which shows which of the two a
        // table takes; no result is stored.
        addCorrection(daen, "0", "01000001", 5, "BM4", {{"標高", "10.7361"}, {"楕円補正値", "-0.1"}});
        addCorrection(daen, "0", "0102    ", 2, "BM11", {{"標高", "22.0003"}, {"楕円補正値", "0.5"}, {"楕円補正結果", "22.0008"}});
        const std::string hend = "KansokuSeikaDataHend";
        // Variation corrections are in metres and apply to the mean, not the height: 1.2345 +
        // 0.0001 = 1.2346.
        addCorrection(hend, "0", "01000001", 1, "BM1", {{"変動補正量", "0.0001"}, {"変動補正結果", "1.2346"}, {"基準観測日", "2023/04/01"}});
        addCorrection(hend, "0", "01000001", 2, "BM2", {{"変動補正量", "-0.0002"}, {"基準観測日", "2023/04/01"}});
        const std::string seihyou = "KansokuSeikaDataSeihyou";
        // Here the correction counts units of 0.1 mm and applies to the mean: 1.2345 + 0.0002 =
        // 1.2347.
        addCorrection(seihyou, "0", "01000001", 1, "BM1", {{"標高", "10.0000"}, {"正標高補正数", "2"}, {"正標高結果", "1.2347"}});
        addCorrection(seihyou, "0", "01000001", 2, "BM2", {{"正標高補正数", "-1"}});
        addCorrection(seihyou, "3", "03000003", 2, "BM31", {{"正標高補正数", "1"}, {"正標高結果", "0.2001"}});
        const std::string tanrosen = "KansokuSeikaDataTanrosen";
        // Also in units of 0.1 mm, but applied to the height: 10.0000 + 0.0003 = 10.0003.
        addCorrection(tanrosen, "0", "01000001", 1, "BM1", {{"標高", "10.0000"}, {"単路線補正数", "3"}, {"単路線補正結果", "10.0003"}});
        addCorrection(tanrosen, "0", "01000001", 3, "BM3", {{"標高", "10.7344"}});
        addCorrection(tanrosen, "0", "01000001", 4, "BM3", {{"標高", "10.7350"}});
        // The route end has a row in this table only, with a height other than the observed
        // 10.8361: 10.8365 + 0.0004 = 10.8369.
        addCorrection(tanrosen, "0", "01000001", 6, "BM5", {{"標高", "10.8365"}, {"単路線補正数", "4"}, {"単路線補正結果", "10.8369"}});

        // Number 1 in this and the next two masters is what g() writes into each observed row.
        insert("ComKansokushameiMst", {{{"観測者名_分類番号", "1"}, {"観測者名", "YAMADA"}, {"観測者名漢字", "山田太郎"}}},
               {{"JobId", "A"}});
        insert("ComShiyouKIkaimeiMst", {{{"使用機械名_分類番号", "1"}, {"使用機械名", "N-3"}}}, {{"JobId", "A"}});
        insert("ComShiyouHyoushakuMeiMst",
               {{{"使用標尺名_分類番号", "1"}, {"使用標尺名", "BIS"}, {"膨張係数", "5"}, {"膨張定数", "0.5"}}},
               {{"JobId", "A"}});
        insert("ComJigyoBangoMst", {{{"事業番号", kProject}, {"等級名", "1級"}}}, {{"JobId", "A"}});
    }
};

// A few hundred benchmarks for the landscape sheets: the route lengths of kManyRouteLengths
// twice over (routes "02000001" on), data kind "0", observer group 1, every benchmark
// "R<route>-<k>" with its printed number "<route>-<k>", place names and map sheets that change
// every ten benchmarks.
inline const std::vector<int> kManyRouteLengths = {40, 5, 6, 34, 17, 3, 3, 3, 50, 4};

inline std::string manyRoute(int r) {
    char s[16];
    // Padded to eight characters for r up to 999999: 1 gives "02000001", 20 gives "02000020".
    std::snprintf(s, sizeof s, "02%06d", r);
    return s;
}

// Writes 330 benchmarks on 20 routes, 165 per round. It needs only the path of a job file, so it
// also works without a fixture.
inline void addManyRoutes(const std::string& dbPath) {
    const std::vector<std::string> columns = {"JobId", "事業番号", "路線番号", "DataKubun", "SaveOrder", "標石番号",
                                              "標高", "距離", "測点数", "中数", "観測年月日", "図", "都道府県",
                                              "郡市", "町村", "RosenEndDataFlg", "観測者名_分類番号",
                                              "使用機械名_分類番号", "使用標尺名_分類番号"};
    std::vector<std::vector<vb::Variant>> rows, numbers;
    // Runs on through both rounds, so the second round starts at route 11 instead of repeating
    // route numbers.
    int r = 0;
    for (int round = 0; round < 2; ++round)
        for (int n : kManyRouteLengths) {
            ++r;
            for (int k = 1; k <= n; ++k) {
                char height[32];
                std::snprintf(height, sizeof height, "%.4f", 100.0 + 0.01 * k);
                const std::string mark = "R" + std::to_string(r) + "-" + std::to_string(k);
                // Integer division: k from 1 to 9 gives "0", 10 to 19 gives "1", so the first
                // group has only nine benchmarks.
                const std::string group = std::to_string(k / 10);
                // Values are matched to the column list above by position; a column added there
                // needs its value at the same place here. SaveOrder is k and restarts at 1 on each
                // route, and no row is flagged as a route end.
                rows.push_back({"A", kProject, manyRoute(r), "0", k, mark, std::string(height), "1000", "1", "0.0100",
                                "20230501", "図" + group, "県" + group, "市" + group, "町" + group, "0", "1", "1", "1"});
                numbers.push_back({"A", mark, std::to_string(r) + "-" + std::to_string(k)});
            }
        }
    // All rows fill the same columns, so each table is written with a single call, unlike
    // insert().
    ravo::test::ProgramFolder::insertRows(dbPath, "KansokuSeikaData", columns, rows);
    ravo::test::ProgramFolder::insertRows(dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"}, numbers);
}

}  // namespace seikahyou_test
