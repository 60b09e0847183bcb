// Levelling layouts as a survey office enters them, each carried the whole road: the
// round-trip (or one-way, or two-round-trip) section totals, the height-difference records
// built from them, the levelling grid and its computation, the levelling save, the variation
// editor, its save and a reopen. Three things hold on every layout:
// - every observed interval stores its own corrected mean as 中数;
// - every route end stores as 中数, and every junction as 標高, the height the variation
//   editor shows for that benchmark (for a backward benchmark ending a "-3" group, the
//   group's mean shown below it);
// - with the previous survey equal to this one (previous heights the editor's heights,
//   previous means the stored means), the variation save stores 0 mm everywhere and keeps
//   every previous height.
// Benchmarks whose height a surveyor can work out by hand are checked against it too.

#include "LayoutSupport.h"

#include "corr/core/Corr.h"
#include "support/CaseNames.h"
#include "trend/core/Prelim.h"

#include <map>
#include <string>
#include <vector>

using namespace fieldbook;
using ravo::test::took;

namespace levelling_layouts {
namespace {

using fblayouts::editorHeight;
using fblayouts::kProject;
using fblayouts::LayoutCase;
using fblayouts::LayoutJob;
using fblayouts::Leg;
using fblayouts::legMean;
using fblayouts::pairThenJunction;
using fblayouts::RouteIn;
using fblayouts::Stored;
using fbtest::fixed4;
using fbtest::Units;
using fbtest::unitsOf;

// A pair opening the route, its legs 1.0 mm apart: 7 = 50.5005, 8 = 50.7005, carried into
// the next route: 9 = 52.0005.
LayoutCase pairOpeningTheRoute() {
    return LayoutCase{"pair_opening_the_route_then_a_junction", "0", "1級", true,
                      {{"00010001", {{"6", "7F", "0.5000", "-0.5000"}, {"6", "7B", "0.5010", "-0.5010"}, {"7B", "8", "0.2000", "-0.2000"}}},
                       {"00010002", {{"8", "9", "1.3000", "-1.3000"}}}},
                      {{"00010001", "6", "50.0000"}},
                      {{"8", 507005}, {"9", 520005}}};
}

// The variation editor shows the mean of a pair hanging off the route's first benchmark
// below its backward benchmark, for the heights and, entered equal, the previous heights.
class LevellingLayouts : public LayoutJob, public ::testing::WithParamInterface<LayoutCase> {
protected:
    void SetUp() override {
        LayoutJob::SetUp();
        addProject(GetParam());
    }

    void checkStoredHeightsAreTheEditorsAndTheSurveyors() {
        const LayoutCase& c = GetParam();
        level(c);
        if (HasFatalFailure()) return;
        const std::vector<Stored> rows = stored();
        ASSERT_FALSE(rows.empty());

        // Every observed interval keeps its own corrected mean.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].date.empty()) continue;
            SCOPED_TRACE("interval from " + rows[i].bench + " (SaveOrder " + std::to_string(rows[i].order) + ")");
            ASSERT_LT(i + 1, rows.size());
            ASSERT_EQ(rows[i + 1].route, rows[i].route);
            const Leg* leg = nullptr;
            for (const RouteIn& r : c.routes)
                for (const Leg& l : r.legs)
                    if (l.from == rows[i].bench && l.to == rows[i + 1].bench) leg = &l;
            ASSERT_NE(leg, nullptr) << "no leg to " << rows[i + 1].bench;
            EXPECT_EQ(unitsOf(rows[i].mean), legMean(c, *leg)) << rows[i].mean;
        }

        VarContext ctx;
        VarGrid grid = openEditor(c, ctx);
        ASSERT_EQ(grid.Rows(), 1 + 2 * static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i)
            ASSERT_EQ(grid.cell(1 + 2 * static_cast<int>(i), vcBench), rows[i].bench);

