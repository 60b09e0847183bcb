#pragma once
// Fixture of the preliminary report tests: the job database with hand-made observed results.
#include <gtest/gtest.h>

#include "dao/Dao.h"
#include "vb/Conversion.h"
#include "JobFixture.h"
#include "trend/core/Prelim.h"

#include <memory>
#include <string>
#include <vector>

namespace prelim_test {

using namespace trend;

// One benchmark row of the observed results: the benchmark and the interval from it.
struct Res {
    std::string bench;
    std::string date;    // empty: no interval from this benchmark
    std::string dist;
    std::string run1;    // signed, e.g. "-1.2345"
    std::string run2;
    std::string height;  // 標高
    std::string mean;    // 中数
    std::string flag = "  ";
    std::string rod = "1";
    std::string prevHeight, prevMean, prevDate;
    std::string henkoCode, henkoName;
};

// Benchmark A opening a route whose starting distance is stored with it (変更Code "1",
// the distance in 変更名), 100 m to the next benchmark.
inline Res routeStart(const std::string& distance, const std::string& height = "5.0000",
                      const std::string& mean = "1.0000") {
    Res r{"A", "20260501", "100", "", "", height, mean};
    r.henkoCode = "1";
    r.henkoName = distance;
    return r;
}

// A tied pair on a route: A (20.0000, the previous survey's 19.9000) tied to X forward (XF, a row
// without an interval), A observed again, back to X (XB) and X's mean row. The previous survey's
// means and dates stand on A's two intervals, XB's previous mean on its own; `runs`: A's
// intervals carry their forward and backward runs. XB is the fourth row.
inline std::vector<Res> tiedPair(bool runs = false) {
    Res a{"A", "20260501", "300", runs ? "0.2000" : "", runs ? "-0.2001" : "", "20.0000", "0.2000"};
    a.prevHeight = "19.9000";
    a.prevMean = "0.2000";
    a.prevDate = "20200101";
    Res xf{"XF", "", "", "", "", "", "", "-3"};
    Res a2{"A", "20260502", "305", runs ? "-0.2001" : "", runs ? "0.2001" : "", "", "0.2001"};
    a2.prevMean = "0.2002";
    a2.prevDate = "20200101";
    Res xb{"XB", "20260502", "0", "", "", "", "0.0000"};
    xb.prevMean = "0.0000";
    Res xm{"X", "", "", "", "", "", ""};
    return {a, xf, a2, xb, xm};
}

class PrelimTest : public trend_test::JobDatabaseTest {
protected:
    // Stores the rows of a route from SaveOrder `from` on; kind may be "" for Null.
    void addRoute(const std::string& route, const std::vector<Res>& rows, const std::string& kind = "0",
                  long from = 1) {
        long order = from;
        for (const Res& r : rows) {
            auto sign = [](const std::string& v) { return std::string(!v.empty() && v[0] == '-' ? "-" : " "); };
            auto mag = [](const std::string& v) { return !v.empty() && v[0] == '-' ? v.substr(1) : v; };
            auto opt = [](const std::string& v) { return v.empty() ? vb::Variant::null() : vb::Variant(v); };
            db.Execute(
                "INSERT INTO KansokuSeikaData (JobId, 事業番号, 路線番号, SaveOrder, DataKubun, 標石番号, 観測年月日,"
                " 距離, 往観側符号, 往観側比高, 復観側符号, 復観側比高, 標高, 中数, RosenEndDataFlg, 使用標尺名_分類番号,"
                " 前回標高, 前回中数, 前回観測日, 変更Code, 変更名, 測点数)"
                " VALUES ('A', 'P1', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '4')",
                dao::Params{vb::Variant(padRoute(route)), vb::Variant(order++), opt(kind), vb::Variant(r.bench),
                            opt(r.date), vb::Variant(r.dist.empty() ? "0" : r.dist), vb::Variant(sign(r.run1)),
                            vb::Variant(mag(r.run1)), vb::Variant(sign(r.run2)), vb::Variant(mag(r.run2)),
                            opt(r.height), opt(r.mean), vb::Variant(r.flag), vb::Variant(r.rod), opt(r.prevHeight),
                            opt(r.prevMean), opt(r.prevDate), opt(r.henkoCode), opt(r.henkoName)});
        }
    }

    Outcome load(const std::string& kindCaption, long s, long e, const std::string& route = "0001") {
        PrSelection sel{kindCaption, "P1", route, s, e};
        st = PrState{};
        st.tokyu = 1;
        st.useTemperature = useTemperature;
        return loadNewReport(db, job, sel, st, grid);
    }

    std::string c(int r, int col) const { return grid.cell(r, col); }

    // The first column of the first row of a query as text; "NULL" for Null, "-" for no row.
    std::string q(const std::string& sql, const dao::Params& params = {}) {
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
        if (rs.IsEOF()) return "-";
        const vb::Variant v = rs.Fields(0).Value();
        return v.isNull() ? std::string("NULL") : vb::CStr(v);
    }

    PrState st;
    PrGrid grid;
    bool useTemperature = false;  // what the project's grade gives the load
};

}  // namespace prelim_test
