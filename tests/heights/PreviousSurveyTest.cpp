// A previous survey that lacks benchmarks of this one, and one that has a benchmark this one
// levels past, read by every reader of previous values: the variation editor (saved),
// RAVOTREND's variation book and its printed rows (row K), the variation correction to a reference date (screen, stored
// table, reopened), the results table with the variation correction (work rows), the
// variation correction table's work rows and the results file of the variation kind (read as
// a file). Generated routes against a reference model written here:
// - the previous survey's heights: the previous height typed at the start of the previous
//   chain, each previous section's mean added along the benchmarks it had; a pair observed
//   twice stands at the mean of its legs' estimates (half up at 0.0001 m), each leg showing its
//   own; a benchmark it did not have has no previous height and no variation;
// - the office enters each previous section's date and mean on the interval where the section
//   starts in this survey: over benchmarks it did not have (one, two in a row, a pair observed
//   twice, one right after a pair), the mean from the benchmark before them to the benchmark
//   after them on the interval before them (over a new pair on either of its starts), theirs
//   left blank (a new pair's second start is the old benchmark it starts from, at that
//   benchmark's previous height); over a benchmark this survey
//   levels past, the two previous sections joined;
// - the variation correction: an ordinary section's change is its new minus its previous
//   difference, spread over the days from the previous to the new observation and carried to
//   the reference date; over benchmarks the previous survey did not have, the section from the
//   benchmark before them to the one after them (this survey's differences along them, a pair
//   at its mean) against the previous section, its values standing on the section before
//   them; no value is worked on a section of a benchmark the previous survey did not have, and
//   the differences at the reference date add up along the route to its own.
// RAVO_PREVIOUS_CASES sets the number of generated layouts (default 12).

#include "Legs.h"
#include "Pipeline.h"
#include "ShmJob.h"

