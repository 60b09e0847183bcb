// Named cases of heights as the readers print and store them, with their hand-worked numbers.
//
// The observed variation book (RAVOPRINT, read back from the PDF): route 1 1101 (typed
// 26.0000) → 1102 +0.1545 → the short pair 1102 → 1103F +0.8000, 1102 → 1103B +0.8004, ending
// the route, 1103B given 26.9560 (the pair's mean 26.9547); route 2 from 1103B → 1104 +0.2000.
// The book (RAVOTREND's, of routes 1 and 2) leaves route 1's end row out, so route 2's first row
// follows the pair's legs: it stands at 1103B's one height, the given 26.9560, and 1104 at
// 26.9560 + 0.2000 = 27.1560 — not at the legs' mean 26.9547.
//
// Two round trips with a route number of another group between the group's numbers:
// 00000101 A (typed 11.0000) → B +0.1000 → C +0.1000, 00000102 C → D +0.1500; 00000201
// D → P → Q; 01000101 D → E +0.0700, 01000102 E → G +0.0300, every section 1,000 m. The group's
// ellipse set holds A 11.0000, B 11.1000, C 11.2000, D 11.3500 (its first run's end), D again
// (its second run's start, no distance between), E 11.4200, G 11.4500. A section with the
// latitudes 35°0' and 36°0' has H the mean of its lines' heights to 0.1 m and E =
// sin(71°) × 5.28 × (−1°) × H in mm (× π/180) to 0.1 mm, spread by the distance from its start:
//   A–G: H = 78.87 / 7 = 11.27 → 11.3, E = −0.98 → −1.0; over 5 km: B −0.2, C −0.4, D −0.6,
//        D −0.6, E −0.8, G −1.0;
//   D–G: H = 45.57 / 4 = 11.39 → 11.4, E = −0.99 → −1.0; over 2 km: D 0.0, D 0.0, E −0.5, G −1.0;
//   C–E: H = 56.67 / 5 = 11.33 → 11.3, E −1.0; over 2 km: C 0.0, D −0.5, D −0.5, E −1.0.
// The levelling save stores no invented 0 as a height: C (00000102's first row) and E
// (01000102's first row) have no height of their own.

#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include "corr/core/Corr.h"
#include "reports/Support.h"
#include "reports/core/HendKnsb.h"
#include "trend/core/Diagram.h"
#include "trend/core/Hksnb.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace heights {
namespace {

namespace rc = reports::core;
namespace cc = corr::core;

class ReadersCases : public ShmJobTest {
protected:
    rc::Spreadsheet spreadsheet;
    std::string pdfFile;

    void SetUp() override {
        ShmJobTest::SetUp();
        reports_test::installTemplate(*pf, "rptHendKnsb.json");
        sheet::setPdfFileQuestion([this](const std::string&) { return std::optional<std::string>(pdfFile); });
    }
    void TearDown() override {
        sheet::setPdfFileQuestion(nullptr);
        ShmJobTest::TearDown();
    }
};

TEST_F(ReadersCases, ObservedBookPrintsTheHeightGivenWhereAPairEndsItsRoute) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
    const std::string R1 = "00000101", R2 = "00000201";
    Layout L;
    L.kind = "0";
    L.grade = 1;
    L.routes = {{R1,
                 {both("1101", "1102", Role::Plain, 1545), both("1102", "1103F", Role::ShortF, 8000),
                  both("1102", "1103B", Role::ShortB, 8004)}},
                {R2, {both("1103B", "1104", Role::Plain, 2000)}}};
    L.typed = {{R1, "1101", 260000}, {R1, "1103B", 269560}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    dao::Database db = p.open();
    vb::TextGrid grid = trend::HKsnbSetFcInitToGrid1();
    trend::HksnbPeriods periods;
    Common::Message m;
    ASSERT_TRUE(ravo::test::took(
        trend::HKsnbGetDbGrid1FromKansokuData(db, job, {trend::routeItem(kProject, R1), trend::routeItem(kProject, R2)},
                                              grid, periods),
        m))
        << m.text;
    ASSERT_TRUE(ravo::test::took(trend::HKsnbSave(db, job, "1", grid, periods), m)) << m.text;
    rc::buildKnsbWorkRows(db, rc::KnsbKind::Observed, "A", "1", 0, "###0.0000");
    pdfFile = pf->path("observed.pdf");
    const rc::OutputResult r =
        rc::fnc_Print_HendKnsb(spreadsheet, db, rc::KnsbKind::Observed, rc::ModePdf, rc::choosePdfPrinter(), 0, pf->dir());
    db.Close();
    ASSERT_TRUE(r.ok()) << r.message;
    // The book's page (the first of the file): each entry's line, "number height".
    std::string text;
    std::vector<std::string> entries;
    const auto pages = reports_test::pdfPages(pdfFile);
    ASSERT_FALSE(pages.empty());
    for (const std::string& line : pages.front()) {
        text += line + "\n";
        for (const char* bm : {"1103B ", "1104 "}) {
            const std::size_t at = line.find(bm);
            if (at != std::string::npos) entries.push_back(line.substr(at));
        }
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"1103B 26.9560", "1104 27.1560"})) << text;
}

