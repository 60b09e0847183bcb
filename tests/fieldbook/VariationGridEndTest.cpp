// The variation editor's groups at the end of its grid. A route is stored with plain
// benchmarks before and after a forward/backward pair group (F, X, B, X, mean row X) or a "-3"
// group (base, base again, X, base again, X, the mean in the interval row below), opened as
// the editor opens it, computed, saved and opened again. Every position of the last group
// against the grid's end is taken: the group's last row on the grid's last point row (the
// "-3" group's mean on the grid's very last row), one and two benchmarks after it, the group
// at the route's start or after other benchmarks, one or two pair groups, each data kind the
// loader of pair groups reads. The expected heights, previous heights and variations are
// worked out here in whole tenths of a millimetre from the stored means, independently of the
// grid code: the chains go on after a group from the group's mean. A pair group cut short by the grid's end is left as the plain chain, without a
// notice.

#include "support/Notices.h"
#include "CoreSupport.h"

#include "fieldbook/core/Variation.h"
#include "support/CaseNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

using namespace fieldbook;
using ravo::test::took;

namespace {

using fbtest::fixed4;
using fbtest::mm;
using fbtest::Units;
using fbtest::unitsOf;

// (x + y) / 2 rounded half up to a whole unit.
Units halfUp(Units x, Units y) {
    const Units s = x + y;
    return s >= 0 ? (s + 1) / 2 : -((-s) / 2);
}

// A stored benchmark of the route: its mean and previous mean to the next one (none at the
// route's end), its mark.
struct Point {
    std::string bench;
    Units mean = 0, prevMean = 0;
    std::string mark = "  ";
};

enum class Group { Pair, Minus3 };

// Where each point lands and what the editor must show for it.
struct Expected {
    std::vector<Units> height, prev;       // per point
    Units groupMeanHeight = 0, groupMeanPrev = 0;  // "-3": the interval row below the group
    int lastGroupFirst = -1;               // index of the last group's first point
    int prevCheckedUpTo = 1 << 30;         // points whose previous height and variation are checked
};

constexpr Units kStartHeight = 500000;  // 50.0000
constexpr Units kStartPrev = 499950;    // 49.9950

struct Layout {
    std::vector<Point> points;
    std::vector<int> groupStarts;  // first point of each group
};

Point plain(int k) {
    const Units m = 1234 + 111 * k;
    return {"P" + std::to_string(k), m, m + 7};
}

// The route: `before` plain benchmarks, `groups` groups (one plain benchmark between two),
// `after` plain benchmarks; `cut` points dropped from the end of the last group (then nothing
// follows it).
Layout layout(Group g, int before, int groups, int after, int cut = 0) {
    Layout l;
    int k = 0;
    for (int i = 0; i < before; ++i) l.points.push_back(plain(++k));
    for (int n = 0; n < groups; ++n) {
        if (n > 0) l.points.push_back(plain(++k));
        l.groupStarts.push_back(static_cast<int>(l.points.size()));
        const std::string base = "G" + std::to_string(n);
        const std::string x = "X" + std::to_string(n);
        // The two legs sum to an even number of units, so that their mean needs no rounding of a half.
        const Units leg1 = 5001 + 17 * n, leg2 = 5009 + 17 * n;
        if (g == Group::Pair) {
            l.points.push_back({base + "F", leg1, leg1 + 9, "-2"});
            l.points.push_back({x, 2000, 2003});
            l.points.push_back({base + "B", leg2, leg2 + 21});
            l.points.push_back({x, 0, 0});
            l.points.push_back({x, 3001, 3004});
        } else {
            l.points.push_back({base, 0, 2});
            l.points.push_back({base, leg1, leg1 + 9});
            l.points.push_back({x, 2000, 2003, "-3"});
            l.points.push_back({base, leg2, leg2 + 21});
            l.points.push_back({x, 3001, 3004});
        }
    }
    l.points.resize(l.points.size() - static_cast<std::size_t>(cut));
    for (int i = 0; i < after; ++i) l.points.push_back(plain(++k));
    // The route's last benchmark: no mean below it; marked as the route's end unless it
    // carries a group's mark.
    l.points.back().mean = l.points.back().prevMean = 0;
    if (l.points.back().mark == "  ") l.points.back().mark = "-1";
    return l;
}

// What the editor shows, worked out from the stored means. Only whole groups are rebuilt
// (the "-3" layouts here hold one group).
Expected expected(Group g, const Layout& l, bool groupsWhole) {
    Expected e;
    const std::size_t n = l.points.size();
    // The plain chains of heights (the loader's running height) and previous heights.
    std::vector<Units> chainH(n), chainP(n);
    Units h = kStartHeight, p = kStartPrev;
    for (std::size_t i = 0; i < n; ++i) {
        chainH[i] = h;
        chainP[i] = p;
        h += l.points[i].mean;
        p += l.points[i].prevMean;
    }
    e.height = chainH;
    e.prev = chainP;
    if (!groupsWhole || l.groupStarts.empty()) return e;
    e.lastGroupFirst = l.groupStarts.back();
    if (g == Group::Pair) {
        // Each group rebuilt on the height and the previous height carried to its F row;
        // both chains go on from the group's mean.
        h = kStartHeight;
        p = kStartPrev;
        std::size_t i = 0, nextGroup = 0;
        while (i < n) {
            if (nextGroup < l.groupStarts.size() && static_cast<int>(i) == l.groupStarts[nextGroup]) {
                const Point& f = l.points[i];
                const Point& b = l.points[i + 2];
                const Units hF = h;
                e.height[i] = hF;
                e.height[i + 1] = hF + f.mean;
                e.height[i + 2] = hF;
                e.height[i + 3] = hF + b.mean;
                e.height[i + 4] = halfUp(hF + f.mean, hF + b.mean);
                e.prev[i] = p;
                e.prev[i + 1] = p + f.prevMean;
                e.prev[i + 2] = p;
                e.prev[i + 3] = p + b.prevMean;
                e.prev[i + 4] = halfUp(p + f.prevMean, p + b.prevMean);
                h = e.height[i + 4] + l.points[i + 4].mean;
                p = e.prev[i + 4] + l.points[i + 4].prevMean;
                i += 5;
                ++nextGroup;
                continue;
            }
            e.height[i] = h;
            e.prev[i] = p;
            h += l.points[i].mean;
            p += l.points[i].prevMean;
            ++i;
        }
        return e;
    }
    // "-3": the group's rows rewritten around its base, the mean in the interval row below its
    // last point; both chains go on from that mean.
    const std::size_t s = static_cast<std::size_t>(l.groupStarts.front());
    for (bool heights : {true, false}) {
        std::vector<Units>& x = heights ? e.height : e.prev;
        auto meanOf = [&](std::size_t i) { return heights ? l.points[i].mean : l.points[i].prevMean; };
        x[s + 1] = x[s];
        const Units a = x[s + 1] + meanOf(s + 1);
        x[s + 2] = a;
        x[s + 3] = x[s];
        const Units b = x[s + 3] + meanOf(s + 3);
        x[s + 4] = b;
        const Units m = halfUp(a, b);
        (heights ? e.groupMeanHeight : e.groupMeanPrev) = m;
        // The group ending the route: the route ends at the mean, which its last row shows.
        if (s + 4 + 1 == n) x[s + 4] = m;
        Units v = m;
        for (std::size_t i = s + 5; i < n; ++i) {
            v += meanOf(i - 1);
            x[i] = v;
        }
    }
    return e;
}

class VariationGridEnd : public fbtest::JobDbTest {
protected:
    void store(const std::string& kind, const std::vector<Point>& points) {
        dao::Database db = open();
        db.Execute("DELETE FROM KansokuSeikaData");
        auto val = [](const std::string& s) { return s.empty() ? vb::Variant::null() : vb::Variant(s); };
        int order = 0;
        for (const Point& pt : points) {
            const bool first = order == 0;
            const bool last = order + 1 == static_cast<int>(points.size());
            ++order;
            db.Execute("INSERT INTO KansokuSeikaData (JobId,事業番号,路線番号,SaveOrder,DataKubun,図,等級,標石番号,標高,"
                       "観測年月日,中数,前回標高,前回中数,RosenEndDataFlg,往観側比高,往観側符号,復観側比高,復観側符号,"
                       "温度符号,温度,補正値) VALUES ('A','P9','R100',?,?,'Z1','1',?,?,?,?,?,?,?,'1.0000',' ',"
                       "'1.0000',' ',' ','20','0.3')",
                       dao::Params{vb::Variant(static_cast<std::int32_t>(order)), vb::Variant(kind), vb::Variant(pt.bench),
                                   val(first ? fixed4(kStartHeight) : ""), val(last ? "" : "20261101"),
                                   val(last ? "" : fixed4(pt.mean)), val(first ? fixed4(kStartPrev) : ""),
                                   val(last ? "" : fixed4(pt.prevMean)), vb::Variant(pt.mark)});
        }
        db.Close();
    }

