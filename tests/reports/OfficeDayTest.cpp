// Layouts with a benchmark observed twice, entered as the office enters them and carried
// through the levelling save, then read by the trend program and the report program: the
// variation book (built from the stored results, saved, printed by the report program to PDF)
// and the preliminary report's cumulative distances. No previous survey is stored, as for a
// first survey: the book is saved with blank previous values and prints.
//
// The hand-worked heights: the benchmark after a pair stands at the pair's mean plus its own
// interval, in every route that reaches it; every section's distance counts once.

#include "fieldbook/LayoutSupport.h"

#include "Support.h"
#include "reports/core/DaenHoseichiHyou.h"
#include "reports/core/HendKnsb.h"
#include "reports/core/Seikahyou.h"
#include "reports/core/SeikahyouSheet.h"
#include "reports/LayoutCorrections.h"
#include "reports/core/Sokuhou.h"
#include "support/CaseNames.h"
#include "support/Notices.h"
#include "trend/core/Hksnb.h"
#include "trend/core/Prelim.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace office_day_test {

namespace rc = reports::core;
using fblayouts::kProject;
using fblayouts::LayoutCase;
using ravo::test::took;

const char* const kRoute1 = "00010001";
const char* const kRoute2 = "00010002";

struct DayCase {
    std::string name;
    LayoutCase layout;
    // The book's height of each benchmark's last row, worked out by hand.
    std::vector<std::pair<std::string, std::string>> bookHeights;
    // The benchmark the report program's book shows at the pair's mean (its last row), and
    // that mean.
    std::string pairBench, pairMean;
    // The cumulative distance of each route at its end.
    std::string distance1, distance2;
};

void PrintTo(const DayCase& c, std::ostream* os) { *os << c.name; }

// The office day: 1102 → 1103F and 1102 → 1103B (1103 at 26.6547, the mean of 26.6545 and
// 26.6549), 1103B → 1104 (26.8547), and a second route 1104 → 1105 → 1106 from the junction.
LayoutCase officeDay() {
    return LayoutCase{"office_day", "0", "1級", true,
                      {{kRoute1,
                        {{"1101", "1102", "0.5000", "-0.5000"},
                         {"1102", "1103F", "0.6545", "-0.6545"},
                         {"1102", "1103B", "0.6549", "-0.6549"},
                         {"1103B", "1104", "0.2000", "-0.2000"}}},
                       {kRoute2, {{"1104", "1105", "0.3000", "-0.3000"}, {"1105", "1106", "-0.1500", "0.1500"}}}},
                      {{kRoute1, "1101", "25.5000"}},
                      {}};
}

class OfficeDay : public fblayouts::LayoutJob, public ::testing::WithParamInterface<DayCase> {
protected:
    rc::Spreadsheet spreadsheet;
    std::string pdfFile;
    trend::Job tjob;

    void SetUp() override {
        LayoutJob::SetUp();
        const LayoutCase& c = GetParam().layout;
        addProject(c);
        for (const char* t : {"rptHendKnsb.json", "rptSokuhou.json", "変動図（観測）.json", "rptSeikahyou.json"})
            reports_test::installTemplate(*pf, t);
        sheet::setPdfFileQuestion([this](const std::string&) { return std::optional<std::string>(pdfFile); });
        level(c);
        tjob.dbPath = job.dbPath;
        tjob.jobId = "A";
        tjob.tokyu = tokyu();
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        LayoutJob::TearDown();
    }

    // The book of both routes as the variation book form builds it.
    vb::TextGrid buildBook(dao::Database& db, trend::HksnbPeriods& periods) {
        vb::TextGrid g = trend::HKsnbSetFcInitToGrid1();
        Common::Message m;
        EXPECT_TRUE(took(trend::HKsnbGetDbGrid1FromKansokuData(
                             db, tjob, {trend::routeItem(kProject, kRoute1), trend::routeItem(kProject, kRoute2)}, g,
                             periods),
                         m))
            << m.text;
        return g;
    }
};

