// A pair of benchmarks observed twice whose first leg ends one route and whose second leg opens
// the next, the second route's first benchmark typed by the office: the preliminary report of
// either route, loaded from every start and to every stop (and saved and opened again), shows
// the heights the levelling and every other reader give, worked out here by hand.

#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace heights {
namespace {

const std::string R1 = "00000101", R2 = "00000201";

struct Report {
    std::string route;
    long from, to;
    std::string lines;  // "bench=height" of each benchmark line
};

struct SplitCase {
    std::string name;
    Layout layout;
    std::vector<Report> reports;
    // Route 2's end as the levelling stores it (its last row's 中数): the report's last line.
    std::string storedEnd;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

Layout base() {
    Layout L;
    L.kind = "0";
    L.grade = 1;
    L.temperatures = true;
    L.previous = Previous::None;
    return L;
}

std::vector<SplitCase> cases() {
    std::vector<SplitCase> out;
    {
        // Short pair, P typed 10.1005 on route 2's start, levelled 10.1000 in route 1: route 1
        // A 10.0000 → P 10.1000 → 7F 10.4000 (its leg from the levelled P); route 2 from the typed
        // P: 7B 10.1005 + 0.3006 = 10.4011, the mean of 10.4000 and 10.4011 10.4006 (half up), 8
        // 10.5006. Route 1's report shows 7F's own estimate; a report of route 2 started at 7B
        // starts at the mean. (Both legs from the typed P gave 7F 10.4005, the mean 10.4008, 8
        // 10.5008.)
        Layout L = base();
        L.routes = {{R1, {both("A", "P", Role::Plain, 1000), both("P", "7F", Role::ShortF, 3000)}},
                    {R2, {both("P", "7B", Role::ShortB, 3006), both("7B", "8", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 100000}, {R2, "P", 101005}};
        out.push_back({"short_pair_typed_start_off_the_levelled",
                       L,
                       {{R1, 1, 3, "A=10.0000 P=10.1000 7F=10.4000"},
                        {R1, 2, 3, "P=10.1000 7F=10.4000"},
                        {R1, 3, 3, "7F=10.4000"},
                        {R1, 1, 2, "A=10.0000 P=10.1000"},
                        {R2, 1, 3, "P=10.1005 7B=10.4011 8=10.5006"},
                        {R2, 2, 3, "7B=10.4006 8=10.5006"},
                        {R2, 3, 3, "8=10.5006"},
                        {R2, 1, 2, "P=10.1005 7B=10.4011"},
                        {R2, 2, 2, "7B=10.4006"}},
                       "10.5006"});
    }
    {
        // Long pair, DB typed 10.2505 on route 2's start, DF levelled 10.2500 in route 1: route 1
        // A 10.0000 → B 10.1000 → DF 10.2500 → X 10.3000 (its leg from the levelled DF); route 2
        // from the typed DB, as a short pair's typed common start: X 10.2505 + 0.0510 = 10.3015,
        // the mean of 10.3000 and 10.3015 10.3008 (half up), E 10.4008. Route 1 ends at the mean.
        // (Both legs from the typed DB gave X 10.3015, E 10.4010; both from the levelled DF, as
        // every reader did, X 10.3005, E 10.4005.)
        Layout L = base();
        L.routes = {{R1,
                     {both("A", "B", Role::Plain, 1000), both("B", "DF", Role::LongIn, 1500),
                      both("DF", "X", Role::LongF, 500)}},
                    {R2, {both("DB", "X", Role::LongB, 510), both("X", "E", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 100000}, {R2, "DB", 102505}};
        out.push_back({"long_pair_typed_start_off_the_levelled",
                       L,
                       {{R1, 1, 4, "A=10.0000 B=10.1000 DF=10.2500 X=10.3008"},
                        {R1, 3, 4, "DF=10.2500 X=10.3008"},
                        {R1, 4, 4, "X=10.3008"},
                        {R1, 1, 3, "A=10.0000 B=10.1000 DF=10.2500"},
                        {R2, 1, 3, "DB=10.2505 X=10.3015 E=10.4008"},
                        {R2, 2, 3, "X=10.3008 E=10.4008"},
                        {R2, 3, 3, "E=10.4008"},
                        {R2, 1, 2, "DB=10.2505 X=10.3015"}},
                       "10.4008"});
    }
    {
        // Short pair, DF given 10.3009 where route 1 ends, C typed 10.1505 on route 2's start,
        // levelled 10.1500 in route 1: route 1 A 10.0000 → B 10.1000 → C 10.1500 → DF 10.3000 (its
        // estimate; a report started at DF starts at the given 10.3009); route 2 from the typed C:
        // DB 10.1505 + 0.1510 = 10.3015, and from the given 10.3009 on (the mean of the estimates,
        // 10.3008, gives way to it): E 10.4009.
        Layout L = base();
        L.routes = {{R1,
                     {both("A", "B", Role::Plain, 1000), both("B", "C", Role::Plain, 500),
                      both("C", "DF", Role::ShortF, 1500)}},
                    {R2, {both("C", "DB", Role::ShortB, 1510), both("DB", "E", Role::Plain, 1000)}}};
        L.typed = {{R1, "A", 100000}, {R1, "DF", 103009}, {R2, "C", 101505}};
        out.push_back({"short_pair_given_at_its_forward_leg_typed_start_off_the_levelled",
                       L,
                       {{R1, 1, 4, "A=10.0000 B=10.1000 C=10.1500 DF=10.3000"},
                        {R1, 3, 4, "C=10.1500 DF=10.3000"},
                        {R1, 4, 4, "DF=10.3009"},
                        {R1, 1, 3, "A=10.0000 B=10.1000 C=10.1500"},
                        {R2, 1, 3, "C=10.1505 DB=10.3015 E=10.4009"},
                        {R2, 2, 3, "DB=10.3009 E=10.4009"},
                        {R2, 3, 3, "E=10.4009"},
                        {R2, 1, 2, "C=10.1505 DB=10.3015"}},
                       "10.4009"});
    }
    return out;
}

class PrelimSplitPair : public ShmJobTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(PrelimSplitPair, ReportFromEveryStartShowsTheHeightsOfEveryReader) {
    const SplitCase& c = GetParam();
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.level(c.layout, g)) << (g.problems.empty() ? std::string() : g.problems.front());
    std::string storedEnd;
    for (const StoredRow& s : g.levelled)
        if (s.route == R2 && s.end == "-1") storedEnd = vb::Trim(s.mean);
    EXPECT_EQ(storedEnd, c.storedEnd) << "the levelling's end of route 2";
    dao::Database db = p.open();
    const auto linesOf = prelimLines;
    for (const bool reopened : {false, true})
        for (const Report& r : c.reports)
            EXPECT_EQ(preliminaryReport(db, job, c.layout.kind, c.layout.temperatures, r.route, r.from, r.to, reopened,
                                        linesOf),
                      r.lines)
                << r.route << " from " << r.from << " to " << r.to << (reopened ? ", saved and opened again" : "");
    db.Close();
}

INSTANTIATE_TEST_SUITE_P(Shapes, PrelimSplitPair, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<SplitCase>& i) { return i.param.name; });

}  // namespace
}  // namespace heights