        // Route ends and junctions stand at the editor's heights.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int r = 1 + 2 * static_cast<int>(i);
            if (rows[i].end == "-1") {
                EXPECT_EQ(unitsOf(rows[i].mean), editorHeight(grid, r))
                    << "route end " << rows[i].route << " " << rows[i].bench << ": 中数 " << rows[i].mean;
            }
            if (i > 0 && rows[i].route != rows[i - 1].route && rows[i].bench == rows[i - 1].bench) {
                EXPECT_EQ(unitsOf(rows[i].height), editorHeight(grid, r))
                    << "junction " << rows[i].route << " " << rows[i].bench << ": 標高 " << rows[i].height;
            }
        }
        // The heights worked out by hand.
        for (const auto& [bench, height] : c.heights) {
            bool found = false;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (rows[i].bench != bench) continue;
                found = true;
                EXPECT_EQ(editorHeight(grid, 1 + 2 * static_cast<int>(i)), height) << "benchmark " << bench;
            }
            EXPECT_TRUE(found) << "benchmark " << bench << " not stored";
        }

        // The previous survey equal to this one: previous heights as the editor shows the heights,
        // previous means as stored.
        std::vector<Units> prev;
        {
            dao::Database db = open();
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const Units h = unitsOf(grid.cell(1 + 2 * static_cast<int>(i), vcHeight));
                prev.push_back(h);
                db.Execute("UPDATE KansokuSeikaData SET 前回標高 = ?, 前回観測日 = ?, 前回中数 = ? WHERE 路線番号 = ? AND "
                           "SaveOrder = ?",
                           dao::Params{vb::Variant(fixed4(h)), vb::Variant(rows[i].date.empty() ? "" : "2016/10/01"),
                                       rows[i].date.empty() ? vb::Variant::null() : vb::Variant(rows[i].mean),
                                       vb::Variant(rows[i].route), vb::Variant(static_cast<std::int32_t>(rows[i].order))});
            }
            db.Close();
        }
        const std::string zero = tokyu() == 1 ? "0.0" : "0";
        for (const char* when : {"saved", "saved again"}) {
            SCOPED_TRACE(when);
            VarContext again;
            VarGrid editor = openEditor(c, again);
            Messages notices;
            ASSERT_TRUE(took(Fnc_HendoSave(job, kProject, c.kind, editor, again), notices));
            const std::vector<std::string> variation = storedColumn("変動量"), previous = storedColumn("前回標高");
            ASSERT_EQ(previous.size(), rows.size());
            for (std::size_t i = 0; i < rows.size(); ++i) {
                SCOPED_TRACE(rows[i].route + " " + rows[i].bench + " (SaveOrder " + std::to_string(rows[i].order) + ")");
                EXPECT_EQ(variation[i], zero);
                EXPECT_EQ(unitsOf(previous[i]), prev[i]) << previous[i];
            }
        }
    }

    void checkWithoutAPreviousSurveyNothingIsInvented() {
        const LayoutCase& c = GetParam();
        level(c);
        if (HasFatalFailure()) return;
        const std::size_t n = stored().size();
        VarContext ctx;
        VarGrid editor = openEditor(c, ctx);
        for (int r = 1; r < editor.Rows(); r += 2) {
            EXPECT_EQ(editor.cell(r, vcPrevHeight), "") << "row " << r << " " << editor.cell(r, vcBench);
            EXPECT_EQ(editor.cell(r, vcVariation), "") << "row " << r << " " << editor.cell(r, vcBench);
        }
        Messages notices;
        ASSERT_TRUE(took(Fnc_HendoSave(job, kProject, c.kind, editor, ctx), notices));
        EXPECT_EQ(storedColumn("前回標高"), std::vector<std::string>(n, ""));
        EXPECT_EQ(storedColumn("変動量"), std::vector<std::string>(n, ""));
    }

    void checkPreliminaryReportPrintsTheStoredHeights() {
        const LayoutCase& c = GetParam();
        level(c);
        if (HasFatalFailure()) return;
        const std::vector<Stored> rows = stored();
        VarContext ctx;
        const VarGrid editor = openEditor(c, ctx);
        std::size_t first = 0;
        while (first < rows.size()) {
            std::size_t last = first;
            while (last + 1 < rows.size() && rows[last + 1].route == rows[first].route) ++last;
            SCOPED_TRACE("route " + rows[first].route);
            // The program selects a route by its number of eight characters.
            if (rows[first].route.size() != 8) {
                first = last + 1;
                continue;
            }
            dao::Database db = open();
            trend::PrSelection sel{c.kind + ":", kProject, rows[first].route, 1, rows[last].order};
            trend::PrState st;
            st.tokyu = tokyu();
            st.useTemperature = c.temperatures;
            trend::PrGrid report;
            Message m;
            ASSERT_TRUE(took(trend::loadNewReport(db, job, sel, st, report), m)) << m.text;
            db.Close();
            for (std::size_t i = first; i <= last; ++i) {
                const int r = 1 + 2 * static_cast<int>(i - first);
                const int e = 1 + 2 * static_cast<int>(i);
                ASSERT_EQ(report.cell(r, trend::pcBench), rows[i].bench);
                // Every row shows a height, after a break too, and a pair's is the editor's.
                EXPECT_FALSE(report.cell(r, trend::pcChusu).empty()) << rows[i].bench;
                EXPECT_EQ(unitsOf(report.cell(r, trend::pcChusu)), unitsOf(editor.cell(e, vcHeight)))
                    << rows[i].bench << " (SaveOrder " << rows[i].order << "): printed " << report.cell(r, trend::pcChusu)
                    << ", editor " << editor.cell(e, vcHeight);
            }
            first = last + 1;
        }
    }

};