#include "corr/core/Corr.h"
#include "corr/core/Numbers.h"
#include "reports/core/HendHoseiHyou.h"
#include "reports/core/HendKnsb.h"
#include "reports/core/Seikahyou.h"
#include "resultsfile/core/ResultsFile.h"
#include "trend/core/Hksnb.h"
#include "trend/core/Prelim.h"
#include "vb/TextFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace heights {
namespace {

namespace h = corr::core::hend;

constexpr const char* kPrevDate = "2016/10/01";
constexpr const char* kReference = "2027/10/01";

// Days from 1970/01/01 of a civil date.
long civilDays(int y, int m, int d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}
// "yyyy/mm/dd" or "yyyymmdd".
long daysOf(const std::string& t) {
    const std::string s = t.size() == 8 ? t.substr(0, 4) + "/" + t.substr(4, 2) + "/" + t.substr(6, 2) : t;
    return civilDays(std::stoi(s.substr(0, 4)), std::stoi(s.substr(5, 2)), std::stoi(s.substr(8, 2)));
}

std::string f4(Units u) { return fixed4(u); }
std::string fmtNum(double v, const char* pattern) { return corr::core::detail::formatNumber(v, pattern); }
// A variation in mm, one decimal.
std::string mmText(Units u) {
    const Units a = u < 0 ? -u : u;
    return std::string(u < 0 ? "-" : "") + std::to_string(a / 10) + "." + std::to_string(a % 10);
}

// One stored row as the model expects it.
struct ExpectedRow {
    std::string bench;
    std::optional<Units> prevMean;    // the previous mean entered on its interval
    std::optional<Units> prevHeight;  // the previous height the variation editor shows
    std::optional<Units> shown;       // the present height the variation editor shows
    std::optional<Units> typedPrevious;  // a previous height the office types (a chain's start)
    bool lacked = false;              // a benchmark the previous survey did not have
    bool startsCombined = false;      // its interval starts a section over benchmarks the previous survey lacked
    Units newDiff = 0;                // the present difference of its interval (observed rows)
    bool observed = false;
    Units combined = 0;               // startsCombined: this survey's difference over the lacked benchmarks
    int firstLacked = -1;             // startsCombined: the row of the first lacked benchmark
    bool meanOnSecondStart = false;   // the office enters its previous mean on the new pair's second
                                      // start (two rows on), the row leading on through xB
    std::optional<Units> pairPrevious, pairPresent;  // xB: the pair's heights (its mean), previous and present
};

struct RouteCase {
    Route route;
    std::vector<ExpectedRow> rows;
    std::vector<TypedHeight> typed;
};

struct Generated {
    Layout layout;
    std::vector<RouteCase> routes;
    std::string shapes;
};

// Rounds half up (units of 0.1 mm).
Units halfUp2(Units sum) { return sum >= 0 ? (sum + 1) / 2 : -((-sum) / 2); }

// A route of tokens: plain benchmarks (the previous survey had them, or not), short pairs observed
// from an old benchmark (old or new), a benchmark the previous survey had between two of this
// one's (levelled past).
RouteCase generateRoute(std::mt19937& rng, const std::string& routeNo, const std::string& prefix, Units start,
                        std::string& shapes, int form) {
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto run = [&] { return static_cast<Units>(pick(16000)) - 8000; };
    auto delta = [&] { return static_cast<Units>(pick(41)) - 20; };
    RouteCase rc;
    rc.route.route = routeNo;
    std::map<std::string, Units> h;     // present heights (a pair: its mean)
    std::map<std::string, Units> prev;  // previous heights of the benchmarks it had
    int names = 0;
    auto name = [&] { return prefix + std::to_string(++names); };
    const std::string S = name();
    h[S] = start;
    rc.typed.push_back({routeNo, S, start});
    std::vector<ExpectedRow>& rows = rc.rows;
    const Units prevStart = start - 30 + static_cast<Units>(pick(61));

    // form 1: the first benchmark is new (the previous chain starts at the second, typed);
    // form 2: a route of one section to a new benchmark at its end; else the generated route.
    if (form == 2) {
        const std::string E = name();
        const Units r = run();
        rc.route.legs.push_back(both(S, E, Role::Plain, r));
        h[E] = start + r;
        rows.push_back({S, std::nullopt, prevStart, start, prevStart, false, false, r, true});
        rows.push_back({E, std::nullopt, std::nullopt, h[E], std::nullopt, true});
        shapes += " new-at-end";
        return rc;
    }
    ExpectedRow first{S};
    first.shown = start;
    first.observed = true;
    std::string cont = S;      // the benchmark the previous chain goes on from
    int contRow = 0;           // the row whose interval starts the previous section from cont
    bool lackedSince = false;  // benchmarks the previous survey lacked since cont
    std::string cur = S;       // the benchmark the route goes on from
    if (form == 1) {
        first.lacked = true;
        rows.push_back(first);
        const std::string T = name();
        const Units r = run();
        rc.route.legs.push_back(both(S, T, Role::Plain, r));
        h[T] = start + r;
        rows[0].newDiff = r;
        prev[T] = prevStart;
        ExpectedRow t{T};
        t.shown = h[T];
        t.prevHeight = prevStart;
        t.typedPrevious = prevStart;
        rows.push_back(t);
        cont = cur = T;
        contRow = 1;
        shapes += " new-at-start";
    } else {
        first.prevHeight = prevStart;
        first.typedPrevious = prevStart;
        prev[S] = prevStart;
        rows.push_back(first);
    }
    // The previous section from cont to an old benchmark Q reached now: its mean entered on
    // contRow's interval, Q's previous height by it.
    auto closeSection = [&](const std::string& Q, bool joined) {
        const Units present = h[Q] - h[cont];
        Units mean = present - delta();
        if (joined) mean -= delta();  // two previous sections, each with its own change
        rows[static_cast<std::size_t>(contRow)].prevMean = mean;
        if (lackedSince) {
            ExpectedRow& c = rows[static_cast<std::size_t>(contRow)];
            c.startsCombined = true;
            c.combined = present;
        }
        prev[Q] = prev[cont] + mean;
        lackedSince = false;
    };
    const int tokens = 2 + pick(6);
    bool afterPair = false;
    for (int t = 0; t < tokens; ++t) {
        const int kind = afterPair ? pick(3) : pick(5);
        const bool last = t + 1 == tokens;
        if (kind <= 2 || last) {
            // A plain benchmark: old, new (not the route's last), or old with one levelled past.
            const bool isNew = !last && kind == 1;
            const bool past = !isNew && kind == 2;
            const std::string Q = name();
            const Units r = run();
            rc.route.legs.push_back(both(cur, Q, Role::Plain, r));
            h[Q] = h[cur] + r;
            ExpectedRow& b = rows.back();
            b.newDiff = r;
            b.observed = true;
            ExpectedRow q{Q};
            q.shown = h[Q];
            if (isNew) {
                q.lacked = true;
                if (!lackedSince) rows[static_cast<std::size_t>(contRow)].firstLacked = static_cast<int>(rows.size());
                lackedSince = true;
                shapes += afterPair ? " new-after-pair" : " new";
                rows.push_back(q);
            } else {
                rows.push_back(q);
                closeSection(Q, past);
                rows.back().prevHeight = prev[Q];
                if (past) shapes += " levelled-past";
                cont = Q;
                contRow = static_cast<int>(rows.size()) - 1;
            }
            cur = Q;
            afterPair = false;
        } else {
            // A short pair observed from cur (an old benchmark the previous chain stands on).
            if (lackedSince) {
                --t;
                continue;
            }
            const bool isNew = kind == 4;
            const std::string x = name();
            const Units a = run(), bRun = a + static_cast<Units>(pick(9)) - 4;
            rc.route.legs.push_back(both(cur, x + "F", Role::ShortF, a));
            rc.route.legs.push_back(both(cur, x + "B", Role::ShortB, bRun));
            const Units hF = h[cur] + a, hB = h[cur] + bRun;
            h[x] = halfUp2(hF + hB);
            h[x + "B"] = h[x];
            if (rows.size() > 1) {
                // The levelling ends a section on cur before the pair: cur on a second row.
                ExpectedRow again = rows.back();
                again.typedPrevious.reset();
                again.observed = false;
                again.newDiff = 0;
                rows.push_back(again);
            }
            const int pRow = static_cast<int>(rows.size()) - 1;
            rows.back().newDiff = a;
            rows.back().observed = true;
            ExpectedRow xf{x + "F"}, root = rows.back(), xb{x + "B"};
            root.typedPrevious.reset();
            root.newDiff = bRun;
            xf.shown = hF;
            xb.shown = hB;
            if (isNew) {
                // The previous section spans the pair's rows; its second start is the old
                // benchmark P all the same and keeps P's previous height.
                xf.lacked = root.lacked = xb.lacked = true;
                rows[static_cast<std::size_t>(pRow)].firstLacked = pRow + 1;
                rows[static_cast<std::size_t>(pRow)].meanOnSecondStart = pick(2) == 1;
                if (rows[static_cast<std::size_t>(pRow)].meanOnSecondStart) shapes += " (on its second start)";
                contRow = pRow;
                lackedSince = true;
                rows.push_back(xf);
                rows.push_back(root);
                rows.push_back(xb);
                shapes += " new-pair";
            } else {
                const Units pF = a - delta(), pB = bRun - delta();
                rows[static_cast<std::size_t>(pRow)].prevMean = pF;
                root.prevMean = pB;
                xf.prevHeight = prev[cur] + pF;
                xb.prevHeight = prev[cur] + pB;
                prev[x] = halfUp2(*xf.prevHeight + *xb.prevHeight);
                xb.pairPrevious = prev[x];
                xb.pairPresent = h[x];
                rows.push_back(xf);
                rows.push_back(root);
                rows.push_back(xb);
                // The previous chain goes on from the pair's mean, on xB's interval.
                h[x + "B"] = h[x];
                prev[x + "B"] = prev[x];
                cont = x + "B";
                contRow = static_cast<int>(rows.size()) - 1;
                shapes += " pair";
            }
            cur = x + "B";
            afterPair = true;
        }
    }
    return rc;
}

Generated generate(std::uint64_t seed) {
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    Generated g;
    g.layout.kind = "0";
    g.layout.grade = 1;
    g.layout.seed = seed;
    const int forms = std::uniform_int_distribution<int>(0, 3)(rng);
    g.routes.push_back(generateRoute(rng, "00000101", "1", 260000, g.shapes, 0));
    if (forms == 1 || forms == 2) g.routes.push_back(generateRoute(rng, "00000201", "2", 300000, g.shapes, forms));
    for (const RouteCase& r : g.routes) {
        g.layout.routes.push_back(r.route);
        for (const TypedHeight& t : r.typed) g.layout.typed.push_back(t);
    }
    return g;
}

// The variation correction of a section with change `change` (units) and difference `n`.
struct Corrected {
    std::string change, daily, corr, result;
};
Corrected correctionOf(Units n, Units o, long d1, long d2) {
    Corrected c;
    const double delta = static_cast<double>(n - o) / 10000;
    c.change = fmtNum(delta, "###0.0000");
    const double daily = d1 == 0 ? 0 : delta / static_cast<double>(d1);
    c.daily = fmtNum(daily, "0.00E+00");
    c.corr = fmtNum(daily * static_cast<double>(d2), "###0.0000");
    c.result = fmtNum(corr::core::value(c.corr) + static_cast<double>(n) / 10000, "###0.0000");
    return c;
}

// The readers' lines with the heights the model leaves unchecked ("~") masked alike.
std::string maskHeights(const std::string& got, const std::string& want) {
    auto split = [](const std::string& t) {
        std::vector<std::string> out;
        std::size_t at = 0;
        while (at < t.size()) {
            const std::size_t sp = t.find(' ', at + 1);
            out.push_back(t.substr(at, sp == std::string::npos ? std::string::npos : sp - at));
            if (sp == std::string::npos) break;
            at = sp;
        }
        return out;
    };
    const std::vector<std::string> g = split(got), w = split(want);
    std::string out;
    for (std::size_t i = 0; i < g.size(); ++i) {
        std::string item = g[i];
        if (i < w.size() && w[i].size() >= 2 && w[i].substr(w[i].size() - 2) == "/~")
            item = item.substr(0, item.rfind('/')) + "/~";
        out += item;
    }
    return out;
}

class PreviousSurvey : public ShmJobTest {
protected:
    // Levels the layout and enters the previous survey as the office does; false with why.
    bool prepare(const Generated& gen, Pipeline& p, Gathered& g) {
        if (!p.level(gen.layout, g)) {
            ADD_FAILURE() << (g.problems.empty() ? std::string() : g.problems.front());
            return false;
        }
        // Opened again, computed and saved, the levelling stores what it stored.
        EXPECT_EQ(g.reopened.what, "") << g.reopened.route << " " << g.reopened.bench << "\nbefore: "
                                       << g.reopened.before << "\nafter:  " << g.reopened.after;
        std::size_t at = 0;
        dao::Database db = p.open();
        for (const RouteCase& rc : gen.routes)
            for (std::size_t i = 0; i < rc.rows.size(); ++i) {
                const ExpectedRow& e = rc.rows[i];
                // The previous mean as the office enters it: over a new pair on either start.
                const bool fromSecondStart = i >= 2 && rc.rows[i - 2].meanOnSecondStart;
                const std::optional<Units>& entered = fromSecondStart ? rc.rows[i - 2].prevMean : e.prevMean;
                const vb::Variant meanText =
                    (fromSecondStart || !e.meanOnSecondStart) && entered ? vb::Variant(f4(*entered)) : vb::Variant::null();
                if (at >= g.levelled.size() || g.levelled[at].bench != e.bench) {
                    db.Close();
                    ADD_FAILURE() << "stored rows differ from the model at " << at << " (" << e.bench << ")\n"
                                  << dumpText(gen.layout, g);
                    return false;
                }
                const StoredRow& s = g.levelled[at++];
                db.Execute("UPDATE KansokuSeikaData SET 前回標高 = ?, 前回観測日 = ?, 前回中数 = ? WHERE 路線番号 = ? AND "
                           "SaveOrder = ?",
                           dao::Params{e.typedPrevious ? vb::Variant(f4(*e.typedPrevious)) : vb::Variant::null(),
                                       meanText.isNull() ? vb::Variant::null() : vb::Variant(kPrevDate), meanText,
                                       vb::Variant(s.route), vb::Variant(static_cast<std::int32_t>(s.order))});
            }
        db.Close();
        return true;
    }

