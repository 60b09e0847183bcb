// The print jobs of every report of RAVOPRINT as the print system receives them: each report
// printed on the default printer of a fake print service, behind the real output service, and
// the job's title read from it. A job carries the report's name and what it was printed for
// (project, route, book, job), never only its template's name.

#include "HensaFixture.h"
#include "SeikahyouSheetFixture.h"
#include "SokuhouFixture.h"
#include "reports/core/DaenHoseichiHyou.h"
#include "reports/core/HendHoseiHyou.h"
#include "reports/core/HendKnsb.h"
#include "reports/core/HensaHyou.h"
#include "reports/core/SeidoKanri.h"
#include "sheet/Print.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace job_titles_test {

namespace rc = reports::core;
using Row = std::map<std::string, vb::Variant>;
// The OneReport jobs are stored under this number. The expected titles show it in two ways: the
// calculation and deviation tables leave out the leading "1 " (事業番号 4151015), while the
// accuracy-control sheet and the covers keep it (事業番号 1 4151015).
const char* const kProject = "1 4151015";

// A print service with one queue, its default, that takes every job and keeps its title.
struct FakePrintSystem : sheet::PrintSystem {
    // Holds copies of the strings and just the count of the pages, so nothing here refers to the
    // caller's pages once submit has returned.
    struct Job {
        std::string printer, title;
        size_t pages;
    };
    // In the order submitted. A report sent in two parts would leave two entries, which the test
    // refuses.
    std::vector<Job> jobs;
    bool available() override { return true; }
    std::vector<std::string> printers() override { return {"Office_Laser"}; }
    // Has to be a name that printers() lists; the test compares the recorded printer with it.
    std::string defaultPrinter() override { return "Office_Laser"; }
    bool acceptsJobs(const std::string&, std::string&) override { return true; }
    // Records the job and returns an empty string, with which the cases expect the print to report
    // ok().
    std::string submit(const std::string& printer, const std::vector<sheet::Page>& pages,
                       const std::string& title) override {
        jobs.push_back({printer, title, pages.size()});
        return {};
    }
};

// A fixture of the report tests used outside the test framework's own run: set up, used and
// torn down by one case.
template <class Fixture>
struct Use : Fixture {
    // The test framework never runs these objects, so the constructor does the set-up itself. The
    // fixture part is already built at this point, and its SetUp is called by qualified name.
    Use() { Fixture::SetUp(); }
    // Runs while the fixture's members still exist. In the cases below the object is a temporary
    // of the return statement, so the job is torn down after its result is made but before the
    // test looks at the title; the recorded jobs live in JobTitles and outlast it.
    ~Use() override { Fixture::TearDown(); }
    // TestBody is pure virtual in testing::Test; without this override no object of Use could be
    // made.
    void TestBody() override {}
};

// The results tables on the fixture job of their tests.
struct Results : seikahyou_test::SeikahyouSheet {
    // A portrait table is asked for one route, and its title then carries 路線 01000001; the
    // landscape titles have no route part.
    rc::OutputResult print(rc::SeikahyouKind kind, bool portrait) {
        return rc::outputSeikahyou(spreadsheet, db, request(kind, portrait, portrait ? "01000001" : ""),
                                   output(rc::ModePrint));
    }
};

// A preliminary report of fifteen rows.
struct Preliminary : sokuhou_test::SokuhouJob {
    // This print() hides the one of the base class, so the call below has to name SokuhouJob. The
    // rows are added first because chain() is evaluated only when the print is called.
    rc::OutputResult print() {
        addReport(sokuhou_test::ordinaryRows(15));
        return SokuhouJob::print(chain(), rc::ModePrint);
    }
};

// The other reports, each on a job of its own made with the report's template.
struct OneReport : reports_test::JobSheetFixture {
    // Opens nothing: each method below opens a job with the template its own report needs, so an
    // object serves one report. TearDown stays the inherited one.
    void SetUp() override {}

