// Layouts with a benchmark observed twice and a junction after it, entered as a survey office
// enters them and carried through the levelling save, then printed as the office prints them:
// the preliminary report of each route (saved by the preliminary results program, printed by
// the report program) and the ellipse and orthometric results tables (the correction
// program's sets loaded and saved, then the table printed), all read back from the PDF. Every
// benchmark prints at the height its report's table stores for it, and that is the height the
// levelling gives it (the variation editor's); the backward benchmark and the junction's first
// benchmark are checked by name against the heights worked out by hand.

#include "fieldbook/LayoutSupport.h"
#include "reports/LayoutCorrections.h"

#include "Support.h"
#include "corr/core/Corr.h"
#include "reports/core/Seikahyou.h"
#include "reports/core/SeikahyouSheet.h"
#include "reports/core/Sokuhou.h"
#include "support/CaseNames.h"
#include "support/Notices.h"
#include "trend/core/Prelim.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace printed_heights_test {

namespace rc = reports::core;
namespace cc = corr::core;
using fblayouts::kProject;
using fblayouts::LayoutCase;
using fblayouts::Stored;
using fbtest::fixed4;
using fbtest::unitsOf;
using ravo::test::took;

using layout_corrections::kRoutes;

// A benchmark of a route whose printed height is worked out by hand.
struct Named {
    std::string route, bench, height;
};

struct PrintCase {
    std::string name;
    LayoutCase layout;
    std::vector<Named> named;  // the backward benchmark and the junction's first benchmark
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

using Pages = std::vector<std::vector<std::string>>;

using reports_test::pdfPages;

// Prints the pages to stdout and keeps the PDF as <build>/reports/<name>.pdf (RAVO_DUMP_PAGES
// set), for reading and looking at what was printed.
void dump(const std::string& title, const Pages& pages, const std::string& pdf, const std::string& name) {
    if (!qEnvironmentVariableIsSet("RAVO_DUMP_PAGES")) return;
    const QString dir = QStringLiteral(RAVO_BINARY_DIR "/reports");
    QDir().mkpath(dir);
    const QString kept = dir + "/" + QString::fromStdString(name) + ".pdf";
    QFile::remove(kept);
    QFile::copy(QString::fromStdString(pdf), kept);
    std::printf("==== %s\n", title.c_str());
    for (const auto& p : pages) {
        std::printf("---- page\n");
        for (const auto& l : p) std::printf("%s\n", l.c_str());
    }
}

// A printed benchmark: its line's first height of four decimals ("" when the line shows none).
struct PrintedBench {
    std::string bench, height;
};

// The benchmark lines of `benches` in order: for each, the next line that begins with it.
// The benchmarks' names are no figure that opens a section line.
std::vector<PrintedBench> benchmarkLines(const Pages& pages, const std::vector<std::string>& benches) {
    std::vector<std::string> lines;
    for (const auto& p : pages) lines.insert(lines.end(), p.begin(), p.end());
    static const QRegularExpression height(QStringLiteral("^-?\\d+\\.\\d{4}$"));
    std::vector<PrintedBench> out;
    std::size_t at = 0;
    for (const std::string& b : benches) {
        while (at < lines.size() && lines[at] != b && lines[at].rfind(b + " ", 0) != 0) ++at;
        if (at == lines.size()) break;
        PrintedBench pb{b, ""};
        for (const QString& token : QString::fromStdString(lines[at]).split(' '))
            if (height.match(token).hasMatch()) {
                pb.height = token.toStdString();
                break;
            }
        out.push_back(pb);
        ++at;
    }
    return out;
}

// A stored height as printed: four decimals, blank where none is stored.
std::string asPrinted(const std::string& stored) { return stored.empty() ? std::string() : fixed4(unitsOf(stored)); }

class PrintedHeights : public fblayouts::LayoutJob, public ::testing::WithParamInterface<PrintCase> {
protected:
    rc::Spreadsheet spreadsheet;
    std::string pdfFile;
    std::vector<Stored> rows;
    std::vector<std::string> editorHeights;  // the variation editor's height of each stored row

