/*
 * Fills a job database with rows small enough to check by hand, and reads files as raw bytes to
 * compare with expected output. The masters, the results and each kind of correction are written
 * by separate functions that take only the database path, so a test can leave a table out. The
 * rows are tied together by job A, the shared project and route constants, and SaveOrder. Many
 * corrected values are worked out from the mean height differences in the results, so a changed
 * mean has to be carried through the correction tables too.
 */
#pragma once
// A job of two routes for the results file: the project master, the comment masters, the
// results of route 0012 (three benchmarks, stored with its route number padded to 8) and of
// the loop route 0013 (2001 → 2002 → 2001 → 2003 → 2001, passing its end benchmark in
// mid-route), and one correction table per kind.

#include "support/ProgramFolder.h"
#include "vb/Variant.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace resultsfile_test {

using Row = std::vector<vb::Variant>;
using ravo::test::ProgramFolder;
// Stands for a database Null in the rows below, which also use "" and " " on purpose; the three
// are different values and must not be swapped for one another.
inline const vb::Variant N = vb::Null;

inline constexpr const char* kProject = "1 4301011";
// The two trailing blanks belong to the value: "1", a space, "0012" and two blanks make eight
// characters. Results and corrections use the same constant, so their keys agree exactly.
inline constexpr const char* kRouteA = "1 0012  ";
inline constexpr const char* kRouteB = "1 0013  ";

inline void fillMasters(const std::string& db) {
    // The project number is also stored in pieces, and these must add up to kProject: A is "1",
    // then a space, then B to F, "4", "30", "1", "01" and "1", giving "1 4301011".
    ProgramFolder::insertRows(db, "ComJigyoBangoMst",
                              {"JobId", "等級名", "地区名", "地区名漢字", "事業番号A", "事業番号B", "事業番号C",
                               "事業番号D", "事業番号E", "事業番号F", "事業番号"},
                              {{"A", "1級", "トウキョウ", "東京地区", "1", "4", "30", "1", "01", "1", kProject}});
    // Two observers, because the results refer to both: rows use number 1 unless they pass "2", as
    // 1002 and 1003 do.
    ProgramFolder::insertRows(db, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名", "観測者名漢字"},
                              {{"A", "1", "ﾔﾏﾀﾞ", "山田太郎"}, {"A", "2", "ｻﾄｳ", "佐藤花子"}});
    // The instrument number stands both at the end of the blank-padded name and in its own column,
    // so a change to one needs the same change to the other.
    ProgramFolder::insertRows(db, "ComShiyouKIkaimeiMst",
                              {"JobId", "使用機械名_分類番号", "使用機械名", "使用機械番号"},
                              {{"A", "1", "DiNi12" + std::string(12, ' ') + " 700123", "700123"}});
    ProgramFolder::insertRows(db, "ComShiyouHyoushakuMeiMst",
                              {"JobId", "使用標尺名_分類番号", "使用標尺名", "A標尺番号", "B標尺番号", "膨張係数",
                               "膨張べき数", "膨張定数"},
                              {{"A", "1", "LD13       1234 5678", "1234", "5678", "0.6", "6", "-1.2"}});
}

// Columns of a results row as the fixture gives them.
inline const std::vector<std::string>& resultColumns() {
    // The order here must match the values that resultRow returns, since rows carry no column
    // names; a column added or moved in one place only would put values under the wrong heading.
    // The list is built once, on the first call, and the reference stays valid afterwards.
    static const std::vector<std::string> c = {
        "JobId", "事業番号", "路線番号", "SaveOrder", "DataKubun", "標石番号", "標石番号Dum", "都道府県", "郡市", "町村",
        "距離", "測点数", "往観側符号", "往観側比高", "復観側符号", "復観側比高", "温度符号", "温度", "補正値", "中数",
        "観測年月日", "標高", "観測者名_分類番号", "使用機械名_分類番号", "使用標尺名_分類番号"};
    return c;
}

// One results row: route, order, benchmark, place, then the observed values.
inline Row resultRow(const char* route, int order, const char* bm, const char* pref, const char* city,
                     const char* town, vb::Variant dist, vb::Variant setups, vb::Variant fs, vb::Variant fh,
                     vb::Variant bs, vb::Variant bh, vb::Variant ts, vb::Variant t, vb::Variant corr, vb::Variant mean,
                     vb::Variant date, vb::Variant height, const char* observer = "1") {
    // The benchmark number fills both 標石番号 and 標石番号Dum. Instrument and staff are fixed at "1", the
    // single row each of those masters has.
    return {"A", kProject, route, order, "0", bm, bm, pref, city, town, dist, setups, fs, fh, bs, bh, ts, t, corr,
            mean, date, height, observer, "1", "1"};
}

