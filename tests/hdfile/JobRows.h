#pragma once
// The hand-made job behind the files of tests/fixtures/hdfile: comment masters of job A (and
// one row of job B), height-difference rows of every data kind with closing rows, Null
// benchmark numbers and kind 3 zeros, and three history rows.

#include "support/ProgramFolder.h"
#include "vb/Variant.h"

#include <string>

namespace hdfile_test {

inline void fillMasters(const std::string& db) {
    using ravo::test::ProgramFolder;
    const vb::Variant N = vb::Null;
    ProgramFolder::insertRows(db, "ComJigyoBangoMst", {"JobId", "地区名", "事業番号"},
                              {{"A", "東地区", "2 415102"}, {"A", "東地区", "1 415101"}, {"A", "東地区", "3 415103"},
                               {"B", "他地区", "1 999999"}});
    ProgramFolder::insertRows(db, "ComRosenBangoMst", {"JobId", "路線_分類番号", "路線番号"},
                              {{"A", "2", "2 0013  "}, {"A", "1", "1 0012  "}, {"A", "3", "1 0012  "}});
    ProgramFolder::insertRows(db, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名"},
                              {{"A", "1", "山田太郎"}, {"A", "2", N}, {"A", "3", ""}, {"A", "1", "山田太郎"}});
    // The instrument column holds the name padded to 18, a blank and the number.
    ProgramFolder::insertRows(db, "ComShiyouKIkaimeiMst",
                              {"JobId", "使用機械名_分類番号", "使用機械名", "使用機械番号"},
                              {{"A", "1", "N3                 12345", "12345"}, {"A", "2", N, N}});
    ProgramFolder::insertRows(db, "ComShiyouHyoushakuMeiMst",
                              {"JobId", "使用標尺名_分類番号", "使用標尺名", "A標尺番号", "B標尺番号", "膨張係数",
                               "膨張べき数", "膨張定数"},
                              {{"A", "1", "RodA       A123 B456", "A123", "B456", "1.25", "5", "-12.35"},
                               {"A", "2", "x", N, N, N, "", N}});
}

inline void fillHeights(const std::string& db) {
    using ravo::test::ProgramFolder;
    const vb::Variant N = vb::Null;
    const std::vector<std::string> cols = {"RECNO",  "JobId",   "事業番号", "路線番号", "観測者",   "使用測器",
                                           "使用標尺", "観測日", "水準点等級", "水準点", "距離",     "往復点数",
                                           "比高Ⅰ",  "比高Ⅱ",  "温度",     "新旧区分", "DataKubun", "水準点種別"};
    const char* p1 = "1 415101";
    const char* r1 = "1 0012  ";
    const char* r2 = "2 0013  ";
    ProgramFolder::insertRows(
        db, "EditTextData", cols,
        {
            {10, "A", p1, r1, "1", "2", "3", "2019/06/01", "1", "12", 1234.5, "12", 1.23456, -1.23454, "23.45", "1", "0", "L0"},
            // a route's closing row, stored with a blank date
            {11, "A", p1, r1, "1", "2", "3", " ", "1", "13", 0.0, "0", 0.5, -0.5, " ", "0", "0", "L0"},
            {5, "A", p1, r2, "1", "1", "1", "2000/02/29", "1", "21", 99999.4, "9999", 9999.99994, -0.00005, "-0.05", " ", "0", "L0"},
            // kinds 2 and 3 repeat the benchmark number of the record before when it is Null
            {3, "A", p1, r1, "2", "2", "3", "1989/01/07", "2", N, N, "0", 0.0, 0.0, "", "", "2", "L0"},
            {4, "A", p1, r2, "1", "1", "1", "1989/01/08", "0", "98765", 100.0, "8", 12.3, -12.3, "-3.26", "2", "1", "GR"},
            {12, "A", p1, r2, "1", "1", "1", "2003/11/02", "1", N, 50.4, "4", 0.0, 0.00004, "20", "3", "3", "L0"},
            {6, "A", p1, r1, "1", "1", "1", "2003/11/02", "1", "55", 1.0, "1", 1.0, 1.0, "1", "", "4", "L0"},
            // a closing row before any dated row of its project number; Null number in kind 0
            {8, "A", "2 415102", r1, "1", "1", "1", "", "1", N, 0.0, "0", -1.0, 2.0, " ", "", "0", "L0"},
            {1, "B", p1, r1, "1", "1", "1", "2003/11/02", "1", "77", 1.0, "1", 1.0, 1.0, "1", "", "0", "L0"},
        });
    ProgramFolder::insertRows(
        db, "Rireki",
        {"JobId", "RecNo", "等級", "標石番号", "変更コード", "年号", "年月日", "旧点標高", "新点標高", "新点緯度_度",
         "新点緯度_分", "新点緯度_秒", "新点経度_度", "新点経度_分", "新点経度_秒", "新点重力値", "水準点種別",
         "測定方法"},
        {{"A", 1, "1", "12345", 5, 4, "010203", N, 12.3456, 35, 41, 12.3456, 139, 45, 1.5, 979799.123, "L0", 4},
         // a re-set point without new coordinates, stored before the method existed
         {"A", 2, "0", "7", 6, 3, "640107", -1.5, 0.0, N, N, N, N, N, N, N, "GR", N},
         {"A", 3, "0", "8", 6, 4, "300101", 100.0, 0.0, 0, 0, 0.0, 0, 0, 0.0, 0.0, "L0", 0},
         {"B", 1, "1", "99", 1, 4, "010101", 1.0, 1.0, 1, 1, 1.0, 1, 1, 1.0, 1.0, "L0", 0}});
}

}  // namespace hdfile_test