    void SetUp() override {
        LayoutJob::SetUp();
        const LayoutCase& c = GetParam().layout;
        addProject(c);
        for (const char* t : {"rptSokuhou.json", "rptSeikahyouYoko.json", "rptSeikaSeihyou.json"})
            reports_test::installTemplate(*pf, t);
        sheet::setPdfFileQuestion([this](const std::string&) { return std::optional<std::string>(pdfFile); });
        level(c);
        if (HasFatalFailure()) return;
        rows = stored();
        fieldbook::VarContext ctx;
        const fieldbook::VarGrid editor = openEditor(c, ctx);
        ASSERT_EQ(editor.Rows(), 1 + 2 * static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i)
            editorHeights.push_back(fixed4(fblayouts::editorHeight(editor, 1 + 2 * static_cast<int>(i))));
        // The benchmarks' printed numbers, as the office registers them.
        std::vector<std::vector<vb::Variant>> numbers;
        std::set<std::string> seen;
        for (const Stored& s : rows)
            if (seen.insert(s.bench).second) numbers.push_back({"A", s.bench, s.bench});
        ravo::test::ProgramFolder::insertRows(job.dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"}, numbers);
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        LayoutJob::TearDown();
    }

    static bool noPdfText() { return QStandardPaths::findExecutable("pdftotext").isEmpty(); }

    // The indexes of the stored rows of a route.
    std::vector<std::size_t> routeRows(const std::string& route) const {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].route == route) out.push_back(i);
        return out;
    }
    std::vector<std::string> benches(const std::vector<std::size_t>& at) const {
        std::vector<std::string> out;
        for (std::size_t i : at) out.push_back(rows[i].bench);
        return out;
    }

    // The heights a table stores for the rows of a route, in SaveOrder order ("" for Null).
    std::vector<std::string> storedHeights(const std::string& table, const std::string& route) {
        return column("SELECT 標高 AS V FROM " + table + " WHERE 路線番号 = ? ORDER BY SaveOrder", "V",
                      dao::Params{vb::Variant(route)});
    }

    // Every named benchmark of the route printed, at its height worked out by hand.
    void expectNamed(const std::string& route, const std::vector<PrintedBench>& printed) {
        for (const Named& n : GetParam().named) {
            if (n.route != route) continue;
            bool found = false;
            for (const PrintedBench& p : printed)
                if (p.bench == n.bench) {
                    found = true;
                    EXPECT_EQ(p.height, n.height) << "benchmark " << n.bench;
                }
            EXPECT_TRUE(found) << "benchmark " << n.bench << " is not printed";
        }
    }

    rc::SheetOutputContext context() {
        rc::SheetOutputContext ctx;
        ctx.jobId = "A";
        ctx.programFolder = pf->dir();
        ctx.jobFolder = pf->dir() + "A\\";
        ctx.mode = rc::ModePdf;
        ctx.printerText = rc::choosePdfPrinter();
        ctx.notice = [](const std::string& m) { ADD_FAILURE() << "notice: " << m; };
        return ctx;
    }
};

// Each route's preliminary report, loaded over the whole route, saved and printed: every
// benchmark line shows the height the report stored for it (KansokuData), which is the
// levelling's.
TEST_P(PrintedHeights, PreliminaryReportsPrintTheStoredHeights) {
    if (HasFatalFailure()) return;
    for (const std::string route : kRoutes) {
        SCOPED_TRACE("route " + route);
        const std::vector<std::size_t> at = routeRows(route);
        ASSERT_FALSE(at.empty());
        dao::Database db = open();
        {
            trend::PrSelection sel{"0:", kProject, route, rows[at.front()].order, rows[at.back()].order};
            trend::PrState st;
            st.tokyu = tokyu();
            st.useTemperature = true;
            trend::PrGrid grid;
            Common::Message m;
            ASSERT_TRUE(took(trend::loadNewReport(db, job, sel, st, grid), m)) << m.text;
            st.sokuhouNo = "1";
            st.kansokuNen = "2026";
            st.kansokuZennen = "2016";
            ASSERT_TRUE(took(trend::saveReport(db, job, grid, st), m)) << m.text;
        }
        const rc::SokuhouChain ch = rc::fnc_CreateSokuhouTables(db, "A", "測量株式会社", kProject, route, "1", "0");
        ASSERT_TRUE(ch.ok) << ch.failedStep << ": " << ch.message;
        rc::SokuhouPrintRequest rq;
        rq.run = ch.run;
        rq.pdf = true;
        pdfFile = pf->path("sokuhou" + route + ".pdf");
        const rc::OutputResult r = rc::fnc_PrintSokuhou(spreadsheet, db, rq, context());
        db.Close();
        ASSERT_TRUE(r.ok()) << r.message;
        if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
        const Pages pages = pdfPages(pdfFile);
        dump("preliminary report of " + route, pages, pdfFile,
             "printed_heights_" + GetParam().name + "_preliminary_" + route);

        const std::vector<std::string> reported =
            column("SELECT 標高 AS V FROM KansokuData WHERE 路線番号 = ? AND 速報No = '1' ORDER BY SaveOrder", "V",
                   dao::Params{vb::Variant(route)});
        ASSERT_EQ(reported.size(), at.size());
        const std::vector<PrintedBench> printed = benchmarkLines(pages, benches(at));
        ASSERT_EQ(printed.size(), at.size()) << "benchmarks missing from the printed lines";
        for (std::size_t k = 0; k < at.size(); ++k) {
            const Stored& s = rows[at[k]];
            SCOPED_TRACE(s.bench + " (SaveOrder " + std::to_string(s.order) + ")");
            EXPECT_EQ(printed[k].height, asPrinted(reported[k])) << "stored " << reported[k];
            EXPECT_EQ(printed[k].height, editorHeights[at[k]]);
        }
        expectNamed(route, printed);
    }
}

