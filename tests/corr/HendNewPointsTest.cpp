// The variation correction over generated routes as the levelling stores them: plain sections,
// benchmarks new since the previous survey, section ends (a benchmark reached again), short
// pairs (the route going on from the backward benchmark, or the pair ending its section with
// its mean below it) and long pairs with their set's mean. A reference model written here
// knows which records are new points and what every interval shows: the change of a section
// is its new minus its previous difference (the section before a new point: the two new
// sections together minus the previous one), and its correction that change spread over the
// days to the reference date; its height difference at the reference date is the combined
// section's.

#include "Fixture.h"

#include "corr/core/Numbers.h"

#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace corr_hend_new_points {

using namespace corr::core;
namespace h = corr::core::hend;

// Every section was observed on 2026/10/01 and in the previous survey on 2016/10/01 (3652
// days); the reference date 2027/10/01 lies 365 days on.
constexpr const char* kNew = "2026/10/01";
constexpr const char* kOld = "2016/10/01";
constexpr const char* kReference = "2027/10/01";

struct Rec {
    std::string bm, mark;
    bool dated = false, previous = false;
    long n = 0, o = 0;  // new and previous difference of the interval below, 0.1 mm
    bool hasN = false;  // the interval shows a new difference
    bool genuineNew = false;
};

std::string fmt4(double v) { return corr::core::detail::formatNumber(v, "###0.0000"); }
std::string fmtUnits(long u) { return fmt4(static_cast<double>(u) / 10000); }

// One generated route: its records and the rows of the grid as the load fills them.
struct Route {
    std::vector<Rec> recs;

    void add(Rec r) { recs.push_back(std::move(r)); }
    bool lastObservedWithPrevious() const {
        const Rec& r = recs.back();
        return r.dated && r.previous && r.mark != "-2" && !r.genuineNew;
    }

    TextGrid grid() const {
        TextGrid g;
        h::initGrid(g);
        int r = 0;
        for (std::size_t i = 0; i < recs.size(); ++i) {
            const Rec& x = recs[i];
            g.moveRow(++r);
            g.set(r, h::BM, x.bm);
            g.set(r, h::ORDER, std::to_string(i + 1));
            g.set(r, h::KIND, "0");
            g.set(r, h::MARK, x.mark);
            if (x.mark == "-1") break;
            g.set(r, h::NEW_DATE, x.dated ? kNew : "");
            g.set(r, h::OLD_DATE, x.previous ? kOld : "");
            g.moveRow(++r);
            if (x.mark == "-2") continue;
            if (x.hasN) g.set(r, h::NEW_DIFF, fmtUnits(x.n));
            if (x.previous && x.dated) g.set(r, h::OLD_DIFF, fmtUnits(x.o));
        }
        return g;
    }
};

Route generate(std::mt19937& rng) {
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto diff = [&] { return static_cast<long>(pick(40000)) - 20000; };
    auto change = [&] { return static_cast<long>(pick(41)) - 20; };
    Route route;
    int names = 0;
    auto name = [&] { return "B" + std::to_string(++names); };
    auto section = [&](const std::string& bm, const std::string& mark = "  ") {
        const long n = diff();
        route.add(Rec{bm, mark, true, true, n, n - change(), true, false});
    };
    // The route's first section new since the previous survey (observed, no previous date), or
    // one the previous survey had.
    if (pick(4) == 0) route.add(Rec{name(), "  ", true, false, diff(), 0, true, false});
    else section(name());
    const int tokens = 2 + pick(9);
    for (int t = 0; t < tokens; ++t) {
        switch (pick(5)) {
        case 0:
            section(name());
            break;
        case 1:  // a benchmark the previous survey did not have
            if (!route.lastObservedWithPrevious()) {
                section(name());
                break;
            }
            route.add(Rec{name(), "  ", true, false, diff(), 0, true, true});
            break;
        case 2: {  // the section ends at Y; the route goes on from Y
            const std::string y = name();
            route.add(Rec{y, "  ", false, false, 0, 0, false, false});
            section(y);
            break;
        }
        case 3: {  // a short pair observed from Z
            const std::string z = name(), x = name();
            section(z);
            route.add(Rec{x + "F", "-3", false, false, 0, 0, false, false});
            const long nF = route.recs[route.recs.size() - 2].n;
            section(z);
            const long nB = route.recs.back().n;
            if (pick(2) == 0) {
                section(x + "B", "-3");  // the route goes on from xB
            } else {
                // The pair ends its section: its mean below xB, undated; the route goes on from Z.
                route.add(Rec{x + "B", "-3", false, false, (nF + nB + (nF + nB >= 0 ? 1 : 0)) / 2, 0, true, false});
                section(z);
            }
            break;
        }
        default: {  // a long pair xF → X, xB → X, X going on from the set's mean
            const std::string x = name(), q = name();
            section(x + "F");
            route.add(Rec{q, "-2", false, false, 0, 0, false, false});
            section(x + "B");
            route.add(Rec{q, "-2", false, false, 0, 0, false, false});
            section(q);
            break;
        }
        }
    }
    route.add(Rec{name(), "-1", false, false, 0, 0, false, false});
    return route;
}