    // Every reader against the model; the readers' texts in `seen` for the message.
    void check(const Generated& gen) {
        Pipeline p(job, *pf);
        Gathered g;
        if (!prepare(gen, p, g)) return;
        const std::string dump = gen.shapes + "\n" + dumpText(gen.layout, g);
        SCOPED_TRACE(dump);
        const long present = daysOf(g.levelled.front().date);
        for (const StoredRow& s : g.levelled)
            if (!s.date.empty()) {
                ASSERT_EQ(daysOf(s.date), present) << "one observation day expected";
            }
        const long d1 = present - daysOf(kPrevDate), d2 = daysOf(kReference) - present;

        // The variation editor, loaded, computed and saved.
        fieldbook::VarContext ctx = fieldbook::variationContext(1, "0");
        fieldbook::VarGrid grid;
        Common::Messages m;
        ASSERT_TRUE(ravo::test::took(fieldbook::openVariation(job, kProject, ctx, grid), m));
        ASSERT_TRUE(ravo::test::took(fieldbook::Fnc_HendoSave(job, kProject, "0:", grid, ctx), m));
        std::string want, got;
        for (const RouteCase& rc : gen.routes)
            for (const ExpectedRow& e : rc.rows)
                want += " " + e.bench + "=" + (e.prevHeight ? f4(*e.prevHeight) : "") + "/" +
                        (e.prevHeight && e.shown ? mmText(*e.shown - *e.prevHeight) : "");
        for (const StoredRow& s : p.stored()) got += " " + s.bench + "=" + s.prevHeight + "/" + s.variation;
        EXPECT_EQ(got, want) << "variation editor's save";

        // RAVOTREND's preliminary report of each route, from its first benchmark to its last:
        // each line's previous height and variation ((1)-(2)), as loaded and as saved.
        for (const RouteCase& rc : gen.routes) {
            long first = 0, last = 0;
            for (const StoredRow& s : g.levelled)
                if (s.route == rc.route.route) {
                    if (first == 0) first = s.order;
                    last = s.order;
                }
            std::string expected;
            for (const ExpectedRow& e : rc.rows)
                expected += " " + e.bench + "=" + (e.prevHeight ? f4(*e.prevHeight) : "") + "/" +
                            (e.prevHeight && e.shown ? mmText(*e.shown - *e.prevHeight) : "");
            const auto previousLines = [](const trend::PrGrid& pg) {
                std::string lines;
                for (int r = 1; r < pg.Rows(); r += 2)
                    if (!pg.cell(r, trend::pcBench).empty())
                        lines += " " + pg.cell(r, trend::pcBench) + "=" + pg.cell(r, trend::pcPrev) + "/" +
                                 pg.cell(r, trend::pcHendo);
                return lines;
            };
            dao::Database db = p.open();
            for (const bool reopened : {false, true})
                EXPECT_EQ(preliminaryReport(db, job, "0", false, rc.route.route, first, last, reopened, previousLines),
                          expected)
                    << "preliminary report of " << rc.route.route << (reopened ? ", saved and opened again" : "");
            // Started at each benchmark inside the route, and stopping at each: its lines are the
            // whole report's from its first benchmark to its last.
            std::vector<std::string> lines;
            for (std::size_t at = 1; at < expected.size();) {
                const std::size_t blank = std::min(expected.find(' ', at), expected.size());
                lines.push_back(" " + expected.substr(at, blank - at));
                at = blank + 1;
            }
            const auto span = [&](long from, long to) {
                std::string out;
                for (long k = from; k <= to; ++k) out += lines[static_cast<std::size_t>(k - first)];
                return out;
            };
            if (static_cast<long>(lines.size()) == last - first + 1)
                for (long k = first + 1; k < last; ++k) {
                    EXPECT_EQ(preliminaryReport(db, job, "0", false, rc.route.route, k, last, false, previousLines),
                              span(k, last))
                        << "preliminary report of " << rc.route.route << " from SaveOrder " << k;
                    EXPECT_EQ(preliminaryReport(db, job, "0", false, rc.route.route, first, k, false, previousLines),
                              span(first, k))
                        << "preliminary report of " << rc.route.route << " to SaveOrder " << k;
                }
            db.Close();
        }

        // RAVOTREND's variation book from the stored results (the route end shown last).
        {
            std::vector<std::string> items;
            for (const RouteCase& rc : gen.routes) items.push_back(trend::routeItem(kProject, rc.route.route));
            vb::TextGrid book = trend::HKsnbSetFcInitToGrid1();
            trend::HksnbPeriods periods;
            dao::Database db = p.open();
            Common::Message bm;
            ASSERT_TRUE(ravo::test::took(trend::HKsnbGetDbGrid1FromKansokuData(db, job, items, book, periods), bm))
                << bm.text;
            db.Close();
            std::string lines, expected;
            for (int r = 1; r < book.Rows(); r += 2)
                if (!book.at(r, trend::kcBench).empty())
                    lines += " " + book.at(r, trend::kcBench) + "=" + book.at(r, trend::kcOld) + "/" +
                             book.at(r, trend::kcHendo);
            // Each route end but the last is passed over; the book's variation: mm, one decimal.
            for (std::size_t k = 0; k < gen.routes.size(); ++k) {
                const std::vector<ExpectedRow>& rows = gen.routes[k].rows;
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    if (i + 1 == rows.size() && k + 1 < gen.routes.size()) continue;
                    const ExpectedRow& e = rows[i];
                    expected += " " + e.bench + "=" + (e.prevHeight ? f4(*e.prevHeight) : "") + "/" +
                                (e.prevHeight && e.shown ? mmText(*e.shown - *e.prevHeight) : "");
                }
            }
            EXPECT_EQ(lines, expected) << "variation book (RAVOTREND)";

            // The book saved and its work rows (row K): a short pair prints as its start (P,
            // on its first row) and xB, which shows the pair's heights (its mean); a new
            // pair's, none.
            db = p.open();
            ASSERT_TRUE(ravo::test::took(trend::HKsnbSave(db, job, "1", book, periods), bm)) << bm.text;
            reports::core::buildKnsbWorkRows(db, reports::core::KnsbKind::Observed, "A", "1", 0, "###0.0000");
            dao::Recordset kr = db.OpenRecordset(
                "SELECT Col102, Col104, Col105 FROM HendKnsbRpt WHERE Col102 IS NOT NULL ORDER BY SaveOrder",
                dao::dbOpenSnapshot);
            std::string printedK, expectedK;
            auto ktext = [&](int c) {
                const vb::Variant v = kr.Fields(c).Value();
                return v.isNull() ? std::string() : vb::Trim(vb::CStr(v));
            };
            for (; !kr.IsEOF(); kr.MoveNext()) printedK += " " + ktext(0) + "=" + ktext(1) + "/" + ktext(2);
            kr.Close();
            db.Close();
            for (std::size_t k = 0; k < gen.routes.size(); ++k) {
                const std::vector<ExpectedRow>& rows = gen.routes[k].rows;
                for (std::size_t i = 0; i < rows.size(); ++i) {
                    if (i + 1 == rows.size() && k + 1 < gen.routes.size()) continue;
                    const ExpectedRow& e = rows[i];
                    const char last = e.bench.back();
                    // The pair's legs and its second start print no line; nor does P's row the
                    // levelling repeats right before the pair.
                    if (last == 'F' || (i >= 1 && rows[i - 1].bench.back() == 'F')) continue;
                    if (i + 1 < rows.size() && rows[i + 1].bench == e.bench && i + 2 < rows.size() &&
                        rows[i + 2].bench.back() == 'F')
                        ; // the first of the two rows prints
                    else if (i >= 1 && rows[i - 1].bench == e.bench && i + 1 < rows.size() &&
                             rows[i + 1].bench.back() == 'F')
                        continue;
                    std::optional<Units> before = e.prevHeight, now = e.shown;
                    if (last == 'B') {
                        before = e.pairPrevious;
                        now = e.pairPresent;
                    }
                    expectedK += " " + e.bench + "=" + (before ? f4(*before) : "") + "/" +
                                 (before && now ? mmText(*now - *before) : "");
                }
            }
            EXPECT_EQ(printedK, expectedK) << "variation book's work rows (row K)";
        }