// Forward and backward differences are stored as a sign column (" " or "-") and an unsigned value,
// while the mean carries its own sign. For 1002, "-" with ".5" and "-" with "0.5002" average to
// "-0.5001"; ".5" also gives a number without its leading zero. A half in the last place is
// rounded up in size: 0.2 and 0.2001 give 0.2001.
inline void fillResults(const std::string& db) {
    // A row describes the leg to the next benchmark, so the last row of a route has distance 0 and
    // no observations, and its mean column holds a height instead. On the loop, 5.0000 + 0.1001 +
    // 0.2001 - 0.1499 - 0.1502 gives 5.0001, which differs by 0.0001 from the 5.0000 in the height
    // column.
    ProgramFolder::insertRows(
        db, "KansokuSeikaData", resultColumns(),
        {
            // The loop route first in the table: the file orders by route number.
            resultRow(kRouteB, 1, "2001", "埼玉県", "さいたま市", "浦和", "500", "4", " ", "0.1", " ", "0.1002", " ",
                      "20", "0.0", "0.1001", "20190501", "5.0000"),
            resultRow(kRouteB, 2, "2002", "埼玉県", "川口市", "本町", "600", "5", " ", "0.2", " ", "0.2001", " ", "21",
                      "0.0", "0.2001", "20190502", N),
            resultRow(kRouteB, 3, "2001", "埼玉県", "さいたま市", "浦和", "700", "6", "-", "0.15", "-", "0.1498", " ",
                      "22", "0.0", "-0.1499", "20190503", N),
            resultRow(kRouteB, 4, "2003", "埼玉県", "蕨市", "中央", "800", "7", "-", "0.15", "-", "0.1503", " ", "23",
                      "0.0", "-0.1502", "20190504", " "),
            resultRow(kRouteB, 5, "2001", "埼玉県", "さいたま市", "浦和", "0", N, N, N, N, N, N, N, N, "5.0001", N,
                      "5.0000"),
            resultRow(kRouteA, 1, "1001", "東京都", "千代田区", "永田町", "1234.6", "12", " ", "1.2345", " ", "1.2351",
                      " ", "12.5", "0.1", "1.2348", "20190415", "10.1234"),
            resultRow(kRouteA, 2, "1002", "東京都", "港区", "芝", "876", "8", "-", ".5", "-", "0.5002", "-", "3.5",
                      "-0.2", "-0.5001", "20190416", N, "2"),
            resultRow(kRouteA, 3, "1003", "東京都", "港区", "高輪", "0", N, N, N, N, N, " ", "0", N, "10.7581", N,
                      "10.7581", "2"),
        });
}

// Orthometric corrections, numbered 1, 2, 3 … in their own order, one row per pass.
inline void fillOrtho(const std::string& db) {
    // Corrections count in units of 0.0001 and are added to the mean: 1.2348 with 12 gives 1.2360.
    // Adding that to the height 10.1234 gives the next row's 11.3594. The last row of a route has
    // no leg, so both values are Null.
    ProgramFolder::insertRows(db, "KansokuSeikaDataSeihyou",
                              {"JobId", "DataKubun", "事業番号", "路線番号", "SaveOrder", "水準点番号", "標高",
                               "正標高補正数", "正標高結果", "備考1", "備考2"},
                              {{"A", "0", kProject, kRouteA, 1, "1001", "10.1234", "12", "1.2360", "一等水準点", N},
                               {"A", "0", kProject, kRouteA, 2, "1002", "11.3594", "-3", "-0.5004", N, "区間備考"},
                               {"A", "0", kProject, kRouteA, 3, "1003", "10.8590", N, N, "終点", N},
                               {"A", "0", kProject, kRouteB, 1, "2001", "5.0000", "1", "0.1002", N, N},
                               {"A", "0", kProject, kRouteB, 2, "2002", "5.1002", "2", "0.2003", N, N},
                               {"A", "0", kProject, kRouteB, 3, "2001", "5.3005", "-1", "-0.1500", N, N},
                               {"A", "0", kProject, kRouteB, 4, "2003", "5.1505", "-2", "-0.1504", N, N},
                               {"A", "0", kProject, kRouteB, 5, "2001", "5.0001", N, N, "閉合", N}});
}

