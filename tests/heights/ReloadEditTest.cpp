// The levelling opened again from its saved results tells the heights the office typed from
// the ones the computation carried, as the computation meant them: for every height typed in a
// layout, editing it after "compute, save, open again" stores what editing it before the save
// stores; and "open again, compute, save" stores what the first save stored, also with the record
// of where each height comes from cleared (as a job saved before it was kept holds the results).
//
// RAVO_RELOAD_LAYOUTS sets the number of generated layouts (default below); RAVO_RELOAD_SEED
// moves their seeds; RAVO_RELOAD_VERBOSE prints each layout and path that differs in full.

#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace heights {
namespace {

constexpr long kLayouts = 60;

// What the office does to one typed height: nothing, change it by a fixed amount, or clear it.
enum class Edit { None, Move, Clear };

// The amount a typed height is moved by: far beyond the few units a generated height is typed
// off the levelled one, so that no moved height lands on a levelled height by chance.
constexpr Units kMove = 5000;

// Whether typed height k is a route's start heading a chain of junctions on to a height typed on
// a route's end where the next route starts (the next start not typed): the saved results hold
// the same height on that end and that start whichever of the two the office typed it on, and
// they are read as typed on the start. Cleared, the start is counted back from a typed junction
// start, not from a given end, so the two readings part there.
bool headsChainToTypedEnd(const Layout& L, std::size_t k) {
    const TypedHeight& t = L.typed[k];
    for (std::size_t r = 0; r < L.routes.size(); ++r) {
        if (L.routes[r].route != t.route || L.routes[r].legs.empty() || L.routes[r].legs.front().from != t.bench) continue;
        for (std::size_t j = r; j + 1 < L.routes.size(); ++j) {
            const Route &route = L.routes[j], &next = L.routes[j + 1];
            if (route.legs.empty() || next.legs.empty()) return false;
            // (Two round trips: a group's route numbers are one route, ending with its last number.)
            if (groupOf(L, next.route) == groupOf(L, route.route)) continue;
            if (next.legs.front().from != route.legs.back().to) return false;
            if (typedAt(L, next.route, next.legs.front().from)) return false;
            if (typedAt(L, route.route, route.legs.back().to)) return true;
        }
    }
    return false;
}

// Two heights the office typed for one benchmark, equal, on a route's end and on the next
// route's start there: the saved results cannot tell this from one typed on either row.
bool typedTwiceAtAJunction(const Layout& L) {
    for (std::size_t r = 1; r < L.routes.size(); ++r) {
        const Route &before = L.routes[r - 1], &route = L.routes[r];
        if (before.legs.empty() || route.legs.empty() || route.legs.front().from != before.legs.back().to) continue;
        const TypedHeight* end = typedAt(L, before.route, before.legs.back().to);
        const TypedHeight* start = typedAt(L, route.route, route.legs.front().from);
        if (end && start && end->height == start->height) return true;
    }
    return false;
}

class ReloadEdit : public ShmJobTest {
protected:
    std::string lastProblem;
    long compared = 0, untold = 0;  // edits compared; edits the saved results cannot tell apart

    fieldbook::LevelContext context(const Layout& L) const {
        fieldbook::LevelContext lc;
        lc.kind = L.kind;
        lc.tokyu = L.grade;
        lc.formats = fieldbook::levelFormatsFor(lc.tokyu);
        return lc;
    }

    // The grid as the levelling form opens it: loaded, then computed.
    bool open(Pipeline& p, const Layout& L, fieldbook::LevelContext& lc, fieldbook::LevelGrid& grid) {
        using namespace fieldbook;
        using ravo::test::took;
        grid = LevelGrid();
        Messages m;
        dao::Database db = p.open();
        const bool ok = L.kind == "1" ? took(FcSuijyun4AvrgFix(db, job, kProject, lc, grid), m)
                                      : took(FcSuijyuntenOpen(db, job, kProject, lc, grid), m);
        db.Close();
        return ok && compute(L, lc, grid);
    }