    rc::OutputResult ellipseAmounts() {
        openJob("rptDaenHoseichiHyou.json");
        pf.insertRows(dbPath, "DaenHoseiChiHyouData", reports_test::kSectionColumns,
                      reports_test::sections("A", kProject, "01234567", 3));
        // Both builders are given the database and no rows, so the sections must be stored before
        // them, and the print comes after both.
        rc::CreateDaenHoseiChiHyouRpt(db, "A", kProject);
        rc::CreateDaneHoseiChiHyouCap(db);
        return rc::fnc_PrintDaenHoseichiHyou(spreadsheet, db, rc::ModePrint, "", kProject, pf.dir());
    }
    // The route is given as 01234567 to the insert, the builder and the print alike, yet the title
    // expected for it reads 路線 234567, without the first two digits.
    rc::OutputResult variationComputation() {
        openJob("rptHendoHoseiKeisan.json");
        reports_test::insertHendRoute(dbPath, {reports_test::hendOrdinary(1), reports_test::hendOrdinary(2)}, "A",
                                      kProject, "01234567", vb::Variant("2023/04/01"));
        rc::sub_CreateHendHoseiChiHyouRpt(db, "A", 1, kProject, "01234567");
        return rc::fnc_PrintHendHoseichiHyou(spreadsheet, db, rc::ModePrint, "", kProject, "01234567", "###0.0000",
                                             pf.dir());
    }
    rc::OutputResult observerDeviations() {
        openJob("rptKansokuHensaHyou.json");
        hensa_test::saveKansoku(db, "A", hensa_test::KansokuSet{});
        // The choice has to name the table that a default KansokuSet saves. Its third field is the
        // table number, the 1 that ends the expected title in 偏差表 1.
        const rc::KansokuChoice choice{kProject, "1", "1", 0};
        rc::buildKansokushaWorkTables(db, "A", choice);
        return rc::fnc_Print_KansokushaHensahyou(spreadsheet, db, choice, 1, rc::ModePrint, "", pf.dir());
    }
    rc::OutputResult wholeLineDeviations() {
        openJob("rptHensaZensen.json");
        hensa_test::saveZensen(db, "A", 3);
        rc::buildZensenWorkTables(db, "A", kProject);
        return rc::fnc_Print_ZensenHensahyou(spreadsheet, db, kProject, rc::ModePrint, "", pf.dir());
    }

