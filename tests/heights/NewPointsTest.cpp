// Benchmarks new since the previous survey. The office sets the previous survey's mean from
// the benchmark before a new point to the benchmark after it on the interval before the new
// point, and leaves the new point's previous date and mean blank: the previous survey's walk
// goes from the benchmark before straight to the one after, and the new point has no previous
// height and no variation. Read through the variation editor's save, RAVOTREND's variation
// book and the variation correction's new points.
//
// Heights by hand (grade 1, every run mean exact, no rod correction), 1102 typed 26.0000 and
// its previous height 26.0000:
// - one new point: 1102 →(+0.0845) 1107 →(−0.0810) 1106: 1107 26.0845, 1106 26.0035. Previous
//   1102→1106 0.0045: 1106 was 26.0045, variation −1.0 mm; 1107 blank. The variation
//   correction's combined section 0.0845 − 0.0810 = 0.0035 against 0.0045: change −0.0010.
// - two in a row: 1102 →(+0.0845) 1107 →(−0.0400) 1108 →(−0.0410) 1106: 1106 26.0035 again,
//   1107 and 1108 blank; the combined section 0.0035, change −0.0010.
// - next to a pair: 1102 → 1103F (+0.2045), 1102 → 1103B (+0.2049), 1103 the mean 26.2047;
//   1103B →(+0.0500) 1107 →(−0.0300) 1106: 1107 26.2547, 1106 26.2247. Previous the same legs
//   and 1103→1106 0.0210: 1103F 26.2045, 1103B 26.2049 (mean 26.2047), 1106 26.2257,
//   variation −1.0; the combined section 0.0200 against 0.0210: change −0.0010.
// - before a pair: 1102 →(+0.0845) 1107 →(−0.0810) 1106, the pair 1106 → 1103F (+0.2045),
//   1106 → 1103B (+0.2049), ending the route at 1103's mean 26.2082. Previous 1102→1106 0.0045
//   and the same legs: 1106 26.0045, 1103F 26.2090, 1103B (the route's end, the mean)
//   26.2092, each −1.0 mm.
// - before a route end: 1102 →(+0.0035) 1106 →(+0.0810) 1107 →(−0.0300) 1108: 1106 26.0035,
//   1107 26.0845, 1108 26.0545. Previous 1102→1106 0.0045 (1106 26.0045, −1.0 mm) and
//   1106→1108 0.0480 (1108 26.0525, +2.0 mm); 1107 blank; combined 0.0510 against 0.0480:
//   change +0.0030.
// - a new long pair: 1102 →(+0.2000) 1103F →(+0.0500) 1104, 1103B →(+0.0504) 1104, 1104 the
//   mean 26.2502 →(+0.1000) 1105 26.3502. 1103 new: the previous 1102→1104 0.2500 on 1102's
//   interval, 1104→1105 0.1000: the legs' rows have no previous height, the mean row 1104
//   26.2500 (+0.2 mm), 1105 26.3500 (+0.2); the combined section 0.2502 against 0.2500.

