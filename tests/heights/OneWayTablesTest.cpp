// One-way data (data kind "3"), grade 2, printed on the orthometric, single-route and ellipse
// results tables: every height a table prints is the height the kind's stored set gives the benchmark.
// Hand-worked day (runs one way, no rod correction, the orthometric correction typed on the
// first interval: +3 mm):
//   00000101  A (typed 10.000) → B +1.000 → C +0.500 → D +0.200, C typed 11.600 inside;
//   00000201  D → E +0.300, going on from route 1's end.
// The levelling goes through C (B 11.000, C 11.500 on its way, D 11.700, E 12.000); the
// orthometric set adds the typed correction on A → B and starts again at the typed C:
//   A 10.000, B 11.003, C 11.600, D 11.800; route 2 from the corrected end: D 11.800, E 12.100.
// Each dated row of a one-way route after a dated one is printed with a carried-height row
// ahead of it (the benchmark as reached from the one before), then its own data row.
// The single-route closures of the two routes saved (route 1 closed on D known 11.812, route 2
// on E known 12.130): the table shows each benchmark's closed height beside its correction, as
// the closure stored it and the results file writes it; so too for the same day in data kind
// "4" (both runs).
// The ellipse set holds the heights its load gives (A 10.000, B 11.000, C 11.600 given, D
// 11.800; route 2 from route 1's end: D 11.800, E 12.100); route 1's section A → D computed
// from the latitudes 30°00' and 59°20': H = (10.000 + 11.000 + 11.600 + 11.800) / 4 = 11.1 m and
// E = sin(89°20') × 5.28 × (−29°20') × π/180 × 11.1 = −30.003, −30.0 mm, spread by distance
// (500 m a leg): B −10 mm (10.990), C −20 mm (11.580), D −30 mm (11.770). The ellipse table
// prints those corrected heights on every row, the route end included, as the set and the
// results file hold them; where the set holds none (route 2, or a day never computed) the
// corrected height is blank on every row, never the height beside it.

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
#include <ostream>
#include <string>
#include <vector>

namespace heights {
namespace {

namespace rc = reports::core;
namespace cc = corr::core;

const std::string R1 = "00000101", R2 = "00000201";

// The day in data kind `kind`: one run each way but for one-way data.
Layout oneWayDay(const std::string& kind = "3") {
    const auto run = [&kind](const std::string& from, const std::string& to, Units u) {
        return kind == "3" ? oneWay(from, to, Role::Plain, u) : both(from, to, Role::Plain, u);
    };
    Layout L;
    L.kind = kind;
    L.grade = 2;
    L.orthometric = 3;
    L.routes = {{R1, {run("A", "B", 10000), run("B", "C", 5000), run("C", "D", 2000)}}, {R2, {run("D", "E", 3000)}}};
    L.typed = {{R1, "A", 100000}, {R1, "C", 116000}};
    return L;
}

std::string textOf(const vb::Variant& v) { return v.isNull() ? std::string() : vb::CStr(v); }

class OneWayTables : public ShmJobTest {
protected:
    rc::Spreadsheet spreadsheet;
    std::string pdfFile;

    void SetUp() override {
        ShmJobTest::SetUp();
        for (const char* t : {"rptSeikaSeihyou.json", "rptSeikaTanrosen.json", "rptSeikahyouYoko.json"})
            reports_test::installTemplate(*pf, t);
        sheet::setPdfFileQuestion([this](const std::string&) { return std::optional<std::string>(pdfFile); });
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        ShmJobTest::TearDown();
    }

