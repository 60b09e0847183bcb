// The results-table print chain without a window: the input check, the project and route
// lists, the order of the steps per button, a step that fails stopping the chain before
// anything is printed, and the portrait sheets printed to PDF through the driver.

#include "SeikahyouFixture.h"
#include "SheetFixture.h"
#include "support/CaseNames.h"
#include "reports/core/SeikahyouPrintRun.h"
#include "sheet/Sheet.h"
#include "vb/Error.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>

namespace seikahyou_print_test {

using namespace seikahyou_test;
using K = rc::SeikahyouKind;
using S = rc::SeikahyouRunResult;

// ---- input check ----

struct CheckCase {
    std::string name;
    K kind;
    std::string project, route;
    bool portrait;
    std::string message;    // empty: the chain may run
    bool portraitRequest;   // what the build is asked for
    std::string routeRequest;
};

class InputCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(InputCheck, MessageAndRequest) {
    const CheckCase& c = GetParam();
    rc::SeikahyouFormInput in{c.kind, c.project, c.route, c.portrait};
    EXPECT_EQ(rc::seikahyouInputMessage(in), c.message);
    if (!c.message.empty()) return;
    const rc::SeikahyouRequest rq = rc::seikahyouRequestOf(in, "A", 2);
    EXPECT_EQ(rq.kind, c.kind);
    EXPECT_EQ(rq.jobId, "A");
    EXPECT_EQ(rq.tokyu, 2);
    EXPECT_EQ(rq.projectText, c.project);
    EXPECT_EQ(rq.portrait, c.portraitRequest);
    EXPECT_EQ(rq.routeText, c.routeRequest);
}

const char* const kNoProject = "事業番号が未入力です。";
const char* const kNoRoute = "路線番号が未入力です。";

INSTANTIATE_TEST_SUITE_P(
    Cases, InputCheck,
    ::testing::Values(
        CheckCase{"empty_project", K::Daen, "", "", false, kNoProject, false, ""},
        // Both missing with the box ticked: only the project is named.
        CheckCase{"empty_project_portrait_no_route", K::Hend, "", "", true, kNoProject, false, ""},
        CheckCase{"empty_project_with_route", K::Daen, "", "01000001", true, kNoProject, false, ""},
        CheckCase{"orthometric_empty", K::Seihyou, "", "", false, kNoProject, false, ""},
        CheckCase{"single_route_empty", K::Tanrosen, "", "", false, kNoProject, false, ""},
        // Texts are taken as they are: one blank, or one character, is a project.
        CheckCase{"blank_project_passes", K::Seihyou, " ", "", false, "", false, ""},
        CheckCase{"one_character_project", K::Daen, "1", "", false, "", false, ""},
        CheckCase{"ellipse_portrait_no_route", K::Daen, "1 4151015", "", true, kNoRoute, false, ""},
        CheckCase{"variation_portrait_no_route", K::Hend, "1 4151015", "", true, kNoRoute, false, ""},
        CheckCase{"ellipse_portrait_blank_route", K::Daen, "1 4151015", " ", true, "", true, " "},
        CheckCase{"variation_portrait_route", K::Hend, "1 4151015 事業", "01000001", true, "", true, "01000001"},
        // Landscape: the route is not looked at, and not handed on.
        CheckCase{"ellipse_landscape_route_left", K::Daen, "1 4151015", "01000001", false, "", false, ""},
        CheckCase{"variation_landscape_no_route", K::Hend, "1 4151015", "", false, "", false, ""},
        // Kinds without a portrait sheet: a portrait flag is no portrait request.
        CheckCase{"orthometric_portrait_flag", K::Seihyou, "1 4151015", "", true, "", false, ""},
        CheckCase{"single_route_portrait_flag", K::Tanrosen, "1 4151015", "01000001", true, "", false, ""}),
    testsupport::ByNameMember{});

// ---- lists and the chain on the fixture job ----

class PrintRun : public FixtureJob {
protected:
    reports_test::RecordingOutput service;
    std::vector<std::string> asked;
    std::string pdfFile;
    std::vector<std::string> calls;  // the steps run, in order
    rc::Spreadsheet spreadsheet;     // the test's own spreadsheet application

