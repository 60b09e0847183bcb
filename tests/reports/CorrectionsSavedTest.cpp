// Results tables and the results file of a levelled two-route job (a pair, then a second route
// going on from the first's end) where no route, the first route only, or both routes have the
// kind's correction saved, read back as the user gets them: the printed pages from the PDF and
// the results file as written. No benchmark stands at two heights on the pages; a route
// without its correction prints no height, correction or result (and the file leaves them
// blank); a table with nothing saved is refused; the route distances count the pair once, the
// same on the page and in the file. A long pair's mean line prints its set's distance and
// setups on every kind.

#include "fieldbook/LayoutSupport.h"
#include "reports/LayoutCorrections.h"
#include "corr/ClosureSupport.h"

#include "Support.h"
#include "reports/core/Seikahyou.h"
#include "reports/core/SeikahyouRowsText.h"
#include "reports/core/SeikahyouSheet.h"
#include "reports/core/Sokuhou.h"
#include "support/Notices.h"
#include "trend/core/Prelim.h"
#include "resultsfile/core/ResultsFile.h"
#include "shared/RouteWalk.h"
#include "support/CaseNames.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace corrections_saved_test {

namespace rc = reports::core;
namespace rf = resultsfile::core;
using fblayouts::kProject;
using fblayouts::Stored;
using layout_corrections::kRoutes;

// Which routes have the correction saved.
enum class Saved { None, First, Both };

struct Case {
    std::string name;
    rc::SeikahyouKind kind;
    Saved saved;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The results file's correction kind of a table kind.
std::string fileKind(rc::SeikahyouKind k) {
    switch (k) {
    case rc::SeikahyouKind::Seihyou: return "1";
    case rc::SeikahyouKind::Daen: return "2";
    case rc::SeikahyouKind::Hend: return "3";
    default: return "4";
    }
}

// The observed sections of each route in metres (the pair's legs 301 and 304 count 303) and
// the distance each route counts: 1200 + 303 + 250 and 400 + 120 metres.
const std::map<std::string, std::vector<const char*>> kSections = {
    {"00010001", {"1200", "301", "304", "250"}},
    {"00010002", {"400", "120"}},
};
const std::map<std::string, std::string> kRouteKm = {{"00010001", "1.753"}, {"00010002", "0.520"}};

// The height every saved correction gives a row: the height the walk of the levelled rows
// shows there 1.3 mm up, so that a corrected height and an uncorrected one of the same
// benchmark differ on the page.
std::string corrected(double shown) {
    char s[32];
    std::snprintf(s, sizeof s, "%.4f", std::round((shown + 0.0013) * 10000) / 10000);
    return s;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    for (const QString& w : QString::fromStdString(line).split(' ', Qt::SkipEmptyParts)) out.push_back(w.toStdString());
    return out;
}
bool isNumber(const std::string& w) {
    static const QRegularExpression number(QStringLiteral("^[-+]?\\d+(\\.\\d+)?$"));
    return number.match(QString::fromStdString(w)).hasMatch();
}
bool isHeight(const std::string& w) {
    static const QRegularExpression height(QStringLiteral("^-?\\d+\\.\\d{4}$"));
    return height.match(QString::fromStdString(w)).hasMatch();
}

class CorrectionsSaved : public fblayouts::LayoutJob {
protected:
    rc::Spreadsheet spreadsheet;
    std::string pdfFile;
    std::vector<Stored> rows;

    void SetUp() override {
        LayoutJob::SetUp();
        for (const char* t : {"rptSokuhou.json", "rptSeikahyouYoko.json", "rptSeikaHendhyouYoko.json",
                              "rptSeikaSeihyou.json", "rptSeikaTanrosen.json", "rptSeikahyou.json",
                              "rptSeikaHendhyou.json"})
            reports_test::installTemplate(*pf, t);
        sheet::setPdfFileQuestion([this](const std::string&) { return std::optional<std::string>(pdfFile); });
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        LayoutJob::TearDown();
    }

    // The layout levelled, its sections' distances set, every benchmark registered with its
    // printed number (the benchmark itself).
    void levelled(const fblayouts::LayoutCase& c, bool setDistances,
                  const std::map<std::string, std::vector<const char*>>& sections = kSections) {
        addProject(c);
        level(c);
        if (::testing::Test::HasFatalFailure()) return;
        rows = stored();
        dao::Database db = open();
        std::map<std::string, std::size_t> next;
        std::vector<std::vector<vb::Variant>> numbers;
        std::set<std::string> seen;
        for (const Stored& s : rows) {
            if (seen.insert(s.bench).second) numbers.push_back({"A", s.bench, s.bench});
            if (!setDistances || s.date.empty() || s.end == "-1") continue;
            const std::vector<const char*>& d = sections.at(s.route);
            std::size_t& k = next[s.route];
            ASSERT_LT(k, d.size()) << s.route << " " << s.bench;
            db.Execute("UPDATE KansokuSeikaData SET 距離 = ? WHERE 路線番号 = ? AND SaveOrder = ?",
                       dao::Params{vb::Variant(d[k++]), vb::Variant(s.route), vb::Variant(s.order)});
        }
        // The results file's head needs the project's year.
        db.Execute("UPDATE ComJigyoBangoMst SET 事業番号B = '4', 事業番号C = '30'");
        db.Close();
        ravo::test::ProgramFolder::insertRows(job.dbPath, "HyousekiNo", {"JobId", "標石番号", "標石番号Dum"}, numbers);
    }

