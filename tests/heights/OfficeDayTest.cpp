// One office day through every program's core into what the office gets: a pair 1102→1103F,
// 1102→1103B, then 1103B→1104, and a second route 1104→1105→1106 from the junction. Heights
// by hand: 1102 typed 26.4500, 1103F 26.6545, 1103B 26.6549, 1103 their mean 26.6547, 1104
// 26.8547, 1105 26.7047, 1106 26.7747. An orthometric correction of 0.4 mm typed on 1103B→1104
// gives the corrected stage: 1104 26.8551, 1105 26.7051, 1106 26.7751, the pair unchanged.
//
// Each benchmark is one number at each stage, wherever it is read: the levelling save, the
// variation editor, the preliminary report (grid, stored table and printed pages), the
// ellipse set (stored and its printed results table) and the results file of the ellipse
// kind for the observed stage; the orthometric set (stored and printed) and the results file
// of the orthometric kind for the corrected stage. A pair's F and B lines may show their own
// estimates; everywhere else 1103 is its mean.

#include "Legs.h"
#include "Findings.h"
#include "Pending.h"
#include "ShmJob.h"

#include "reports/Support.h"
#include "reports/core/Seikahyou.h"
#include "reports/core/SeikahyouSheet.h"
#include "reports/core/Sokuhou.h"
#include "resultsfile/core/ResultsFile.h"
#include "vb/TextFile.h"

#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace heights {
namespace {

namespace rc = reports::core;
namespace cc = corr::core;

const std::string R1 = "00000101", R2 = "00000201";

Layout officeDay() {
    Layout L;
    L.kind = "0";
    L.grade = 1;
    L.temperatures = true;
    L.previous = Previous::None;
    L.routes = {{R1,
                 {both("1102", "1103F", Role::ShortF, 2045),
                  both("1102", "1103B", Role::ShortB, 2049),
                  both("1103B", "1104", Role::Plain, 2000)}},
                {R2, {both("1104", "1105", Role::Plain, -1500), both("1105", "1106", Role::Plain, 700)}}};
    L.typed = {{R1, "1102", 264500}};
    return L;
}

// A stage's numbers: each benchmark's one height, and the estimates a pair's lines may show.
struct Stage {
    std::map<std::string, std::string> height;                // 1102, 1103 (the mean), 1104, 1105, 1106
    std::map<std::string, std::string> estimate;              // 1103F, 1103B
    std::string of(const std::string& bench) const {
        if (bench == "1103F" || bench == "1103B") return height.at("1103");
        return height.at(bench);
    }
};

const Stage kObserved{{{"1102", "26.4500"}, {"1103", "26.6547"}, {"1104", "26.8547"}, {"1105", "26.7047"},
                       {"1106", "26.7747"}},
                      {{"1103F", "26.6545"}, {"1103B", "26.6549"}}};
const Stage kCorrected{{{"1102", "26.4500"}, {"1103", "26.6547"}, {"1104", "26.8551"}, {"1105", "26.7051"},
                        {"1106", "26.7751"}},
                       {{"1103F", "26.6545"}, {"1103B", "26.6549"}}};

// One place a height was read: where, which benchmark, what it said.
struct Seen {
    std::string where, bench, height;
};

// Places of the office day known not to follow the rules yet, each named by the start of
// its description (stage | where), with the finding (tests/heights/Pending.h); RAVO_HEIGHTS_STRICT=1
// holds them too.
const std::vector<std::pair<std::string, std::string>> kPendingPlaces = {};

bool isPendingPlace(const std::string& off) {
    if (strictRun()) return false;
    for (const auto& [prefix, finding] : kPendingPlaces)
        if (off.rfind(prefix, 0) == 0) return true;
    return false;
}

class OfficeDay : public ShmJobTest {
protected:
    rc::Spreadsheet spreadsheet;
    std::string pdfFile;
    std::vector<Seen> observed, corrected;