    void SetUp() override {
        FixtureJob::SetUp();
        reports_test::installTemplate(pf, "rptSeikahyou.json");
        reports_test::installTemplate(pf, "rptSeikaHendhyou.json");
        sheet::setOutputService(&service);
        sheet::setPdfFileQuestion([this](const std::string& s) {
            asked.push_back(s);
            return std::optional<std::string>(pdfFile);
        });
        insert("HyousekiNo", {{{"標石番号", "BM1"}, {"標石番号Dum", "1-001"}}, {{"標石番号", "BM2"}, {"標石番号Dum", "1-002"}}},
               {{"JobId", "A"}});
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        sheet::setOutputService(nullptr);
        FixtureJob::TearDown();
    }

    rc::SeikahyouRun run(K kind, int mode, bool portrait = false, const std::string& route = "") {
        rc::SeikahyouRun r;
        r.input = {kind, std::string(kProject) + " 事業", route, portrait};
        r.jobId = "A";
        r.tokyu = 1;
        r.mode = mode;
        r.printerText = mode == rc::ModePdf ? rc::choosePdfPrinter() : "left over";
        r.programFolder = pf.dir();
        r.jobFolder = pf.dir() + "A/";
        return r;
    }
    // The real steps, each call noted; `failAt` names a step made to fail.
    rc::SeikahyouChainSteps recorded(const std::string& failAt = "") {
        rc::SeikahyouChainSteps s;
        s.build = [this, failAt](dao::Database& d, const rc::SeikahyouRequest& rq) {
            calls.push_back("build");
            if (failAt == "build") throw std::runtime_error("builder broke");
            return rc::buildSeikahyouWork(d, rq);
        };
        s.rebuild = [this, failAt](dao::Database& d, const rc::SeikahyouRequest& rq) {
            calls.push_back("rebuild");
            if (failAt == "rebuild") vb::raise(3022, "rebuild failed");
            rc::rebuildPortraitPages(d, rq);
        };
        s.print = [this, failAt](rc::Spreadsheet& app, dao::Database& d, const rc::SeikahyouRequest& rq,
                                 const rc::SeikahyouOutputRequest& o) {
            calls.push_back("print " + std::to_string(o.mode) + " [" + o.printerText + "] " + o.firstDataKubun +
                            (rq.portrait ? " portrait" : " landscape"));
            if (failAt == "print") throw std::runtime_error("driver broke");
            // The landscape sheets are not drawn here; the portrait ones go to the real driver.
            return rq.portrait ? rc::PrintSeikahyou(app, d, rq, o) : rc::OutputResult{};
        };
        return s;
    }
};

// Expected calls with "PDF" standing for the PDF printer's text.
std::vector<std::string> withPdfPrinter(std::vector<std::string> calls) {
    for (std::string& e : calls) {
        const size_t at = e.find("[PDF]");
        if (at != std::string::npos) e.replace(at + 1, 3, rc::choosePdfPrinter());
    }
    return calls;
}

TEST_F(PrintRun, ProjectListOfTheJobAndRouteListByKind) {
    insert("KansokuSeikaData", {{{"JobId", "B"}, {"事業番号", "9 9999999"}, {"路線番号", "09"}, {"SaveOrder", 1}}});
    EXPECT_EQ(rc::seikahyouProjectNumbers(db, "A"), std::vector<std::string>{kProject});
    EXPECT_EQ(rc::seikahyouProjectNumbers(db, "C"), std::vector<std::string>{});
    struct Case {
        K kind;
        std::string project;
        size_t routes;
    };
    // The ellipse form asks with nine characters, the variation form with the whole text.
    for (const Case& c : {Case{K::Daen, std::string(kProject) + " 事業", 5}, Case{K::Hend, std::string(kProject) + " 事業", 0},
                          Case{K::Hend, kProject, 5}, Case{K::Daen, "9 9999999", 0}}) {
        std::vector<std::string> routes = rc::seikahyouRouteNumbers(db, "A", c.kind, c.project);
        EXPECT_EQ(routes.size(), c.routes) << c.project;
        if (c.routes) {
            EXPECT_NE(std::find(routes.begin(), routes.end(), "0102    "), routes.end());
        }
    }
}

// Which steps each button runs: only a printed portrait sheet is paged anew; the printer name
// reaches the driver in PDF mode only; the driver gets the first data kind of the build.
struct ChainCase {
    std::string name;
    K kind;
    int mode;
    bool portrait;
    std::vector<std::string> calls;
};

class Chain : public PrintRun, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(Chain, StepsInOrder) {
    const ChainCase& c = GetParam();
    pdfFile = pf.path(c.name + ".pdf");
    const S r = rc::runSeikahyouOutput(spreadsheet, db, run(c.kind, c.mode, c.portrait, "01000001"), recorded());
    EXPECT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(calls, withPdfPrinter(c.calls));
    EXPECT_FALSE(c.mode != rc::ModePreview && spreadsheet.isOpen());  // print and PDF release the application
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, Chain,
    ::testing::Values(
        ChainCase{"ellipse_portrait_preview", K::Daen, rc::ModePreview, true, {"build", "print 0 [] 0 portrait"}},
        ChainCase{"ellipse_portrait_print", K::Daen, rc::ModePrint, true, {"build", "rebuild", "print 1 [] 0 portrait"}},
        ChainCase{"ellipse_portrait_pdf", K::Daen, rc::ModePdf, true, {"build", "print 2 [PDF] 0 portrait"}},
        ChainCase{"variation_portrait_print", K::Hend, rc::ModePrint, true, {"build", "rebuild", "print 1 [] 0 portrait"}},
        ChainCase{"ellipse_landscape_print", K::Daen, rc::ModePrint, false, {"build", "print 1 [] 0 landscape"}},
        ChainCase{"variation_landscape_pdf", K::Hend, rc::ModePdf, false, {"build", "print 2 [PDF] 0 landscape"}},
        ChainCase{"orthometric_print", K::Seihyou, rc::ModePrint, true, {"build", "print 1 [] 0 landscape"}},
        ChainCase{"single_route_pdf", K::Tanrosen, rc::ModePdf, false, {"build", "print 2 [PDF] 0 landscape"}}),
    testsupport::ByNameMember{});

// A step that fails ends the chain with its message: no later step runs, nothing is printed
// and the application is released.
struct FailCase {
    std::string name;
    K kind;
    int mode;
    bool portrait;
    std::string failAt;
    std::vector<std::string> calls;
    S::Status status;
    std::string title;
    std::string message;
    bool critical;
};

class FailingStep : public PrintRun, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailingStep, StopsTheChainBeforeAnythingIsPrinted) {
    const FailCase& c = GetParam();
    pdfFile = pf.path(c.name + ".pdf");
    const S r =
        rc::runSeikahyouOutput(spreadsheet, db, run(c.kind, c.mode, c.portrait, "01000001"), recorded(c.failAt));
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.title, c.title);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.critical, c.critical);
    EXPECT_EQ(calls, withPdfPrinter(c.calls));
    EXPECT_TRUE(service.printed.empty());
    EXPECT_EQ(service.previews, 0);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(spreadsheet.isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FailingStep,
    ::testing::Values(
        FailCase{"build_throws", K::Hend, rc::ModePrint, true, "build", {"build"}, S::StepFailed, "", "builder broke", true},
        FailCase{"rebuild_ellipse", K::Daen, rc::ModePrint, true, "rebuild", {"build", "rebuild"}, S::StepFailed,
                 "KaiPageCreateSeikaData", "rebuild failed", true},
        FailCase{"rebuild_variation", K::Hend, rc::ModePrint, true, "rebuild", {"build", "rebuild"}, S::StepFailed,
                 "sub_KaiPageCreateSeikaHendData", "rebuild failed", true},
        FailCase{"driver_throws", K::Seihyou, rc::ModePdf, false, "print", {"build", "print 2 [PDF] 0 landscape"},
                 S::Failed, "", "driver broke", false}),
    testsupport::ByNameMember{});