// The book carries the heights past the pair from the pair's mean: every benchmark's last row
// stands at its hand-worked height, the route after the junction included; no previous value
// or variation is invented, also where an earlier build stored a previous height of 0.
TEST_P(OfficeDay, VariationBookGoesOnFromThePairsMean) {
    if (HasFatalFailure()) return;
    dao::Database db = open();
    trend::HksnbPeriods periods;
    const vb::TextGrid g = buildBook(db, periods);
    db.Close();
    std::map<std::string, std::string> last;
    for (int r = 1; r < g.Rows(); r += 2) {
        last[g.at(r, trend::kcBench)] = g.at(r, trend::kcNew);
        EXPECT_EQ(g.at(r, trend::kcOld), "") << "row " << r;
        EXPECT_EQ(g.at(r, trend::kcHendo), "") << "row " << r;
    }
    for (const auto& [bench, height] : GetParam().bookHeights) EXPECT_EQ(last[bench], height) << "benchmark " << bench;

    // As an earlier build's variation save left such a survey: 前回標高 "0.0000" and a variation
    // of the whole height, without a previous date. The book shows no previous height and no
    // variation.
    db = open();
    db.Execute("UPDATE KansokuSeikaData SET 前回標高 = '0.0000', 変動量 = '26154.5'");
    trend::HksnbPeriods again;
    const vb::TextGrid g2 = buildBook(db, again);
    db.Close();
    for (int r = 1; r < g2.Rows(); r += 2) {
        EXPECT_EQ(g2.at(r, trend::kcOld), "") << "row " << r;
        EXPECT_EQ(g2.at(r, trend::kcHendo), "") << "row " << r;
    }
}

// The book without a previous survey saved as built (its period boxes as the build left
// them), then printed by the report program to PDF: the benchmark after the pair prints at the
// pair's mean, the previous values and the change blank.
TEST_P(OfficeDay, BookWithoutAPreviousSurveySavesAndPrints) {
    if (HasFatalFailure()) return;
    dao::Database db = open();
    trend::HksnbPeriods periods;
    const vb::TextGrid g = buildBook(db, periods);
    Common::Message m;
    ASSERT_TRUE(took(trend::HKsnbSave(db, tjob, "1", g, periods), m)) << m.text;
    ASSERT_NO_THROW(rc::buildKnsbWorkTables(db, rc::KnsbKind::Observed, "A", "1", 0, "###0.0000"));
    dao::Recordset rs = db.OpenRecordset(
        "SELECT Col103, Col104, Col105 FROM HendKnsbRpt WHERE SaveOrder = (SELECT MAX(SaveOrder) FROM "
        "HendokansokuboData WHERE JobId = 'A' AND 変動観測簿No = '1' AND 水準点番号 = ?)",
        dao::dbOpenSnapshot, dao::Params{vb::Variant(GetParam().pairBench)});
    ASSERT_FALSE(rs.IsEOF()) << GetParam().pairBench;
    EXPECT_EQ(vb::CStr(rs.Fields(0).Value()), GetParam().pairMean);
    EXPECT_TRUE(rs.Fields(1).Value().isNull());
    EXPECT_TRUE(rs.Fields(2).Value().isNull());
    rs.Close();

    pdfFile = pf->path("book.pdf");
    const rc::OutputResult r =
        rc::fnc_Print_HendKnsb(spreadsheet, db, rc::KnsbKind::Observed, rc::ModePdf, rc::choosePdfPrinter(), 0, pf->dir());
    db.Close();
    ASSERT_TRUE(r.ok()) << r.message;
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const QString text = reports_test::pdfText(pdfFile);
    EXPECT_TRUE(text.contains(QString::fromStdString(GetParam().pairMean))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("9999"))) << text.toStdString();

    // The book's diagram as the same print row prints it: the old period stays blank.
    rc::KnsbDiagramRequest rq;
    rq.jobId = "A";
    rq.bookNo = "1";
    rq.jobFolder = pf->dir() + "A/";
    rq.programFolder = pf->dir();
    rq.hendoMin = rq.hyokoMin = "0";
    rq.heightFormat = "###0.0000";
    rq.mode = rc::ModePdf;
    rq.printerText = rc::choosePdfPrinter();
    pdfFile = pf->path("diagram.pdf");
    db = open();
    const rc::OutputResult d = rc::fnc_Print_Hendouzu2(spreadsheet, db, rq);
    db.Close();
    ASSERT_TRUE(d.ok()) << d.message;
    const QString diagram = reports_test::pdfText(pdfFile);
    EXPECT_FALSE(diagram.contains(QStringLiteral("9999"))) << diagram.toStdString();
    EXPECT_FALSE(diagram.contains(QStringLiteral("年  月"))) << diagram.toStdString();
    EXPECT_TRUE(diagram.contains(QStringLiteral("2026年 10月"))) << diagram.toStdString();
    EXPECT_EQ(diagram.count(QStringLiteral("年")), 2) << "the new period only";
}