    rc::SeikahyouRequest request(rc::SeikahyouKind kind) const {
        rc::SeikahyouRequest rq;
        rq.kind = kind;
        rq.jobId = "A";
        rq.tokyu = 2;
        rq.projectText = kProject;
        return rq;
    }
    rc::SeikahyouRows rows(dao::Database& db, rc::SeikahyouKind kind) const {
        std::string first;
        return rc::buildSeikahyouRows(db, request(kind), first);
    }
    // The table printed to PDF, its lines over all pages.
    std::vector<std::string> pdfLines(dao::Database& db, rc::SeikahyouKind kind, const std::string& name) {
        pdfFile = pf->path(name + ".pdf");
        rc::SeikahyouOutputRequest out;
        out.mode = rc::ModePdf;
        out.printerText = rc::choosePdfPrinter();
        out.programFolder = pf->dir();
        out.jobFolder = pf->dir() + "A/";
        const rc::OutputResult r = rc::outputSeikahyou(spreadsheet, db, request(kind), out);
        EXPECT_TRUE(r.ok()) << r.message;
        std::vector<std::string> lines;
        for (const auto& page : reports_test::pdfPages(pdfFile)) lines.insert(lines.end(), page.begin(), page.end());
        return lines;
    }
    // A stored column of a set's benchmark rows, "route/bench=value" in order.
    std::vector<std::string> stored(dao::Database& db, const std::string& table, const std::string& column,
                                    const std::string& bench = "水準点番号") {
        std::vector<std::string> out;
        dao::Recordset rs = db.OpenRecordset("SELECT 路線番号, " + bench + ", " + column + " FROM " + table +
                                                 " ORDER BY 路線番号, SaveOrder",
                                             dao::dbOpenSnapshot);
        for (; !rs.IsEOF(); rs.MoveNext())
            out.push_back(vb::Mid(vb::Trim(textOf(rs.Fields(0).Value())), 5, 4) + "/" +
                          vb::Trim(textOf(rs.Fields(1).Value())) + "=" + vb::Trim(textOf(rs.Fields(2).Value())));
        rs.Close();
        return out;
    }
};

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const std::string& x : v) out += (out.empty() ? "" : " ") + x;
    return out;
}

// A table of the day: its work rows as "route/SaveOrder/bench=height" in order, lines its PDF
// pages hold (a benchmark line: number, temperature on a data row, the height in both height
// columns), and heights without their corrections that no page holds.
struct PrintedCase {
    const char* name;
    rc::SeikahyouKind kind;
    const char* dataKind;
    const char* rows;          // the work rows' heights (Col108; single-route: Col108/Col210;
                               // ellipse: Col108/Col109/Col110)
    const char* pageLines[6];  // lines the PDF pages hold
    const char* notOnPage[4];  // heights without their corrections, on no page
    // Ellipse kind: route 1's section computed and saved; the set's stored corrected heights
    // and P06 lines of the ellipse results file.
    bool ellipseComputed = false;
    const char* ellipseStored = nullptr;
    const char* ellipseFile[3] = {};
};

void PrintTo(const PrintedCase& c, std::ostream* os) { *os << c.name; }

class OneWayTablesPrinted : public OneWayTables, public ::testing::WithParamInterface<PrintedCase> {};