    static bool compute(const Layout& L, const fieldbook::LevelContext& lc, fieldbook::LevelGrid& grid) {
        using namespace fieldbook;
        using ravo::test::took;
        Messages m;
        return L.kind == "1" ? took(FcCalculateDataKbn1(grid, lc), m) : took(FcCalculate(grid, lc), m);
    }

    // The row a height is typed on: the benchmark's first row in its route; its route's last
    // benchmark: its last row.
    static int rowOf(const Layout& L, const fieldbook::LevelGrid& grid, const TypedHeight& t) {
        using namespace fieldbook;
        bool endsRoute = false;
        for (const Route& r : L.routes)
            if (r.route == t.route && !r.legs.empty()) endsRoute = r.legs.back().to == t.bench;
        int row = 0;
        for (int r = 1; r < grid.Rows() && (row == 0 || endsRoute); r += 2)
            if (grid.cell(r, lcRosen) == t.route && grid.cell(r, lcBench) == t.bench) row = r;
        return row;
    }

    static bool type(const Layout& L, fieldbook::LevelGrid& grid, const TypedHeight& t, const std::string& text) {
        using ravo::test::took;
        const int row = rowOf(L, grid, t);
        if (row == 0) return false;
        std::string shown;
        fieldbook::Messages m;
        return took(fieldbook::FcSeiSetHeight(grid, row, text, L.grade, shown), m);
    }

    // The stored rows as one text, or the save's refusal.
    std::string save(Pipeline& p, const Layout& L, const fieldbook::LevelContext& lc, fieldbook::LevelGrid& grid) {
        using ravo::test::took;
        fieldbook::Messages m;
        if (!took(fieldbook::FcSuijyunSaveAll(job, kProject, L.kind + ":", grid, lc), m))
            return "refused: " + (m.empty() ? std::string() : m.back().text) + "\n";
        std::string out;
        for (const StoredRow& r : p.stored())
            out += r.route + " " + std::to_string(r.order) + " " + r.bench + " 標高=" + r.height + " 中数=" + r.mean +
                   " " + r.end + "\n";
        return out;
    }

    void clearResults(Pipeline& p) {
        dao::Database db = p.open();
        db.Execute("DELETE FROM KansokuSeikaData");
        db.Close();
    }

    // Loads the layout's records, types its heights and computes; then, `reload`: saves and
    // opens the results again; then edits typed height `which` (none for `Edit::None`),
    // computes and saves. The stored rows (empty with lastProblem set when a step failed).
    std::string run(Pipeline& p, const Layout& L, bool reload, std::size_t which, Edit edit,
                    std::string* firstSave = nullptr, bool clearRecord = false) {
        using namespace fieldbook;
        clearResults(p);
        LevelContext lc = context(L);
        LevelGrid grid;
        if (!open(p, L, lc, grid)) return problem("load");
        for (const TypedHeight& t : L.typed)
            if (!type(L, grid, t, heightText(L, t.height))) return problem("typing " + t.route + " " + t.bench);
        if (!compute(L, lc, grid)) return problem("computation");
        if (reload) {
            const std::string saved = save(p, L, lc, grid);
            if (firstSave) *firstSave = saved;
            // (As a job saved before the record of where each height comes from was kept holds it.)
            if (clearRecord) {
                dao::Database db = p.open();
                db.Execute("UPDATE KansokuSeikaData SET 標高区分 = NULL");
                db.Close();
            }
            if (!open(p, L, lc, grid)) return problem("load again");
        }
        if (edit != Edit::None) {
            const TypedHeight& t = L.typed[which];
            const std::string text = edit == Edit::Clear ? std::string() : heightText(L, t.height + kMove);
            if (!type(L, grid, t, text)) return problem("edit of " + t.route + " " + t.bench);
            if (!compute(L, lc, grid)) return problem("computation after the edit");
        }
        return save(p, L, lc, grid);
    }

    std::string problem(const std::string& what) {
        lastProblem = what;
        return std::string();
    }