        // The variation correction of each route: screen, stored table, reopened; the results
        // file's P05 records; the results table's and the correction table's work rows.
        const h::HendFormats f(1);
        for (const RouteCase& rc : gen.routes) {
            SCOPED_TRACE("route " + rc.route.route);
            const corr::core::SetKey key{"A", kProject, rc.route.route, "0"};
            vb::TextGrid hg;
            h::initGrid(hg);
            dao::Database db = p.open();
            h::load(db, key, f, hg);
            h::compute(hg, kReference, f);
            // The model's cells: per record, its interval's change, daily change, correction and
            // result; a new point's row, the combined difference and correction.
            std::string wantGrid, gotGrid;
            std::vector<std::string> results;  // each record's difference at the reference date
            const std::vector<ExpectedRow>& rows = rc.rows;
            for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
                const ExpectedRow& e = rows[i];
                const int R = 2 * static_cast<int>(i) + 1;
                Corrected c;
                if (e.startsCombined) c = correctionOf(e.combined, *e.prevMean, d1, d2);
                else if (e.prevMean && e.observed) c = correctionOf(e.newDiff, *e.prevMean, d1, d2);
                results.push_back(c.result);
                wantGrid += " " + e.bench + ":" + c.change + "|" + c.daily + "|" + c.corr + "|" + c.result;
                gotGrid += " " + hg.at(R, h::BM) + ":" + hg.at(R + 1, h::CHANGE) + "|" + hg.at(R + 1, h::DAILY) + "|" +
                           hg.at(R + 1, h::CORR) + "|" + hg.at(R + 1, h::REF_DIFF);
                if (e.startsCombined) {
                    const int N = 2 * e.firstLacked + 1;
                    wantGrid += "[" + f4(e.combined) + "|" + c.corr + "]";
                    gotGrid += "[" + hg.at(N, h::NEW_DIFF) + "|" + hg.at(N, h::CORR) + "]";
                }
            }
            EXPECT_EQ(gotGrid, wantGrid) << "variation correction screen";