    void SetUp() override {
        ShmJobTest::SetUp();
        for (const char* t : {"rptSokuhou.json", "rptSeikahyouYoko.json", "rptSeikaSeihyou.json"})
            reports_test::installTemplate(*pf, t);
        sheet::setPdfFileQuestion([this](const std::string&) { return std::optional<std::string>(pdfFile); });
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        ShmJobTest::TearDown();
    }

    dao::Database open() { return dao::DBEngine::Workspaces(0).OpenDatabase(job.dbPath); }

    static bool noPdfText() { return QStandardPaths::findExecutable("pdftotext").isEmpty(); }

    std::vector<std::string> column(const std::string& sql, const dao::Params& params = {}) {
        dao::Database db = open();
        dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
        std::vector<std::string> out;
        while (!rs.IsEOF()) {
            const vb::Variant v = rs.Fields(0).Value();
            out.push_back(v.isNull() ? std::string() : vb::CStr(v));
            rs.MoveNext();
        }
        rs.Close();
        db.Close();
        return out;
    }

    // Heights a table stores, with the benchmarks of its rows.
    void storedTable(const std::string& table, const std::string& benchColumn, const std::string& heightColumn,
                     const std::string& where, std::vector<Seen>& into) {
        const std::vector<std::string> benches =
            column("SELECT " + benchColumn + " FROM " + table + " ORDER BY 路線番号,SaveOrder");
        const std::vector<std::string> heights =
            column("SELECT " + heightColumn + " FROM " + table + " ORDER BY 路線番号,SaveOrder");
        for (std::size_t i = 0; i < benches.size() && i < heights.size(); ++i)
            into.push_back({where, benches[i], heights[i]});
    }

    // The benchmark lines of printed pages: a line that begins with a benchmark of the day,
    // its heights of four decimals.
    static void printedLines(const std::vector<std::vector<std::string>>& pages, const std::string& where,
                             std::vector<Seen>& into) {
        static const QRegularExpression height(QStringLiteral("^-?\\d+\\.\\d{4}$"));
        static const std::set<std::string> day = {"1102", "1103F", "1103B", "1103", "1104", "1105", "1106"};
        for (const auto& page : pages)
            for (const std::string& line : page) {
                const QStringList tokens = QString::fromStdString(line).split(' ');
                if (tokens.isEmpty() || !day.count(tokens.front().toStdString())) continue;
                // The line's first height of four decimals is the benchmark's.
                bool any = false;
                for (const QString& t : tokens)
                    if (height.match(t).hasMatch()) {
                        into.push_back({where, tokens.front().toStdString(), t.toStdString()});
                        any = true;
                        break;
                    }
                if (!any) into.push_back({where + " (no height printed)", tokens.front().toStdString(), ""});
            }
    }