// The preliminary report of each route over the whole route: the cumulative distance at the
// route's end counts every section once (a pair's two legs as their mean).
TEST_P(OfficeDay, PreliminaryDistancesCountEverySectionOnce) {
    if (HasFatalFailure()) return;
    dao::Database db = open();
    for (const auto& [route, distance] :
         {std::pair<std::string, std::string>{kRoute1, GetParam().distance1}, {kRoute2, GetParam().distance2}}) {
        SCOPED_TRACE(route);
        const std::vector<std::string> orders = column(
            "SELECT SaveOrder AS V FROM KansokuSeikaData WHERE 路線番号 = ? ORDER BY SaveOrder", "V",
            dao::Params{vb::Variant(route)});
        ASSERT_FALSE(orders.empty());
        trend::PrSelection sel{"0:", kProject, route, std::stol(orders.front()), std::stol(orders.back())};
        trend::PrState st;
        st.tokyu = tokyu();
        st.useTemperature = true;
        trend::PrGrid grid;
        Common::Message m;
        ASSERT_TRUE(took(trend::loadNewReport(db, tjob, sel, st, grid), m)) << m.text;
        const int end = 2 * static_cast<int>(orders.size()) - 1;
        EXPECT_EQ(grid.cell(end, trend::pcRuikei), distance);
        EXPECT_EQ(grid.cell(end, trend::pcDist), distance);
        ASSERT_TRUE(took(trend::FcPrAccKyoriRuikei(grid, st), m)) << m.text;
        EXPECT_EQ(grid.cell(end, trend::pcRuikei), distance) << "after the cumulation again";

        // Saved, and the report program's lines built: [小計] and [累計] at the report's end
        // both count every section once.
        st.sokuhouNo = "1";
        st.kansokuNen = "2026";
        st.kansokuZennen = "2016";
        ASSERT_TRUE(took(trend::saveReport(db, tjob, grid, st), m)) << m.text;
        const rc::SokuhouChain ch = rc::fnc_CreateSokuhouTables(db, "A", "測量株式会社", kProject, route, "1", "0");
        ASSERT_TRUE(ch.ok) << ch.failedStep << ": " << ch.message;
        dao::Recordset rs = db.OpenRecordset("SELECT Col102, Col202 FROM SokuhoData WHERE Col101 = '[小計]'",
                                             dao::dbOpenSnapshot);
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_EQ(vb::CStr(rs.Fields(0).Value()), distance) << "[小計]";
        EXPECT_EQ(vb::CStr(rs.Fields(1).Value()), distance) << "[累計]";
        rs.Close();
    }
    db.Close();
}