// Shapes of benchmarks observed twice that the field book's readers (the levelling save,
// the variation editor and its save) are held to. (The other programs' loads and reports
// take these cases as their readers move onto the one walk of a route.)
class FieldBookShapes : public LevellingLayouts {};

TEST_P(FieldBookShapes, StoredHeightsAreTheEditorsAndTheSurveyors) { checkStoredHeightsAreTheEditorsAndTheSurveyors(); }
TEST_P(FieldBookShapes, WithoutAPreviousSurveyNothingIsInvented) { checkWithoutAPreviousSurveyNothingIsInvented(); }

TEST_P(LevellingLayouts, StoredHeightsAreTheEditorsAndTheSurveyors) { checkStoredHeightsAreTheEditorsAndTheSurveyors(); }

// Without a previous survey the editor's save invents nothing: every previous height and
// every variation stays blank, on pairs and junctions as on plain benchmarks.
TEST_P(LevellingLayouts, WithoutAPreviousSurveyNothingIsInvented) { checkWithoutAPreviousSurveyNothingIsInvented(); }

// The preliminary report of the trend program reads the stored rows of each route and
// carries the heights down it itself: every benchmark is printed at the height the
// variation editor shows for it.
TEST_P(LevellingLayouts, PreliminaryReportPrintsTheStoredHeights) { checkPreliminaryReportPrintsTheStoredHeights(); }

// The results-table corrections (single route, orthometric, ellipse) read the stored rows
// of a route and carry the heights down it themselves, as the results tables print them:
// every benchmark at the height the variation editor shows for it (the single-route and
// ellipse sets show a pair ending the route at its mean, which they close on).
TEST_P(LevellingLayouts, CorrectionLoadsReadTheStoredHeights) {
    const LayoutCase& c = GetParam();
    if (c.kind != "0") GTEST_SKIP() << "round-trip routes only";
    level(c);
    if (HasFatalFailure()) return;
    const std::vector<Stored> rows = stored();
    VarContext ctx;
    const VarGrid editor = openEditor(c, ctx);
    namespace cc = corr::core;
    std::size_t first = 0;
    while (first < rows.size()) {
        std::size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1].route == rows[first].route) ++last;
        if (rows[first].route.size() != 8) {
            first = last + 1;
            continue;
        }
        const cc::SetKey key{"A", kProject, rows[first].route, c.kind};
        const cc::Formats f(static_cast<std::int16_t>(tokyu()));
        for (const char* load : {"single route", "orthometric", "ellipse"}) {
            SCOPED_TRACE(std::string(load) + " correction of route " + rows[first].route);
            vb::TextGrid g, sections;
            int height = 0;
            dao::Database db = open();
            if (load[0] == 's') {
                cc::tanrosen::initGrid(g);
                cc::tanrosen::Lists lists;
                cc::tanrosen::load(db, key, f, g, lists);
                height = cc::tanrosen::HEIGHT;
            } else if (load[0] == 'o') {
                cc::ortho::initGrid(g);
                cc::ortho::load(db, key, "", f, g);
                height = cc::ortho::HEIGHT;
            } else {
                cc::ellipse::initGrids(g, sections);
                cc::ellipse::load(db, key, f, g);
                height = cc::ellipse::HEIGHT;
            }
            db.Close();
            // The benchmark lines, in route order (column 0 of every load).
            std::size_t i = first;
            for (int r = 1; r < g.Rows(); ++r) {
                if (g.at(r, 0).empty()) continue;
                ASSERT_LE(i, last);
                ASSERT_EQ(g.at(r, 0), rows[i].bench);
                const int e = 1 + 2 * static_cast<int>(i);
                // Every correction set closes on the route's end: a pair ending the route shows
                // its mean there, the editor's mean row below the benchmark's own.
                const bool meanBelow = i == last && editor.cell(e, vcDate).empty() &&
                                       e + 1 < editor.Rows() && !editor.cell(e + 1, vcHeight).empty();
                const std::string& want = editor.cell(meanBelow ? e + 1 : e, vcHeight);
                EXPECT_EQ(unitsOf(g.at(r, height)), unitsOf(want))
                    << rows[i].bench << " (SaveOrder " << rows[i].order << "): read " << g.at(r, height)
                    << ", editor " << want;
                ++i;
            }
            EXPECT_EQ(i, last + 1);
        }
        first = last + 1;
    }
}