// The work data step fails after the footer rows were written (a work table that lost a
// column): the chain names the step, nothing is printed, and both work tables keep what the
// last whole output left.
TEST_F(PrintRun, RealStepFailureLeavesTheLastWholeWorkTables) {
    const rc::SeikahyouChainSteps steps = recorded();
    ASSERT_TRUE(rc::runSeikahyouOutput(spreadsheet, db, run(K::Tanrosen, rc::ModePrint), steps).ok());
    const auto foot = read("SeikahyouHendFoot", {"路線番号", "DataKubun", "標石番号", "観測者名", "自", "至"});
    const auto data = read("SeikahyouHendData", {"路線番号", "SaveOrder", "Col100", "Col209", "Col210"});
    ASSERT_FALSE(foot.empty());
    ASSERT_FALSE(data.empty());
    db.Execute("ALTER TABLE SeikahyouHendData DROP COLUMN Col210");
    calls.clear();
    pdfFile = pf.path("broken.pdf");
    const S r = rc::runSeikahyouOutput(spreadsheet, db, run(K::Seihyou, rc::ModePdf), steps);
    EXPECT_EQ(r.status, S::StepFailed);
    EXPECT_EQ(r.title, "sub_CreateSeikaSeihyouData");
    EXPECT_TRUE(r.critical);
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(calls, std::vector<std::string>{"build"});
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(spreadsheet.isOpen());
    EXPECT_EQ(read("SeikahyouHendFoot", {"路線番号", "DataKubun", "標石番号", "観測者名", "自", "至"}), foot);
    EXPECT_EQ(read("SeikahyouHendData", {"路線番号", "SaveOrder", "Col100", "Col209"}).size(), data.size());
}