    std::vector<std::string> stored(const std::string& col) {
        return column("SELECT " + col + " AS V FROM KansokuSeikaData ORDER BY SaveOrder", "V");
    }

    // Opens, checks, saves, checks the stored rows, opens again and checks once more.
    void check(Group g, const std::string& kind, const Layout& l, bool whole) {
        store(kind, l.points);
        const Expected e = expected(g, l, whole);
        const int n = static_cast<int>(l.points.size());
        auto expectGrid = [&](const VarGrid& grid, const char* when) {
            SCOPED_TRACE(when);
            ASSERT_EQ(grid.Rows(), 1 + 2 * n);
            for (int i = 0; i < n; ++i) {
                const int r = 1 + 2 * i;
                const bool inLast = e.lastGroupFirst >= 0 && i >= e.lastGroupFirst && i < e.lastGroupFirst + 5;
                SCOPED_TRACE("point " + std::to_string(i) + (inLast ? " of the last group" : ""));
                EXPECT_EQ(grid.cell(r, vcBench), l.points[static_cast<std::size_t>(i)].bench);
                EXPECT_EQ(unitsOf(grid.cell(r, vcHeight)), e.height[static_cast<std::size_t>(i)]) << grid.cell(r, vcHeight);
                if (i >= e.prevCheckedUpTo) continue;
                EXPECT_EQ(grid.cell(r, vcPrevHeight), fixed4(e.prev[static_cast<std::size_t>(i)]));
                EXPECT_EQ(grid.cell(r, vcVariation), mm(e.height[static_cast<std::size_t>(i)] - e.prev[static_cast<std::size_t>(i)]));
            }
            if (g == Group::Minus3 && whole) {
                const int meanRow = 1 + 2 * (e.lastGroupFirst + 4) + 1;
                EXPECT_EQ(grid.cell(meanRow, vcHeight), fixed4(e.groupMeanHeight)) << "mean row " << meanRow;
                EXPECT_EQ(grid.cell(meanRow, vcPrevHeight), fixed4(e.groupMeanPrev)) << "mean row " << meanRow;
            }
        };

        VarContext ctx = variationContext(1, kind);
        VarGrid grid;
        Common::Messages notices;
        ASSERT_TRUE(took(openVariation(job, "P9", ctx, grid), notices));
        EXPECT_TRUE(notices.empty()) << notices.front().title << ": " << notices.front().text;
        std::vector<std::string> bases;
        if (g == Group::Pair && whole)
            for (std::size_t k = 0; k < l.groupStarts.size(); ++k) bases.push_back("G" + std::to_string(k));
        EXPECT_EQ(ctx.pairBases, bases);
        expectGrid(grid, "opened");

        ASSERT_TRUE(took(Fnc_HendoSave(job, "P9", kind, grid, ctx), notices));
        std::vector<std::string> prev, vars;
        const int checked = std::min(n, e.prevCheckedUpTo);
        for (int i = 0; i < checked; ++i) {
            prev.push_back(fixed4(e.prev[static_cast<std::size_t>(i)]));
            vars.push_back(mm(e.height[static_cast<std::size_t>(i)] - e.prev[static_cast<std::size_t>(i)]));
        }
        std::vector<std::string> storedPrev = stored("前回標高"), storedVars = stored("変動量");
        storedPrev.resize(static_cast<std::size_t>(checked));
        storedVars.resize(static_cast<std::size_t>(checked));
        EXPECT_EQ(storedPrev, prev);
        EXPECT_EQ(storedVars, vars);

        VarContext again = variationContext(1, kind);
        VarGrid reopened;
        ASSERT_TRUE(took(openVariation(job, "P9", again, reopened), notices));
        expectGrid(reopened, "opened again after the save");
    }
};

struct EndCase {
    std::string name;
    Group group;
    int after;   // plain benchmarks after the last group
    int groups;  // pair groups in the route
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class LastGroup : public VariationGridEnd, public ::testing::WithParamInterface<EndCase> {};

TEST_P(LastGroup, ResultsAsWorkedOutFromTheStoredMeans) {
    const EndCase& c = GetParam();
    for (const std::string kind : {"0", "2", "3", "4"})
        for (int before : {0, 1, 2}) {
            SCOPED_TRACE("data kind " + kind + ", " + std::to_string(before) + " benchmarks before");
            check(c.group, kind, layout(c.group, before, c.groups, c.after), true);
        }
}

INSTANTIATE_TEST_SUITE_P(
    Variation, LastGroup,
    ::testing::Values(EndCase{"pair_ending_the_grid", Group::Pair, 0, 1},
                      EndCase{"pair_one_benchmark_before_the_end", Group::Pair, 1, 1},
                      EndCase{"pair_two_benchmarks_before_the_end", Group::Pair, 2, 1},
                      EndCase{"second_pair_ending_the_grid", Group::Pair, 0, 2},
                      EndCase{"second_pair_one_benchmark_before_the_end", Group::Pair, 1, 2},
                      EndCase{"second_pair_two_benchmarks_before_the_end", Group::Pair, 2, 2},
                      EndCase{"minus3_mean_on_the_last_row", Group::Minus3, 0, 1},
                      EndCase{"minus3_one_benchmark_before_the_end", Group::Minus3, 1, 1},
                      EndCase{"minus3_two_benchmarks_before_the_end", Group::Minus3, 2, 1}),
    testsupport::ByNameMember());

// A pair group the grid's end cuts short is no group: the rows keep the plain chain, nothing
// is read outside the grid, and no notice is given.
struct CutCase {
    std::string name;
    Group group;
    int cut;
};

void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutGroup : public VariationGridEnd, public ::testing::WithParamInterface<CutCase> {};

TEST_P(CutGroup, KeepsThePlainChain) {
    const CutCase& c = GetParam();
    for (int before : {0, 2}) {
        SCOPED_TRACE(std::to_string(before) + " benchmarks before");
        check(c.group, "0", layout(c.group, before, 1, 0, c.cut), false);
    }
}

INSTANTIATE_TEST_SUITE_P(Variation, CutGroup,
                         ::testing::Values(CutCase{"pair_without_its_mean_row", Group::Pair, 1},
                                           CutCase{"pair_without_its_second_leg", Group::Pair, 2},
                                           CutCase{"pair_without_its_backward_point", Group::Pair, 3},
                                           CutCase{"pair_of_its_forward_point_alone", Group::Pair, 4}),
                         testsupport::ByNameMember());

}  // namespace
