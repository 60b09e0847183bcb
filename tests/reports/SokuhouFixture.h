#pragma once
// A job with saved preliminary reports, as the preliminary results program stores them: the
// project and observer masters, report heads and rows, display numbers and a continuous
// variation series; the report template in the program folder.

#include "SheetFixture.h"
#include "reports/core/Sokuhou.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace sokuhou_test {

namespace rc = reports::core;

inline const char* const kProject = "1 4151015";
inline const char* const kRoute = "01020304";
inline const char* const kReport = "5";

// A KansokuData row by the columns it fills.
using Row = std::map<std::string, vb::Variant>;

// Ordinary benchmark row k of a report: "BM<k>", observed on 2023/04/<k mod 28 + 1>, 100 m a
// section, heights and previous heights that differ from row to row, rod "1".
inline Row ordinaryRow(int k) {
    const int day = k % 28 + 1;
    const std::string dd = (day < 10 ? "0" : "") + std::to_string(day);
    const double height = 10 + k * 0.5 + 0.0001 * k;
    return {{"標石番号", "BM" + std::to_string(k)},
            {"観測年月日", "202304" + dd},
            {"標高", vb::Variant(std::to_string(height))},
            {"前回標高", vb::Variant(std::to_string(height - 0.0021))},
            {"標高_前回標高", vb::Variant("2.1")},
            {"距離", "100"},
            {"累計", std::to_string(1000 + 100 * k)},
            {"移転量", "0.000"},
            {"詳細使用標尺名_分類番号", "1"},
            {"膨張係数", "0.55"},
            {"膨張定数", "12.5"},
            {"往観側符号", "+"},
            {"往観側比高", "0.5123"},
            {"復観側符号", "-"},
            {"復観側比高", "0.5121"},
            {"温度符号", "+"},
            {"温度", 18.0},
            {"補正値", "0"},
            {"中数", "0.5122"},
            {"前回中数", "0.5101"},
            {"I_II", "0.2"},
            {"速報EndDataFlg", " "}};
}

inline std::vector<Row> ordinaryRows(int n, int first = 1) {
    std::vector<Row> rows;
    for (int k = first; k < first + n; ++k) rows.push_back(ordinaryRow(k));
    return rows;
}