const std::string G1 = "1級";

INSTANTIATE_TEST_SUITE_P(
    Layouts, LevellingLayouts,
    ::testing::Values(
        // ---- Layouts that were stored right before: kept as they are ----
        LayoutCase{"plain_route", "0", G1, true,
                   {{"00010001", {{"1", "2", "1.0000", "-1.0002"}, {"2", "3", "-0.5000", "0.5000"}, {"3", "4", "0.2500", "-0.2501"}}}},
                   {{"00010001", "1", "50.0000"}},
                   {{"2", 510001}, {"3", 505001}, {"4", 507502}}},
        LayoutCase{"junction_of_routes_0123_and_123", "0", G1, true,
                   {{"0123", {{"1", "2", "1.0000", "-1.0000"}, {"2", "3", "0.5000", "-0.5000"}}},
                    {"123", {{"3", "4", "0.2000", "-0.2000"}, {"4", "5", "0.1000", "-0.1000"}}}},
                   {{"0123", "1", "50.0000"}},
                   {{"3", 515000}, {"5", 518000}}},
        LayoutCase{"two_round_trips", "1", G1, true,
                   {{"AB0001CD", {{"A", "B", "0.1234", "-0.1236"}, {"B", "C", "0.2000", "-0.2000"}}}},
                   {{"AB0001CD", "A", "50.0000"}},
                   {}},
        LayoutCase{"one_way_without_a_break", "3", G1, true,
                   {{"00010001", {{"A", "B", "0.5000", ""}, {"B", "C", "-0.2345", ""}, {"C", "D", "0.1000", ""}}}},
                   {{"00010001", "A", "10.0000"}},
                   {{"C", 102655}, {"D", 103655}}},
        LayoutCase{"grade_2_with_temperatures", "0", "2級", true,
                   {{"00010001", {{"1", "2", "1.000", "-1.002"}, {"2", "3", "0.300", "-0.300"}}}},
                   {{"00010001", "1", "50.000"}},
                   {{"3", 513010}}},
        LayoutCase{"grade_2_without_temperatures", "0", "2級", false,
                   {{"00010001", {{"1", "2", "1.000", "-1.002"}, {"2", "3", "0.300", "-0.300"}}}},
                   {{"00010001", "1", "50.000"}},
                   {{"3", 513010}}},
        LayoutCase{"grade_3", "0", "3級", false,
                   {{"00010001", {{"1", "2", "1.000", "-1.004"}, {"2", "3", "-0.300", "0.300"}}}},
                   {{"00010001", "1", "50.000"}},
                   {{"3", 507020}}},
        // ---- Benchmarks observed twice, junctions after them, broken routes ----
        LayoutCase{"route_going_on_from_the_backward_benchmark", "0", G1, true,
                   {{"00010001",
                     {{"5", "6", "1.0000", "-1.0000"},
                      {"6", "7F", "0.5000", "-0.5000"},
                      {"6", "7B", "0.5004", "-0.5004"},
                      {"7B", "8", "0.2000", "-0.2000"},
                      {"8", "9", "0.3000", "-0.3000"}}}},
                   {{"00010001", "5", "50.0000"}},
                   {{"8", 517002}, {"9", 520002}}},
        LayoutCase{"two_pairs_each_going_on_from_the_backward_benchmark", "0", G1, true,
                   {{"00010001",
                     {{"5", "6", "1.0000", "-1.0000"},
                      {"6", "7F", "0.5000", "-0.5000"},
                      {"6", "7B", "0.5004", "-0.5004"},
                      {"7B", "8", "0.2000", "-0.2000"},
                      {"8", "9F", "0.1000", "-0.1000"},
                      {"8", "9B", "0.1002", "-0.1002"},
                      {"9B", "10", "0.3000", "-0.3000"}}}},
                   {{"00010001", "5", "50.0000"}},
                   {{"8", 517002}, {"10", 521003}}},
        LayoutCase{"two_long_pairs_in_one_route", "0", G1, true,
                   {{"00010001",
                     {{"5", "7F", "1.0000", "-1.0000"},
                      {"7F", "8", "0.3000", "-0.3000"},
                      {"7B", "8", "0.3004", "-0.3004"},
                      {"8", "10F", "0.5000", "-0.5000"},
                      {"10F", "11", "0.2000", "-0.2000"},
                      {"10B", "11", "0.2002", "-0.2002"},
                      {"11", "12", "0.1000", "-0.1000"}}}},
                   {{"00010001", "5", "50.0000"}},
                   {{"10F", 518002}, {"10B", 518002}, {"12", 521003}}},
        LayoutCase{"junction_after_a_long_pair", "0", G1, true,
                   {{"00010001", {{"5", "7F", "1.0000", "-1.0000"}, {"7F", "8", "0.3000", "-0.3000"}, {"7B", "8", "0.3004", "-0.3004"}}},
                    {"00010002", {{"8", "9", "0.1000", "-0.1000"}}}},
                   {{"00010001", "5", "50.0000"}},
                   {{"9", 514002}}},
        LayoutCase{"junction_after_a_short_pair", "0", G1, true,
                   {{"00010001", {{"5", "6", "1.0000", "-1.0000"}, {"6", "7F", "0.5000", "-0.5000"}, {"6", "7B", "0.4996", "-0.4996"}}},
                    {"00010002", {{"7B", "8", "0.2000", "-0.2000"}}}},
                   {{"00010001", "5", "50.0000"}},
                   {{"8", 516998}}},
        LayoutCase{"junction_after_a_long_pair_from_a_typed_forward_height", "0", G1, true,
                   {{"00010001", {{"7F", "8", "0.3000", "-0.3000"}, {"7B", "8", "0.3004", "-0.3004"}}},
                    {"00010002", {{"8", "9", "0.1000", "-0.1000"}}}},
                   {{"00010001", "7F", "50.0000"}},
                   {{"9", 504002}}},
        LayoutCase{"spur_observed_twice_with_the_route_going_on_from_its_start", "0", G1, true,
                   {{"00010001",
                     {{"5", "6", "1.0000", "-1.0000"},
                      {"6", "7F", "0.5000", "-0.5000"},
                      {"6", "7B", "0.5004", "-0.5004"},
                      {"6", "8", "0.3000", "-0.3000"}}}},
                   {{"00010001", "5", "50.0000"}},
                   {{"7F", 515000}, {"7B", 515002}, {"8", 513000}}},
        LayoutCase{"section_from_an_inner_benchmark_after_a_spur", "0", G1, true,
                   {{"00010001",
                     {{"1", "2", "1.0000", "-1.0000"}, {"2", "3", "0.5000", "-0.5000"}, {"2", "4", "0.2000", "-0.2000"}}}},
                   {{"00010001", "1", "50.0000"}},
                   {{"3", 515000}, {"4", 512000}}},
        LayoutCase{"one_way_with_a_break_and_a_typed_height", "3", G1, true,
                   {{"00010001", {{"A", "B", "0.5000", ""}, {"B", "C", "0.2345", ""}, {"D", "E", "0.1000", ""}}}},
                   {{"00010001", "A", "10.0000"}, {"00010001", "D", "20.0000"}},
                   {{"C", 107345}, {"D", 200000}, {"E", 201000}}},
        pairThenJunction(), fblayouts::longPairThenJunction()),
    testsupport::ByNameMember());