            // Stored and reopened.
            h::save(db, key, kReference, hg);
            vb::TextGrid back;
            h::initGrid(back);
            ASSERT_TRUE(h::reopen(db, key, back).has_value());
            vb::TextGrid again = back;
            h::compute(again, kReference, f);
            // (The reopen gives the route end its line below, for its second remark.)
            hg.moveRow(again.Rows() - 1);
            EXPECT_EQ(again.cells(), hg.cells()) << "reopened and computed";
            dao::Recordset rs = db.OpenRecordset(
                "SELECT 標石番号, 変動補正結果, 新設点用変動補正結果 FROM KansokuSeikaDataHend WHERE 路線番号 = ? ORDER BY "
                "SaveOrder",
                dao::dbOpenSnapshot, dao::Params{vb::Variant(rc.route.route)});
            std::string stored, expectStored;
            auto text = [&](int c) {
                const vb::Variant v = rs.Fields(c).Value();
                return v.isNull() ? std::string() : vb::Trim(vb::CStr(v));
            };
            for (; !rs.IsEOF(); rs.MoveNext()) stored += " " + text(0) + "=" + text(1) + "/" + text(2);
            rs.Close();
            for (std::size_t i = 0; i < rows.size(); ++i) {
                std::string np;
                if (rows[i].lacked && i > 0 && !rows[i - 1].lacked && rows[i - 1].startsCombined) np = results[i - 1];
                else if (rows[i].lacked && i > 0) {
                    // A new point whose combined section stands on the row before a new pair's root.
                    for (std::size_t k = 0; k < i; ++k)
                        if (rows[k].startsCombined && rows[k].firstLacked == static_cast<int>(i)) np = results[k];
                }
                expectStored += " " + rows[i].bench + "=" + (i < results.size() ? results[i] : "") + "/" + np;
            }
            EXPECT_EQ(stored, expectStored) << "stored variation correction (変動補正結果/新設点用変動補正結果)";