#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include "corr/core/Hksb.h"
#include "trend/core/Hksnb.h"
#include "trend/core/Prelim.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace heights {
namespace {

const std::string R1 = "00000101";
constexpr const char* kPrevDate = "2016/10/01";

// RAVOTREND's preliminary report of route R1 over its stored rows, as loaded and as saved and
// opened again: each benchmark line's previous height and variation ((1)-(2)),
// "bench=前回(2)/(1)-(2)mm" one blank apart; else why it was refused.
std::string prelimPrevious(dao::Database& db, const fieldbook::Job& job, const std::string& kind, int grade,
                           const std::vector<StoredRow>& stored, bool reopened) {
    auto linesOf = [](const trend::PrGrid& grid) {
        std::string lines;
        for (int r = 1; r < grid.Rows(); r += 2)
            if (!grid.cell(r, trend::pcBench).empty())
                lines += (lines.empty() ? "" : " ") + grid.cell(r, trend::pcBench) + "=" +
                         grid.cell(r, trend::pcPrev) + "/" + grid.cell(r, trend::pcHendo);
        return lines;
    };
    return preliminaryReport(db, job, kind, false, R1, stored.front().order, stored.back().order, reopened, linesOf,
                             grade);
}

// The previous survey of one stored row (in SaveOrder order): its previous mean to the next
// benchmark the previous survey had (blank: none, and no previous date either).
struct PrevRow {
    std::string bench, mean;
};

struct NewPointCase {
    std::string name;
    std::vector<Leg> legs;
    std::vector<PrevRow> previous;  // one per stored row of the route
    // What each benchmark row shows after the save: "bench=前回標高/変動量", in row order.
    std::string saved;
    // The variation correction: each new point's combined section "bench:new/old/change".
    std::string combined;
};
void PrintTo(const NewPointCase& c, std::ostream* os) { *os << c.name; }

class NewPoints : public ShmJobTest, public ::testing::WithParamInterface<NewPointCase> {};


TEST_P(NewPoints, HaveNoPreviousHeightAndTheBenchmarkAfterKeepsItsOwn) {
    const NewPointCase& c = GetParam();
    Layout L;
    L.kind = "0";
    L.grade = 1;
    L.routes = {{R1, c.legs}};
    L.typed = {{R1, "1102", 260000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    ASSERT_EQ(g.levelled.size(), c.previous.size()) << dumpText(L, g);
    {
        // The previous survey as the office enters it: the first benchmark's previous height,
        // each interval's previous date and mean; a new point's left blank.
        dao::Database db = p.open();
        for (std::size_t i = 0; i < g.levelled.size(); ++i) {
            const StoredRow& s = g.levelled[i];
            ASSERT_EQ(s.bench, c.previous[i].bench) << dumpText(L, g);
            const bool has = !c.previous[i].mean.empty();
            db.Execute("UPDATE KansokuSeikaData SET 前回標高 = ?, 前回観測日 = ?, 前回中数 = ? WHERE 路線番号 = ? AND "
                       "SaveOrder = ?",
                       dao::Params{i == 0 ? vb::Variant("26.0000") : vb::Variant::null(),
                                   has ? vb::Variant(kPrevDate) : vb::Variant::null(),
                                   has ? vb::Variant(c.previous[i].mean) : vb::Variant::null(), vb::Variant(s.route),
                                   vb::Variant(static_cast<std::int32_t>(s.order))});
        }
        db.Close();
    }

    // The variation editor: loaded, computed and saved.
    fieldbook::VarContext ctx = fieldbook::variationContext(1, "0");
    fieldbook::VarGrid grid;
    Common::Messages m;
    ASSERT_TRUE(ravo::test::took(fieldbook::openVariation(job, kProject, ctx, grid), m));
    ASSERT_TRUE(ravo::test::took(fieldbook::Fnc_HendoSave(job, kProject, "0:", grid, ctx), m));
    std::string saved;
    for (const StoredRow& s : p.stored())
        saved += (saved.empty() ? "" : " ") + s.bench + "=" + s.prevHeight + "/" + s.variation;
    EXPECT_EQ(saved, c.saved) << "variation editor's save";

    // RAVOTREND's variation book built from the stored results prints the same.
    {
        vb::TextGrid book = trend::HKsnbSetFcInitToGrid1();
        trend::HksnbPeriods periods;
        dao::Database db = p.open();
        Common::Message bm;
        ASSERT_TRUE(ravo::test::took(
            trend::HKsnbGetDbGrid1FromKansokuData(db, job, {trend::routeItem(kProject, R1)}, book, periods), bm))
            << bm.text;
        db.Close();
        std::string lines;
        for (int r = 1; r < book.Rows(); r += 2) {
            if (book.at(r, trend::kcBench).empty()) continue;
            lines += (lines.empty() ? "" : " ") + book.at(r, trend::kcBench) + "=" + book.at(r, trend::kcOld) + "/" +
                     book.at(r, trend::kcHendo);
        }
        EXPECT_EQ(lines, c.saved) << "variation book (RAVOTREND)";
    }

    // RAVOTREND's preliminary report of the route shows the same.
    {
        dao::Database db = p.open();
        for (const bool reopened : {false, true})
            EXPECT_EQ(prelimPrevious(db, job, "0", 1, g.levelled, reopened), c.saved)
                << "preliminary report" << (reopened ? ", saved and opened again" : "");
        db.Close();
    }

    // The variation correction: each new point's section combined with the one before it.
    {
        namespace h = corr::core::hend;
        const h::HendFormats f(1);
        vb::TextGrid hg;
        h::initGrid(hg);
        dao::Database db = p.open();
        h::load(db, {"A", kProject, R1, "0"}, f, hg);
        db.Close();
        h::compute(hg, "2027/10/01", f);
        const std::vector<char> marked = h::newPointRows(hg, f);
        std::string combined;
        for (int r = 3; r < hg.Rows(); r += 2) {
            if (marked.empty() || !marked[static_cast<std::size_t>(r)] || hg.at(r, h::NEW_DIFF).empty()) continue;
            combined += (combined.empty() ? "" : " ") + hg.at(r, h::BM) + ":" + hg.at(r, h::NEW_DIFF) + "/" +
                        hg.at(r - 1, h::OLD_DIFF) + "/" + hg.at(r - 1, h::CHANGE);
        }
        EXPECT_EQ(combined, c.combined) << "variation correction's new points";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, NewPoints,
    ::testing::Values(
        NewPointCase{"one_new_point",
                     {both("1102", "1107", Role::Plain, 845), both("1107", "1106", Role::Plain, -810)},
                     {{"1102", "0.0045"}, {"1107", ""}, {"1106", ""}},
                     "1102=26.0000/0.0 1107=/ 1106=26.0045/-1.0",
                     "1107:0.0035/0.0045/-0.0010"},
        NewPointCase{"two_new_points_in_a_row",
                     {both("1102", "1107", Role::Plain, 845), both("1107", "1108", Role::Plain, -400),
                      both("1108", "1106", Role::Plain, -410)},
                     {{"1102", "0.0045"}, {"1107", ""}, {"1108", ""}, {"1106", ""}},
                     "1102=26.0000/0.0 1107=/ 1108=/ 1106=26.0045/-1.0",
                     "1107:0.0035/0.0045/-0.0010"},
        NewPointCase{"new_point_after_a_pair",
                     {both("1102", "1103F", Role::ShortF, 2045), both("1102", "1103B", Role::ShortB, 2049),
                      both("1103B", "1107", Role::Plain, 500), both("1107", "1106", Role::Plain, -300)},
                     {{"1102", "0.2045"}, {"1103F", ""}, {"1102", "0.2049"}, {"1103B", "0.0210"}, {"1107", ""},
                      {"1106", ""}},
                     "1102=26.0000/0.0 1103F=26.2045/0.0 1102=26.0000/0.0 1103B=26.2049/0.0 1107=/ "
                     "1106=26.2257/-1.0",
                     "1107:0.0200/0.0210/-0.0010"},
        NewPointCase{"new_point_before_a_pair",
                     {both("1102", "1107", Role::Plain, 845), both("1107", "1106", Role::Plain, -810),
                      both("1106", "1103F", Role::ShortF, 2045), both("1106", "1103B", Role::ShortB, 2049)},
                     {{"1102", "0.0045"}, {"1107", ""}, {"1106", ""}, {"1106", "0.2045"}, {"1103F", ""},
                      {"1106", "0.2049"}, {"1103B", ""}},
                     "1102=26.0000/0.0 1107=/ 1106=26.0045/-1.0 1106=26.0045/-1.0 1103F=26.2090/-1.0 "
                     "1106=26.0045/-1.0 1103B=26.2092/-1.0",
                     "1107:0.0035/0.0045/-0.0010"},
        NewPointCase{"new_long_pair",
                     {both("1102", "1103F", Role::LongIn, 2000), both("1103F", "1104", Role::LongF, 500),
                      both("1103B", "1104", Role::LongB, 504), both("1104", "1105", Role::Plain, 1000)},
                     {{"1102", "0.2500"}, {"1103F", ""}, {"1104", ""}, {"1103B", ""}, {"1104", ""}, {"1104", "0.1000"},
                      {"1105", ""}},
                     "1102=26.0000/0.0 1103F=/ 1104=/ 1103B=/ 1104=/ 1104=26.2500/0.2 1105=26.3500/0.2",
                     "1103F:0.2502/0.2500/0.0002"},
        NewPointCase{"new_point_before_a_route_end",
                     {both("1102", "1106", Role::Plain, 35), both("1106", "1107", Role::Plain, 810),
                      both("1107", "1108", Role::Plain, -300)},
                     {{"1102", "0.0045"}, {"1106", "0.0480"}, {"1107", ""}, {"1108", ""}},
                     "1102=26.0000/0.0 1106=26.0045/-1.0 1107=/ 1108=26.0525/2.0",
                     "1107:0.0510/0.0480/0.0030"}),
    [](const ::testing::TestParamInfo<NewPointCase>& i) { return i.param.name; });

}  // namespace
}  // namespace heights

namespace heights {
namespace {

// The variation calculation book from results over a three-route day, on both bases: route 1
// 1101 (typed 26.0000) → 1102 (+0.1545) and the pair 1102 → 1103F (+0.8000), 1102 → 1103B
// (+0.8004), ending on it; route 2 from the pair 1103B → 1104 (+0.2010); route 3 from route
// 1's second benchmark 1102 → 1105 (+0.3010). By hand: 1102 26.1545, 1103F 26.9545, 1103B
// 26.9549, 1103 their mean 26.9547, 1104 27.1557, 1105 26.4555. No correction is typed, so the
// orthometric and the ellipse sets hold the same heights. The book passes over the closing
// rows of routes 1 and 2 and ends on route 3's; each benchmark row shows the height the walk
// gives it (route 1's 1102 again stands at 26.1545, route 2's 1103B at the mean) and the
// result the saved set holds. A route whose set was saved without results shows no result.
// (The levelling stores a section end on 1102 before the pair: 1102 shows on two rows there.)
class BookFromResults : public ShmJobTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BookFromResults, ThreeRouteDayAtTheWalksHeights) {
    const bool orthometric = GetParam();
    const std::string R2 = "00000201", R3 = "00000301";
    const Layout L = threeRouteDay();
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    p.corrections(L, modelOf(L), g);
    namespace hk = corr::core::hksb;
    const std::vector<std::string> items{hk::routeItem(kProject, R1), hk::routeItem(kProject, R2),
                                         hk::routeItem(kProject, R3)};
    auto book = [&] {
        dao::Database db = p.open();
        vb::TextGrid grid;
        hk::initGrid(grid, orthometric);
        hk::Period period;
        hk::build(db, "A", orthometric, 1, items, grid, period);
        db.Close();
        std::string lines;
        for (int r = 1; r < grid.Rows(); r += 2)
            if (!grid.at(r, hk::BM).empty())
                lines += (lines.empty() ? "" : " ") + grid.at(r, hk::BM) + "=" + grid.at(r, hk::HEIGHT) + "/" +
                         grid.at(r, hk::RESULT);
        return std::make_pair(lines, grid);
    };
    // The ellipse set is saved as loaded, its corrections never computed: no results there.
    const std::string want =
        orthometric ? "1101=26.0000/26.0000 1102=26.1545/26.1545 1102=26.1545/26.1545 1103F=26.9545/26.9545 "
                      "1102=26.1545/26.1545 1103B=26.9547/26.9547 1102=26.1545/26.1545 1105=26.4555/26.4555"
                    : "1101=26.0000/ 1102=26.1545/ 1102=26.1545/ 1103F=26.9545/ 1102=26.1545/ 1103B=26.9547/ "
                      "1102=26.1545/ 1105=26.4555/";
    auto [lines, grid] = book();
    EXPECT_EQ(lines, want) << dumpText(L, g);

    // Saved, the book's rows are what its print (row L) reads.
    {
        dao::Database db = p.open();
        hk::save(db, "A", orthometric, "1", grid, hk::Period{"2026", "10", "2026", "10"});
        dao::Recordset rs = db.OpenRecordset(
            "SELECT 水準点番号, 観測比高, 今回観測成果 FROM KansokuSeikaDataHKSNB WHERE 補正値フラグ = ? ORDER BY SaveOrder",
            dao::dbOpenSnapshot, dao::Params{vb::Variant(orthometric ? "0" : "1")});
        std::string saved;
        auto t = [&](int c) {
            const vb::Variant v = rs.Fields(c).Value();
            return v.isNull() ? std::string() : vb::Trim(vb::CStr(v));
        };
        for (; !rs.IsEOF(); rs.MoveNext()) saved += (saved.empty() ? "" : " ") + t(0) + "=" + t(1) + "/" + t(2);
        rs.Close();
        db.Close();
        EXPECT_EQ(saved, want) << "the saved book";
    }

    if (orthometric) {
        // Route 3's set saved without results: its rows show the walk's heights and no result.
        dao::Database db = p.open();
        db.Execute("UPDATE KansokuSeikaDataSeihyou SET 標高 = NULL WHERE 路線番号 = ?", dao::Params{vb::Variant(R3)});
        db.Close();
        EXPECT_EQ(book().first,
                  "1101=26.0000/26.0000 1102=26.1545/26.1545 1102=26.1545/26.1545 1103F=26.9545/26.9545 "
                  "1102=26.1545/26.1545 1103B=26.9547/26.9547 1102=26.1545/ 1105=26.4555/");
    }
}

INSTANTIATE_TEST_SUITE_P(Bases, BookFromResults, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "orthometric" : "ellipse"; });

}  // namespace
}  // namespace heights

