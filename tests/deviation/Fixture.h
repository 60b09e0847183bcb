#pragma once
// A job database with hand-made height-difference rows (EditTextData) for the deviation
// program's tests: one row per benchmark along a route, in RECNO order.

#include "deviation/core/Deviation.h"
#include "support/ProgramFolder.h"
#include "vb/Conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace deviation_test {

// One height-difference row: its benchmark and the section that starts there (an empty
// date marks a row that carries only a benchmark).
struct Row {
    int recno;
    vb::Variant bm;
    std::string date;
    vb::Variant metres = vb::Null;
    vb::Variant run1 = vb::Null;
    vb::Variant run2 = vb::Null;
    std::string observer = "1";
    std::string instrument = "5";
    std::string rod = "7";
    std::string route = "R1";
    std::string project = "P1";
    std::string kind = "0";
};

using Cells = std::vector<std::vector<std::string>>;

class JobDb : public ::testing::Test {
protected:
    void SetUp() override {
        path = pf.addJob('A');
        db = dao::DBEngine::Workspaces(0).OpenDatabase(path);
    }
    void TearDown() override {
        if (db.isOpen()) db.Close();
    }
    void addRows(const std::vector<Row>& rows) {
        std::vector<std::vector<vb::Variant>> out;
        for (const Row& r : rows)
            out.push_back({r.recno, "A", r.project, deviation::core::route8(r.route), r.observer, r.instrument, r.rod,
                           r.date, r.bm, r.metres, r.run1, r.run2, r.kind});
        ravo::test::ProgramFolder::insertRows(path, "EditTextData",
                                              {"RECNO", "JobId", "事業番号", "路線番号", "観測者", "使用測器", "使用標尺",
                                               "観測日", "水準点", "距離", "比高Ⅰ", "比高Ⅱ", "DataKubun"},
                                              out);
    }
    void addMasters() {
        ravo::test::ProgramFolder::insertRows(path, "ComKansokushameiMst",
                                              {"JobId", "観測者名_分類番号", "観測者名", "観測者名漢字"},
                                              {{"A", "1", "YAMADA", "山田"}, {"A", "2", "SATO", "佐藤"}});
        ravo::test::ProgramFolder::insertRows(path, "ComShiyouKIkaimeiMst",
                                              {"JobId", "使用機械名_分類番号", "使用機械名", "使用機械番号"},
                                              {{"A", "5", "LEVEL-X", "No.123"}});
        ravo::test::ProgramFolder::insertRows(path, "ComShiyouHyoushakuMeiMst",
                                              {"JobId", "使用標尺名_分類番号", "使用標尺名"}, {{"A", "7", "ROD-7"}});
    }
    // Every row of a statement, each value's text ("<Null>" for Null).
    Cells rows(const std::string& sql) {
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot);
        Cells out;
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
    long count(const std::string& table) { return static_cast<long>(rows("SELECT * FROM " + table).size()); }
    // Rows 1 … of a grid up to (not including) its trailing empty rows.
    static Cells data(const deviation::core::TextGrid& g) {
        int last = g.Rows() - 1;
        while (last >= 1 && g.rowEmpty(last)) --last;
        Cells out;
        for (int r = 1; r <= last; ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < g.Cols(); ++c) row.push_back(g.at(r, c));
            out.push_back(row);
        }
        return out;
    }
    static std::vector<std::string> row(const deviation::core::TextGrid& g, int r) {
        std::vector<std::string> out;
        for (int c = 0; c < g.Cols(); ++c) out.push_back(g.at(r, c));
        return out;
    }

    ravo::test::ProgramFolder pf;
    std::string path;
    dao::Database db;
};

// A route of three sections A→B→C→D: U of 0.3, -1.5 and 0 mm over 1, 2 and 0.5 km.
inline std::vector<Row> threeSections() {
    return {{1, "A", "2024/05/01", "1000", 0.0015, -0.0012},
            {2, "B", "2024/05/02", "2000", 0.001, -0.0025},
            {3, "C", "2024/05/03", "500", 0.0005, -0.0005},
            {4, "D", ""}};
}

}  // namespace deviation_test