// The correction of a change to the reference date, as the grid shows it.
std::string correctionOf(double delta) { return fmt4(delta / 3652 * 365); }
double deltaOf(double n, double o) { return (n * 10000 - o * 10000) / 10000; }

TEST(HendNewPoints, GeneratedRoutesAgainstTheModel) {
    std::mt19937 rng(99);
    const h::HendFormats f(1);
    for (int k = 0; k < 300; ++k) {
        const Route route = generate(rng);
        SCOPED_TRACE("route " + std::to_string(k));
        TextGrid g = route.grid();
        h::compute(g, kReference, f);
        const std::vector<char> found = h::newPointRows(g, f);
        const std::vector<Rec>& recs = route.recs;
        // Remembered forward leg of a long pair: its new and previous difference.
        double Fn = 0, Fo = 0;
        int minus2 = 0;
        for (std::size_t i = 0; i + 1 < recs.size(); ++i) {
            const Rec& x = recs[i];
            const int R = 2 * static_cast<int>(i) + 1, I = R + 1;
            SCOPED_TRACE(x.bm + " on row " + std::to_string(R));
            const bool isNew = !found.empty() && found[static_cast<std::size_t>(R)];
            EXPECT_EQ(isNew, x.genuineNew);
            // Day counts stand on dated records: 3652 days between the surveys on a record with a
            // previous date (the combined section's mean date is the same day), 365 to the
            // reference date on every one but a benchmark the previous survey did not have (a
            // route's first section new since the previous survey counts its days to the
            // reference date from its new date alone).
            const bool counted = x.dated && x.previous && x.mark != "-2";
            const bool toReference = x.dated && !x.genuineNew && x.mark != "-2";
            EXPECT_EQ(g.at(R, h::DAYS_OLD_NEW) + "/" + g.at(R, h::DAYS_NEW_REF),
                      std::string(counted ? "3652" : "") + "/" + (toReference ? "365" : ""));
            const Rec& next = recs[i + 1];
            std::string change, corr, benchDiff, benchCorr;
            if (x.mark == "-2" && ++minus2 % 2 == 0) {
                // The second "-2" record: the long pair's mean, grade 1 half up.
                const double nB = value(fmtUnits(recs[i - 1].n)), oB = value(fmtUnits(recs[i - 1].o));
                const double mn = floor15((Fn + nB) / 2 * 10000 + 0.5) / 10000;
                const double mo = floor15((Fo + oB) / 2 * 10000 + 0.5) / 10000;
                change = detail::formatNumber(mn - mo, "0.0000");
                EXPECT_EQ(g.at(I, h::CHANGE), change);
                continue;
            }
            if (x.mark == "-2") {
                Fn = value(fmtUnits(recs[i - 1].n));
                Fo = value(fmtUnits(recs[i - 1].o));
                continue;
            }
            if (x.genuineNew) {
                const double s = value(fmt4(value(fmtUnits(recs[i - 1].n)) + value(fmtUnits(x.n))));
                benchDiff = fmt4(s);
                benchCorr = correctionOf(deltaOf(s, value(fmtUnits(recs[i - 1].o))));
            } else if (x.dated && x.previous) {
                const double n = value(fmtUnits(x.n)), o = value(fmtUnits(x.o));
                if (next.genuineNew) {
                    // The section before a new point holds the combined section whole.
                    const double s = value(fmt4(n + value(fmtUnits(next.n))));
                    change = fmt4(deltaOf(s, o));
                    corr = correctionOf(deltaOf(s, o));
                    EXPECT_EQ(g.at(I, h::REF_DIFF), fmt4(value(corr) + s));
                } else {
                    change = fmt4(deltaOf(n, o));
                    corr = correctionOf(deltaOf(n, o));
                }
            }
            EXPECT_EQ(g.at(R, h::NEW_DIFF), benchDiff);
            EXPECT_EQ(g.at(R, h::CORR), benchCorr);
            EXPECT_EQ(g.at(I, h::CHANGE), change);
            EXPECT_EQ(g.at(I, h::CORR), corr);
        }
        if (HasFailure()) return;
    }
}

}  // namespace corr_hend_new_points