// Ellipse corrections keyed by the results' SaveOrder; 2003 is stored under another order.
inline void fillEllipse(const std::string& db) {
    // Here a correction of 0.3 means 0.0003 and is added to the height, as in 10.1234 to 10.1237.
    // Benchmark 2001 has a different correction on each pass (0.0, 0.2, 0.4), so its number alone
    // cannot pick the row. For 2003 the results have order 4 and this table 9, so only the number
    // matches.
    ProgramFolder::insertRows(db, "KansokuSeikaDataDaen",
                              {"JobId", "SaveOrder", "事業番号", "路線番号", "標石番号", "距離", "楕円補正値", "標高",
                               "楕円補正結果", "備考1", "備考2", "DataKubun"},
                              {{"A", 1, kProject, kRouteA, "1001", 1234.6, "0.3", "10.1234", "10.1237", "BM1", "区間1", "0"},
                               {"A", 2, kProject, kRouteA, "1002", 876, "-0.1", N, "11.3590", N, N, "0"},
                               {"A", 3, kProject, kRouteA, "1003", 0, N, "10.8590", "10.8591", N, N, "0"},
                               {"A", 1, kProject, kRouteB, "2001", 500, "0.0", "5.0000", "5.0000", N, N, "0"},
                               {"A", 2, kProject, kRouteB, "2002", 600, "0.1", "5.1002", "5.1003", N, N, "0"},
                               {"A", 3, kProject, kRouteB, "2001", 700, "0.2", "5.3005", "5.3007", N, N, "0"},
                               {"A", 9, kProject, kRouteB, "2003", 800, "0.3", "5.1505", "5.1508", N, N, "0"},
                               {"A", 5, kProject, kRouteB, "2001", 0, "0.4", "5.0001", "5.0005", N, N, "0"}});
}

// The correction has the same unit as the mean, unlike the whole numbers of the orthometric table:
// -0.5001 with -0.0004 gives -0.5005. The base date is written with slashes, whereas the results'
// observation dates have none.
inline void fillVariation(const std::string& db) {
    // The first row has an empty string in 備考1 where other rows have Null, so both forms of a
    // missing remark occur.
    ProgramFolder::insertRows(db, "KansokuSeikaDataHend",
                              {"JobId", "SaveOrder", "事業番号", "路線番号", "標石番号", "基準観測日", "DataKubun",
                               "変動補正量", "変動補正結果", "備考1", "備考2"},
                              {{"A", 1, kProject, kRouteA, "1001", "2019/04/01", "0", "0.0012", "1.2360", "", "変動区間"},
                               {"A", 2, kProject, kRouteA, "1002", "2019/04/01", "0", "-0.0004", "-0.5005", N, N},
                               {"A", 3, kProject, kRouteA, "1003", "2019/04/01", "0", N, N, N, N},
                               {"A", 1, kProject, kRouteB, "2001", "2019/05/01", "0", "0.0001", "0.1002", N, N},
                               {"A", 2, kProject, kRouteB, "2002", "2019/05/01", "0", "0.0002", "0.2003", N, N},
                               {"A", 3, kProject, kRouteB, "2001", "2019/05/01", "0", "-0.0001", "-0.1500", N, N},
                               {"A", 4, kProject, kRouteB, "2003", "2019/05/01", "0", "-0.0002", "-0.1504", N, N},
                               {"A", 5, kProject, kRouteB, "2001", "2019/05/01", "0", N, N, "閉合", N}});
}

// Single-route corrections of route 0012 only.
inline void fillSingle(const std::string& db) {
    // These corrections, in units of 0.0001, apply to the height and not to the height difference:
    // 11.3594 with 5 gives 11.3599, and 10.8590 with -7 gives 10.8583. The first row has a real
    // correction of "0", which is not the same as Null.
    ProgramFolder::insertRows(db, "KansokuSeikaDataTanrosen",
                              {"JobId", "Datakubun", "事業番号", "路線番号", "SaveOrder", "水準点番号", "標高",
                               "単路線補正数", "単路線補正結果", "備考1", "備考2"},
                              {{"A", "0", kProject, kRouteA, 1, "1001", "10.1234", "0", "10.1234", N, N},
                               {"A", "0", kProject, kRouteA, 2, "1002", "11.3594", "5", "11.3599", "補正", N},
                               {"A", "0", kProject, kRouteA, 3, "1003", "10.8590", "-7", "10.8583", N, N}});
}

// Covers the four correction tables only; the masters and the results have to be filled by their
// own calls.
inline void fillCorrections(const std::string& db) {
    fillOrtho(db);
    fillEllipse(db);
    fillVariation(db);
    fillSingle(db);
}

// Binary mode keeps line ends and multi-byte text exactly as stored. A file that cannot be opened
// gives an empty string, the same as an empty file.
inline std::string readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The path starts from RAVO_SOURCE_DIR, which must be defined as a string where this header is
// compiled.
inline std::string golden(const std::string& name) {
    return readBytes(std::string(RAVO_SOURCE_DIR) + "/tests/resultsfile/data/" + name);
}

}  // namespace resultsfile_test