    // Three rows of variation book 1 of a kind, with their display numbers.
    void addBook(rc::KnsbKind kind) {
        // The kind decides both the table the rows go to and the columns they carry.
        const bool observed = kind == rc::KnsbKind::Observed;
        for (int k = 1; k <= 3; ++k) {
            // The figures agree with each other: for k = 1 the height now is 11.1000 and the one
            // before 11.1010, a difference of -0.0010, which is the variation -1.0 in thousandths.
            Row r{{"JobId", "A"}, {"変動観測簿No", "1"}, {"SaveOrder", k}, {"水準点番号", "BM" + std::to_string(k)},
                  {"事業番号", kProject}, {"路線番号", "R-000001"}, {"都道府県", "県"},
                  {"今回観測成果", std::to_string(10 + k) + ".1000"}, {"前回観測成果", std::to_string(10 + k) + ".1010"},
                  {"今回中数", "0.1000"}, {"変動量", "-1.0"}, {"今回観測日付", "2024/05/01"},
                  {"前回観測日付", "2019/05/01"}};
            // The two tables split the place name differently: one column 郡市町 for the observed
            // kind, 郡市 and 町村 for the other. The correction columns belong to the results kind
            // alone.
            if (observed) {
                r["郡市町"] = "町";
                r["前回中数"] = "0.2000";
            } else {
                r["郡市"] = "郡";
                r["町村"] = "村";
                r["観測比高"] = "1.1000";
                r["正標高補正値"] = "0.0001";
                r["正標高補正結果"] = "9.1000";
                r["補正値フラグ"] = "0";
            }
            // One pass over the map fills both lists, so each value keeps the place of its column.
            // The map's sorted order does not matter, since the insert names its columns.
            std::vector<std::string> columns;
            std::vector<vb::Variant> values;
            for (const auto& [c, v] : r) {
                columns.push_back(c);
                values.push_back(v);
            }
            pf.insertRows(dbPath, observed ? "HendokansokuboData" : "KansokuSeikaDataHKSNB", columns, {values});
            // The display number is tied to the row by the same BM number: BM1 shows as D1.
            pf.insertRows(dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"},
                          {{"A", "BM" + std::to_string(k), "D" + std::to_string(k)}});
        }
    }
    // The job is opened before addBook, which writes to its database, and the work rows are built
    // before the print. Book 1 is chosen here, but the expected title gives the project and not
    // the book.
    rc::OutputResult variationBook(rc::KnsbKind kind) {
        openJob(kind == rc::KnsbKind::Observed ? "rptHendKnsb.json" : "rptSeikHendKnsb.json");
        addBook(kind);
        rc::buildKnsbWorkRows(db, kind, "A", "1", 0, "###0.0000");
        return rc::fnc_Print_HendKnsb(spreadsheet, db, kind, rc::ModePrint, "", 0, pf.dir());
    }
    // Unlike the calculation book, the diagram's expected title ends in the book number and names
    // no project.
    rc::OutputResult variationDiagram(rc::KnsbKind kind) {
        const bool observed = kind == rc::KnsbKind::Observed;
        openJob(observed ? "変動図（観測）.json" : "観測変動図.json");
        addBook(kind);
        rc::buildKnsbGraph(db, kind, "A", "1", 0, "###0.0000");
        rc::KnsbDiagramRequest rq;
        rq.kind = kind;
        rq.jobId = "A";
        rq.bookNo = "1";
        // No separator is put between the two parts, so pf.dir() has to end with one.
        rq.jobFolder = pf.dir() + "A\\";
        rq.programFolder = pf.dir();
        rq.hendoMin = "-30";
        rq.hyokoMin = "0";
        // The same format that buildKnsbGraph was given above.
        rq.heightFormat = "###0.0000";
        rq.mode = rc::ModePrint;
        return rc::fnc_Print_Hendouzu2(spreadsheet, db, rq);
    }
    rc::OutputResult accuracyControl() {
        openJob("地域図精度管理.json");
        pf.insertRows(dbPath, "wSeidoKanri", {"JobId", "事業番号", "作業名", "閉合差", "許容範囲"},
                      {{"A", kProject, "房総地区水準測量", "3.2", "7.0"}});
        pf.insertRows(dbPath, "ComJigyoBangoMst", {"JobId", "事業番号", "地区名漢字"}, {{"A", kProject, "房総"}});
        return rc::seidoSheetOutput(spreadsheet, db, kProject, "テスト測量株式会社", context(rc::ModePrint));
    }
    // Fills the tables of all four covers whatever the kind, so the cases differ in the kind
    // alone: 0 is the field book cover, 1 the attachment of the preliminary report, 2 the results
    // cover and 3 its back.
    rc::OutputResult cover(int kind) {
        openJob("地域図.json");
        // Shared by the two cover tables below. Names and values are matched by position, so a
        // column added here needs its value at the same place.
        const std::vector<std::string> columns = {"JobId", "事業番号", "地区名", "等級名", "会社名", "作業経費",
                                                  "観測年度", "観測期間From", "観測期間To"};
        const std::vector<vb::Variant> values = {"A", kProject, "房総", "一等", "テスト測量", "100万円", "令和５年度",
                                                 "2023/04/01", "2023/09/30"};
        pf.insertRows(dbPath, "wShuboHyousi", columns, {values});
        pf.insertRows(dbPath, "wSeikahyouHyousi", columns, {values});
        pf.insertRows(dbPath, "wSokuhouBessi", {"JobId", "事業番号", "地区名", "観測年度", "不動点名"},
                      {{"A", kProject, "房総", "０５", "BM不動1"}});
        pf.insertRows(dbPath, "wSeikahyouUra", {"JobId", "事業番号", "作業経費", "作業目的", "作業結果", "縮尺"},
                      {{"A", kProject, "120万円", "地盤沈下", "環閉合", "25000"}});
        pf.insertRows(dbPath, "EditData", {"JobId", "鎖部No", "事業番号", "路線番号", "GroupCount"},
                      {{"A", "0001-001", kProject, "01234567", 1}});
        return rc::coverSheetOutput(spreadsheet, db, kind, kProject, context(rc::ModePrint));
    }
};

// The print is held as a function so that no job is opened while the cases are being registered;
// the fixture is made only when the test calls it, with the fake service already in place.
struct TitleCase {
    std::string name;
    std::function<rc::OutputResult()> print;
    std::string title;
};

// The system is declared before the service, which is constructed from it, and is destroyed after
// it. The output service is set globally, so TearDown clears the pointer before the member it
// points to is gone. Each case gets a new fixture and starts with no jobs.
class JobTitles : public ::testing::TestWithParam<TitleCase> {
protected:
    FakePrintSystem system;
    sheet::QtOutputService service{system};
    void SetUp() override { sheet::setOutputService(&service); }
    void TearDown() override { sheet::setOutputService(nullptr); }
};