namespace corr_hend_new_points {

// A correction typed over the combined section (1102 →(0.1500) 1107 new →(0.1510) 1105, the
// previous 1102→1105 0.3000): on the section before the new point or on the new point's row, it
// is the combined section's, so its height difference at the reference date is 0.3010 plus it,
// and both rows show the correction and that difference.
struct TypedCase {
    const char* name;
    int row;                  // the row typed into
    const char* typed;
    const char* before[2];    // the section before: correction, difference at the reference date
    const char* onNewPoint;   // the new point's row: correction / difference at the reference date
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

class HendTypedCombined : public ::testing::TestWithParam<TypedCase> {};

TEST_P(HendTypedCombined, IsTheCombinedSections) {
    const TypedCase& c = GetParam();
    TextGrid g;
    h::initGrid(g);
    auto set = [&g](int r, int col, const std::string& v) {
        g.moveRow(r);
        g.set(r, col, v);
    };
    set(1, h::BM, "1102");
    set(1, h::NEW_DATE, kNew);
    set(1, h::OLD_DATE, kOld);
    set(2, h::NEW_DIFF, "0.1500");
    set(2, h::OLD_DIFF, "0.3000");
    set(3, h::BM, "1107");
    set(3, h::NEW_DATE, kNew);
    set(4, h::NEW_DIFF, "0.1510");
    set(5, h::BM, "1105");
    set(5, h::MARK, "-1");
    const h::HendFormats f(1);
    h::compute(g, "2021/04/20", f);
    ASSERT_EQ(g.at(2, h::CORR) + "/" + g.at(2, h::REF_DIFF) + "/" + g.at(3, h::NEW_DIFF) + "/" + g.at(3, h::CORR),
              "-0.0005/0.3005/0.3010/-0.0005");
    g.set(c.row, h::CORR, c.typed);
    h::correctionTyped(g, c.row, f);
    EXPECT_EQ(g.at(2, h::CORR), c.before[0]);
    EXPECT_EQ(g.at(2, h::REF_DIFF), c.before[1]);
    EXPECT_EQ(g.at(3, h::CORR) + "/" + g.at(3, h::REF_DIFF), c.onNewPoint);
}

INSTANTIATE_TEST_SUITE_P(Rows, HendTypedCombined,
                         ::testing::Values(TypedCase{"before", 2, "0.0002", {"0.0002", "0.3012"}, "0.0002/0.3012"},
                                           TypedCase{"on_the_new_point", 3, "0.0003", {"0.0003", "0.3013"},
                                                     "0.0003/0.3013"}),
                         [](const ::testing::TestParamInfo<TypedCase>& i) { return std::string(i.param.name); });

}  // namespace corr_hend_new_points