class SokuhouJob : public reports_test::JobSheetFixture {
protected:
    void SetUp() override {
        openJob("rptSokuhou.json");
        using P = ravo::test::ProgramFolder;
        P::insertRows(dbPath, "ComJigyoBangoMst", {"JobId", "事業番号", "等級名", "地区名", "地区名漢字"},
                      {{"A", kProject, "一等", "Kanto", "関東北部地区"}});
        P::insertRows(dbPath, "ComKansokushameiMst", {"JobId", "観測者名_分類番号", "観測者名", "観測者名漢字"},
                      {{"A", "1", "YAMADA", "山田太郎"}, {"A", "2", "SATO", "佐藤花子"}});
        addHead(kRoute, "1", "器械A", "2023");
    }
    // A report head for a route (observer classification, instrument, survey year).
    void addHead(const std::string& route, const std::string& observer, const std::string& instrument,
                 const std::string& year, const std::string& report = kReport) {
        ravo::test::ProgramFolder::insertRows(
            dbPath, "KansokuHead",
            {"JobId", "事業番号", "路線_分類番号", "路線番号", "観測者名_分類番号", "速報No", "年号漢字", "観測者名",
             "使用機械名", "使用標尺名", "膨張係数", "膨張定数", "観測年", "観測前年"},
            {{"A", kProject, route.substr(0, 1), route, observer, report, "令和", "OBS", instrument, "標尺R",
              "0.55", "12.5", year, "2018"}});
    }
    // Inserts rows as one report: JobId, SaveOrder from `firstOrder`, project, route, report,
    // kind, route class are added to each row unless it gives them; display numbers are
    // registered for every benchmark unless `withNumbers` is false.
    void addReport(const std::vector<Row>& rows, const std::string& route = kRoute, const std::string& kind = "0",
                   bool withNumbers = true, int firstOrder = 1) {
        static const std::vector<std::string> columns = {
            "JobId", "SaveOrder", "事業番号", "路線_分類番号", "路線番号", "速報No", "DataKubun", "標石番号",
            "観測年月日", "標高", "前回標高", "標高_前回標高", "距離", "累計", "移転量", "詳細使用標尺名_分類番号",
            "膨張係数", "膨張定数", "往観側符号", "往観側比高", "復観側符号", "復観側比高", "温度符号", "温度",
            "補正値", "中数", "前回中数", "I_II", "備考1", "備考2", "速報EndDataFlg", "RosenEndDataFlg"};
        std::vector<std::vector<vb::Variant>> values;
        std::vector<std::string> benchmarks;
        int order = firstOrder;
        for (Row r : rows) {
            r.try_emplace("JobId", "A");
            r.try_emplace("SaveOrder", order++);
            r.try_emplace("事業番号", kProject);
            r.try_emplace("路線_分類番号", route.substr(0, 1));
            r.try_emplace("路線番号", route);
            r.try_emplace("速報No", kReport);
            r.try_emplace("DataKubun", kind);
            std::vector<vb::Variant> v;
            for (const std::string& c : columns) {
                auto it = r.find(c);
                v.push_back(it == r.end() ? vb::Null : it->second);
            }
            values.push_back(std::move(v));
            benchmarks.push_back(vb::CStr(r["標石番号"]));
        }
        ravo::test::ProgramFolder::insertRows(dbPath, "KansokuData", columns, values);
        if (withNumbers) registerNumbers(benchmarks);
    }
    // Display numbers "No.<k>" of benchmarks "BM<k>" not registered yet.
    void registerNumbers(const std::vector<std::string>& benchmarks) {
        std::vector<std::vector<vb::Variant>> numbers;
        for (const std::string& bm : benchmarks)
            if (known_.insert(bm).second) numbers.push_back({"A", bm, "No." + bm.substr(2)});
        if (!numbers.empty())
            ravo::test::ProgramFolder::insertRows(dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"}, numbers);
    }
    // n points of the continuous series of the report: benchmarks BM<k>, heights rising,
    // changes -k mm (every seventh without one).
    void addContinuous(int n, const std::string& route = kRoute) {
        std::vector<std::vector<vb::Variant>> rows;
        std::vector<std::string> benchmarks;
        for (int k = 1; k <= n; ++k) benchmarks.push_back("BM" + std::to_string(k));
        registerNumbers(benchmarks);
        for (int k = 1; k <= n; ++k)
            rows.push_back({"A", kProject, route, kReport, "CODE1", "BM" + std::to_string(k), 100.0 + k,
                            k % 7 == 0 ? vb::Null : vb::Variant(-1.0 * k), k});
        ravo::test::ProgramFolder::insertRows(
            dbPath, "SokuhouRenzokuHendouGraph",
            {"JobId", "事業番号", "路線番号", "速報No", "変動図Code", "標石番号", "標高", "中数_前回", "XOrder"}, rows);
    }
    // The chain for the combo texts as the operator picked them.
    rc::SokuhouChain chain(const std::string& kindText = "0", const std::string& route = kRoute,
                           const std::string& project = kProject, const std::string& report = kReport) {
        rc::SokuhouChain c = rc::fnc_CreateSokuhouTables(db, "A", "測量株式会社", project, route, report, kindText);
        EXPECT_TRUE(c.ok) << c.failedStep << ": " << c.message;
        return c;
    }
    // The chain, then the sheet output in `mode` (9: filled and kept open).
    rc::OutputResult print(const rc::SokuhouChain& c, int mode = 9, int tokyu = 1) {
        rc::SokuhouPrintRequest rq;
        rq.run = c.run;
        rq.tokyu = tokyu;
        rq.heightFormat = tokyu == 1 ? "###0.0000" : "###0.000";
        rq.pdf = mode == rc::ModePdf;
        return rc::fnc_PrintSokuhou(spreadsheet, db, rq, context(mode));
    }
    sheet::Worksheet& reportSheet() { return spreadsheet.app().ActiveWorkbook().sheet(rc::kSokuhouSheet); }
    std::string shown(const std::string& address) { return reportSheet().range(address).Text(); }
    // A column of a work table, in its order, "<Null>" for Null.
    std::vector<std::string> workColumn(const std::string& table, const std::string& column,
                                        const std::string& order = "SaveOrder") {
        std::vector<std::string> out;
        dao::Recordset rs = db.OpenRecordset("SELECT " + column + " AS v FROM " + table + " ORDER BY " + order,
                                             dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            vb::Variant v = rs["v"].Value();
            out.push_back(v.isNull() ? std::string("<Null>") : vb::CStr(v));
        }
        rs.Close();
        return out;
    }

private:
    std::set<std::string> known_;
};

}  // namespace sokuhou_test