TEST_P(JobTitles, NameTheReportAndWhatItWasPrintedFor) {
    const TitleCase& c = GetParam();
    const rc::OutputResult r = c.print();
    ASSERT_TRUE(r.ok()) << r.message;
    // Stops the test here unless there is exactly one job, as the checks below read jobs[0].
    ASSERT_EQ(system.jobs.size(), 1u);
    EXPECT_EQ(system.jobs[0].printer, "Office_Laser");
    EXPECT_GT(system.jobs[0].pages, 0u);
    EXPECT_EQ(system.jobs[0].title, c.title);
}

using K = rc::SeikahyouKind;
using rc::KnsbKind;

// The titles are written out in full and compared exactly, spaces and full-width characters
// included, so a change in a report's title has to be made here too.
INSTANTIATE_TEST_SUITE_P(
    Reports, JobTitles,
    ::testing::Values(
        TitleCase{"preliminary", [] { return Use<Preliminary>().print(); }, "速報 1 4151015 01020304 5"},
        TitleCase{"orthometric_results", [] { return Use<Results>().print(K::Seihyou, false); },
                  "成果表(正標高補正) 事業番号 4151015 ジョブ A"},
        TitleCase{"ellipse_results_landscape", [] { return Use<Results>().print(K::Daen, false); },
                  "成果表(楕円補正) 事業番号 4151015 ジョブ A"},
        TitleCase{"ellipse_results_portrait", [] { return Use<Results>().print(K::Daen, true); },
                  "成果表(楕円補正) 事業番号 4151015 路線 01000001 ジョブ A"},
        TitleCase{"variation_results_landscape", [] { return Use<Results>().print(K::Hend, false); },
                  "成果表(変動補正) 事業番号 4151015 ジョブ A"},
        TitleCase{"variation_results_portrait", [] { return Use<Results>().print(K::Hend, true); },
                  "成果表(変動補正) 事業番号 4151015 路線 01000001 ジョブ A"},
        TitleCase{"single_route_results", [] { return Use<Results>().print(K::Tanrosen, false); },
                  "成果表(単路線閉合差補正) 事業番号 4151015 ジョブ A"},
        TitleCase{"ellipse_amounts", [] { return Use<OneReport>().ellipseAmounts(); }, "楕円補正量の計算 事業番号 4151015"},
        TitleCase{"variation_computation", [] { return Use<OneReport>().variationComputation(); },
                  "変動補正計算 事業番号 4151015 路線 234567"},
        TitleCase{"observer_deviations", [] { return Use<OneReport>().observerDeviations(); },
                  "観測者毎の１ｋｍ当たりの標準偏差 事業番号 4151015 偏差表 1"},
        TitleCase{"whole_line_deviations", [] { return Use<OneReport>().wholeLineDeviations(); },
                  "全線の１ｋｍ当たりの標準偏差 事業番号 4151015"},
        TitleCase{"observed_variation_book", [] { return Use<OneReport>().variationBook(KnsbKind::Observed); },
                  "変動量計算簿(観測) 事業番号 4151015"},
        TitleCase{"observed_variation_diagram", [] { return Use<OneReport>().variationDiagram(KnsbKind::Observed); },
                  "変動図(観測) 1"},
        TitleCase{"results_variation_book", [] { return Use<OneReport>().variationBook(KnsbKind::Results); },
                  "変動量計算簿(成果) 事業番号 4151015"},
        TitleCase{"results_variation_diagram", [] { return Use<OneReport>().variationDiagram(KnsbKind::Results); },
                  "変動図(成果) 1"},
        TitleCase{"accuracy_control", [] { return Use<OneReport>().accuracyControl(); },
                  "精度管理表 事業番号 1 4151015 ジョブ A"},
        TitleCase{"field_book_cover", [] { return Use<OneReport>().cover(0); },
                  "観測略図(観測手簿表紙) 事業番号 1 4151015 ジョブ A"},
        TitleCase{"preliminary_attachment", [] { return Use<OneReport>().cover(1); },
                  "観測地域図(速報別紙) 事業番号 1 4151015 ジョブ A"},
        TitleCase{"results_cover", [] { return Use<OneReport>().cover(2); },
                  "観測略図(観測成果表表紙) 事業番号 1 4151015 ジョブ A"},
        TitleCase{"results_cover_back", [] { return Use<OneReport>().cover(3); },
                  "観測路線図(観測成果表表紙裏) 事業番号 1 4151015 ジョブ A"}),
    testsupport::ByNameMember{});

}  // namespace job_titles_test