INSTANTIATE_TEST_SUITE_P(
    Shapes, FieldBookShapes,
    ::testing::Values(
        // ---- Shapes of benchmarks observed twice, heights worked by hand ----
        // One-way: BM2 = 120 - 2.3456; BM3 = mean(118.4544, 118.4554) = 118.4549; BM4 = + 1.1.
        LayoutCase{"one_way_short_pair", "3", G1, true,
                   {{"00010001",
                     {{"BM1", "BM2", "-2.3456", ""},
                      {"BM2", "BM3F", "0.8000", ""},
                      {"BM2", "BM3B", "0.8010", ""},
                      {"BM3B", "BM4", "1.1000", ""}}}},
                   {{"00010001", "BM1", "120.0000"}},
                   {{"BM2", 1176544}, {"BM4", 1195549}}},
        // One-way long pair: 8 = mean(51.3000, 51.3004); 9 = 51.4002.
        LayoutCase{"one_way_long_pair", "3", G1, true,
                   {{"00010001",
                     {{"5", "7F", "1.0000", ""}, {"7F", "8", "0.3000", ""}, {"7B", "8", "0.3004", ""}, {"8", "9", "0.1000", ""}}}},
                   {{"00010001", "5", "50.0000"}},
                   {{"9", 514002}}},
        // A pair opening the route, its legs 1.0 mm apart: 7 = 50.5005, 8 = 50.7005, carried
        // into the next route: 9 = 52.0005.
        pairOpeningTheRoute(),
        // A backward benchmark after a section end, in no pair group, stands at its forward
        // twin's height: 7B = 51.0000, 9 = 51.2000.
        LayoutCase{"backward_benchmark_set_by_the_section_end", "0", G1, true,
                   {{"00010001", {{"5", "7F", "1.0000", "-1.0000"}, {"7F", "8", "0.3000", "-0.3000"}, {"7B", "9", "0.2000", "-0.2000"}}}},
                   {{"00010001", "5", "50.0000"}},
                   {{"7B", 510000}, {"9", 512000}}},
        // The second pair's root is the first pair's backward benchmark; both pairs' legs
        // differ by an odd number of units: 7 = 51.50015 → 51.5002, 8 = 51.60035 → 51.6004.
        LayoutCase{"short_pair_whose_root_closes_another_pair", "0", G1, true,
                   {{"00010001",
                     {{"5", "6", "1.0000", "-1.0000"},
                      {"6", "7F", "0.5000", "-0.5000"},
                      {"6", "7B", "0.5003", "-0.5003"},
                      {"7B", "8F", "0.1000", "-0.1000"},
                      {"7B", "8B", "0.1003", "-0.1003"},
                      {"8B", "9", "0.2000", "-0.2000"}}}},
                   {{"00010001", "5", "50.0000"}},
                   {{"9", 518004}}},
        // A long pair, then a short pair from its benchmark: 8 = 51.3002, 9 = 51.5003, 10 = 51.6003.
        LayoutCase{"long_pair_then_a_short_one", "0", G1, true,
                   {{"00010001",
                     {{"5", "7F", "1.0000", "-1.0000"},
                      {"7F", "8", "0.3000", "-0.3000"},
                      {"7B", "8", "0.3004", "-0.3004"},
                      {"8", "9F", "0.2000", "-0.2000"},
                      {"8", "9B", "0.2002", "-0.2002"},
                      {"9B", "10", "0.1000", "-0.1000"}}}},
                   {{"00010001", "5", "50.0000"}},
                   {{"10", 516003}}},
        // Grade 2: the pair's mean 52.1035 is 52.104 (half up on the decimal value); 3 = 52.204.
        LayoutCase{"grade_2_pair_mean", "0", "2級", true,
                   {{"00010001", {{"1", "2F", "0.103", "-0.103"}, {"1", "2B", "0.104", "-0.104"}, {"2B", "3", "0.100", "-0.100"}}}},
                   {{"00010001", "1", "52.000"}},
                   {{"3", 522040}}},
        // Two round trips with a pair: 7 = 51.5002, 8 = 51.7002.
        LayoutCase{"two_round_trips_with_a_pair", "1", G1, true,
                   {{"00010001",
                     {{"5", "6", "1.0000", "-1.0000"},
                      {"6", "7F", "0.5000", "-0.5000"},
                      {"6", "7B", "0.5004", "-0.5004"},
                      {"7B", "8", "0.2000", "-0.2000"}}}},
                   {{"00010001", "5", "50.0000"}},
                   {{"8", 517002}}},
        // Two round trips, a second route from the first one's end: 7 = 51.5000 in both, 8 = 51.7000.
        LayoutCase{"two_round_trips_then_a_junction", "1", G1, true,
                   {{"00000101", {{"5", "6", "1.0000", "-1.0000"}, {"6", "7", "0.5000", "-0.5000"}}},
                    {"00000201", {{"7", "8", "0.2000", "-0.2000"}}}},
                   {{"00000101", "5", "50.0000"}},
                   {{"7", 515000}, {"8", 517000}}}),
    testsupport::ByNameMember());