    // The kind's correction of a route saved as the correction program leaves it: a row for
    // every result row, the benchmark's corrected height, the correction and the result.
    // The walk of the levelled rows.
    routewalk::Walk levelledWalk() const {
        std::vector<routewalk::Row> walkRows;
        for (const Stored& s : rows)
            walkRows.push_back(routewalk::Row::stored(s.route, s.bench, s.date, s.mean, "0", s.height, s.end));
        routewalk::Options opt;
        opt.grade = tokyu();
        return routewalk::Walk(walkRows, opt);
    }

    // `variation` is the variation correction saved for every section (m), added to its result.
    void saveCorrection(rc::SeikahyouKind kind, const std::string& route, double variation = 0) {
        std::vector<std::vector<vb::Variant>> out;
        std::vector<std::string> cols;
        const routewalk::Walk walk = levelledWalk();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Stored& s = rows[i];
            if (s.route != route) continue;
            const std::optional<double> shown = walk.shown(i);
            ASSERT_TRUE(shown.has_value()) << s.route << " " << s.bench;
            const vb::Variant height(corrected(*shown));
            const vb::Variant base[] = {vb::Variant("A"), vb::Variant(kProject), vb::Variant(route),
                                        vb::Variant("0"), vb::Variant(s.order), vb::Variant(s.bench)};
            std::vector<vb::Variant> r(std::begin(base), std::end(base));
            switch (kind) {
            case rc::SeikahyouKind::Daen:
                cols = {"楕円補正値", "標高", "楕円補正結果"};
                r.insert(r.end(), {vb::Variant("1.3"), height, height});
                break;
            case rc::SeikahyouKind::Seihyou:
                cols = {"正標高補正数", "標高", "正標高結果"};
                r.insert(r.end(), {vb::Variant("13"), height, s.mean.empty() ? vb::Null : vb::Variant(s.mean)});
                break;
            case rc::SeikahyouKind::Tanrosen:
                cols = {"単路線補正数", "標高", "単路線補正結果"};
                r.insert(r.end(), {vb::Variant("13"), height, height});
                break;
            case rc::SeikahyouKind::Hend:
                cols = {"変動補正量", "変動補正結果", "基準観測日"};
                if (s.mean.empty()) {
                    r.insert(r.end(), {vb::Null, vb::Null, vb::Variant("2026/04/01")});
                } else {
                    char amount[32], result[32];
                    std::snprintf(amount, sizeof amount, "%.4f", variation);
                    std::snprintf(result, sizeof result, "%.4f", std::stod(s.mean) + variation);
                    r.insert(r.end(), {vb::Variant(amount), vb::Variant(result), vb::Variant("2026/04/01")});
                }
                break;
            }
            out.push_back(r);
        }
        const bool byPoint = kind == rc::SeikahyouKind::Seihyou || kind == rc::SeikahyouKind::Tanrosen;
        std::vector<std::string> names = {"JobId", "事業番号", "路線番号", "DataKubun", "SaveOrder",
                                          byPoint ? "水準点番号" : "標石番号"};
        names.insert(names.end(), cols.begin(), cols.end());
        const char* table = kind == rc::SeikahyouKind::Daen      ? "KansokuSeikaDataDaen"
                            : kind == rc::SeikahyouKind::Hend    ? "KansokuSeikaDataHend"
                            : kind == rc::SeikahyouKind::Seihyou ? "KansokuSeikaDataSeihyou"
                                                                 : "KansokuSeikaDataTanrosen";
        ravo::test::ProgramFolder::insertRows(job.dbPath, table, names, out);
    }

    rc::SeikahyouRequest request(rc::SeikahyouKind kind) const {
        rc::SeikahyouRequest rq;
        rq.kind = kind;
        rq.jobId = "A";
        rq.tokyu = tokyu();
        rq.projectText = kProject;
        return rq;
    }

    // The landscape table of the whole project as printed, page by page.
    std::vector<std::vector<std::string>> printed(rc::SeikahyouKind kind, const std::string& name,
                                                  const std::string& portraitRoute = {}) {
        pdfFile = pf->path(name + ".pdf");
        dao::Database db = open();
        layout_corrections::printResultsTable(spreadsheet, db, kind, !portraitRoute.empty(), tokyu(), portraitRoute,
                                              pf->dir());
        db.Close();
        auto pages = reports_test::pdfPages(pdfFile);
        if (qEnvironmentVariableIsSet("RAVO_DUMP_PAGES"))
            for (const auto& p : pages) {
                std::printf("---- page\n");
                for (const auto& l : p) std::printf("%s\n", l.c_str());
            }
        return pages;
    }

    // The results file's lines (its records are ASCII but for names and places).
    rf::Outcome file(rc::SeikahyouKind kind, std::vector<std::string>& lines) {
        const std::string path = pf->path("results.txt");
        QFile::remove(QString::fromStdString(path));
        rf::Request r;
        r.jobId = "A";
        r.project = kProject;
        r.kind = fileKind(kind);
        r.grade = tokyu();
        dao::Database db = open();
        const rf::Outcome o = rf::writeResultsFile(db, r, path);
        db.Close();
        lines.clear();
        QFile f(QString::fromStdString(path));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& l : f.readAll().split('\n'))
                if (!l.trimmed().isEmpty()) lines.push_back(l.trimmed().toStdString());
        return o;
    }
};

// ---- saved for none, one or both routes ----

class SavedRoutes : public CorrectionsSaved, public ::testing::WithParamInterface<Case> {};