            // The variation correction table's work rows (row H): each row's result.
            reports::core::sub_CreateHendHoseiChiHyouRpt(db, "A", 1, kProject, rc.route.route);
            dao::Recordset wr = db.OpenRecordset(
                "SELECT 標石番号, 変動補正結果 FROM HendHoseiChiHyouDataRpt WHERE 路線番号 IS NOT NULL ORDER BY SaveOrder",
                dao::dbOpenSnapshot);
            std::string work, expectWork;
            auto wtext = [&](int c) {
                const vb::Variant v = wr.Fields(c).Value();
                return v.isNull() ? std::string() : vb::Trim(vb::CStr(v));
            };
            for (; !wr.IsEOF(); wr.MoveNext()) {
                std::string v = wtext(1);
                if (!v.empty()) v = f4(std::llround(corr::core::value(v) * 10000));
                work += " " + wtext(0) + "=" + v;
            }
            wr.Close();
            for (std::size_t i = 0; i < rows.size(); ++i)
                expectWork += " " + rows[i].bench + "=" + (i < results.size() ? results[i] : "");
            EXPECT_EQ(work, expectWork) << "variation correction table's rows (row H)";
            db.Close();

        }

        // The results table with the variation correction (row E), both layouts: each row's
        // correction (mm) and difference at the reference date; the heights at the reference
        // date along a route without pairs (a new benchmark has none of its own).
        for (const bool portrait : {false, true}) {
            namespace rc = reports::core;
            std::string lines, expected;
            for (const RouteCase& route : gen.routes) {
                if (portrait || &route == &gen.routes.front()) {
                    rc::SeikahyouRequest rq;
                    rq.kind = rc::SeikahyouKind::Hend;
                    rq.jobId = "A";
                    rq.tokyu = 1;
                    rq.projectText = kProject;
                    rq.portrait = portrait;
                    rq.routeText = route.route.route;
                    dao::Database db = p.open();
                    std::string firstKind;
                    const rc::SeikahyouRows rows = rc::buildSeikahyouRows(db, rq, firstKind);
                    db.Close();
                    auto text = [](const vb::Variant& v) { return v.isNull() ? std::string() : vb::CStr(v); };
                    for (std::size_t i = 0; i < rows.size(); ++i) {
                        const std::string bench = text(rows.cell(i, rc::wCol100));
                        if (bench.empty()) continue;
                        lines += " " + bench + "=" + vb::Trim(text(rows.cell(i, rc::wCol209))) + "/" +
                                 vb::Trim(text(rows.cell(i, rc::wCol210))) + "/" +
                                 vb::Trim(text(rows.cell(i, rc::wCol108)));
                    }
                }
                bool pairs = false;
                for (const ExpectedRow& e : route.rows) pairs = pairs || e.bench.back() == 'F';
                Units height = route.typed.front().height;
                for (std::size_t i = 0; i < route.rows.size(); ++i) {
                    const ExpectedRow& e = route.rows[i];
                    Corrected c;
                    if (i + 1 < route.rows.size()) {
                        if (e.startsCombined) c = correctionOf(e.combined, *e.prevMean, d1, d2);
                        else if (e.prevMean && e.observed) c = correctionOf(e.newDiff, *e.prevMean, d1, d2);
                    }
                    const std::string mm = c.corr.empty() ? "" : fmtNum(corr::core::value(c.corr) * 1000, "##0.0");
                    // (A new last benchmark after a section without a previous survey stands
                    // where its uncorrected section puts it, as any such section's end.)
                    std::string h = e.lacked && i > 0 && i + 1 < route.rows.size() ? "" : f4(height);
                    if (pairs) h = "~";
                    expected += " " + e.bench + "=" + mm + "/" + c.result + "/" + h;
                    if (!c.result.empty()) height += std::llround(corr::core::value(c.result) * 10000);
                    else if ((!e.lacked || i == 0) && e.observed && i + 1 < route.rows.size()) height += e.newDiff;
                }
            }
            EXPECT_EQ(maskHeights(lines, expected), expected) << (portrait ? "row E (portrait)" : "row E (landscape)");
        }

