// The preliminary report's previous heights: loaded over a whole route (every row dated but the
// route's end), each benchmark line shows the previous height the variation editor saved for it
// with the results (the results table's), a pair's rows included; over generated layouts whose
// previous survey equals this one, and named layouts of pairs.

#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include "trend/core/Prelim.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace heights {
namespace {

// The whole-route report of each route set against the previous heights the variation editor
// saved: the first line that differs, else "".
std::string reportAgainstResults(Pipeline& p, const fieldbook::Job& job, const Layout& L) {
    using ravo::test::took;
    const std::vector<StoredRow> rows = p.stored();
    dao::Database db = p.open();
    std::string out;
    for (const Route& r : L.routes) {
        long first = 0, last = 0;
        std::map<long, std::string> previous;
        for (const StoredRow& s : rows)
            if (s.route == r.route) {
                if (first == 0) first = s.order;
                last = s.order;
                previous[s.order] = s.prevHeight;
            }
        trend::PrSelection sel{L.kind + ":", kProject, r.route, first, last};
        trend::PrState st;
        st.tokyu = L.kind == "1" ? 1 : L.grade;
        st.formats = trend::prFormatsFor(st.tokyu);
        st.useTemperature = L.temperatures;
        trend::PrGrid grid;
        Common::Message m;
        if (!took(trend::loadNewReport(db, job, sel, st, grid), m)) {
            out = "report of " + r.route + " refused: " + m.text;
            break;
        }
        for (int row = 1; row < grid.Rows() && out.empty(); row += 2) {
            if (grid.cell(row, trend::pcBench).empty()) continue;
            const std::string& order = grid.cell(row, trend::pcSaveOrder);
            if (order.empty()) continue;
            const auto at = previous.find(std::stol(order));
            if (at == previous.end()) continue;
            const std::string shown = vb::Trim(grid.cell(row, trend::pcPrev));
            if (shown != vb::Trim(at->second))
                out = r.route + " " + grid.cell(row, trend::pcBench) + " (SaveOrder " + order + "): report " + shown +
                      ", results " + at->second;
        }
        if (!out.empty()) break;
    }
    db.Close();
    return out;
}

// A route's previous heights as "bench=height" pairs, one blank apart: the whole-route report's
// lines, or the rows the variation editor saved with the results.
std::string reportPrevious(Pipeline& p, const fieldbook::Job& job, const Layout& L, const std::string& route) {
    using ravo::test::took;
    long first = 0, last = 0;
    for (const StoredRow& s : p.stored())
        if (s.route == route) {
            if (first == 0) first = s.order;
            last = s.order;
        }
    dao::Database db = p.open();
    trend::PrSelection sel{L.kind + ":", kProject, route, first, last};
    trend::PrState st;
    st.tokyu = 1;
    st.formats = trend::prFormatsFor(1);
    st.useTemperature = L.temperatures;
    trend::PrGrid grid;
    Common::Message m;
    const bool loaded = took(trend::loadNewReport(db, job, sel, st, grid), m);
    db.Close();
    if (!loaded) return "refused: " + m.text;
    std::string out;
    for (int row = 1; row < grid.Rows(); row += 2)
        if (!grid.cell(row, trend::pcBench).empty())
            out += (out.empty() ? "" : " ") + grid.cell(row, trend::pcBench) + "=" + vb::Trim(grid.cell(row, trend::pcPrev));
    return out;
}
std::string resultsPrevious(Pipeline& p, const std::string& route) {
    std::string out;
    for (const StoredRow& s : p.stored())
        if (s.route == route) out += (out.empty() ? "" : " ") + s.bench + "=" + s.prevHeight;
    return out;
}

// A short pair split over two routes, a pair inside the second route after it (the previous
// survey equal to this one): route 1 A typed 10.0000 → P +0.1000 → 7F +0.3000 (10.4000); route 2
// P → 7B +0.3006 (10.4006; the pair's mean 10.4003) → 8 +0.1000 (10.5003) → 9F +0.2000
// (10.7003), 8 → 9B +0.2004 (10.7007; the mean 10.7005) → 10 +0.1000 (10.8005). Route 2's report
// shows each row's previous height as the results hold it: the route going on from the split
// pair's mean, not from the estimate of its leg in route 2 (8 at 10.5006, 9F 10.7006, …). In two
// round trips (each route number a group of its own) and one round trip.
TEST_F(ShmJobTest, PrelimPreviousAfterAPairSplitOverRoutes) {
    for (const std::string kind : {"1", "0"}) {
        SCOPED_TRACE("kind " + kind);
        Layout L;
        L.kind = kind;
        L.grade = 1;
        L.previous = Previous::Equal;
        const std::string R1 = "00000101", R2 = "00000201";
        L.routes = {{R1, {both("A", "P", Role::Plain, 1000), both("P", "7F", Role::ShortF, 3000)}},
                    {R2,
                     {both("P", "7B", Role::ShortB, 3006), both("7B", "8", Role::Plain, 1000),
                      both("8", "9F", Role::ShortF, 2000), both("8", "9B", Role::ShortB, 2004),
                      both("9B", "10", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 100000}};
        Pipeline p(job, *pf);
        p.clear();
        Gathered g;
        ASSERT_TRUE(p.level(L, g)) << (g.problems.empty() ? "" : g.problems.front());
        p.variation(L, modelOf(L), g);
        ASSERT_TRUE(g.problems.empty()) << g.problems.front();
        // (One round trip stores the benchmark a short pair starts from on a row of its own before
        // the pair's first start.)
        const std::string want = kind == "1" ? "P=10.1000 7B=10.4006 8=10.5003 9F=10.7003 8=10.5003 9B=10.7007 10=10.8005"
                                             : "P=10.1000 7B=10.4006 8=10.5003 8=10.5003 9F=10.7003 8=10.5003 9B=10.7007 "
                                               "10=10.8005";
        EXPECT_EQ(resultsPrevious(p, R2), want);
        EXPECT_EQ(reportPrevious(p, job, L, R2), want);
    }
}

TEST_F(ShmJobTest, PrelimPreviousHeightsAreTheResults) {
    Pipeline p(job, *pf);
    int compared = 0;
    for (std::uint64_t seed = 1; seed <= 400; ++seed) {
        const Layout L = Generator(seed * 104729).make();
        if (L.previous == Previous::None) continue;
        const Model M = modelOf(L);
        p.clear();
        Gathered g;
        if (!p.level(L, g)) continue;
        p.variation(L, M, g);
        if (!g.problems.empty()) continue;
        ++compared;
        const std::string off = reportAgainstResults(p, job, L);
        EXPECT_EQ(off, "") << L.describe();
    }
    EXPECT_GT(compared, 50);
}

}  // namespace
}  // namespace heights