TEST_P(SavedRoutes, PrintOnlyWhatWasSaved) {
    const Case& c = GetParam();
    levelled(fblayouts::pairThenJunction(), true);
    if (HasFatalFailure()) return;
    if (c.saved != Saved::None) saveCorrection(c.kind, kRoutes[0]);
    if (c.saved == Saved::Both) saveCorrection(c.kind, kRoutes[1]);

    std::vector<std::string> fileLines;
    const rf::Outcome fo = file(c.kind, fileLines);
    if (c.saved == Saved::None) {
        // Nothing computed: the print form and the file both refuse, naming the correction.
        dao::Database db = open();
        EXPECT_FALSE(rc::seikahyouCorrectionSaved(db, request(c.kind)));
        db.Close();
        EXPECT_NE(rc::seikahyouNoCorrectionMessage(request(c.kind)).find(rc::seikahyouCorrectionName(c.kind)),
                  std::string::npos);
        EXPECT_EQ(fo.status, rf::Status::Failed);
        EXPECT_EQ(fo.message, rf::missingCorrectionMessage(fileKind(c.kind)));
        return;
    }
    {
        dao::Database db = open();
        EXPECT_TRUE(rc::seikahyouCorrectionSaved(db, request(c.kind)));
        // A portrait sheet prints one route: refused for a route without its correction.
        if (c.kind == rc::SeikahyouKind::Daen || c.kind == rc::SeikahyouKind::Hend) {
            for (const std::string route : kRoutes) {
                rc::SeikahyouRequest rq = request(c.kind);
                rq.portrait = true;
                rq.routeText = route;
                EXPECT_EQ(rc::seikahyouCorrectionSaved(db, rq), c.saved == Saved::Both || route == kRoutes[0])
                    << route;
            }
        }
        db.Close();
    }
    ASSERT_EQ(fo.status, rf::Status::Written) << fo.message;

    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const auto pages = printed(c.kind, c.name);
    ASSERT_FALSE(pages.empty());

    // Each benchmark's lines, route by route in order (a line opens with the benchmark's number).
    std::vector<std::string> all;
    for (const auto& p : pages) all.insert(all.end(), p.begin(), p.end());
    std::size_t at = 0;
    std::map<std::string, std::set<std::string>> heights;  // benchmark: the heights it prints at
    for (const Stored& s : rows) {
        SCOPED_TRACE(s.route + " " + s.bench + " (SaveOrder " + std::to_string(s.order) + ")");
        while (at < all.size()) {
            const std::vector<std::string> w = words(all[at]);
            const std::size_t n = !w.empty() && w[0] == "No." ? 1 : 0;
            if (w.size() > n && w[n] == s.bench) break;
            ++at;
        }
        ASSERT_LT(at, all.size()) << "benchmark line missing";
        std::vector<std::string> w = words(all[at++]);
        w.erase(w.begin(), w.begin() + (w[0] == "No." ? 2 : 1));
        const bool routeSaved = c.saved == Saved::Both || s.route == kRoutes[0];
        if (!routeSaved) {
            // Nothing of a route without its correction: no height, no correction, no result.
            for (const std::string& x : w) EXPECT_FALSE(isNumber(x)) << all[at - 1];
            continue;
        }
        for (const std::string& x : w)
            if (isHeight(x)) {
                heights[s.bench].insert(x);
                break;
            }
    }
    for (const auto& [bench, h] : heights) EXPECT_LE(h.size(), 1u) << "benchmark " << bench << " at two heights";
    // The junction's benchmark 8 prints at its corrected height (route 1's end).
    if (c.kind != rc::SeikahyouKind::Hend) {
        EXPECT_EQ(heights["8"], (std::set<std::string>{"51.7015"}));
    }

    // The distances: each route's subtotal on the page and its P07 in the file, the pair once.
    std::vector<std::string> subtotals, p07;
    for (const std::string& l : all) {
        const std::vector<std::string> w = words(l);
        for (std::size_t i = 0; i + 1 < w.size(); ++i)
            if (w[i] == "小計") subtotals.push_back(w[i + 1]);
    }
    std::string p08;
    for (const std::string& l : fileLines) {
        if (l.rfind("P07,", 0) == 0) p07.push_back(l.substr(4, l.find(',', 4) - 4));
        if (l.rfind("P08,", 0) == 0) p08 = l.substr(4, l.find(',', 4) - 4);
    }
    const std::vector<std::string> km{kRouteKm.at(kRoutes[0]), kRouteKm.at(kRoutes[1])};
    EXPECT_EQ(subtotals, km);
    EXPECT_EQ(p07, km);
    EXPECT_EQ(p08, "2.273");

    // The file: a route without its correction leaves the benchmark and interval values of the
    // correction blank; a route with it carries them.
    std::string route;
    int blankP06 = 0, filledP06 = 0;
    for (const std::string& l : fileLines) {
        if (l.rfind("P01,", 0) == 0) route = l;
        if (l.rfind("P06,", 0) != 0 && l.rfind("P05,", 0) != 0) continue;
        QStringList f = QString::fromStdString(l).split(',');
        const bool isP06 = l[2] == '6';
        // P06 fields 2 to 5, P05 fields 11 to 13 (the list's first entry is the record code).
        QStringList values = isP06 ? f.mid(2, 4) : f.mid(11, 3);
        const bool blank = values.join("").isEmpty();
        const bool secondRoute = route.find("0002") != std::string::npos;
        if (c.saved == Saved::First && secondRoute) {
            EXPECT_TRUE(blank) << l;
        }
        if (isP06) (blank ? blankP06 : filledP06)++;
    }
    // The variation kind writes no benchmark values in any case.
    if (c.kind != rc::SeikahyouKind::Hend) {
        EXPECT_GT(filledP06, 0);
        if (c.saved == Saved::Both) {
            EXPECT_EQ(blankP06, 0);
        }
    }
}

