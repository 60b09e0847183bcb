// The single-route closures of the three-route day saved route by route, as the office closes
// them, then printed (single-route results table, read back from the PDF) and written to the
// results file. Route 1 (1101 typed 26.0000 → 1102 26.1545 → the short pair 1103F 26.9545 /
// 1103B 26.9549, mean 26.9547) is closed on 1103B known at 26.9560: 13 units spread along the
// route as the heights run, the pair's legs one share. Route 2 starts on 1103B and route 3 on
// 1102: each starts where route 1's saved closure put its benchmark, not at the levelled height,
// in its load, on the page and in the file. Every line of routes 2 and 3 is then the corrected
// start plus the route's own rise (route 2: +0.2010 to 1104; route 3: +0.3010 to 1105).

#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include "corr/ClosureSupport.h"
#include "corr/core/Corr.h"
#include "reports/Support.h"
#include "reports/core/Seikahyou.h"
#include "reports/core/SeikahyouSheet.h"
#include "resultsfile/core/ResultsFile.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace heights {
namespace {

namespace rc = reports::core;
namespace cc = corr::core;

class ClosureChain : public ShmJobTest {
protected:
    rc::Spreadsheet spreadsheet;
    std::string pdfFile;

    void SetUp() override {
        ShmJobTest::SetUp();
        reports_test::installTemplate(*pf, "rptSeikaTanrosen.json");
        sheet::setPdfFileQuestion([this](const std::string&) { return std::optional<std::string>(pdfFile); });
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        ShmJobTest::TearDown();
    }

    // The route's closure saved with `known` typed on its end line (closure_test::closeAndSave).
    std::vector<std::string> close(dao::Database& db, const std::string& route, const std::string& first,
                                   const std::string& last, const std::string& known) {
        return closure_test::closeAndSave(db, cc::SetKey{"A", kProject, route, "0"}, cc::Formats(1), first, last, known);
    }
};

// The lines of a text from the first line equal to `from` on (all of it when `from` is empty)
// up to the next line equal to `to` (the end when none).
std::string between(const std::vector<std::string>& lines, const std::string& from, const std::string& to) {
    std::string out;
    bool in = from.empty();
    for (const std::string& l : lines) {
        if (in && !to.empty() && l == to) break;
        if (!in && l == from) in = true;
        if (in) out += l + "\n";
    }
    return out;
}

TEST_F(ClosureChain, LaterRoutesStartWhereRouteOnesSavedClosurePutTheirBenchmarks) {
    const std::string R1 = "00000101", R2 = "00000201", R3 = "00000301";
    const Layout L = threeRouteDay();
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    dao::Database db = p.open();
    // Route 1 ends on the pair: its end line shows the pair's mean 26.9547. Known 26.9560, the
    // closure is 13 units; 1102 stands 500 m along the route's 1,000 m (the pair's two legs one
    // share): 6.5, 7 units, 26.1552; 1103F and 1103B the whole 13.
    EXPECT_EQ(close(db, R1, "1101", "1103B", "26.9560"),
              (std::vector<std::string>{"1101=26.0000", "1102=26.1545", "1102=26.1545", "1103F=26.9545", "1102=26.1545",
                                        "1103B=26.9547"}));
    std::map<std::string, std::string> route1;
    {
        dao::Recordset rs = db.OpenRecordset(
            "SELECT 水準点番号, 単路線補正結果 FROM KansokuSeikaDataTanrosen WHERE 路線番号 = ? ORDER BY SaveOrder",
            dao::dbOpenSnapshot, dao::Params{vb::Variant(R1)});
        for (; !rs.IsEOF(); rs.MoveNext()) route1[vb::CStr(rs.Fields(0).Value())] = vb::CStr(rs.Fields(1).Value());
        rs.Close();
    }
    ASSERT_EQ(route1["1103B"], "26.9560");
    const std::string at1102 = "26.1552";
    EXPECT_EQ(route1["1102"], at1102);
    // Route 2 from the corrected 1103B (1104 at 26.9560 + 0.2010 = 27.1570), route 3 from the
    // corrected 1102 (1105 at 26.1552 + 0.3010 = 26.4562); each closed 1.2 mm up.
    EXPECT_EQ(close(db, R2, "1103B", "1104", "27.1582"),
              (std::vector<std::string>{"1103B=26.9560", "1104=27.1570"}));
    EXPECT_EQ(close(db, R3, "1102", "1105", "26.4574"), (std::vector<std::string>{"1102=26.1552", "1105=26.4562"}));
    db.Execute("UPDATE ComJigyoBangoMst SET 事業番号B = '4', 事業番号C = '30'");
    db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) SELECT DISTINCT 'A', 標石番号, 標石番号 FROM "
               "KansokuSeikaData");

    // The results file: route 2's and route 3's first lines stand at the corrected heights.
    const std::vector<std::string> file = resultsfile::core::buildLines(db, {"A", kProject, "4", 1, L.temperatures});
    const std::string f2 = between(file, "P01,00000201,", "P04,");
    const std::string f3 = between(file, "P01,00000301,", "P04,");
    EXPECT_NE(f2.find("\nP06,1103B,26.9560,,0.0,26.9560,"), std::string::npos) << between(file, "", "");
    EXPECT_NE(f3.find("\nP06,1102," + at1102 + ",,0.0," + at1102 + ","), std::string::npos) << between(file, "", "");
    for (const char* levelled : {"26.9547", "26.9549", "26.1545"}) {
        EXPECT_EQ(f2.find(levelled), std::string::npos) << levelled << "\n" << f2;
        EXPECT_EQ(f3.find(levelled), std::string::npos) << levelled << "\n" << f3;
    }

    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        db.Close();
        GTEST_SKIP() << "pdftotext is not installed";
    }
    pdfFile = pf->path("tanrosen.pdf");
    rc::SeikahyouRequest rq;
    rq.kind = rc::SeikahyouKind::Tanrosen;
    rq.jobId = "A";
    rq.tokyu = 1;
    rq.projectText = kProject;
    rc::SeikahyouOutputRequest out;
    out.mode = rc::ModePdf;
    out.printerText = rc::choosePdfPrinter();
    out.programFolder = pf->dir();
    out.jobFolder = pf->dir() + "A/";
    const rc::OutputResult r = rc::outputSeikahyou(spreadsheet, db, rq, out);
    db.Close();
    ASSERT_TRUE(r.ok()) << r.message;
    std::vector<std::string> lines;
    for (const auto& page : reports_test::pdfPages(pdfFile)) lines.insert(lines.end(), page.begin(), page.end());
    const std::string all = between(lines, "", "");
    const std::string p2 = between(lines, "( 000201 )", "( 000301 )");
    const std::string p3 = between(lines, "( 000301 )", "");
    ASSERT_FALSE(p2.empty()) << all;
    ASSERT_FALSE(p3.empty()) << all;
    // A benchmark line: number, (temperature,) height, correction, corrected height.
    EXPECT_NE(p2.find("\n1103B 20℃ 26.9560 0 26.9560\n"), std::string::npos) << all;
    EXPECT_NE(p3.find("\n1102 20℃ " + at1102 + " 0 " + at1102 + "\n"), std::string::npos) << all;
    for (const char* levelled : {"26.9547", "26.9549", "26.1545"}) {
        EXPECT_EQ(p2.find(levelled), std::string::npos) << levelled << "\n" << all;
        EXPECT_EQ(p3.find(levelled), std::string::npos) << levelled << "\n" << all;
    }
}

}  // namespace
}  // namespace heights