// The group's ellipse set, each line "bench=correction" of a section from `from` to `to`.
std::string section(const vb::TextGrid& loaded, const vb::TextGrid& sections, const cc::SetEdges& edges,
                    const std::string& from, const std::string& to) {
    vb::TextGrid g1 = loaded, g2 = sections;
    const auto res = cc::ellipse::computeSection(g1, g2, {from, to, "35", "0", "36", "0", ""}, cc::Formats(1), &edges);
    if (!res) return "none";
    char head[64];
    std::snprintf(head, sizeof head, "H=%.1f E=%.1f:", res->H, res->E);
    std::string out = head;
    for (int r = 1; r < g1.Rows(); ++r)
        if (!g1.at(r, cc::ellipse::BM).empty() && !g1.at(r, cc::ellipse::CORR).empty())
            out += " " + g1.at(r, cc::ellipse::BM) + "=" + g1.at(r, cc::ellipse::CORR);
    return out;
}

TEST_F(ReadersCases, TwoRoundTripsInterleavedWithAnotherGroupGiveEverySectionOfTheGroup) {
    Layout L;
    L.kind = "1";
    L.grade = 1;
    L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                {"00000102", {both("C", "D", Role::Plain, 1500)}},
                {"00000201", {both("D", "P", Role::Plain, 500), both("P", "Q", Role::Plain, 500)}},
                {"01000101", {both("D", "E", Role::Plain, 700)}},
                {"01000102", {both("E", "G", Role::Plain, 300)}}};
    L.typed = {{"00000101", "A", 110000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    // A stored height is the benchmark's or blank.
    std::string heights;
    for (const StoredRow& s : g.levelled) heights += s.route + " " + s.bench + "=" + s.height + "\n";
    EXPECT_EQ(heights,
              "00000101 A=11.0000\n00000101 B=\n00000102 C=\n00000102 D=\n00000201 D=11.3500\n00000201 P=\n"
              "00000201 Q=\n01000101 D=11.3500\n01000102 E=\n01000102 G=\n");

    dao::Database db = p.open();
    const cc::SetKey key{"A", kProject, "00000101", "1"};
    auto load = [&](vb::TextGrid& g1, vb::TextGrid& g2, cc::SetEdges& edges) {
        cc::ellipse::initGrids(g1, g2);
        cc::ellipse::load(db, key, cc::Formats(1), g1, &edges);
    };
    struct Case {
        const char *from, *to, *expected;
    };
    const Case cases[] = {
        {"A", "G", "H=11.3 E=-1.0: A=0.0 B=-0.2 C=-0.4 D=-0.6 D=-0.6 E=-0.8 G=-1.0"},
        {"D", "G", "H=11.4 E=-1.0: D=0.0 D=0.0 E=-0.5 G=-1.0"},
        {"C", "E", "H=11.3 E=-1.0: C=0.0 D=-0.5 D=-0.5 E=-1.0"},
        {"A", "D", "H=11.2 E=-1.0: A=0.0 B=-0.3 C=-0.7 D=-1.0"},
    };
    vb::TextGrid g1, g2;
    cc::SetEdges edges;
    load(g1, g2, edges);
    for (const Case& c : cases) EXPECT_EQ(section(g1, g2, edges, c.from, c.to), c.expected) << c.from << "–" << c.to;
    // Saved and opened again, the same.
    cc::ellipse::save(db, key, g1, g2);
    vb::TextGrid r1, r2;
    cc::ellipse::initGrids(r1, r2);
    cc::ellipse::reopen(db, key, cc::Formats(1), r1, &edges);
    for (const Case& c : cases) EXPECT_EQ(section(r1, r2, edges, c.from, c.to), c.expected) << c.from << "–" << c.to << " reopened";
    db.Close();
}

TEST_F(ReadersCases, ResavingTwoRoundTripsKeepsTheLaterRunsRows) {
    // The group's second run (01000101: D, E, F, G, H) is longer than its first (00000101: A, B,
    // C): saving the levelling again edits each stored row in place, so what the variation
    // editor stored on the second run's rows (their previous heights) stays.
    Layout L;
    L.kind = "1";
    L.grade = 1;
    L.routes = {{"00000101", {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 1000)}},
                {"00000201", {both("C", "P", Role::Plain, 500)}},
                {"01000101",
                 {both("C", "D", Role::Plain, 700), both("D", "E", Role::Plain, 300), both("E", "F", Role::Plain, 200),
                  both("F", "G", Role::Plain, 100), both("G", "H", Role::Plain, 100)}}};
    L.typed = {{"00000101", "A", 110000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    {
        dao::Database db = p.open();
        db.Execute("UPDATE KansokuSeikaData SET 前回標高 = '9.0000'");
        // The sections and the project as they were before the first levelling, so that the
        // same levelling is made and saved again over the stored results.
        for (const char* t : {"EditData", "EditTextData", "ComJigyoBangoMst"}) db.Execute(std::string("DELETE FROM ") + t);
        db.Close();
    }
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    std::string kept;
    for (const StoredRow& s : g.levelled) kept += s.route + " " + s.bench + " " + s.prevHeight + "\n";
    EXPECT_EQ(kept,
              "00000101 A 9.0000\n00000101 B 9.0000\n00000101 C 9.0000\n00000201 C 9.0000\n00000201 P 9.0000\n"
              "01000101 C 9.0000\n01000101 D 9.0000\n01000101 E 9.0000\n01000101 F 9.0000\n01000101 G 9.0000\n"
              "01000101 H 9.0000\n");
}

}  // namespace
}  // namespace heights