    // Every reading of a stage against the stage's numbers: the places that are off.
    static std::vector<std::string> offStage(const std::vector<Seen>& seen, const Stage& stage, const std::string& name) {
        std::vector<std::string> off;
        for (const Seen& s : seen) {
            if (s.where.find("no height printed") != std::string::npos) continue;
            const bool pairLine = stage.estimate.count(s.bench) > 0;
            const bool ok = pairLine ? s.height == stage.estimate.at(s.bench) || s.height == stage.height.at("1103")
                                     : s.height == stage.of(s.bench);
            if (!ok)
                off.push_back(name + " | " + s.where + " | " + s.bench + ": expected " +
                              (pairLine ? stage.estimate.at(s.bench) + " or the mean " + stage.height.at("1103")
                                        : stage.of(s.bench)) +
                              ", got " + (s.height.empty() ? "blank" : s.height));
        }
        return off;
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

    // The results file of a correction kind: its benchmark records (P06: the benchmark, its
    // observed height, …, its corrected height).
    void resultsFile(const std::string& kind, const std::string& where, std::vector<Seen>& into) {
        dao::Database db = open();
        const std::string path = pf->path("results" + kind + ".txt");
        const resultsfile::core::Outcome out =
            resultsfile::core::writeResultsFile(db, {"A", kProject, kind, 1, true}, path);
        db.Close();
        ASSERT_EQ(out.status, resultsfile::core::Status::Written) << out.message;
        vb::TextFile f;
        f.openInput(path);
        while (!f.eof()) {
            const std::string line = f.lineInput();
            if (line.rfind("P06,", 0) != 0) continue;
            std::vector<std::string> fields;
            std::size_t at = 0;
            while (at <= line.size()) {
                const std::size_t comma = line.find(',', at);
                fields.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
                if (comma == std::string::npos) break;
                at = comma + 1;
            }
            ASSERT_GE(fields.size(), 6u) << line;
            // The ellipse kind: the height as observed (no ellipse section was computed); the
            // orthometric kind: the corrected height.
            into.push_back({where + " P06", fields[1], kind == "2" ? fields[2] : fields[5]});
        }
    }
};

TEST_F(OfficeDay, EachBenchmarkIsOneNumberAtEachStageEverywhere) {
    const Layout L = officeDay();
    const Model M = modelOf(L);
    // The model itself holds the hand's numbers.
    ASSERT_EQ(fixed4(M.routes[0].pairs.at(0).mean), "26.6547");
    ASSERT_EQ(fixed4(M.routes[0].end), "26.8547");
    ASSERT_EQ(fixed4(M.routes[1].end), "26.7747");

    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? "" : g.problems.front());
    // The benchmarks' printed numbers, as the office registers them.
    ravo::test::ProgramFolder::insertRows(job.dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"},
                                          {{"A", "1102", "1102"}, {"A", "1103F", "1103F"}, {"A", "1103B", "1103B"},
                                           {"A", "1104", "1104"}, {"A", "1105", "1105"}, {"A", "1106", "1106"}});

    // The project's era and year, which the results file's head needs.
    {
        dao::Database db = open();
        db.Execute("UPDATE ComJigyoBangoMst SET 事業番号B = '5', 事業番号C = '8', 地区名漢字 = '東京地区'");
        db.Close();
    }
    // The levelling save: route ends and the junction.
    for (const StoredRow& s : g.levelled) {
        if (s.end == "-1") observed.push_back({"levelling save, route end 中数", s.bench, fixed4(unitsOf(s.mean))});
        if (s.route == R2 && s.order == 1) observed.push_back({"levelling save, junction 標高", s.bench, fixed4(unitsOf(s.height))});
    }
    // The variation editor, the variation book and the preliminary report grids.
    p.variation(L, M, g);
    p.variationBook(L, g);
    p.preliminary(L, g);
    for (const Reading& rd : g.readings)
        for (const Line& l : rd.lines)
            observed.push_back({rd.reader + (l.mean ? " (mean line)" : ""), l.bench, blank(l.height) ? "" : fixed4(unitsOf(l.height))});