    // Every path of a layout: the differences found, one line each (the layout and the stored
    // rows of both paths in full when verbose).
    std::vector<std::string> differences(Pipeline& p, const Layout& L, bool verbose) {
        std::vector<std::string> out;
        auto differ = [&](const std::string& what, const std::string& want, const std::string& got) {
            if (want == got) return;
            std::string line = "seed " + std::to_string(L.seed) + ": " + what;
            if (verbose) line += "\n" + L.describe() + "\n-- without reload / first save:\n" + want + "-- after reload:\n" + got;
            out.push_back(line);
        };
        lastProblem.clear();
        std::string first;
        const std::string again = run(p, L, true, 0, Edit::None, &first);
        if (!lastProblem.empty()) return {"seed " + std::to_string(L.seed) + ": " + lastProblem + " failed"};
        // (A save refused stores nothing to open again.)
        if (first.rfind("refused", 0) == 0) return out;
        differ("opened again, computed and saved", first, again);
        const std::string unrecorded = run(p, L, true, 0, Edit::None, nullptr, true);
        if (!lastProblem.empty()) return {"seed " + std::to_string(L.seed) + ": " + lastProblem + " failed (record cleared)"};
        differ("opened again with the record cleared, computed and saved", first, unrecorded);
        // Each typed height cleared without opening again: one whose clearing stores exactly what
        // the first save stored stands where the computation carries its row anyway, and the saved
        // results cannot tell it from a carried one: an edit elsewhere moves it after opening again.
        std::vector<std::string> cleared(L.typed.size());
        bool redundant = false;
        for (std::size_t k = 0; k < L.typed.size(); ++k) {
            cleared[k] = run(p, L, false, k, Edit::Clear);
            redundant = redundant || cleared[k] == first;
        }
        for (std::size_t k = 0; k < L.typed.size(); ++k) {
            for (const Edit e : {Edit::Move, Edit::Clear}) {
                const std::string what = std::string(e == Edit::Move ? "moved " : "cleared ") + L.typed[k].route + " " +
                                         L.typed[k].bench;
                if (redundant && cleared[k] != first) {
                    ++untold;
                    continue;
                }
                if (e == Edit::Clear && headsChainToTypedEnd(L, k)) {
                    ++untold;
                    continue;
                }
                const std::string direct = e == Edit::Clear ? cleared[k] : run(p, L, false, k, e);
                const std::string reloaded = run(p, L, true, k, e);
                if (!lastProblem.empty()) {
                    out.push_back("seed " + std::to_string(L.seed) + ": " + what + ": " + lastProblem + " failed");
                    continue;
                }
                ++compared;
                differ(what, direct, reloaded);
            }
        }
        return out;
    }
};

TEST_F(ReloadEdit, GeneratedLayoutsEditAfterOpeningAgainAsBefore) {
    const long count = envNumber("RAVO_RELOAD_LAYOUTS", kLayouts);
    const long seed0 = envNumber("RAVO_RELOAD_SEED", 1) + 7000000L;
    const bool verbose = std::getenv("RAVO_RELOAD_VERBOSE") != nullptr;
    Pipeline p(job, *pf);
    std::vector<std::string> found;
    long withTyped = 0;
    for (long n = 0; n < count; ++n) {
        Generator gen(static_cast<std::uint64_t>(seed0 + n));
        const Layout L = gen.make();
        if (L.typed.empty() || typedTwiceAtAJunction(L)) continue;
        ++withTyped;
        p.clear();
        Gathered g;
        if (!p.records(L, g)) {
            found.push_back("seed " + std::to_string(L.seed) + ": " + (g.problems.empty() ? "records" : g.problems.front()));
            continue;
        }
        for (const std::string& d : differences(p, L, verbose)) found.push_back(d);
    }
    EXPECT_GT(withTyped, count / 2);
    EXPECT_GT(compared, 4 * untold);
    if (verbose) std::cout << compared << " edits compared, " << untold << " the saved results cannot tell apart\n";
    std::string text;
    for (std::size_t k = 0; k < found.size() && k < 40; ++k) text += found[k] + "\n";
    EXPECT_TRUE(found.empty()) << found.size() << " differences:\n" << text;
}

// A generated layout whose first route's start has no height typed and has a height given where
// that route ends and the next route goes on (a junction): 00000101 K → … → L, L given a few units
// off where the route levels to it; 00000201 L → … → N; at times 00000301 going on from N; at
// times a later route 00000401 from A (typed) ending on K, which then gives K its only height;
// at times a height given inside route 00000201. The saved results hold the same height on L's
// end and on the junction's start, and on K a height carried from the later route or the
// levelling's 0: which of them the office gave the heights alone cannot tell.
Layout givenEndAtAJunction(std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static const char* const kinds[] = {"0", "0", "2", "3", "4"};
    Layout L;
    L.seed = seed;
    L.kind = kinds[pick(0, 4)];
    L.grade = pick(1, 4);
    L.temperatures = true;
    const Units unit = L.unit();
    auto run = [&] { return static_cast<Units>(pick(1, 3000) * (pick(0, 1) ? 1 : -1)) * unit; };
    int names = 0;
    Units sum = 0;  // the levelled height of the last benchmark of the chain being made, from its start
    auto chain = [&](const std::string& route, const std::string& from, const std::string& to, int legs) {
        Route r{route, {}};
        std::string at = from;
        sum = 0;
        for (int k = 0; k < legs; ++k) {
            const std::string next = k + 1 == legs ? to : "P" + std::to_string(++names);
            const Units d = run();
            r.legs.push_back(L.kind == "3" ? oneWay(at, next, Role::Plain, d) : both(at, next, Role::Plain, d));
            sum += d;
            at = next;
        }
        return r;
    };
    L.routes.push_back(chain("00000101", "K", "L", pick(1, 3)));
    const Units route1 = sum;
    L.routes.push_back(chain("00000201", "L", "N", pick(1, 3)));
    if (pick(0, 2) == 0) L.routes.push_back(chain("00000301", "N", "Q", pick(1, 2)));
    Units k = 0;  // K's height: given by the later route, else the levelling's 0
    if (pick(0, 1) == 1) {
        const Units a = static_cast<Units>(pick(50000, 300000)) * unit;
        L.routes.push_back(chain("00000401", "A", "K", pick(1, 2)));
        L.typed.push_back({"00000401", "A", a});
        k = a + sum;
    }
    const Units off = static_cast<Units>(pick(1, 9) * (pick(0, 1) ? 1 : -1)) * unit;
    L.typed.push_back({"00000101", "L", k + route1 + off});
    if (L.routes[1].legs.size() > 1 && pick(0, 2) == 0)
        L.typed.push_back({"00000201", L.routes[1].legs.front().to, static_cast<Units>(pick(50000, 300000)) * unit});
    return L;
}

// Every layout of that shape, saved, opened again, computed and saved: the stored rows stay as
// they were, byte for byte (Pipeline::level), and so they do with the record of where each height
// comes from cleared.
TEST_F(ReloadEdit, GivenEndAtAJunctionWithAnUntypedFirstStartStaysAsSaved) {
    const long count = envNumber("RAVO_RELOAD_LAYOUTS", kLayouts);
    const long seed0 = envNumber("RAVO_RELOAD_SEED", 1) + 7500000L;
    Pipeline p(job, *pf);
    std::vector<std::string> moved, refused;
    for (long n = 0; n < count; ++n) {
        const Layout L = givenEndAtAJunction(static_cast<std::uint64_t>(seed0 + n));
        p.clear();
        Gathered g;
        if (!p.level(L, g)) {
            refused.push_back("seed " + std::to_string(L.seed) + ": " + (g.problems.empty() ? "" : g.problems.front()));
            continue;
        }
        for (const Moved* m : {&g.reopened, &g.reopenedUnrecorded})
            if (!m->what.empty())
                moved.push_back("seed " + std::to_string(L.seed) + (m == &g.reopened ? "" : " (record cleared)") + ": " +
                                m->what + " " + m->route + " " + m->bench + "\n  before: " + m->before +
                                "\n  after:  " + m->after + "\n" + L.describe());
    }
    EXPECT_TRUE(refused.empty()) << refused.size() << " refused, first: " << refused.front();
    std::string text;
    for (std::size_t k = 0; k < moved.size() && k < 3; ++k) text += moved[k] + "\n";
    EXPECT_TRUE(moved.empty()) << moved.size() << " of " << count << " layouts moved:\n" << text;
}

// Hand-made layouts, each edited after opening again as before, with the heights stored.
struct HandCase {
    std::string name;
    Layout layout;
    std::size_t typed = 0;  // the typed height edited
    Edit edit = Edit::Move;
    // Stored 標高 that the edit gives, "route bench=height" (route ends: "route bench:中数").
    std::vector<std::string> want;
};
void PrintTo(const HandCase& c, std::ostream* os) { *os << c.name; }

class ReloadEditHand : public ReloadEdit, public ::testing::WithParamInterface<HandCase> {};

std::vector<std::string> heightsOf(const std::string& stored) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < stored.size()) {
        const std::size_t end = stored.find('\n', at);
        const std::string line = stored.substr(at, end - at);
        at = end == std::string::npos ? stored.size() : end + 1;
        // "route order bench 標高=h 中数=m flag"
        const std::size_t s1 = line.find(' '), s2 = line.find(' ', s1 + 1), s3 = line.find(' ', s2 + 1);
        const std::size_t h = line.find("標高=") + std::string("標高=").size();
        const std::size_t m = line.find(" 中数=");
        const std::string route = line.substr(0, s1), bench = line.substr(s2 + 1, s3 - s2 - 1);
        const std::string height = line.substr(h, m - h);
        if (!height.empty()) out.push_back(route + " " + bench + "=" + height);
        if (line.size() >= 2 && line.compare(line.size() - 2, 2, "-1") == 0) {
            const std::size_t mm = m + std::string(" 中数=").size();
            out.push_back(route + " " + bench + ":" + line.substr(mm, line.rfind(' ') - mm));
        }
    }
    return out;
}