// Every report row reachable from the programs' stored state prints to PDF, from the state a
// survey without a previous survey leaves and from one with a previous survey (the previous
// heights the variation editor stores, here each benchmark 5 mm lower, dated): the
// preliminary report, the results tables of every kind (landscape and the portrait ones), the
// ellipse correction table (or its "no data") and the variation book. Nothing refused, no
// invented previous value ("0.0000", a variation of the whole height) on any page.
TEST_P(OfficeDay, EveryReportPrintsWithAndWithoutAPreviousSurvey) {
    if (HasFatalFailure()) return;
    for (const char* t : {"rptSeikahyouYoko.json", "rptSeikaHendhyouYoko.json", "rptSeikaSeihyou.json",
                          "rptSeikaTanrosen.json", "rptSeikahyou.json", "rptSeikaHendhyou.json",
                          "rptDaenHoseichiHyou.json"})
        reports_test::installTemplate(*pf, t);
    {
        dao::Database db = open();
        layout_corrections::saveEllipseAndOrthometric(db, tokyu());
        db.Close();
    }
    const bool pdfText = !QStandardPaths::findExecutable("pdftotext").isEmpty();
    for (const bool previous : {false, true}) {
        SCOPED_TRACE(previous ? "with a previous survey" : "without a previous survey");
        dao::Database db = open();
        if (previous)
            db.Execute("UPDATE KansokuSeikaData SET 前回標高 = printf('%.4f', CAST(COALESCE(標高, 中数) AS REAL) - 0.005), "
                       "変動量 = '5.0', 前回観測日 = '2016/10/01' WHERE 標高 IS NOT NULL OR RosenEndDataFlg = '-1'");
        int printed = 0;
        auto check = [&](const std::string& what, const rc::OutputResult& r, bool mayBeEmpty = false) {
            SCOPED_TRACE(what);
            ++printed;
            if (mayBeEmpty && r.status == rc::OutputResult::Empty) {
                EXPECT_EQ(r.message, rc::kNoDataMessage);
                return;
            }
            ASSERT_TRUE(r.ok()) << "status " << static_cast<int>(r.status) << ": " << r.message;
            if (!pdfText) return;
            const QString text = reports_test::pdfText(pdfFile);
            EXPECT_FALSE(text.isEmpty());
            EXPECT_FALSE(text.contains(QStringLiteral("9999")));
            if (!previous) {
                EXPECT_FALSE(text.contains(QStringLiteral("26154"))) << text.toStdString();
            }
        };
        // The preliminary report of each route.
        for (const std::string route : {kRoute1, kRoute2}) {
            const std::vector<std::string> orders =
                column("SELECT SaveOrder AS V FROM KansokuSeikaData WHERE 路線番号 = ? ORDER BY SaveOrder", "V",
                       dao::Params{vb::Variant(route)});
            trend::PrSelection sel{"0:", kProject, route, std::stol(orders.front()), std::stol(orders.back())};
            trend::PrState st;
            st.tokyu = tokyu();
            st.useTemperature = true;
            trend::PrGrid grid;
            Common::Message m;
            ASSERT_TRUE(took(trend::loadNewReport(db, tjob, sel, st, grid), m)) << m.text;
            st.sokuhouNo = previous ? "2" : "1";
            st.kansokuNen = "2026";
            st.kansokuZennen = "2016";
            ASSERT_TRUE(took(trend::saveReport(db, tjob, grid, st), m)) << m.text;
            const rc::SokuhouChain ch =
                rc::fnc_CreateSokuhouTables(db, "A", "測量株式会社", kProject, route, st.sokuhouNo, "0");
            ASSERT_TRUE(ch.ok) << ch.failedStep << ": " << ch.message;
            rc::SokuhouPrintRequest rq;
            rq.run = ch.run;
            rq.pdf = true;
            pdfFile = pf->path("sokuhou.pdf");
            check("preliminary report " + route, rc::fnc_PrintSokuhou(spreadsheet, db, rq, [&] {
                      rc::SheetOutputContext ctx;
                      ctx.jobId = "A";
                      ctx.programFolder = pf->dir();
                      ctx.jobFolder = pf->dir() + "A\\";
                      ctx.mode = rc::ModePdf;
                      ctx.printerText = rc::choosePdfPrinter();
                      return ctx;
                  }()));
        }
        // The results tables.
        struct Table {
            rc::SeikahyouKind kind;
            bool portrait;
        };
        for (const Table& t : {Table{rc::SeikahyouKind::Seihyou, false}, Table{rc::SeikahyouKind::Daen, false},
                               Table{rc::SeikahyouKind::Daen, true}, Table{rc::SeikahyouKind::Hend, false},
                               Table{rc::SeikahyouKind::Hend, true}, Table{rc::SeikahyouKind::Tanrosen, false}}) {
            rc::SeikahyouRequest rq;
            rq.kind = t.kind;
            rq.jobId = "A";
            rq.tokyu = tokyu();
            rq.projectText = kProject;
            rq.portrait = t.portrait;
            if (t.portrait) rq.routeText = kRoute1;  // a portrait table prints one route
            rc::SeikahyouOutputRequest out;
            out.mode = rc::ModePdf;
            out.printerText = rc::choosePdfPrinter();
            out.programFolder = pf->dir();
            out.jobFolder = pf->dir() + "A/";
            pdfFile = pf->path("seikahyou.pdf");
            check("results table " + std::to_string(static_cast<int>(t.kind)) + (t.portrait ? " portrait" : ""),
                  rc::outputSeikahyou(spreadsheet, db, rq, out));
        }
        // The ellipse correction table: its sections are computed in the correction program
        // (none here), so it prints them or says there are none.
        rc::buildDaenWorkTables(db, "A", kProject);
        pdfFile = pf->path("daen.pdf");
        check("ellipse correction table",
              rc::fnc_PrintDaenHoseichiHyou(spreadsheet, db, rc::ModePdf, rc::choosePdfPrinter(), kProject, pf->dir()),
              true);
        // The variation book and its diagram.
        trend::HksnbPeriods periods;
        const vb::TextGrid g = buildBook(db, periods);
        Common::Message m;
        ASSERT_TRUE(took(trend::HKsnbSave(db, tjob, "1", g, periods), m)) << m.text;
        rc::buildKnsbWorkTables(db, rc::KnsbKind::Observed, "A", "1", 0, "###0.0000");
        pdfFile = pf->path("book.pdf");
        check("variation book", rc::fnc_Print_HendKnsb(spreadsheet, db, rc::KnsbKind::Observed, rc::ModePdf,
                                                       rc::choosePdfPrinter(), 0, pf->dir()));
        db.Close();
        EXPECT_EQ(printed, 10);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, OfficeDay,
    ::testing::Values(
        // Each leg stored at 1 (0.5 km rounded up): 1 + mean(1, 1) + 1 = 3; route 2: 2. The
        // report program's book shows 1103B at the pair's mean (its route-end group).
        DayCase{"office_day",
                officeDay(),
                {{"1102", "26.0000"}, {"1103F", "26.6545"}, {"1103B", "26.6549"}, {"1104", "26.8547"},
                 {"1105", "27.1547"}, {"1106", "27.0047"}},
                "1103B",
                "26.6547",
                "3",
                "2"},
        DayCase{"pair_then_a_junction",
                fblayouts::pairThenJunction(),
                {{"6", "51.0000"}, {"7B", "51.5004"}, {"8", "51.7002"}, {"9", "52.0002"}, {"10", "51.8502"}},
                "7B",
                "51.5002",
                "3",
                "2"},
        // The long pair: 7B where 7F stands, 8 at the mean of 51.3000 and 51.3004.
        DayCase{"long_pair_then_a_junction",
                fblayouts::longPairThenJunction(),
                {{"7F", "51.0000"}, {"7B", "51.0000"}, {"8", "51.3002"}, {"9", "51.4002"}, {"10", "51.5002"}},
                "8",
                "51.3002",
                "3",
                "1"}),
    testsupport::ByNameMember());

}  // namespace office_day_test