namespace heights {
namespace {

// The preliminary report of a route ending on a pair (1101 typed 26.0000 → 1102 +0.1545, the
// pair 1102 → 1103F +0.8000, 1102 → 1103B +0.8004; the next route goes on from 1103B): the
// route ends at the pair's mean 26.9547 (1103F 26.9545, 1103B 26.9549 by their legs), where
// the next route's report starts, whether the report starts at the route's first benchmark
// or inside it; loaded, and saved and opened again.
class PrelimPairEnd : public ShmJobTest {};

TEST_F(PrelimPairEnd, ReportEndsAtThePairsMean) {
    const std::string R2 = "00000201";
    Layout L;
    L.kind = "0";
    L.grade = 1;
    L.routes = {{R1,
                 {both("1101", "1102", Role::Plain, 1545), both("1102", "1103F", Role::ShortF, 8000),
                  both("1102", "1103B", Role::ShortB, 8004)}},
                {R2, {both("1103B", "1104", Role::Plain, 2010)}}};
    L.typed = {{R1, "1101", 260000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    dao::Database db = p.open();
    const auto linesOf = prelimLines;
    const auto report = [&](const std::string& route, long from, long to, bool reopened) {
        return preliminaryReport(db, job, "0", true, route, from, to, reopened, linesOf);
    };
    std::string rows;
    for (const StoredRow& s : g.levelled) rows += " " + s.route + ":" + std::to_string(s.order) + ":" + s.bench + "=" + s.height;
    SCOPED_TRACE(rows);
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "saved and reopened" : "loaded");
        EXPECT_EQ(report(R1, 1, 6, reopened),
                  "1101=26.0000 1102=26.1545 1102=26.1545 1103F=26.9545 1102=26.1545 1103B=26.9547");
        EXPECT_EQ(report(R1, 3, 6, reopened), "1102=26.1545 1103F=26.9545 1102=26.1545 1103B=26.9547");
        EXPECT_EQ(report(R1, 5, 6, reopened), "1102=26.1545 1103B=26.9547");
        EXPECT_EQ(report(R2, 1, 2, reopened), "1103B=26.9547 1104=27.1557");
    }
    db.Close();
}

// Two round trips: route numbers 00000101 and 00000102 are one route, the first ending on the
// pair's backward benchmark and its leg on to 1104 (+0.2010), the second going on from 1104
// (+0.1000 to 1105). The report of the first number ends on the pair's backward leg, which is
// no route end: it shows the leg's estimate, 26.9549; the route goes on from the pair's mean.
TEST_F(PrelimPairEnd, ARouteNumberOfTwoRoundTripsEndingOnAPairIsNoRouteEnd) {
    const std::string R2 = "00000102";
    Layout L;
    L.kind = "1";
    L.grade = 1;
    L.routes = {{R1,
                 {both("1101", "1102", Role::Plain, 1545), both("1102", "1103F", Role::ShortF, 8000),
                  both("1102", "1103B", Role::ShortB, 8004), both("1103B", "1104", Role::Plain, 2010)}},
                {R2, {both("1104", "1105", Role::Plain, 1000)}}};
    L.typed = {{R1, "1101", 260000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    dao::Database db = p.open();
    const auto report = [&](const std::string& route) {
        long from = 0, to = 0;
        for (const StoredRow& s : g.levelled)
            if (s.route == route) {
                if (from == 0) from = s.order;
                to = s.order;
            }
        trend::PrSelection sel{"1:", kProject, route, from, to};
        trend::PrState st;
        st.tokyu = 1;
        st.useTemperature = true;
        trend::PrGrid grid;
        Common::Message m;
        if (!ravo::test::took(trend::loadNewReport(db, job, sel, st, grid), m)) return "refused: " + m.text;
        return prelimLines(grid);
    };
    std::string rows;
    for (const StoredRow& s : g.levelled)
        rows += " " + s.route + ":" + std::to_string(s.order) + ":" + s.bench + "=" + s.height + "/" + s.end;
    SCOPED_TRACE(rows);
    EXPECT_EQ(report(R1), "1101=26.0000 1102=26.1545 1103F=26.9545 1102=26.1545 1103B=26.9549");
    EXPECT_EQ(report(R2), "1104=27.1557 1105=27.2557");
    db.Close();
}

}  // namespace
}  // namespace heights

namespace heights {
namespace {

// A route ending on a pair, with a previous survey: the route's end has one previous height,
// the previous survey's mean of the pair, as its present height is the present mean. The
// previous survey here: 1101 25.9990, 1101→1102 0.1550, the legs 0.8000 and 0.8006 (1103F
// 26.9540, 1103B 26.9546, mean 26.9543); the present: 1103F 26.9545, 1103B 26.9549, mean
// 26.9547. The end row (1103B) stores 前回標高 26.9543 and 変動量 0.4 mm.
TEST_F(PrelimPairEnd, VariationEditorStoresThePreviousMeanAtTheRouteEnd) {
    Layout L;
    L.kind = "0";
    L.grade = 1;
    L.routes = {{R1,
                 {both("1101", "1102", Role::Plain, 1545), both("1102", "1103F", Role::ShortF, 8000),
                  both("1102", "1103B", Role::ShortB, 8004)}}};
    L.typed = {{R1, "1101", 260000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    const std::vector<std::string> means{"0.1550", "", "0.8000", "", "0.8006", ""};
    {
        dao::Database db = p.open();
        for (std::size_t i = 0; i < g.levelled.size(); ++i) {
            const StoredRow& s = g.levelled[i];
            const bool has = !means[i].empty();
            db.Execute("UPDATE KansokuSeikaData SET 前回標高 = ?, 前回観測日 = ?, 前回中数 = ? WHERE 路線番号 = ? AND "
                       "SaveOrder = ?",
                       dao::Params{i == 0 ? vb::Variant("25.9990") : vb::Variant::null(),
                                   has ? vb::Variant(kPrevDate) : vb::Variant::null(),
                                   has ? vb::Variant(means[i]) : vb::Variant::null(), vb::Variant(s.route),
                                   vb::Variant(static_cast<std::int32_t>(s.order))});
        }
        db.Close();
    }
    fieldbook::VarContext ctx = fieldbook::variationContext(1, "0");
    fieldbook::VarGrid grid;
    Common::Messages m;
    ASSERT_TRUE(ravo::test::took(fieldbook::openVariation(job, kProject, ctx, grid), m));
    std::string shown;
    for (int r = 1; r + 1 < grid.Rows(); r += 2)
        shown += " " + grid.cell(r, fieldbook::vcBench) + "=" + grid.cell(r, fieldbook::vcHeight) + "|" +
                 grid.cell(r + 1, fieldbook::vcHeight) + "/" + grid.cell(r, fieldbook::vcPrevHeight) + "|" +
                 grid.cell(r + 1, fieldbook::vcPrevHeight);
    SCOPED_TRACE(shown);
    ASSERT_TRUE(ravo::test::took(fieldbook::Fnc_HendoSave(job, kProject, "0:", grid, ctx), m));
    std::string saved;
    for (const StoredRow& s : p.stored())
        saved += (saved.empty() ? "" : " ") + s.bench + "=" + s.prevHeight + "/" + s.variation;
    EXPECT_EQ(saved, "1101=25.9990/1.0 1102=26.1540/0.5 1102=26.1540/0.5 1103F=26.9540/0.5 1102=26.1540/0.5 "
                     "1103B=26.9543/0.4");
}

}  // namespace
}  // namespace heights

namespace heights {
namespace {

// A new pair whose previous section the office enters on its second start (the 1102 row that
// leads on through 1103B), of both runs and of one run, grade 2: 1101 (26.000, previous 26.000)
// →(+0.300) 1102 → 1103F +0.500, 1102 → 1103B +0.500 (1103 26.800) →(+0.400) 1107 →(−0.100)
// 1106. The previous 1102→1107 0.902 on the second 1102 row, 1107→1106 −0.100: the pair's
// forward and backward rows have no previous height; the second 1102 row, the old benchmark,
// keeps 26.300 (0), 1107 27.202 (−2.0 mm), 1106 27.102 (−2.0). With 1107 new as well
// (1107 →(+0.100) 1105, the previous 1102→1105 1.002): 1107 blank too, 1105 27.302 (−2.0).
struct SecondStartCase {
    std::string name, kind;
    bool newAfter = false;
    std::string saved;  // "bench=前回標高/変動量" of each stored row after the editor's save
};
void PrintTo(const SecondStartCase& c, std::ostream* os) { *os << c.name; }

class NewPairOnItsSecondStart : public ShmJobTest, public ::testing::WithParamInterface<SecondStartCase> {};

TEST_P(NewPairOnItsSecondStart, OnlyItsLegsLackPreviousHeightsInTheVariationEditor) {
    const SecondStartCase& c = GetParam();
    auto run = [&c](const std::string& from, const std::string& to, Role role, Units r) {
        return c.kind == "3" ? oneWay(from, to, role, r) : both(from, to, role, r);
    };
    Layout L;
    L.kind = c.kind;
    L.grade = 2;
    L.routes = {{R1,
                 {run("1101", "1102", Role::Plain, 3000), run("1102", "1103F", Role::ShortF, 5000),
                  run("1102", "1103B", Role::ShortB, 5000), run("1103B", "1107", Role::Plain, 4000),
                  c.newAfter ? run("1107", "1105", Role::Plain, 1000) : run("1107", "1106", Role::Plain, -1000)}}};
    L.typed = {{R1, "1101", 260000}};
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    {
        // The previous survey: 1101's height and section, the section over the pair (and 1107)
        // on the second 1102 row, then 1107's section where 1107 is old.
        dao::Database db = p.open();
        int starts = 0;
        for (std::size_t i = 0; i < g.levelled.size(); ++i) {
            const StoredRow& s = g.levelled[i];
            std::string mean;
            if (s.bench == "1101") mean = "0.300";
            if (s.bench == "1102" && i + 1 < g.levelled.size() && g.levelled[i + 1].bench == "1103B")
                mean = c.newAfter ? "1.002" : "0.902";
            if (s.bench == "1107" && !c.newAfter) mean = "-0.100";
            starts += !mean.empty() && s.bench == "1102";
            db.Execute("UPDATE KansokuSeikaData SET 前回標高 = ?, 前回観測日 = ?, 前回中数 = ? WHERE 路線番号 = ? AND "
                       "SaveOrder = ?",
                       dao::Params{i == 0 ? vb::Variant("26.000") : vb::Variant::null(),
                                   mean.empty() ? vb::Variant::null() : vb::Variant(kPrevDate),
                                   mean.empty() ? vb::Variant::null() : vb::Variant(mean), vb::Variant(s.route),
                                   vb::Variant(static_cast<std::int32_t>(s.order))});
        }
        db.Close();
        ASSERT_EQ(starts, 1) << dumpText(L, g);
    }
    fieldbook::VarContext ctx = fieldbook::variationContext(2, c.kind);
    fieldbook::VarGrid grid;
    Common::Messages m;
    ASSERT_TRUE(ravo::test::took(fieldbook::openVariation(job, kProject, ctx, grid), m));
    ASSERT_TRUE(ravo::test::took(fieldbook::Fnc_HendoSave(job, kProject, c.kind + ":", grid, ctx), m));
    std::string saved;
    for (const StoredRow& s : p.stored())
        saved += (saved.empty() ? "" : " ") + s.bench + "=" + s.prevHeight + "/" + s.variation;
    EXPECT_EQ(saved, c.saved) << "variation editor's save\n" << dumpText(L, g);
    // RAVOTREND's preliminary report of the route (of one run: the one-way report) shows the same.
    dao::Database db = p.open();
    for (const bool reopened : {false, true})
        EXPECT_EQ(prelimPrevious(db, job, c.kind, 2, g.levelled, reopened), c.saved)
            << "preliminary report" << (reopened ? ", saved and opened again" : "");
    db.Close();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NewPairOnItsSecondStart,
    ::testing::Values(
        // (Both runs: the levelling ends a section on 1102 before the pair, 1102 on a second row.)
        SecondStartCase{"both_runs", "0", false,
                        "1101=26.000/0 1102=26.300/0 1102=26.300/0 1103F=/ 1102=26.300/0 1103B=/ 1107=27.202/-2 1106=27.102/-2"},
        SecondStartCase{"one_run", "3", false,
                        "1101=26.000/0 1102=26.300/0 1103F=/ 1102=26.300/0 1103B=/ 1107=27.202/-2 1106=27.102/-2"},
        SecondStartCase{"one_run_new_point_after", "3", true,
                        "1101=26.000/0 1102=26.300/0 1103F=/ 1102=26.300/0 1103B=/ 1107=/ 1105=27.302/-2"}),
    [](const ::testing::TestParamInfo<SecondStartCase>& i) { return i.param.name; });

}  // namespace
}  // namespace heights