// A grade-1 field book without temperatures: the levelling reports the intervals and stores
// nothing corrected for 0 degrees.
class BlankTemperature : public fbtest::JobDbTest {};

TEST_F(BlankTemperature, GradeOneBookWithoutTemperaturesIsReported) {
    ravo::test::ProgramFolder::insertRows(job.dbPath, "ComJigyoBangoMst", {"JobId", "事業番号", "等級名"},
                                          {{"A", kProject, "1級"}});
    ravo::test::ProgramFolder::insertRows(
        job.dbPath, "EditData",
        {"JobId", "鎖部No", "事業番号", "路線番号", "DataKubun", "自水準点", "至水準点", "観測日", "距離", "測点数",
         "比高", "平均温度", "往路復路", "GroupCount"},
        {{"A", "0001-999", kProject, "00010001", "0", "A", "B", "2026/10/01", "0.5", "4", "12.3455", "", "I", 1},
         {"A", "0002-999", kProject, "00010001", "0", "B", "A", "2026/10/01", "0.5", "4", "-12.3455", "", "II", 2}});
    TextGrid records;
    ASSERT_TRUE(buildTextGrid(job, records).outcome);
    Messages notices;
    ASSERT_TRUE(took(FcTextSave(job, records, pf->path("A/Ravotext.txt")), notices));
    EXPECT_EQ(column("SELECT TRIM(温度) AS V FROM EditTextData WHERE 水準点 = 'A'", "V"), std::vector<std::string>{""});

    LevelContext lc;
    lc.kind = "0";
    LevelGrid grid;
    {
        dao::Database db = open();
        ASSERT_TRUE(took(FcSuijyuntenOpen(db, job, kProject, lc, grid), notices));
        db.Close();
    }
    Message m;
    EXPECT_FALSE(took(FcCalculate(grid, lc), m));
    EXPECT_NE(m.text.find("温度が入力されていない区間があります。"), std::string::npos) << m.text;
    EXPECT_NE(m.text.find("0001 A"), std::string::npos) << m.text;
    // Saved all the same, the interval holds no mean and no correction.
    ASSERT_TRUE(took(FcSuijyunSaveAll(job, kProject, "0:", grid, lc), notices));
    EXPECT_EQ(column("SELECT 中数 AS V FROM KansokuSeikaData WHERE 標石番号 = 'A'", "V"), std::vector<std::string>{""});
    EXPECT_EQ(column("SELECT 補正値 AS V FROM KansokuSeikaData WHERE 標石番号 = 'A'", "V"), std::vector<std::string>{""});
    // The route end's height is not known: it stays blank rather than the start height.
    EXPECT_EQ(column("SELECT 中数 AS V FROM KansokuSeikaData WHERE 標石番号 = 'B'", "V"), std::vector<std::string>{""});
}

}  // namespace
}  // namespace levelling_layouts