namespace office_day_test {

// More shapes of a benchmark observed twice, through the levelling save into the variation
// book and the preliminary report: each named benchmark's last row stands at its hand-worked
// height in both, and the report's 累計 counts every section once.
struct BookCase {
    std::string name;
    LayoutCase layout;
    std::vector<std::pair<std::string, std::string>> heights;
    std::string distance1;  // the preliminary report's 累計 at the first route's end (each leg stored 1)
};

void PrintTo(const BookCase& c, std::ostream* os) { *os << c.name; }

class BookHeights : public fblayouts::LayoutJob, public ::testing::WithParamInterface<BookCase> {};

TEST_P(BookHeights, EveryNamedBenchmarkAtItsHandWorkedHeight) {
    const BookCase& c = GetParam();
    addProject(c.layout);
    level(c.layout);
    if (HasFatalFailure()) return;
    trend::Job tj;
    tj.dbPath = job.dbPath;
    tj.jobId = "A";
    tj.tokyu = tokyu();
    std::vector<std::string> items;
    for (const fblayouts::RouteIn& r : c.layout.routes) items.push_back(trend::routeItem(kProject, r.route));
    dao::Database db = open();
    vb::TextGrid g = trend::HKsnbSetFcInitToGrid1();
    trend::HksnbPeriods periods;
    Common::Message m;
    ASSERT_TRUE(took(trend::HKsnbGetDbGrid1FromKansokuData(db, tj, items, g, periods), m)) << m.text;
    db.Close();
    std::map<std::string, std::string> last;
    for (int r = 1; r < g.Rows(); r += 2) last[g.at(r, trend::kcBench)] = g.at(r, trend::kcNew);
    for (const auto& [bench, height] : c.heights) EXPECT_EQ(last[bench], height) << "benchmark " << bench;

    // The book saved and laid out by the report program: each named benchmark's last entry
    // prints the same height (a benchmark a route-end group folds away has no entry).
    db = open();
    ASSERT_TRUE(took(trend::HKsnbSave(db, tj, "1", g, periods), m)) << m.text;
    ASSERT_NO_THROW(rc::buildKnsbWorkTables(db, rc::KnsbKind::Observed, "A", "1", 0,
                                            tokyu() == 1 ? "###0.0000" : "###0.000"));
    std::map<std::string, std::string> printedBook;
    {
        dao::Recordset rs = db.OpenRecordset(
            "SELECT d.水準点番号, w.Col103 FROM HendKnsbRpt w JOIN HendokansokuboData d ON d.SaveOrder = w.SaveOrder"
            " AND d.JobId = 'A' AND d.変動観測簿No = '1' ORDER BY w.wPage, w.SaveOrder",
            dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext()) printedBook[vb::CStr(rs.Fields(0).Value())] = vb::CStr(rs.Fields(1).Value());
        rs.Close();
    }
    for (const auto& [bench, height] : c.heights)
        if (printedBook.count(bench)) {
            EXPECT_EQ(printedBook[bench], height) << "printed book " << bench;
        }
    // On paper: every such height is printed.
    reports_test::installTemplate(*pf, "rptHendKnsb.json");
    const std::string pdfFile = pf->path("book.pdf");
    sheet::setPdfFileQuestion([&](const std::string&) { return std::optional<std::string>(pdfFile); });
    rc::Spreadsheet spreadsheet;
    const rc::OutputResult printed =
        rc::fnc_Print_HendKnsb(spreadsheet, db, rc::KnsbKind::Observed, rc::ModePdf, rc::choosePdfPrinter(), 0, pf->dir());
    sheet::setPdfFileQuestion(nullptr);
    db.Close();
    ASSERT_TRUE(printed.ok()) << printed.message;
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        const QString text = reports_test::pdfText(pdfFile);
        for (const auto& [bench, height] : c.heights)
            if (printedBook.count(bench)) {
                EXPECT_TRUE(text.contains(QString::fromStdString(height))) << "printed book " << bench << "\n"
                                                                           << text.toStdString();
            }
    }