// Nothing to print and a failing driver: the driver's message comes back plainly.
TEST_F(PrintRun, EmptySelectionAndDriverFailureAreTold) {
    rc::SeikahyouRun r = run(K::Daen, rc::ModePdf, true, "07777777");
    pdfFile = pf.path("none.pdf");
    S res = rc::runSeikahyouOutput(spreadsheet, db, r);
    EXPECT_EQ(res.status, S::Empty);
    EXPECT_EQ(res.message, "該当データは存在しません。");
    EXPECT_EQ(res.title, "");
    EXPECT_FALSE(res.critical);
    EXPECT_TRUE(asked.empty());
    // A template missing from the program folder: the driver's failure, the application released.
    QFile::remove(QString::fromStdString(pf.dir() + "rptSeikaHendhyou.json"));
    res = rc::runSeikahyouOutput(spreadsheet, db, run(K::Hend, rc::ModePrint, true, "01000001"));
    EXPECT_EQ(res.status, S::Failed);
    EXPECT_FALSE(res.message.empty());
    EXPECT_FALSE(res.critical);
    EXPECT_TRUE(service.printed.empty());
    EXPECT_FALSE(spreadsheet.isOpen());
}

// The portrait sheets through the real chain: page 1 read back from the PDF, and a printed
// copy on the default printer. A spreadsheet application of the user's is never taken over,
// neither by the preview, nor by the print and PDF outputs that quit their own.
struct PdfCase {
    std::string name;
    K kind;
    std::vector<std::string> lines;  // lines page 1 holds
};

class PortraitPdf : public PrintRun, public ::testing::WithParamInterface<PdfCase> {};

TEST_P(PortraitPdf, PageOneAndTheUsersApplicationUntouched) {
    const PdfCase& c = GetParam();
    sheet::Application users;
    users.addWorkbook();
    users.Visible = true;

    ASSERT_TRUE(rc::runSeikahyouOutput(spreadsheet, db, run(c.kind, rc::ModePreview, true, "01000001")).ok());
    EXPECT_EQ(service.previews, 1);
    ASSERT_TRUE(spreadsheet.isOpen());
    EXPECT_NE(&spreadsheet.app(), &users);
    ASSERT_TRUE(rc::runSeikahyouOutput(spreadsheet, db, run(c.kind, rc::ModePrint, true, "01000001")).ok());
    EXPECT_EQ(service.printed.size(), 1u);
    EXPECT_FALSE(spreadsheet.isOpen());

    pdfFile = pf.path(c.name + ".pdf");
    const S r = rc::runSeikahyouOutput(spreadsheet, db, run(c.kind, rc::ModePdf, true, "01000001"));
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(spreadsheet.isOpen());
    EXPECT_FALSE(users.quitted());
    EXPECT_EQ(users.workbookCount(), 1);
    EXPECT_TRUE(users.Visible);

    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const QString text = reports_test::pdfText(pdfFile);
    QStringList pages = text.split('\f');
    ASSERT_FALSE(pages.isEmpty());
    std::vector<std::string> page1;
    for (QString line : pages[0].split('\n')) {
        line = line.simplified();
        if (!line.isEmpty()) page1.push_back(line.toStdString());
    }
    for (const std::string& l : c.lines)
        EXPECT_NE(std::find(page1.begin(), page1.end(), l), page1.end()) << l;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PortraitPdf,
    ::testing::Values(
        PdfCase{"ellipse", K::Daen,
                {"事業番号 4151015 1級水準測量観測成果表", "路線番号 ( 000001 )", "1-001 10.0000 0.2 10.0002",
                 "230501 1.235 12 1.2340 -1.2350 16 0.3 1.2345", "[合計] 2.500 25", "観測者 YAMADA 山田太郎", "1/1"}},
        PdfCase{"variation", K::Hend,
                {"事業番号 4151015 1級水準測量観測成果表", "路線番号 ( 000001 ) 基準日 2023/04/01",
                 "230501 1.235 12 1.2340 -1.2350 16 0.3 1.2345 0.1 1.2346", "合計 2.500 25", "1/1"}}),
    testsupport::ByNameMember{});

}  // namespace seikahyou_print_test