TEST_P(ReloadEditHand, StoresTheHeightsOfTheEditBeforeTheSave) {
    const HandCase& c = GetParam();
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.records(c.layout, g)) << (g.problems.empty() ? "" : g.problems.front());
    lastProblem.clear();
    std::string first;
    const std::string again = run(p, c.layout, true, 0, Edit::None, &first);
    ASSERT_TRUE(lastProblem.empty()) << lastProblem;
    EXPECT_EQ(again, first) << "opened again, computed and saved";
    const std::string direct = run(p, c.layout, false, c.typed, c.edit);
    const std::string reloaded = run(p, c.layout, true, c.typed, c.edit);
    ASSERT_TRUE(lastProblem.empty()) << lastProblem;
    EXPECT_EQ(heightsOf(direct), c.want) << "without opening again";
    EXPECT_EQ(heightsOf(reloaded), c.want) << "after opening again";
}

std::vector<HandCase> handCases() {
    const std::string R1 = "00000101", R2 = "00000201", R3 = "00000301";
    Layout loop;
    loop.kind = "0";
    loop.grade = 1;
    // 00000101 K → L +0.1000, 00000201 L → M +0.0700, 00000301 M typed 25.0000 → N +0.0300 →
    // K -0.2000: K 24.8300, L 24.9300 counted back from M.
    loop.routes = {{R1, {both("K", "L", Role::Plain, 1000)}},
                   {R2, {both("L", "M", Role::Plain, 700)}},
                   {R3, {both("M", "N", Role::Plain, 300), both("N", "K", Role::Plain, -2000)}}};
    loop.typed = {{R3, "M", 250000}};
    Layout junction;
    junction.kind = "0";
    junction.grade = 1;
    // Route 1 A 10.0000 → B → D, levelled 11.3001; route 2 D typed 11.3006 → E → F.
    junction.routes = {{R1, {both("A", "B", Role::Plain, 5000), both("B", "D", Role::Plain, 8001)}},
                       {R2, {both("D", "E", Role::Plain, 4000), both("E", "F", Role::Plain, 100)}}};
    junction.typed = {{R1, "A", 100000}, {R2, "D", 113006}};
    // The same junction with D typed at route 1's end instead.
    Layout atEnd = junction;
    atEnd.typed = {{R1, "A", 100000}, {R1, "D", 113006}};
    // A short pair from the route's start: A typed 10.0000, A → BF +0.1000, A → BB +0.1002. A's
    // second row keeps no height of its own (opened again it took the first row's, and kept it
    // when A was typed anew).
    Layout pair;
    pair.kind = "0";
    pair.grade = 1;
    pair.routes = {{R1, {both("A", "BF", Role::ShortF, 1000), both("A", "BB", Role::ShortB, 1002)}}};
    pair.typed = {{R1, "A", 100000}};
    std::vector<HandCase> out;
    out.push_back({"pair_from_a_typed_start_moved", pair, 0, Edit::Move, {"00000101 A=10.5000", "00000101 BB:10.6001"}});
    // M typed 25.5000 after all: the chain back from it moves K and L.
    out.push_back({"loop_typed_at_a_junction_moved", loop, 0, Edit::Move,
                   {"00000101 K=25.3300", "00000101 L:25.4300", "00000201 L=25.4300", "00000201 M=25.5000",
                    "00000201 M:25.5000", "00000301 M=25.5000", "00000301 K:25.3300"}});
    // D's typed height moved to 11.8006, then cleared: route 1 ends on it, then where it levels.
    out.push_back({"typed_start_at_a_junction_moved", junction, 1, Edit::Move,
                   {"00000101 A=10.0000", "00000101 D=11.8006", "00000101 D:11.8006", "00000201 D=11.8006",
                    "00000201 F:12.2106"}});
    out.push_back({"typed_start_at_a_junction_cleared", junction, 1, Edit::Clear,
                   {"00000101 A=10.0000", "00000101 D:11.3001", "00000201 D=11.3001", "00000201 F:11.7101"}});
    // D typed at route 1's end: route 2 starts from it, and from where route 1 levels once cleared.
    out.push_back({"typed_end_at_a_junction_moved", atEnd, 1, Edit::Move,
                   {"00000101 A=10.0000", "00000101 D=11.8006", "00000101 D:11.8006", "00000201 D=11.8006",
                    "00000201 F:12.2106"}});
    out.push_back({"typed_end_at_a_junction_cleared", atEnd, 1, Edit::Clear,
                   {"00000101 A=10.0000", "00000101 D:11.3001", "00000201 D=11.3001", "00000201 F:11.7101"}});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReloadEditHand, ::testing::ValuesIn(handCases()),
                         [](const ::testing::TestParamInfo<HandCase>& i) { return i.param.name; });

// The loop with M's typed height cleared: no height is known anywhere; the first route starts
// from 0 as a blank first start does, and K keeps no height counted back from the M cleared,
// with or without opening again.
TEST_F(ReloadEdit, LoopClearedOfItsOnlyHeightKeepsNoStaleStart) {
    const HandCase c = handCases()[1];  // the loop
    Pipeline p(job, *pf);
    Gathered g;
    ASSERT_TRUE(p.records(c.layout, g));
    lastProblem.clear();
    const std::string direct = run(p, c.layout, false, 0, Edit::Clear);
    const std::string reloaded = run(p, c.layout, true, 0, Edit::Clear);
    ASSERT_TRUE(lastProblem.empty()) << lastProblem;
    EXPECT_EQ(heightsOf(direct), (std::vector<std::string>{"00000101 K=0", "00000101 L:0.1000", "00000201 L=0.1000",
                                                           "00000201 M:0.1700", "00000301 M=0.1700",
                                                           "00000301 K:0.0000"}));
    EXPECT_EQ(reloaded, direct);
}

}  // namespace
}  // namespace heights