    // The preliminary report of each route over the whole route: the same heights.
    std::map<std::string, std::string> reported;
    db = open();
    for (const fblayouts::RouteIn& route : c.layout.routes) {
        const std::vector<std::string> orders =
            column("SELECT SaveOrder AS V FROM KansokuSeikaData WHERE 路線番号 = ? ORDER BY SaveOrder", "V",
                   dao::Params{vb::Variant(route.route)});
        trend::PrSelection sel{"0:", kProject, route.route, std::stol(orders.front()), std::stol(orders.back())};
        trend::PrState st;
        st.tokyu = tokyu();
        st.useTemperature = true;
        trend::PrGrid grid;
        ASSERT_TRUE(took(trend::loadNewReport(db, tj, sel, st, grid), m)) << m.text;
        for (int r = 1; r < grid.Rows(); r += 2)
            if (!grid.cell(r, trend::pcBench).empty()) reported[grid.cell(r, trend::pcBench)] = grid.cell(r, trend::pcChusu);
        if (route.route == c.layout.routes.front().route) {
            const int end = 2 * static_cast<int>(orders.size()) - 1;
            EXPECT_EQ(grid.cell(end, trend::pcRuikei), c.distance1) << "累計 at the route's end";
        }
    }
    db.Close();
    for (const auto& [bench, height] : c.heights) EXPECT_EQ(reported[bench], height) << "preliminary report " << bench;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BookHeights,
    ::testing::Values(
        // A pair opening the route, its legs 1.0 mm apart: 7 = 50.5005, 8 = 50.7005; 9 in the
        // route joining at 8: 52.0005.
        BookCase{"pair_opening_the_route",
                 LayoutCase{"pair_opening_the_route", "0", "1級", true,
                            {{kRoute1, {{"6", "7F", "0.5000", "-0.5000"}, {"6", "7B", "0.5010", "-0.5010"},
                                        {"7B", "8", "0.2000", "-0.2000"}}},
                             {kRoute2, {{"8", "9", "1.3000", "-1.3000"}}}},
                            {{kRoute1, "6", "50.0000"}},
                            {}},
                 {{"8", "50.7005"}, {"9", "52.0005"}},
                 "2"},
        // The second pair's root is the first pair's backward benchmark, both pairs' legs an
        // odd number of units apart: 7 = 51.50015 → 51.5002, 8 = 51.60035 → 51.6004, 9 = 51.8004.
        BookCase{"short_pair_whose_root_closes_another_pair",
                 LayoutCase{"short_pair_whose_root_closes_another_pair", "0", "1級", true,
                            {{kRoute1,
                              {{"5", "6", "1.0000", "-1.0000"},
                               {"6", "7F", "0.5000", "-0.5000"},
                               {"6", "7B", "0.5003", "-0.5003"},
                               {"7B", "8F", "0.1000", "-0.1000"},
                               {"7B", "8B", "0.1003", "-0.1003"},
                               {"8B", "9", "0.2000", "-0.2000"}}}},
                            {{kRoute1, "5", "50.0000"}},
                            {}},
                 {{"9", "51.8004"}},
                 "4"},
        // A long pair, then a short pair from its benchmark: 8 = 51.3002, 9 = 51.5003, 10 = 51.6003.
        BookCase{"long_pair_then_a_short_one",
                 LayoutCase{"long_pair_then_a_short_one", "0", "1級", true,
                            {{kRoute1,
                              {{"5", "7F", "1.0000", "-1.0000"},
                               {"7F", "8", "0.3000", "-0.3000"},
                               {"7B", "8", "0.3004", "-0.3004"},
                               {"8", "9F", "0.2000", "-0.2000"},
                               {"8", "9B", "0.2002", "-0.2002"},
                               {"9B", "10", "0.1000", "-0.1000"}}}},
                            {{kRoute1, "5", "50.0000"}},
                            {}},
                 {{"8", "51.3002"}, {"10", "51.6003"}},
                 "4"},
        // Grade 2: the pair's mean 52.1035 is 52.104 (half up on the decimal value); 3 = 52.204.
        BookCase{"grade_2_pair_mean",
                 LayoutCase{"grade_2_pair_mean", "0", "2級", true,
                            {{kRoute1, {{"1", "2F", "0.103", "-0.103"}, {"1", "2B", "0.104", "-0.104"},
                                        {"2B", "3", "0.100", "-0.100"}}}},
                            {{kRoute1, "1", "52.000"}},
                            {}},
                 {{"3", "52.204"}},
                 "2"},
        // A backward benchmark after a section end, in no pair, stands where its forward twin
        // stands: 7B = 51.0000, 9 = 51.2000.
        BookCase{"backward_benchmark_set_by_the_section_end",
                 LayoutCase{"backward_benchmark_set_by_the_section_end", "0", "1級", true,
                            {{kRoute1, {{"5", "7F", "1.0000", "-1.0000"}, {"7F", "8", "0.3000", "-0.3000"},
                                        {"7B", "9", "0.2000", "-0.2000"}}}},
                            {{kRoute1, "5", "50.0000"}},
                            {}},
                 {{"7B", "51.0000"}, {"9", "51.2000"}},
                 "3"}),
    testsupport::ByNameMember());

}  // namespace office_day_test