// The orthometric table: the set's heights on every row, the carried-height rows included
// (B reached at 11.003, not the levelled 11.000; C at its given 11.600; D's route end at
// 11.800); route 2 starts at route 1's corrected end 11.800 (the levelling's start 11.700)
// and reaches E at 12.100. The single-route table: the closures of both routes saved (route 1
// closed on D known 11.812, route 2 on E known 12.130); each benchmark's closed height stands
// beside its correction: B 11.000 + 37 mm = 11.037, not the height before the closure.
TEST_P(OneWayTablesPrinted, EveryPrintedHeightIsTheStoredSets) {
    const PrintedCase& c = GetParam();
    const Layout L = oneWayDay(c.dataKind);
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    p.everyReader(L, modelOf(L), g);
    dao::Database db = p.open();
    if (c.kind == rc::SeikahyouKind::Seihyou) {
        ASSERT_EQ(joined(stored(db, "KansokuSeikaData", "標高", "標石番号")),
                  "0101/A=10.000 0101/B= 0101/C=11.600 0101/D= 0201/D=11.700 0201/E=");
        ASSERT_EQ(joined(stored(db, "KansokuSeikaDataSeihyou", "標高")),
                  "0101/A=10.000 0101/B=11.003 0101/C=11.600 0101/D=11.800 0201/D=11.800 0201/E=12.100");
        // The results file of the orthometric kind writes the set's heights.
        std::vector<std::string> file;
        for (const Reading& rd : g.readings)
            if (rd.reader == "results file (RAVOFILE, orthometric)")
                for (const Line& l : rd.lines)
                    file.push_back(vb::Mid(vb::Trim(rd.route), 5, 4) + "/" + l.bench + "=" + l.height);
        EXPECT_EQ(joined(file),
                  "0101/A=10.0000 0101/B=11.0030 0101/C=11.6000 0101/D=11.8000 0201/D=11.8000 0201/E=12.1000");
    }
    if (c.kind == rc::SeikahyouKind::Tanrosen) {
        const cc::Formats f(2);
        closure_test::closeAndSave(db, cc::SetKey{"A", kProject, R1, L.kind}, f, "A", "D", "11.812");
        closure_test::closeAndSave(db, cc::SetKey{"A", kProject, R2, L.kind}, f, "D", "E", "12.130");
        ASSERT_EQ(joined(stored(db, "KansokuSeikaDataTanrosen", "単路線補正結果")),
                  "0101/A=10.000 0101/B=11.037 0101/C=11.575 0101/D=11.812 0201/D=11.812 0201/E=12.130");
        // The results file of the single-route kind writes each benchmark's closed height.
        std::string file;
        for (const std::string& line :
             resultsfile::core::buildLines(db, {"A", kProject, "4", L.grade, L.corrected()}))
            if (line.rfind("P06,", 0) == 0) file += line + "\n";
        for (const char* closed : {"P06,B,11.0000,,37.0,11.0370,", "P06,E,12.1120,,18.0,12.1300,"})
            EXPECT_NE(file.find(closed), std::string::npos) << closed << "\n" << file;
    }
    if (c.kind == rc::SeikahyouKind::Daen) {
        if (c.ellipseComputed) {
            // Route 1's one section, A → D, as the ellipse screen computes and saves it.
            const cc::Formats f(2);
            const cc::SetKey key{"A", kProject, R1, L.kind};
            vb::TextGrid g1, g2;
            cc::SetEdges edges;
            cc::ellipse::initGrids(g1, g2);
            cc::ellipse::load(db, key, f, g1, &edges);
            ASSERT_TRUE(cc::ellipse::computeSection(g1, g2, {"A", "D", "30", "0", "59", "20", "0"}, f, &edges));
            cc::ellipse::save(db, key, g1, g2);
        }
        ASSERT_EQ(joined(stored(db, "KansokuSeikaDataDaen", "楕円補正結果", "標石番号")), c.ellipseStored);
        // The results file of the ellipse kind writes the set's corrected heights.
        std::string file;
        for (const std::string& line :
             resultsfile::core::buildLines(db, {"A", kProject, "2", L.grade, L.corrected()}))
            if (line.rfind("P06,", 0) == 0) file += line + "\n";
        for (const char* line : c.ellipseFile)
            if (line) {
                EXPECT_NE(file.find(line), std::string::npos) << line << "\n" << file;
            }
    }
    const rc::SeikahyouRows t = rows(db, c.kind);
    std::vector<std::string> got;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const std::string bench = vb::Trim(textOf(t.cell(i, rc::wCol100)));
        std::string height = vb::Trim(textOf(t.cell(i, rc::wCol108)));
        if (c.kind == rc::SeikahyouKind::Tanrosen) height += "/" + vb::Trim(textOf(t.cell(i, rc::wCol210)));
        if (c.kind == rc::SeikahyouKind::Daen)
            height += "/" + vb::Trim(textOf(t.cell(i, rc::wCol109))) + "/" + vb::Trim(textOf(t.cell(i, rc::wCol110)));
        got.push_back(vb::Mid(vb::Trim(textOf(t.cell(i, rc::w路線番号))), 5, 4) + "/" +
                      textOf(t.cell(i, rc::wSaveOrder)) + "/" + bench + "=" + height);
    }
    EXPECT_EQ(joined(got), c.rows);

    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        db.Close();
        GTEST_SKIP() << "pdftotext is not installed";
    }
    const std::vector<std::string> lines = pdfLines(db, c.kind, c.name);
    db.Close();
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    for (const char* want : c.pageLines)
        if (want) {
            EXPECT_NE(all.find(std::string("\n") + want + "\n"), std::string::npos) << want << "\n" << all;
        }
    for (const char* levelled : c.notOnPage)
        if (levelled) {
            EXPECT_EQ(all.find(levelled), std::string::npos) << levelled << "\n" << all;
        }
}