        // The results file of the variation kind, read as a file: each P05 record's difference
        // at the reference date.
        {
            dao::Database db = p.open();
            const std::string path = pf->path("results3.txt");
            const resultsfile::core::Outcome out =
                resultsfile::core::writeResultsFile(db, {"A", kProject, "3", 1, true}, path);
            db.Close();
            ASSERT_EQ(out.status, resultsfile::core::Status::Written) << out.message;
            vb::TextFile file;
            file.openInput(path);
            std::string lines, expected;
            while (!file.eof()) {
                const std::string line = file.lineInput();
                if (line.rfind("P05,", 0) != 0) continue;
                std::vector<std::string> fields;
                std::size_t at = 0;
                while (true) {
                    const std::size_t comma = line.find(',', at);
                    fields.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
                    if (comma == std::string::npos) break;
                    at = comma + 1;
                }
                ASSERT_GE(fields.size(), 14u) << line;
                lines += " " + fields[1] + "=" + fields[12] + "/" + fields[13];
            }
            for (const RouteCase& rc : gen.routes) {
                const std::vector<ExpectedRow>& rows = rc.rows;
                for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
                    Corrected c;
                    if (rows[i].startsCombined) c = correctionOf(rows[i].combined, *rows[i].prevMean, d1, d2);
                    else if (rows[i].prevMean && rows[i].observed) c = correctionOf(rows[i].newDiff, *rows[i].prevMean, d1, d2);
                    const std::string mm =
                        c.corr.empty() ? "" : fmtNum(corr::core::value(c.corr) * 1000, "#0.0");
                    expected += " " + rows[i].bench + "=" + mm + "/" + c.result;
                }
            }
            EXPECT_EQ(lines, expected) << "results file (RAVOFILE, variation kind) P05";
        }
    }
};

TEST_F(PreviousSurvey, GeneratedLayoutsReadAlikeByEveryReader) {
    int cases = 12;
    if (const char* n = std::getenv("RAVO_PREVIOUS_CASES")) cases = std::max(1, std::atoi(n));
    for (int k = 0; k < cases; ++k) {
        const Generated gen = generate(static_cast<std::uint64_t>(1000 + k));
        if (std::getenv("RAVO_PREVIOUS_SHAPES")) std::printf("%s\n", gen.shapes.c_str());
        SCOPED_TRACE("layout " + std::to_string(k) + ":" + gen.shapes);
        // Each layout in a fresh job.
        TearDown();
        SetUp();
        check(gen);
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace heights