namespace office_day_test {

// Two round trips (data kind "1") with a pair 6→7F, 6→7B: the preliminary report counts the
// pair once in its cumulative distance, by the mean of its two legs (301 and 304 m: 303), on
// the grid, in [小計] and [累計] of the report program's lines and on paper.
class TwoRoundTripsReport : public fblayouts::LayoutJob {};

TEST_F(TwoRoundTripsReport, PairCountsOnceByTheMeanOfItsLegs) {
    const LayoutCase layout{"two_round_trips_with_a_pair", "1", "1級", true,
                            {{kRoute1,
                              {{"5", "6", "1.0000", "-1.0000"},
                               {"6", "7F", "0.5000", "-0.5000"},
                               {"6", "7B", "0.5004", "-0.5004"},
                               {"7B", "8", "0.2000", "-0.2000"}}}},
                            {{kRoute1, "5", "50.0000"}},
                            {}};
    addProject(layout);
    reports_test::installTemplate(*pf, "rptSokuhou.json");
    level(layout);
    if (HasFatalFailure()) return;
    dao::Database db = open();
    const char* sections[] = {"1200", "301", "304", "250"};
    std::size_t k = 0;
    std::vector<std::string> orders;
    for (const fblayouts::Stored& s : stored()) {
        orders.push_back(std::to_string(s.order));
        if (s.date.empty() || s.end == "-1") continue;
        ASSERT_LT(k, std::size(sections)) << s.bench;
        db.Execute("UPDATE KansokuSeikaData SET 距離 = ? WHERE 路線番号 = ? AND SaveOrder = ?",
                   dao::Params{vb::Variant(sections[k++]), vb::Variant(s.route), vb::Variant(s.order)});
    }
    ASSERT_EQ(k, std::size(sections));
    trend::Job tj;
    tj.dbPath = job.dbPath;
    tj.jobId = "A";
    tj.tokyu = tokyu();
    trend::PrSelection sel{"1:", kProject, kRoute1, std::stol(orders.front()), std::stol(orders.back())};
    trend::PrState st;
    st.tokyu = tokyu();
    st.useTemperature = true;
    trend::PrGrid grid;
    Common::Message m;
    ASSERT_TRUE(took(trend::loadNewReport(db, tj, sel, st, grid), m)) << m.text;
    const int end = 2 * static_cast<int>(orders.size()) - 1;
    EXPECT_EQ(grid.cell(end, trend::pcRuikei), "1753");  // 1200 + 303 + 250
    EXPECT_EQ(grid.cell(end, trend::pcDist), "1753");
    st.sokuhouNo = "1";
    st.kansokuNen = "2026";
    st.kansokuZennen = "2016";
    ASSERT_TRUE(took(trend::saveReport(db, tj, grid, st), m)) << m.text;
    EXPECT_EQ(grid.cell(end, trend::pcRuikei), "1753") << "after the save's cumulation";
    const rc::SokuhouChain ch = rc::fnc_CreateSokuhouTables(db, "A", "測量株式会社", kProject, kRoute1, "1", "1");
    ASSERT_TRUE(ch.ok) << ch.failedStep << ": " << ch.message;
    {
        dao::Recordset rs =
            db.OpenRecordset("SELECT Col102, Col202 FROM SokuhoData WHERE Col101 = '[小計]'", dao::dbOpenSnapshot);
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_EQ(vb::CStr(rs.Fields(0).Value()), "1753") << "[小計]";
        EXPECT_EQ(vb::CStr(rs.Fields(1).Value()), "1753") << "[累計]";
        rs.Close();
    }
    std::string pdfFile = pf->path("sokuhou.pdf");
    sheet::setPdfFileQuestion([&](const std::string&) { return std::optional<std::string>(pdfFile); });
    rc::Spreadsheet spreadsheet;
    rc::SokuhouPrintRequest rq;
    rq.run = ch.run;
    rq.pdf = true;
    const rc::OutputResult r = rc::fnc_PrintSokuhou(spreadsheet, db, rq, [&] {
        rc::SheetOutputContext ctx;
        ctx.jobId = "A";
        ctx.programFolder = pf->dir();
        ctx.jobFolder = pf->dir() + "A\\";
        ctx.mode = rc::ModePdf;
        ctx.printerText = rc::choosePdfPrinter();
        return ctx;
    }());
    sheet::setPdfFileQuestion(nullptr);
    db.Close();
    ASSERT_TRUE(r.ok()) << r.message;
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const QString text = reports_test::pdfText(pdfFile);
    EXPECT_TRUE(text.contains(QStringLiteral("1753"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("2055"))) << text.toStdString();  // both legs counted
}

}  // namespace office_day_test