    // The preliminary report of each route: saved, then printed.
    for (const std::string& route : {R1, R2}) {
        SCOPED_TRACE("route " + route);
        dao::Database db = open();
        {
            long first = 0, last = 0;
            for (const StoredRow& s : g.levelled)
                if (s.route == route) {
                    if (first == 0) first = s.order;
                    last = s.order;
                }
            trend::PrSelection sel{"0:", kProject, route, first, last};
            trend::PrState st;
            st.tokyu = 1;
            st.useTemperature = true;
            trend::PrGrid grid;
            Common::Message m;
            ASSERT_TRUE(ravo::test::took(trend::loadNewReport(db, job, sel, st, grid), m)) << m.text;
            st.sokuhouNo = "1";
            st.kansokuNen = "2026";
            st.kansokuZennen = "2016";
            ASSERT_TRUE(ravo::test::took(trend::saveReport(db, job, grid, st), m)) << m.text;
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
        if (!noPdfText()) printedLines(reports_test::pdfPages(pdfFile), "preliminary report printed " + route, observed);
    }
    storedTable("KansokuData", "標石番号", "標高", "preliminary report stored (KansokuData)", observed);

    // The correction program: each route's ellipse set loaded and saved; the orthometric set of
    // route 1 with 0.4 mm typed on 1103B→1104, then route 2's from route 1's end.
    {
        dao::Database db = open();
        const cc::Formats f(1);
        std::string previous;
        for (const std::string& route : {R1, R2}) {
            const cc::SetKey key{"A", kProject, route, "0"};
            vb::TextGrid g1, g2, o;
            cc::ellipse::initGrids(g1, g2);
            cc::ellipse::load(db, key, f, g1);
            cc::ellipse::save(db, key, g1, g2);
            cc::ortho::initGrid(o);
            cc::ortho::load(db, key, previous, f, o);
            if (route == R1) {
                int row = 0;
                for (int r = 1; r + 1 < o.Rows() && row == 0; ++r)
                    if (o.at(r, cc::ortho::BM) == "1103B" && o.at(r + 1, cc::ortho::BM).empty()) row = r + 1;
                ASSERT_NE(row, 0) << "no interval below 1103B in the orthometric set";
                o.set(row, cc::ortho::CORR, "4");
                cc::ortho::recompute(o, row, f);
            }
            for (int r = 1; r < o.Rows(); ++r)
                if (!o.at(r, cc::ortho::BM).empty())
                    corrected.push_back({"orthometric set on screen", o.at(r, cc::ortho::BM), o.at(r, cc::ortho::RESULT)});
            cc::ortho::save(db, key, o);
            previous = route;
        }
        db.Close();
    }
    storedTable("KansokuSeikaDataDaen", "標石番号", "標高", "ellipse set stored", observed);
    storedTable("KansokuSeikaDataSeihyou", "水準点番号", "標高", "orthometric set stored", corrected);

    // The results tables of both kinds, printed.
    struct Table {
        const char* name;
        rc::SeikahyouKind kind;
        std::vector<Seen>* into;
    };
    for (const Table& t : {Table{"ellipse", rc::SeikahyouKind::Daen, &observed},
                           Table{"orthometric", rc::SeikahyouKind::Seihyou, &corrected}}) {
        rc::SeikahyouRequest rq;
        rq.kind = t.kind;
        rq.jobId = "A";
        rq.tokyu = 1;
        rq.projectText = kProject;
        rc::SeikahyouOutputRequest out;
        out.mode = rc::ModePdf;
        out.printerText = rc::choosePdfPrinter();
        out.programFolder = pf->dir();
        out.jobFolder = pf->dir() + "A/";
        pdfFile = pf->path(std::string(t.name) + ".pdf");
        dao::Database db = open();
        const rc::OutputResult r = rc::outputSeikahyou(spreadsheet, db, rq, out);
        db.Close();
        ASSERT_TRUE(r.ok()) << r.message;
        if (!noPdfText())
            printedLines(reports_test::pdfPages(pdfFile), std::string(t.name) + " results table printed", *t.into);
    }

    // The results file: the ellipse kind for the observed stage, the orthometric kind for the
    // corrected one (the benchmark records' corrected heights).
    resultsFile("2", "results file (ellipse)", observed);
    resultsFile("1", "results file (orthometric)", corrected);

    if (std::getenv("RAVO_HEIGHTS_DUMP")) {
        for (const Seen& s : observed) std::printf("observed  | %s | %s | %s\n", s.where.c_str(), s.bench.c_str(), s.height.c_str());
        for (const Seen& s : corrected) std::printf("corrected | %s | %s | %s\n", s.where.c_str(), s.bench.c_str(), s.height.c_str());
    }
    std::vector<std::string> off = offStage(observed, kObserved, "observed");
    for (const std::string& o : offStage(corrected, kCorrected, "corrected")) off.push_back(o);
    std::string held, pending;
    for (const std::string& o : off) (isPendingPlace(o) ? pending : held) += o + "\n";
    EXPECT_TRUE(held.empty()) << held;
    if (!pending.empty() && !HasFailure())
        GTEST_SKIP() << "places not yet on the one walk (RAVO_HEIGHTS_STRICT=1 holds them):\n" << pending;
}

}  // namespace
}  // namespace heights