// The ellipse and orthometric corrections of both routes loaded and saved as the correction
// program does (the second route's orthometric set starting from the first's route end),
// then the landscape results tables printed: every benchmark line shows the height the
// correction stored for it, which is the levelling's. The orthometric table prints no height
// on the two rows of a "-2" set (their mean is printed on the set's line), never another one.
TEST_P(PrintedHeights, ResultsTablesPrintTheStoredHeights) {
    if (HasFatalFailure()) return;
    {
        dao::Database db = open();
        layout_corrections::saveEllipseAndOrthometric(db, tokyu());
        db.Close();
    }
    struct Table {
        const char* name;
        rc::SeikahyouKind kind;
        const char* stored;
    };
    for (const Table& t : {Table{"ellipse", rc::SeikahyouKind::Daen, "KansokuSeikaDataDaen"},
                           Table{"orthometric", rc::SeikahyouKind::Seihyou, "KansokuSeikaDataSeihyou"}}) {
        SCOPED_TRACE(std::string(t.name) + " results table");
        rc::SeikahyouRequest rq;
        rq.kind = t.kind;
        rq.jobId = "A";
        rq.tokyu = tokyu();
        rq.projectText = kProject;
        rc::SeikahyouOutputRequest out;
        out.mode = rc::ModePdf;
        out.printerText = rc::choosePdfPrinter();
        out.programFolder = pf->dir();
        out.jobFolder = pf->dir() + "A/";
        pdfFile = pf->path(std::string(t.name) + ".pdf");
        {
            dao::Database db = open();
            const rc::OutputResult r = rc::outputSeikahyou(spreadsheet, db, rq, out);
            db.Close();
            ASSERT_TRUE(r.ok()) << r.message;
        }
        if (noPdfText()) GTEST_SKIP() << "pdftotext is not installed";
        const Pages pages = pdfPages(pdfFile);
        dump(t.name, pages, pdfFile, "printed_heights_" + GetParam().name + "_" + t.name);
        // Both routes on the pages, one after the other.
        std::vector<std::size_t> all;
        for (const std::string route : kRoutes)
            for (std::size_t i : routeRows(route)) all.push_back(i);
        const std::vector<PrintedBench> printed = benchmarkLines(pages, benches(all));
        ASSERT_EQ(printed.size(), all.size()) << "benchmarks missing from the printed lines";
        std::size_t k = 0;
        for (const std::string route : kRoutes) {
            const std::vector<std::string> heights = storedHeights(t.stored, route);
            const std::vector<std::size_t> at = routeRows(route);
            ASSERT_EQ(heights.size(), at.size()) << route;
            std::vector<PrintedBench> ofRoute;
            for (std::size_t j = 0; j < at.size(); ++j, ++k) {
                const Stored& s = rows[at[j]];
                SCOPED_TRACE(route + " " + s.bench + " (SaveOrder " + std::to_string(s.order) + ")");
                ofRoute.push_back(printed[k]);
                EXPECT_EQ(asPrinted(heights[j]), editorHeights[at[j]]) << "stored " << heights[j];
                if (t.kind == rc::SeikahyouKind::Seihyou && s.end == "-2") {
                    EXPECT_EQ(printed[k].height, "");
                    continue;
                }
                EXPECT_EQ(printed[k].height, asPrinted(heights[j])) << "stored " << heights[j];
            }
            expectNamed(route, ofRoute);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PrintedHeights,
    ::testing::Values(
        // 7B: its own estimate (the route goes on from the pair's mean, 51.5002); 8 in route 2
        // where route 1 ends.
        PrintCase{"short_pair_going_on_from_the_backward_benchmark", fblayouts::pairThenJunction(),
                  {{"00010001", "7B", "51.5004"}, {"00010002", "8", "51.7002"}}},
        // 7B: where 7F stands (the same benchmark, observed from again); 9 in route 2 where route 1 ends.
        PrintCase{"long_pair_then_the_route_going_on", fblayouts::longPairThenJunction(),
                  {{"00010001", "7B", "51.0000"}, {"00010002", "9", "51.4002"}}}),
    testsupport::ByNameMember());

}  // namespace printed_heights_test