INSTANTIATE_TEST_SUITE_P(
    OneWayDay, OneWayTablesPrinted,
    ::testing::Values(
        PrintedCase{"orthometric", rc::SeikahyouKind::Seihyou, "3",
                    "0101/1/A=10.000 0101/2/B=11.003 0101/3/B= 0101/4/C=11.600 0101/5/C=11.600 0101/6/D=11.800 "
                    "0201/1/D=11.800 0201/2/E=12.100",
                    {"B 11.003 11.003", "C 11.600 11.600", "C 20℃ 11.600 11.600", "D 11.800 11.800",
                     "D 20℃ 11.800 11.800", "E 12.100 12.100"},
                    {"11.000", "11.700", "12.000"}},
        PrintedCase{"single_route", rc::SeikahyouKind::Tanrosen, "3",
                    "0101/1/A=10.000/10.000 0101/2/B=11.000/11.037 0101/3/C=11.500/11.575 0101/4/D=11.700/11.812 "
                    "0201/1/D=11.812/11.812 0201/2/E=12.112/12.130",
                    {"B 20℃ 11.000 37 11.037", "C 20℃ 11.500 75 11.575", "D 11.700 112 11.812",
                     "E 12.112 18 12.130"},
                    {}},
        PrintedCase{"single_route_kind4", rc::SeikahyouKind::Tanrosen, "4",
                    "0101/1/A=10.000/10.000 0101/2/B=11.000/11.037 0101/3/C=11.500/11.575 0101/4/D=11.700/11.812 "
                    "0201/1/D=11.812/11.812 0201/2/E=12.112/12.130",
                    {"B 20℃ 11.000 37 11.037", "C 20℃ 11.500 75 11.575", "D 11.700 112 11.812",
                     "E 12.112 18 12.130"},
                    {}},
        // The ellipse table: route 1's corrected heights on every row, its route end D at 11.770
        // (not the height 11.800 beside it); route 2, never computed, blank beside its heights.
        PrintedCase{"ellipse", rc::SeikahyouKind::Daen, "3",
                    "0101/1/A=10.000/0.0/10.000 0101/2/B=11.000/-10.0/10.990 0101/3/C=11.600/-20.0/11.580 "
                    "0101/4/D=11.800/-30.0/11.770 0201/1/D=11.800// 0201/2/E=12.100//",
                    {"B 20℃ 11.000 -10 10.990", "C 20℃ 11.600 -20 11.580", "D 11.800 -30 11.770", "D 20℃ 11.800",
                     "E 12.100"},
                    {},
                    true, "0101/A=10.000 0101/B=10.990 0101/C=11.580 0101/D=11.770 0201/D= 0201/E=",
                    {"P06,B,11.0000,-10,,10.9900,", "P06,D,11.8000,-30,,11.7700,", "P06,E,12.1000,,,,"}},
        // Never computed: no corrected height on any row, the route ends included.
        PrintedCase{"ellipse_never_computed", rc::SeikahyouKind::Daen, "3",
                    "0101/1/A=10.000// 0101/2/B=11.000// 0101/3/C=11.600// 0101/4/D=11.800// 0201/1/D=11.800// "
                    "0201/2/E=12.100//",
                    {"A 20℃ 10.000", "B 20℃ 11.000", "C 20℃ 11.600", "D 11.800", "D 20℃ 11.800", "E 12.100"},
                    {},
                    false,
                    "0101/A= 0101/B= 0101/C= 0101/D= 0201/D= 0201/E=",
                    {"P06,B,11.0000,,,,", "P06,D,11.8000,,,,", "P06,E,12.1000,,,,"}},
        // Data kind "4" (the screen computes no ellipse correction for it; the office types the
        // values on the reopened set, here the same figures): route 1 as in data kind "3"; route 2,
        // of a data kind the correction never reaches, at its own heights with 0.0 beside them.
        PrintedCase{"ellipse_kind4", rc::SeikahyouKind::Daen, "4",
                    "0101/1/A=10.000/0.0/10.000 0101/2/B=11.000/-10.0/10.990 0101/3/C=11.600/-20.0/11.580 "
                    "0101/4/D=11.800/-30.0/11.770 0201/1/D=11.800/0.0/11.800 0201/2/E=12.100/0.0/12.100",
                    {"B 20℃ 11.000 -10 10.990", "C 20℃ 11.600 -20 11.580", "D 11.800 -30 11.770",
                     "E 12.100 0 12.100"},
                    {},
                    true,
                    "0101/A=10.000 0101/B=10.990 0101/C=11.580 0101/D=11.770 0201/D= 0201/E=",
                    {"P06,B,11.0000,-10,,10.9900,", "P06,D,11.8000,-30,,11.7700,"}}),
    [](const ::testing::TestParamInfo<PrintedCase>& i) { return std::string(i.param.name); });