std::vector<Case> savedCases() {
    std::vector<Case> out;
    const std::pair<const char*, rc::SeikahyouKind> kinds[] = {{"orthometric", rc::SeikahyouKind::Seihyou},
                                                               {"ellipse", rc::SeikahyouKind::Daen},
                                                               {"variation", rc::SeikahyouKind::Hend},
                                                               {"single_route", rc::SeikahyouKind::Tanrosen}};
    const std::pair<const char*, Saved> saved[] = {{"none", Saved::None}, {"first_route", Saved::First},
                                                   {"both_routes", Saved::Both}};
    for (const auto& [kn, k] : kinds)
        for (const auto& [sn, s] : saved) out.push_back({std::string(kn) + "_" + sn, k, s});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Kinds, SavedRoutes, ::testing::ValuesIn(savedCases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

// ---- the preliminary report's distances ----

// A layout with its sections' distances (metres, per route in the order of its observed
// sections) and the distance each route counts (km).
struct DistanceCase {
    std::string name;
    fblayouts::LayoutCase layout;
    std::map<std::string, std::vector<const char*>> sections;
    std::vector<std::string> km;
    std::string total;
};
void PrintTo(const DistanceCase& c, std::ostream* os) { *os << c.name; }

// A short pair whose forward leg 6→7F ends route 1 and whose backward leg 6→7B opens route 2:
// the pair counts once, in route 1, by the mean of its legs (301 and 304 count 303), and route
// 2 starts at it: 1200 + 303 and 250 metres.
fblayouts::LayoutCase splitPair() {
    return fblayouts::LayoutCase{"pair_split_over_two_routes", "0", "1級", true,
                                 {{"00010001", {{"5", "6", "1.0000", "-1.0000"}, {"6", "7F", "0.5000", "-0.5000"}}},
                                  {"00010002", {{"6", "7B", "0.5004", "-0.5004"}, {"7B", "8", "0.2000", "-0.2000"}}}},
                                 {{"00010001", "5", "50.0000"}},
                                 {}};
}

std::vector<DistanceCase> distanceCases() {
    return {{"pair_then_a_junction", fblayouts::pairThenJunction(), kSections, {"1.753", "0.520"}, "2.273"},
            {"pair_split_over_two_routes", splitPair(),
             {{"00010001", {"1200", "301"}}, {"00010002", {"304", "250"}}}, {"1.503", "0.250"}, "1.753"}};
}

class RouteDistances : public CorrectionsSaved, public ::testing::WithParamInterface<DistanceCase> {};

// Each route's preliminary report, loaded over the whole route, saved and printed: its last
// benchmark's cumulative distance is the route's distance as the results tables print it and
// the results file writes it (the pair once, by the mean of its legs).
TEST_P(RouteDistances, PreliminaryReportEndsAtTheRoutesDistance) {
    const DistanceCase& c = GetParam();
    levelled(c.layout, true, c.sections);
    if (HasFatalFailure()) return;
    saveCorrection(rc::SeikahyouKind::Daen, kRoutes[0]);
    saveCorrection(rc::SeikahyouKind::Daen, kRoutes[1]);
    std::vector<std::string> fileLines;
    ASSERT_EQ(file(rc::SeikahyouKind::Daen, fileLines).status, rf::Status::Written);
    std::vector<std::string> p07;
    std::string p08;
    for (const std::string& l : fileLines) {
        if (l.rfind("P07,", 0) == 0) p07.push_back(l.substr(4, l.find(',', 4) - 4));
        if (l.rfind("P08,", 0) == 0) p08 = l.substr(4, l.find(',', 4) - 4);
    }
    EXPECT_EQ(p07, c.km);
    EXPECT_EQ(p08, c.total);
    ASSERT_EQ(p07.size(), 2u);
    const bool pdfText = !QStandardPaths::findExecutable("pdftotext").isEmpty();
    if (pdfText) {
        // The results table's subtotal of each route.
        std::vector<std::string> subtotals;
        for (const auto& p : printed(rc::SeikahyouKind::Daen, c.name + "_table"))
            for (const std::string& l : p) {
                const std::vector<std::string> w = words(l);
                for (std::size_t i = 0; i + 1 < w.size(); ++i)
                    if (w[i] == "小計") subtotals.push_back(w[i + 1]);
            }
        EXPECT_EQ(subtotals, c.km);
    }
    for (std::size_t k = 0; k < 2; ++k) {
        const std::string route = kRoutes[k];
        SCOPED_TRACE(route);
        std::vector<const Stored*> of;
        for (const Stored& s : rows)
            if (s.route == route) of.push_back(&s);
        dao::Database db = open();
        trend::PrSelection sel{"0:", kProject, route, of.front()->order, of.back()->order};
        trend::PrState st;
        st.tokyu = tokyu();
        st.useTemperature = true;
        trend::PrGrid grid;
        Common::Message m;
        ASSERT_TRUE(ravo::test::took(trend::loadNewReport(db, job, sel, st, grid), m)) << m.text;
        st.sokuhouNo = "1";
        st.kansokuNen = "2026";
        st.kansokuZennen = "2016";
        ASSERT_TRUE(ravo::test::took(trend::saveReport(db, job, grid, st), m)) << m.text;
        const rc::SokuhouChain ch = rc::fnc_CreateSokuhouTables(db, "A", "測量株式会社", kProject, route, "1", "0");
        ASSERT_TRUE(ch.ok) << ch.failedStep << ": " << ch.message;
        rc::SokuhouPrintRequest rq;
        rq.run = ch.run;
        rq.pdf = true;
        pdfFile = pf->path("sokuhou" + route + ".pdf");
        rc::SheetOutputContext ctx;
        ctx.jobId = "A";
        ctx.programFolder = pf->dir();
        ctx.jobFolder = pf->dir() + "A\\";
        ctx.mode = rc::ModePdf;
        ctx.printerText = rc::choosePdfPrinter();
        ctx.notice = [](const std::string& n) { ADD_FAILURE() << "notice: " << n; };
        const rc::OutputResult r = rc::fnc_PrintSokuhou(spreadsheet, db, rq, ctx);
        db.Close();
        ASSERT_TRUE(r.ok()) << r.message;
        if (!pdfText) GTEST_SKIP() << "pdftotext is not installed";
        const auto pages = reports_test::pdfPages(pdfFile);
        // The metres of the route's distance, as the file writes it in km.
        const std::string metres = std::to_string(static_cast<long>(std::lround(std::stod(p07[k]) * 1000)));
        bool found = false;
        std::string text;
        std::vector<std::string> subtotals;  // the report's [小計]: here the whole route
        for (const auto& p : pages)
            for (const std::string& l : p) {
                text += l + "\n";
                const std::vector<std::string> w = words(l);
                for (std::size_t i = 0; i < w.size(); ++i) {
                    found = found || w[i] == metres;
                    if (w[i] == "[小計]" && i + 1 < w.size()) subtotals.push_back(w[i + 1]);
                }
            }
        EXPECT_TRUE(found) << "no cumulative distance " << metres << " on the preliminary report:\n" << text;
        EXPECT_EQ(subtotals, std::vector<std::string>{metres}) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, RouteDistances, ::testing::ValuesIn(distanceCases()),
                         [](const ::testing::TestParamInfo<DistanceCase>& i) { return i.param.name; });

// ---- the long pair's mean line ----

class LongPairMeanLine : public CorrectionsSaved, public ::testing::WithParamInterface<Case> {};

// The set's mean line (7F→8, 7B→8, the "-2" set on 8) prints after its caption the distance
// and setups stored on the set's closing row, on every kind.
TEST_P(LongPairMeanLine, PrintsItsDistanceAndSetups) {
    const Case& c = GetParam();
    levelled(fblayouts::longPairThenJunction(), false);
    if (HasFatalFailure()) return;
    saveCorrection(c.kind, kRoutes[0]);
    saveCorrection(c.kind, kRoutes[1]);
    std::string km, setups;
    {
        dao::Database db = open();
        dao::Recordset rs = db.OpenRecordset(
            "SELECT 距離, 測点数 FROM KansokuSeikaData WHERE RosenEndDataFlg = '-2' AND 中数 IS NOT NULL",
            dao::dbOpenSnapshot);
        ASSERT_FALSE(rs.IsEOF()) << "no closing row of a set";
        char s[32];
        std::snprintf(s, sizeof s, "%.3f", vb::CDbl(rs.Fields(0).Value()) / 1000);
        km = s;
        setups = vb::CStr(rs.Fields(1).Value());
        rs.Close();
        db.Close();
    }
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const auto pages = printed(c.kind, "long_pair_" + c.name);
    bool found = false;
    std::string text;
    for (const auto& p : pages)
        for (const std::string& l : p) {
            text += l + "\n";
            const std::vector<std::string> w = words(l);
            for (std::size_t i = 0; i + 2 < w.size(); ++i)
                if ((w[i] == "小計" || w[i] == "[小計]") && w[i + 1] == km && w[i + 2] == setups) found = true;
        }
    EXPECT_TRUE(found) << "no mean line with " << km << " km and " << setups << " setups:\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Kinds, LongPairMeanLine,
                         ::testing::Values(Case{"orthometric", rc::SeikahyouKind::Seihyou, Saved::Both},
                                           Case{"ellipse", rc::SeikahyouKind::Daen, Saved::Both},
                                           Case{"variation", rc::SeikahyouKind::Hend, Saved::Both},
                                           Case{"single_route", rc::SeikahyouKind::Tanrosen, Saved::Both}),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

// ---- a row without its correction inside a route that has its correction ----

std::vector<std::string> allLines(const std::vector<std::vector<std::string>>& pages) {
    std::vector<std::string> all;
    for (const auto& p : pages) all.insert(all.end(), p.begin(), p.end());
    return all;
}
// The index of the n-th line (from 0) that opens with the benchmark's number; all.size() when none.
std::size_t benchLine(const std::vector<std::string>& all, const std::string& bench, int n = 0) {
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::vector<std::string> w = words(all[i]);
        const std::size_t k = !w.empty() && w[0] == "No." ? 1 : 0;
        if (w.size() > k && w[k] == bench && n-- == 0) return i;
    }
    return all.size();
}
std::string correctionTable(rc::SeikahyouKind k) {
    switch (k) {
    case rc::SeikahyouKind::Daen: return "KansokuSeikaDataDaen";
    case rc::SeikahyouKind::Hend: return "KansokuSeikaDataHend";
    case rc::SeikahyouKind::Seihyou: return "KansokuSeikaDataSeihyou";
    default: return "KansokuSeikaDataTanrosen";
    }
}
bool byPoint(rc::SeikahyouKind k) { return k == rc::SeikahyouKind::Seihyou || k == rc::SeikahyouKind::Tanrosen; }

// What is taken from the saved correction of one row before printing.
enum class Cut { Row, Height };
struct CutCase {
    std::string name;
    rc::SeikahyouKind kind;
    Cut cut;
    std::string bench;  // the benchmark of the row
    int occurrence;     // its n-th row in the job (from 0)
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class RowWithoutCorrection : public CorrectionsSaved, public ::testing::WithParamInterface<CutCase> {};

// Both routes corrected, then one row's correction row deleted (route 2's benchmark 9) or its
// saved height cleared (the short pair's second start 6): the row prints no height, no
// correction and no corrected value, never the uncorrected mean carried on; the results file
// leaves the same row's values blank. The rows around it keep theirs.
TEST_P(RowWithoutCorrection, PrintsBlankNotTheUncorrectedValue) {
    const CutCase& c = GetParam();
    levelled(fblayouts::pairThenJunction(), true);
    if (HasFatalFailure()) return;
    saveCorrection(c.kind, kRoutes[0]);
    saveCorrection(c.kind, kRoutes[1]);
    const Stored* cut = nullptr;
    int n = c.occurrence;
    for (const Stored& s : rows)
        if (s.bench == c.bench && n-- == 0) cut = &s;
    ASSERT_NE(cut, nullptr);
    // The height the correction gives the benchmark (every saved row: the walk's height 1.3 mm up).
    const std::optional<double> shown = levelledWalk().shown(static_cast<std::size_t>(cut - rows.data()));
    ASSERT_TRUE(shown.has_value());
    const std::string right = corrected(*shown);
    {
        dao::Database db = open();
        const std::string where = " WHERE 路線番号 = ? AND SaveOrder = ?";
        const dao::Params key{vb::Variant(cut->route), vb::Variant(cut->order)};
        if (c.cut == Cut::Row) db.Execute("DELETE FROM " + correctionTable(c.kind) + where, key);
        else db.Execute("UPDATE " + correctionTable(c.kind) + " SET 標高 = NULL" + where, key);
        db.Close();
    }
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const std::vector<std::string> all = allLines(printed(c.kind, "cut_" + c.name));
    const std::size_t at = benchLine(all, c.bench, c.occurrence);
    ASSERT_LT(at + 1, all.size()) << c.bench;
    std::string page;
    for (const std::string& l : all) page += l + "\n";
    // The benchmark's line: no height but the benchmark's own (blank is allowed), never a height
    // carried on by a mean that does not reach it.
    for (const std::string& w : words(all[at]))
        if (isHeight(w)) {
            EXPECT_EQ(w, right) << all[at] << "\n" << page;
        }
    if (c.cut == Cut::Row && (c.kind == rc::SeikahyouKind::Seihyou || c.kind == rc::SeikahyouKind::Hend)) {
        // Its section's line: the observed values only; the mean printed as it is observed
        // (variation kind: once, as the mean) and never again as a corrected difference.
        const std::vector<std::string> w = words(all[at + 1]);
        const long times = std::count(w.begin(), w.end(), cut->mean.substr(0, cut->mean.find('.') + 5));
        EXPECT_EQ(times, c.kind == rc::SeikahyouKind::Hend ? 2 : 1) << all[at + 1] << "\n" << page;
    }
    // The benchmark after it stands at its own saved height again.
    if (c.kind != rc::SeikahyouKind::Hend) {
        const std::size_t after = benchLine(all, c.bench == "9" ? "10" : "7B");
        ASSERT_LT(after, all.size());
        bool height = false;
        for (const std::string& w : words(all[after])) height = height || isHeight(w);
        EXPECT_TRUE(height) << all[after];
    }

    // The results file: the row's benchmark values and its section's correction blank.
    std::vector<std::string> fileLines;
    ASSERT_EQ(file(c.kind, fileLines).status, rf::Status::Written);
    if (c.cut != Cut::Row) return;
    int seen = 0;
    std::string route;
    for (const std::string& l : fileLines) {
        if (l.rfind("P01,", 0) == 0) route = l;
        if (route.find(cut->route.substr(2)) == std::string::npos) continue;
        if (l.rfind("P06,", 0) != 0 && l.rfind("P05,", 0) != 0) continue;
        const QStringList f = QString::fromStdString(l).split(',');
        if (f.value(1).toStdString() != c.bench) continue;
        const QStringList values = l[2] == '6' ? f.mid(2, 4) : f.mid(11, 3);
        EXPECT_TRUE(values.join("").isEmpty()) << l;
        ++seen;
    }
    EXPECT_EQ(seen, 2) << "the P05 and P06 of benchmark " << c.bench;
}

std::vector<CutCase> cutCases() {
    std::vector<CutCase> out;
    const std::pair<const char*, rc::SeikahyouKind> kinds[] = {{"orthometric", rc::SeikahyouKind::Seihyou},
                                                               {"ellipse", rc::SeikahyouKind::Daen},
                                                               {"variation", rc::SeikahyouKind::Hend},
                                                               {"single_route", rc::SeikahyouKind::Tanrosen}};
    for (const auto& [kn, k] : kinds) {
        out.push_back({std::string(kn) + "_no_row", k, Cut::Row, "9", 0});
        // The short pair's second start (the third row of 6): a saved row without its height.
        if (k != rc::SeikahyouKind::Hend) out.push_back({std::string(kn) + "_no_height", k, Cut::Height, "6", 2});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Kinds, RowWithoutCorrection, ::testing::ValuesIn(cutCases()),
                         [](const ::testing::TestParamInfo<CutCase>& i) { return i.param.name; });

// ---- the variation correction in both routes ----

// Non-zero variation corrections saved in both routes (1.2 mm on every section): every
// section's line prints the saved correction and its corrected difference (the mean plus the
// correction; the landscape table in tenths of a millimetre), the benchmark lines print no height at all, so the junction benchmark 8 where
// route 2 starts stands at no second height, on the landscape table and on each route's
// portrait sheet; the results file writes the same corrections and results and no heights.
TEST_F(CorrectionsSaved, VariationCorrectionInBothRoutes) {
    levelled(fblayouts::pairThenJunction(), true);
    if (HasFatalFailure()) return;
    saveCorrection(rc::SeikahyouKind::Hend, kRoutes[0], 0.0012);
    saveCorrection(rc::SeikahyouKind::Hend, kRoutes[1], 0.0012);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const auto number = [](double d) {
        char s[32];
        std::snprintf(s, sizeof s, "%.4f", d);
        return std::string(s);
    };
    struct Print {
        std::string name, route;
    };
    for (const Print& p : {Print{"variation_landscape", ""}, Print{"variation_route1", kRoutes[0]},
                           Print{"variation_route2", kRoutes[1]}}) {
        SCOPED_TRACE(p.name);
        const std::vector<std::string> all = allLines(printed(rc::SeikahyouKind::Hend, p.name, p.route));
        std::string page;
        for (const std::string& l : all) page += l + "\n";
        std::map<std::string, int> seen;
        for (const Stored& s : rows) {
            if (!p.route.empty() && s.route != p.route) continue;
            const std::size_t at = benchLine(all, s.bench, seen[s.bench]++);
            ASSERT_LT(at, all.size()) << s.bench << "\n" << page;
            for (const std::string& w : words(all[at])) EXPECT_FALSE(isHeight(w)) << all[at] << "\n" << page;
            // A section of a short pair's leg prints on the set's closing row; the others here.
            if (s.mean.empty() || s.end == "-1" || s.bench == "6" || at + 1 >= all.size()) continue;
            const std::vector<std::string> w = words(all[at + 1]);
            const std::string result = number(std::stod(s.mean) + 0.0012);
            EXPECT_NE(std::find(w.begin(), w.end(), result), w.end()) << all[at + 1] << "\n" << page;
            // In millimetres on the portrait sheet, in tenths of a millimetre on the landscape table.
            const std::string amount = p.route.empty() ? "12" : "1.2";
            EXPECT_NE(std::find(w.begin(), w.end(), amount), w.end()) << all[at + 1] << "\n" << page;
        }
    }
    std::vector<std::string> fileLines;
    ASSERT_EQ(file(rc::SeikahyouKind::Hend, fileLines).status, rf::Status::Written);
    int sections = 0;
    for (const std::string& l : fileLines) {
        const QStringList f = QString::fromStdString(l).split(',');
        if (l.rfind("P06,", 0) == 0) {
            EXPECT_TRUE(f.mid(2, 4).join("").isEmpty()) << l;
        }
        if (l.rfind("P05,", 0) != 0 || f.value(12).isEmpty()) continue;
        ++sections;
        EXPECT_EQ(f.value(12).toStdString(), "1.2") << l;
        EXPECT_EQ(f.value(13).toStdString(), number(f.value(9).toDouble() + 0.0012)) << l;
    }
    EXPECT_GT(sections, 0);
}

// ---- heights the correction program saves ----

// The ellipse and orthometric corrections saved by the correction program itself over a short
// pair and a long pair layout (each with a junction) give every row its benchmark's height, the
// walk's height there: the results tables take each height from the save and carry none on.
class RealSaves : public CorrectionsSaved, public ::testing::WithParamInterface<bool> {};
TEST_P(RealSaves, GiveEveryRowTheWalksHeight) {
    levelled(GetParam() ? fblayouts::longPairThenJunction() : fblayouts::pairThenJunction(), false);
    if (HasFatalFailure()) return;
    dao::Database db = open();
    layout_corrections::saveEllipseAndOrthometric(db, tokyu());
    const routewalk::Walk walk = levelledWalk();
    for (const auto& [table, mark] : {std::pair<std::string, std::string>{"KansokuSeikaDataDaen", "標石番号"},
                                      std::pair<std::string, std::string>{"KansokuSeikaDataSeihyou", "水準点番号"}}) {
        SCOPED_TRACE(table);
        std::size_t n = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Stored& s = rows[i];
            // The ellipse keeps the results' SaveOrder; the orthometric numbers its rows 1, 2, 3 … per route.
            long order = s.order;
            if (table == "KansokuSeikaDataSeihyou") {
                order = 1;
                for (std::size_t k = 0; k < i; ++k) order += rows[k].route == s.route ? 1 : 0;
            }
            dao::Recordset rs = db.OpenRecordset("SELECT 標高 FROM " + table + " WHERE 路線番号 = ? AND SaveOrder = ? AND " +
                                                     mark + " = ?",
                                                 dao::dbOpenSnapshot,
                                                 dao::Params{vb::Variant(s.route), vb::Variant(order), vb::Variant(s.bench)});
            ASSERT_FALSE(rs.IsEOF()) << s.route << " " << s.bench;
            const vb::Variant h = rs.Fields(0).Value();
            rs.Close();
            ASSERT_FALSE(h.isNull()) << s.route << " " << s.bench;
            const std::optional<double> shown = walk.shown(i);
            ASSERT_TRUE(shown.has_value());
            EXPECT_NEAR(vb::CDbl(h), *shown, 5e-5) << s.route << " " << s.bench;
            ++n;
        }
        EXPECT_EQ(n, rows.size());
    }
    db.Close();
}
INSTANTIATE_TEST_SUITE_P(Layouts, RealSaves, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "long_pair" : "short_pair"; });

}  // namespace corrections_saved_test

namespace corrections_saved_test {

// ---- single-route closures saved route by route ----

// The single-route closure of route 1 (5 typed 50.0000 → 6 51.0000 → the short pair 7F 51.5000 /
// 7B 51.5004 → 8 51.7002) closed on 8 known 1.3 mm above it, 51.7015, saved; then route 2 (8 →
// 9 → 10, 0.3000 and −0.1500) loaded as the correction program loads it: it starts from 8's
// corrected 51.7015, not the levelled 51.7002, so 9 is 52.0015 and 10 51.8515; closed on 10
// known 1.2 mm above that (51.8527) and saved, 9 takes its share by distance (400 of 520 m:
// 0.9 mm, 52.0024). Route 1's end line shows 8 levelled and corrected (51.7002, 13, 51.7015);
// from route 2's head on, the printed table and the results file know 8 at 51.7015 alone.
TEST_F(CorrectionsSaved, ASingleRouteClosureStartsWhereTheRouteBeforesSavedClosureLeftItsStart) {
    levelled(fblayouts::pairThenJunction(), true);
    if (HasFatalFailure()) return;
    namespace cc = corr::core;
    const cc::Formats f(static_cast<std::int16_t>(tokyu()));
    // A route's closure saved with `known` typed on its end line; each benchmark line as loaded.
    const auto close = [&](const std::string& route, const std::string& first, const std::string& last,
                           const std::string& known) {
        dao::Database db = open();
        const std::vector<std::string> loaded =
            closure_test::closeAndSave(db, cc::SetKey{"A", kProject, route, "0"}, f, first, last, known);
        db.Close();
        return loaded;
    };
    EXPECT_EQ(close(kRoutes[0], "5", "8", "51.7015"),
              (std::vector<std::string>{"5=50.0000", "6=51.0000", "6=51.0000", "7F=51.5000", "6=51.0000",
                                        "7B=51.5004", "8=51.7002"}));
    EXPECT_EQ(close(kRoutes[1], "8", "10", "51.8527"),
              (std::vector<std::string>{"8=51.7015", "9=52.0015", "10=51.8515"}));
    {
        dao::Database db = open();
        dao::Recordset rs = db.OpenRecordset(
            "SELECT 水準点番号, 標高, 単路線補正結果 FROM KansokuSeikaDataTanrosen WHERE 水準点番号 IN ('8', '9', '10') "
            "ORDER BY 路線番号, SaveOrder",
            dao::dbOpenSnapshot);
        std::vector<std::string> saved;
        const auto text = [&](int i) {
            const vb::Variant v = rs.Fields(i).Value();
            return v.isNull() ? std::string() : vb::CStr(v);
        };
        for (; !rs.IsEOF(); rs.MoveNext()) saved.push_back(text(0) + "=" + text(1) + "/" + text(2));
        rs.Close();
        db.Close();
        EXPECT_EQ(saved, (std::vector<std::string>{"8=51.7002/51.7015", "8=51.7015/51.7015", "9=52.0015/52.0024",
                                                   "10=51.8515/51.8527"}));
    }
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    std::string page;
    for (const std::string& l : allLines(printed(rc::SeikahyouKind::Tanrosen, "tanrosen"))) page += l + "\n";
    const std::size_t route2 = page.find("\n( 010002 )\n");  // the route head, not the page head
    ASSERT_NE(route2, std::string::npos) << page;
    EXPECT_NE(page.substr(0, route2).find("\n8 51.7002 13 51.7015\n"), std::string::npos) << page;
    EXPECT_EQ(page.substr(route2).find("51.7002"), std::string::npos) << page;
    EXPECT_NE(page.substr(route2).find("\n8 20℃ 51.7015 0 51.7015\n"), std::string::npos) << page;
    EXPECT_NE(page.substr(route2).find("\n9 20℃ 52.0015 9 52.0024\n"), std::string::npos) << page;
    std::vector<std::string> fileLines;
    ASSERT_EQ(file(rc::SeikahyouKind::Tanrosen, fileLines).status, rf::Status::Written);
    std::string all;
    for (const std::string& l : fileLines) all += l + "\n";
    const std::size_t fileRoute2 = all.find("P01,00010002,");
    ASSERT_NE(fileRoute2, std::string::npos) << all;
    EXPECT_NE(all.substr(0, fileRoute2).find("\nP06,8,51.7002,,1.3,51.7015,"), std::string::npos) << all;
    EXPECT_EQ(all.substr(fileRoute2).find("51.7002"), std::string::npos) << all;
    EXPECT_NE(all.substr(fileRoute2).find("\nP06,8,51.7015,,0.0,51.7015,"), std::string::npos) << all;
    EXPECT_NE(all.substr(fileRoute2).find("\nP06,9,52.0015,,0.9,52.0024,"), std::string::npos) << all;
}

}  // namespace corrections_saved_test