namespace levelling_layouts {
namespace {

// A temperature missing in one run only: the interval has no temperature (never the other
// run's alone, nor the mean of the others taken over all runs). Round trips: the levelling
// reports the interval, and the save stores no mean and no route end height it does not know.
class OneRunWithoutTemperature : public fblayouts::LayoutJob {};

TEST_F(OneRunWithoutTemperature, RoundTripIsReportedAndStoresNothingInvented) {
    const LayoutCase c{"one_run", "0", "1級", true, {{"00010001", {{"A", "B", "12.3456", "-12.3456"}}}}, {{"00010001", "A", "100.0000"}}, {}};
    addProject(c);
    storeSections(c);
    dao::Database db = open();
    db.Execute("UPDATE EditData SET 平均温度 = NULL WHERE 往路復路 = 'II'");
    db.Close();
    TextGrid records;
    ASSERT_TRUE(buildTextGrid(job, records).outcome);
    Messages notices;
    ASSERT_TRUE(took(FcTextSave(job, records, pf->path("A/Ravotext.txt")), notices));
    EXPECT_EQ(column("SELECT TRIM(温度) AS V FROM EditTextData WHERE 水準点 = 'A'", "V"), std::vector<std::string>{""});

    LevelContext lc;
    lc.kind = "0";
    LevelGrid grid;
    {
        dao::Database d = open();
        ASSERT_TRUE(took(FcSuijyuntenOpen(d, job, kProject, lc, grid), notices));
        d.Close();
    }
    std::string shown;
    ASSERT_TRUE(took(FcSeiSetHeight(grid, 1, "100.0000", 1, shown), notices));
    Message m;
    EXPECT_FALSE(took(FcCalculate(grid, lc), m));
    EXPECT_NE(m.text.find("0001 A"), std::string::npos) << m.text;
    ASSERT_TRUE(took(FcSuijyunSaveAll(job, kProject, "0:", grid, lc), notices));
    // A's interval has no mean; B, the route's end, has no known height (not A's 100).
    EXPECT_EQ(storedColumn("中数"), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(storedColumn("標高"), (std::vector<std::string>{"100.0000", ""}));
}

TEST_F(OneRunWithoutTemperature, TwoRoundTripsKeepNoMeanOfThreeRuns) {
    const LayoutCase c{"one_run_of_four", "1", "1級", true, {{"AB0001CD", {{"A", "B", "0.1234", "-0.1236"}}}}, {{"AB0001CD", "A", "50.0000"}}, {}};
    addProject(c);
    storeSections(c);
    dao::Database db = open();
    db.Execute("UPDATE EditData SET 平均温度 = NULL WHERE GroupCount = 3");
    db.Close();
    levelStored(c);
    if (HasFatalFailure()) return;
    EXPECT_EQ(column("SELECT TRIM(温度) AS V FROM EditTextData WHERE 水準点 = 'A'", "V"), std::vector<std::string>{""});
    // The interval's mean and the route end are the observed ones all the same.
    EXPECT_EQ(storedColumn("中数"), (std::vector<std::string>{"0.1235", "50.1235"}));
}

}  // namespace
}  // namespace levelling_layouts

namespace levelling_layouts {
namespace {

class PairOpeningTheRoute : public fblayouts::LayoutJob {};

// The variation editor shows the mean of a pair hanging off the route's first benchmark
// below its backward benchmark.
TEST_F(PairOpeningTheRoute, EditorShowsItsMean) {
    const LayoutCase c = pairOpeningTheRoute();
    addProject(c);
    level(c);
    if (HasFatalFailure()) return;
    VarContext ctx;
    const VarGrid editor = openEditor(c, ctx);
    int b = 0;
    for (int r = 1; r < editor.Rows() && !b; r += 2)
        if (editor.cell(r, vcBench) == "7B") b = r;
    ASSERT_NE(b, 0);
    EXPECT_EQ(editor.cell(b - 4, vcHeight), "50.5000");  // 7F, its own leg
    EXPECT_EQ(editor.cell(b, vcHeight), "50.5010");      // 7B, its own leg
    EXPECT_EQ(editor.cell(b + 1, vcHeight), "50.5005");  // the mean below it
    EXPECT_EQ(editor.cell(b + 2, vcHeight), "50.7005");  // 8, from the mean
}

}  // namespace
}  // namespace levelling_layouts