// Mean rows of data kind "4" (the benchmark of a long pair, reached by each leg; one-way data
// averages no pair and has none) show a corrected height beside their heights as the other rows
// do: the stored set's for that row (its SaveOrder), never the running height. Every row of the
// ellipse and single-route tables is checked against its set, after the route's correction was
// computed: the ellipse section 5 → 9 (30°00' → 59°20'; the screen computes none for data kind
// "4", the office types them on the reopened set), the closure on 9 known 50.930.
struct MeanRowsCase {
    const char* name;
    rc::SeikahyouKind kind;
    const char* dataKind;
};

void PrintTo(const MeanRowsCase& c, std::ostream* os) { *os << c.name; }

class OneWayMeanRows : public OneWayTables, public ::testing::WithParamInterface<MeanRowsCase> {};

TEST_P(OneWayMeanRows, EveryRowShowsTheStoredCorrectedHeight) {
    const MeanRowsCase& c = GetParam();
    Layout L;
    L.kind = c.dataKind;
    L.grade = 2;
    L.routes = {{R1,
                 {both("5", "7F", Role::LongIn, 5000), both("7F", "8", Role::LongF, 3000),
                  both("7B", "8", Role::LongB, 3004), both("8", "9", Role::Plain, 1000)}}};
    L.typed = {{R1, "5", 500000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    p.everyReader(L, modelOf(L), g);
    dao::Database db = p.open();
    const cc::Formats f(2);
    const cc::SetKey key{"A", kProject, R1, L.kind};
    std::string table, result;
    if (c.kind == rc::SeikahyouKind::Daen) {
        vb::TextGrid g1, g2;
        cc::SetEdges edges;
        cc::ellipse::initGrids(g1, g2);
        cc::ellipse::load(db, key, f, g1, &edges);
        ASSERT_TRUE(cc::ellipse::computeSection(g1, g2, {"5", "9", "30", "0", "59", "20", "0"}, f, &edges));
        cc::ellipse::save(db, key, g1, g2);
        table = "KansokuSeikaDataDaen";
        result = "楕円補正結果";
    } else {
        closure_test::closeAndSave(db, key, f, "5", "9", "50.930");
        table = "KansokuSeikaDataTanrosen";
        result = "単路線補正結果";
    }
    // The set's corrected height of each row, by route and SaveOrder.
    std::map<std::string, std::string> set;
    dao::Recordset rs = db.OpenRecordset("SELECT 路線番号, SaveOrder, " + result + " FROM " + table, dao::dbOpenSnapshot);
    for (; !rs.IsEOF(); rs.MoveNext())
        set[vb::Trim(textOf(rs.Fields(0).Value())) + "/" + textOf(rs.Fields(1).Value())] =
            vb::Trim(textOf(rs.Fields(2).Value()));
    rs.Close();
    dao::Recordset means = db.OpenRecordset(
        "SELECT COUNT(*) FROM KansokuSeikaData WHERE TRIM(RosenEndDataFlg) = '-2'", dao::dbOpenSnapshot);
    const long meanRows = vb::CLng(means.Fields(0).Value());
    means.Close();
    ASSERT_GT(meanRows, 0) << "the day has no mean rows";
    const rc::SeikahyouRows t = rows(db, c.kind);
    db.Close();
    const rc::SeikahyouCol cell = c.kind == rc::SeikahyouKind::Daen ? rc::wCol110 : rc::wCol210;
    std::string got, want;
    bool computed = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const std::string at = vb::Trim(textOf(t.cell(i, rc::w路線番号))) + "/" + textOf(t.cell(i, rc::wSaveOrder));
        const std::string bench = vb::Trim(textOf(t.cell(i, rc::wCol100)));
        got += at + "/" + bench + "=" + vb::Trim(textOf(t.cell(i, cell))) + " ";
        want += at + "/" + bench + "=" + set[at] + " ";
        computed = computed || !set[at].empty();
    }
    EXPECT_TRUE(computed);
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(LongPair, OneWayMeanRows,
                         ::testing::Values(MeanRowsCase{"ellipse", rc::SeikahyouKind::Daen, "4"},
                                           MeanRowsCase{"single_route", rc::SeikahyouKind::Tanrosen, "4"}),
                         [](const ::testing::TestParamInfo<MeanRowsCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace heights
