// The levelling computation on the grid's cell texts (rod correction, rounding by grade,
// junction carry, forward/backward means), the carry before a save, and the reversal of
// a stretch of a route.

#include "fieldbook/core/Levelling.h"
#include "fieldbook/core/LevellingText.h"

#include "shared/RouteWalk.h"

#include "fieldbook/core/Text.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "vb/NumberText.h"
#include "vb/Strings.h"

#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fieldbook {

using namespace lv;

namespace {

// decimal15 reads a value back from its 15-digit decimal text: sums such as 1.234 + 0.001
// come out as the decimal they stand for.
double round4(double x) { return std::floor(decimal15(x * 10000 + 0.5)) / 10000; }
double round0(double x) { return std::floor(decimal15(x + 0.5)); }

// Route numbers compared by value when they read as numbers ("0123" and "123" are one
// route); other route texts as they stand. A number is read by the suite's one rule, so
// "1e3" or "&H10" is a route text of its own, never route 1000 or 16.
std::string routeValue(std::string_view cell) {
    double d = 0;
    if (plainDecimal(cell, d) || vb::readNumberText(cell, d)) return vb::numberToText(d);
    return std::string(cell);
}

// Whether the last character is the ASCII letter `last` (its byte can only be that character).
bool endsWith(std::string_view s, char last) { return !s.empty() && s.back() == last; }
std::string withoutLast(std::string_view s) { return vb::Left(s, vb::Len(s) - 1); }

// Grade-1 rounding: whole units of 0.00001 m, the last digit rounded half up.
double roundGrade1(double m) {
    long long x = std::llround(decimal15(m * 100000));
    const long long d = x % 10;
    x = d <= 4 ? x - d : x - d + 10;
    return static_cast<double>(x) / 100000;
}

// Other grades: three decimals, judged on the decimal text of m.
double roundOther(double m) {
    const std::string s = vb::numberToText(m);
    const std::size_t point = s.find('.');
    if (point == std::string::npos || s.size() - point - 1 < 4) return m;
    double cut = vb::Val(s.substr(0, point + 4));
    const char fourth = s[point + 4];
    if (fourth >= '5' && fourth <= '9') cut = decimal15(cut + 0.001);
    return cut;
}

// The named point rows whose observed interval has no temperature while one is needed.
std::vector<std::string> missingTemperatures(const LevelGrid& g, const LevelContext& ctx) {
    std::vector<std::string> out;
    if (!ctx.needsTemperature()) return out;
    const int last = g.Rows() - 1;
    for (int i = 1; i <= last;) {
        if (g.cell(i, lcBench).empty()) {
            ++i;
            continue;
        }
        if (i + 1 <= last && !g.cell(i + 1, lcDate).empty() && blank(g.cell(i, lcTemp)))
            out.push_back(text::trim(g.cell(i, lcRosen)) + " " + std::string(g.cell(i, lcBench)));
        i += 2;
    }
    return out;
}

// A route start without a height the office typed takes the height the walk gives it: at the
// previous route's last benchmark, the height that route ends with (a blank end leaves the cell
// as it is); on a benchmark of an earlier route, the height that route gives it (or, where no
// earlier route has it, a later route standing on a known height, or the chain of junctions
// back from a height typed further on). Each is marked carried. A typed start keeps its height,
// at a junction too (the route before then ends on it). The walk it carried by is handed back
// (what it wrote changes no route's start).
LevelHeights carryJunctions(LevelGrid& g, const LevelContext& ctx, RouteCompare compare) {
    LevelHeights h = levelHeights(g, compare, ctx.tokyu);
    auto typed = [](const LevelRow& row) {
        return !row.carried && !blank(row[lcHeight]) && cellNumber(row[lcHeight]) != 0;
    };
    // A route end carries the height typed on the next route's start (below) only while it is
    // typed there: a height carried into an end before is taken away first.
    for (std::size_t j = 0; j < h.rows.size(); ++j) {
        LevelRow& row = g.rows[static_cast<std::size_t>(h.rows[j])];
        if (h.walk[j].routeEnd && !h.walk[j].routeStart && row.carried) {
            row.set(lcHeight, "");
            row.carried = false;
        }
    }
    // The junction starts a start nothing gave is counted back from (along a chain of junctions).
    std::vector<bool> chainFrom(h.rows.size(), false);
    for (const routewalk::Route& route : h.walk.routes())
        if (route.startFrom && *route.startFrom > route.last && *route.startFrom < chainFrom.size() &&
            h.walk[*route.startFrom].routeStart && h.walk.routes()[h.walk[*route.startFrom].route].junction)
            chainFrom[*route.startFrom] = true;
    for (std::size_t j = 0; j < h.rows.size(); ++j) {
        if (!h.walk[j].routeStart) continue;
        const routewalk::Route& route = h.walk.routes()[h.walk[j].route];
        LevelRow& row = g.rows[static_cast<std::size_t>(h.rows[j])];
        // (The route before ends on a height typed there that a chain was counted back from
        // as well: its end equals it.)
        if ((route.typedStart || (chainFrom[j] && typed(row))) && h.walk[j].route > 0 && route.start) {
            // A height typed on a junction's start: the route before ends on it, and its last row
            // carries it (so that every reader of the saved results ends that route there, its
            // closure reading the misclosure). A height typed on that row stays as typed.
            LevelRow& end = g.rows[static_cast<std::size_t>(h.rows[h.walk.routes()[h.walk[j].route - 1].last])];
            if (!typed(end)) {
                end.set(lcHeight, fmt(*route.start, ctx.formats.height));
                end.carried = true;
            }
        }
        if (!route.junction && !route.startFrom) {
            // A start carried before that nothing gives now (the typed height it was counted back
            // from cleared) goes back to the loader's blank start: no stale height is saved.
            if (row.carried) {
                row.set(lcHeight, "0");
                row.carried = false;
            }
            continue;
        }
        // (A height of 0 stands for a blank: the loader writes it on a route's first row.)
        if (typed(row)) continue;
        if (route.start) {
            row.set(lcHeight, fmt(*route.start, ctx.formats.height));
            row.carried = true;
        }
    }
    // A route end opened again undecided between its height and the next start's stays so only
    // while it carries that start's height.
    for (LevelRow& row : g.rows)
        if (!row.carried) row.undecided = false;
    return h;
}

std::optional<Message> unknownStarts(const LevelGrid& g, const LevelHeights& h, const std::string& title) {
    std::string list;
    std::size_t count = 0;
    // The first route starts from its own height, 0 when none was typed, as it always has, unless
    // a height another route gives stands on one of the benchmarks hanging on it.
    for (std::size_t k = 0; k < h.walk.routes().size(); ++k) {
        const routewalk::Route& route = h.walk.routes()[k];
        if (!h.undetermined(k)) continue;
        if (++count > 10) continue;
        const int row = h.rows[route.first];
        list += "\r路線番号 " + text::trim(g.cell(row, lcRosen)) + " の " + std::string(g.cell(row, lcBench));
    }
    if (count == 0) return std::nullopt;
    if (count > 10) list += "\r…";
    return Message{"始点の標高が決まらない路線があります。始点に標高を入力してください"
                   "（前の路線にない水準点から始まる路線は、その標高がないと計算できません）。" +
                       list,
                   title, Icon::Exclamation};
}

}  // namespace

bool routesAlikeByValueAndText(const LevelGrid& g) {
    std::string_view before;
    bool first = true;
    for (int i = 1; i < g.Rows(); i += 2) {
        const std::string_view route = g.cell(i, lcRosen);
        if (g.cell(i, lcBench).empty()) continue;
        if (!first && (route != before) != (routeValue(route) != routeValue(before))) return false;
        before = route;
        first = false;
    }
    return true;
}

std::optional<Message> unknownRouteStarts(const LevelGrid& g, RouteCompare compare, int tokyu, const std::string& title) {
    return unknownStarts(g, levelHeights(g, compare, tokyu), title);
}

LevelHeights levelHeights(const LevelGrid& g, RouteCompare compare, int tokyu) {
    LevelHeights out;
    std::vector<routewalk::Row> rows;
    const int R = g.Rows();
    rows.reserve(static_cast<std::size_t>(R / 2 + 1));
    out.rows.reserve(static_cast<std::size_t>(R / 2 + 1));
    std::string_view lastNumber;
    for (int i = 1; i < R; i += 2) {
        const std::string_view bench = g.cell(i, lcBench);
        if (bench.empty()) continue;
        routewalk::Row p;
        const std::string_view route = g.cell(i, lcRosen);
        switch (compare) {
        case RouteCompare::Value: p.route = routeValue(route); break;
        case RouteCompare::Text: p.route = route; break;
        case RouteCompare::Kind1:
            p.route = vb::Mid(route, 3, 4);
            // (A later route number of the group opens here: a height typed on it is a start's.)
            p.joint = !rows.empty() && rows.back().route == p.route && route != lastNumber;
            break;
        }
        lastNumber = route;
        p.bench = bench;
        if (i + 1 < R) {
            p.dated = !g.cell(i + 1, lcDate).empty();
            if (p.dated && !blank(g.cell(i + 1, lcHeight))) p.diff = cellNumber(g.cell(i + 1, lcHeight));
            p.distance = cellNumber(g.cell(i + 1, lcDist));
        }
        // A height the computation carried into a start cell is carried again, from where the
        // routes before stand now; a typed one is the office's known height.
        if (!blank(g.cell(i, lcHeight)) && !g.row(i).carried) p.own = cellNumber(g.cell(i, lcHeight));
        out.rows.push_back(i);
        rows.push_back(std::move(p));
    }
    routewalk::Options opt;
    opt.grade = tokyu;
    // The levelling starts a route without a known height from 0. A route starting on an
    // earlier route's benchmark without a typed height stands where that route puts it. Routes
    // are listed by number: a route starting on a benchmark only a later route reaches stands
    // where that route puts it.
    opt.family = routewalk::Family::Levelling;
    out.walk = routewalk::Walk(rows, opt);
    return out;
}

void FcCalcHyoushakuHosei(const LevelContext& ctx, double t, double& run1, double& run2, double coefficient,
                          double constant, double& correction, double& difference) {
    double s = 0;
    if (ctx.kind == "3") {
        if (run2 == 0) run2 = -std::fabs(run1);
        if (run1 == 0) run1 = -run2;
        s = run1 > 0 ? 1 : (run1 < 0 ? -1 : 0);
    } else {
        s = run1 < 0 ? -1 : 1;
    }
    run2 = std::fabs(run2) * s;
    double m = std::fabs(run1 + run2) / 2;
    const double raw = 1e-6 * ((t - 20.0) * coefficient + constant) * m * 1000;
    static const std::string tenths = "#0.0";
    correction = val(fmt(raw, tenths));
    m = ctx.tokyu == 1 ? roundGrade1(m) : roundOther(m);
    if (ctx.tokyu == 1 || ctx.useTemperature) difference = correction / 1000 + m;
    else difference = m;
    difference = difference * s;
}

// A rod figure of the grid (膨張係数 on a point row, 膨張定数 on the interval row after it), as
// the rod master stores it: a text that is no number (an earlier build stored "1-2") stops the
// computation naming the rod and the master to correct, not with the bare type mismatch.
static double rodFigure(const LevelGrid& g, int row, int pointRow, const char* figure) {
    try {
        return cellNumber(g.cell(row, lcExpansion));
    } catch (const vb::Error& e) {
        if (e.Number != 13) throw;
        vb::raise(13, "使用標尺 " + vb::Trim(std::string(g.cell(pointRow, lcRod))) + " の" + figure + "「" +
                          vb::Trim(std::string(g.cell(row, lcExpansion))) +
                          "」が数値ではありません。\rコメントマスタの使用標尺名で直してから計算してください。");
    }
}

Outcome FcCalculate(LevelGrid& g, const LevelContext& ctx) {
    try {
        const std::vector<std::string> missing = missingTemperatures(g, ctx);
        if (!missing.empty()) {
            std::string list;
            for (std::size_t k = 0; k < missing.size() && k < 10; ++k) list += "\r" + missing[k];
            if (missing.size() > 10) list += "\r…";
            return Outcome::failed(Message{"温度が入力されていない区間があります。比高ﾃﾞｰﾀﾌｧｲﾙ編集で温度を入力してください。" + list,
                            "", Icon::Exclamation});
        }

        double difference = 0;
        // A leg's difference as its cell shows it: the mean is formed from what every reader reads.
        auto shownAs = [&](double d) { return cellNumber(fmt(d, ctx.formats.height)); };
        // The remembered forward half of a forward/backward pair.
        bool haveF = false, shortLayout = false;
        std::string base, anchor;
        double dF = 0, distF = 0;

        int i = 1;
        while (i <= g.Rows() - 1) {
            const std::string bench(g.cell(i, lcBench));
            if (bench.empty()) {
                ++i;
                continue;
            }
            // Heights at junctions are carried after the walk, from the heights the
            // routes end with (the means of benchmarks observed twice, not their legs).
            const double t = cellNumber(g.cell(i, lcTemp));
            const double coefficient = rodFigure(g, i, i, "膨張係数");

            ++i;
            g.moveRow(i);
            const int last = g.Rows() - 1;
            if (!g.cell(i, lcDate).empty()) {
                double run1 = cellNumber(g.cell(i, lcRun1));
                double run2 = cellNumber(g.cell(i, lcRun2));
                const double constant = rodFigure(g, i, i - 1, "膨張定数");
                double correction = 0;
                FcCalcHyoushakuHosei(ctx, t, run1, run2, coefficient, constant, correction, difference);
                g.set(i, lcTemp, ctx.useTemperature ? fmt(correction, ctx.formats.correction) : std::string());
                g.set(i, lcHeight, fmt(difference, ctx.formats.height));
            }

            const std::string n(g.cell(i - 1, lcBench));
            if (endsWith(n, 'F')) {
                haveF = true;
                base = withoutLast(n);
                dF = difference;
                if (g.cell(i, lcDist).empty()) {
                    distF = i - 2 >= 1 ? cellNumber(g.cell(i - 2, lcDist)) : 0;
                    if (i - 3 >= 1) anchor = g.cell(i - 3, lcBench);
                    shortLayout = true;
                } else {
                    distF = cellNumber(g.cell(i, lcDist));
                    if (i + 1 <= last) anchor = g.cell(i + 1, lcBench);
                    shortLayout = false;
                }
            } else if (haveF && endsWith(n, 'B') && withoutLast(n) == base) {
                if (shortLayout) {
                    if (i - 7 >= 1 && g.cell(i - 3, lcBench) == anchor && g.cell(i - 7, lcBench) == anchor &&
                        !g.cell(i, lcDate).empty() && !g.cell(i, lcDist).empty()) {
                        // The route goes on from the backward benchmark: its interval keeps
                        // its own mean, and the pair's mean is formed from the two legs by
                        // the heights carried on.
                        dF = distF = 0;
                        g.set(i - 1, lcMark, "-3");
                        g.set(i - 5, lcMark, "-3");
                    } else if (i - 7 >= 1 && g.cell(i - 3, lcBench) == anchor && g.cell(i - 7, lcBench) == anchor) {
                        difference = routewalk::meanOf(shownAs(dF), shownAs(difference), ctx.tokyu);
                        g.set(i, lcHeight, fmt(difference, ctx.formats.height));
                        g.set(i, lcDist, vb::numberToText(round0((distF + cellNumber(g.cell(i - 2, lcDist))) / 2)));
                        dF = distF = 0;
                        g.set(i, lcSetups, g.cell(i - 2, lcSetups));
                        g.set(i - 1, lcMark, "-3");
                        g.set(i - 5, lcMark, "-3");
                    }
                } else if (i + 3 <= last && g.cell(i + 1, lcBench) == anchor && g.cell(i + 3, lcBench) == anchor) {
                    difference = routewalk::meanOf(shownAs(dF), shownAs(difference), ctx.tokyu);
                    g.set(i + 2, lcHeight, fmt(difference, ctx.formats.height));
                    g.set(i + 2, lcDist, vb::numberToText(round0((distF + cellNumber(g.cell(i, lcDist))) / 2)));
                    dF = distF = 0;
                    g.set(i + 2, lcSetups, g.cell(i, lcSetups));
                    g.set(i - 3, lcMark, "-2");
                    g.set(i + 1, lcMark, "-2");
                }
            }
            ++i;
        }
        const LevelHeights h = carryJunctions(g, ctx, RouteCompare::Value);
        Outcome out;
        // Two heights the office gave for one benchmark are named.
        if (const std::optional<Message> conflict = givenHeightConflicts(g, HeightConflictUse::Computation))
            out.notices.push_back(*conflict);
        // A route that nothing gives a start height is computed all the same (from 0) and
        // said so; the save refuses it.
        if (const std::optional<Message> unknown = unknownStarts(g, h, "")) out.notices.push_back(*unknown);
        return out;
    } catch (const std::exception& e) {
        return fail(e, "FcCalculate");
    }
}

Outcome FcCalculateDataKbn1(LevelGrid& g, const LevelContext&) {
    try {
        int i = 1;
        while (i < g.Rows() - 1) {
            if (blank(g.cell(i, lcBench))) {
                ++i;
                continue;
            }
            const int r = i + 1;
            if (!g.cell(r, lcDate).empty()) {
                const double run1 = cellNumber(g.cell(r, lcRun1));
                const double run2 = cellNumber(g.cell(r, lcRun2));
                const double s = run1 > 0 ? 1 : (run1 < 0 ? -1 : 0);
                const double mean = s == 0 ? 0 : s * round4((std::fabs(run1) + std::fabs(run2)) / 2);
                g.set(r, lcHeight, fmt(mean, "###0.0000"));  // four decimals whatever the grade
            }
            i += 2;
        }
        // Two heights the office gave for one benchmark are named, as for the other kinds.
        Outcome out;
        if (const std::optional<Message> conflict = givenHeightConflicts(g, HeightConflictUse::Computation))
            out.notices.push_back(*conflict);
        return out;
    } catch (const std::exception& e) {
        return fail(e, "FcCalculateDataKbn1");
    }
}

void carryStartsAgain(LevelGrid& g, int tokyu) {
    bool computed = false;
    for (const LevelRow& row : g.rows) computed = computed || row.carried;
    if (!computed) return;
    LevelContext ctx;
    ctx.tokyu = tokyu;
    ctx.formats = levelFormatsFor(tokyu);
    // (Two round trips: a group's route numbers are one route, as the save carries them.)
    carryJunctions(g, ctx, g.groupedRoutes ? RouteCompare::Kind1 : RouteCompare::Value);
}

Outcome Sub_HyokoCopy(LevelGrid& g, const LevelContext& ctx, RouteCompare compare) {
    try {
        carryJunctions(g, ctx, compare);
        // (Two heights the office gave for one benchmark are the save's to refuse.)
        return true;
    } catch (const std::exception& e) {
        return fail(e, "Sub_HyokoCopy");
    }
}

Outcome FcSeiSort(LevelGrid& g, const LevelContext& ctx, const std::string& startRosen, const std::string& startNo,
                  const std::string& endRosen, const std::string& endNo) {
    if (startRosen != endRosen) {
        return Outcome::failed(Message{"異なる路線間での並び替えは出来ません", "", Icon::Exclamation});
    }
    try {
        const std::string sr = text::trim(startRosen), sn = text::trim(startNo);
        const std::string er = text::trim(endRosen), en = text::trim(endNo);
        int s = 0, e = 0;
        for (int i = 1; i < g.Rows(); ++i) {
            if (g.cell(i, lcRosen) == sr && g.cell(i, lcBench) == sn) s = i;
            if (g.cell(i, lcRosen) == er && g.cell(i, lcBench) == en) e = i;
        }
        // A benchmark that is on no row leaves its bound at the header row: refused as
        // a stretch that ends before it starts.
        if (s == 0 || e == 0 || s > e) return false;

        std::vector<LevelRow> work(g.rows.begin() + s, g.rows.begin() + e + 1);
        auto src = [&](int row) -> const LevelRow& { return work[static_cast<std::size_t>(row - s)]; };
        auto formatRun = [](std::string_view cell, const std::string& pattern) {
            std::string t(cell);
            if (t.empty()) return t;
            double d = 0;
            if (!vb::readNumberText(t, d)) return t;
            return fmt(d, pattern);
        };
        for (int k = 0; k <= e - s; ++k) {
            const int i = e - k, j = s + k;
            const LevelRow& from = src(i);
            LevelRow& to = g.rows[static_cast<std::size_t>(j)];
            for (int c = 2; c <= 8; ++c) to.set(c, from[c]);
            for (int c = 14; c <= 18; ++c) to.set(c, from[c]);
            const bool interval = from[lcBench].empty();
            if (interval) to.set(lcDist, from[lcDist]);
            to.set(lcRun2, formatRun(from[lcRun1], ctx.formats.run));
            to.set(lcRun1, formatRun(from[lcRun2], ctx.formats.run));
            if (i % 2 == 1 && i > 2) to.set(lcTemp, i - 2 >= s ? src(i - 2)[lcTemp] : std::string_view());
            else if (i % 2 == 0) to.set(lcTemp, from[lcTemp]);
            if (interval) {
                double v = vb::Val(from[lcHeight]);
                v = v < 0 ? std::fabs(v) : (v == 0 ? 0.0 : -v);
                to.set(lcHeight, fmt(v, ctx.formats.height));
            } else {
                to.set(lcHeight, "");
            }
        }
        return true;
    } catch (const std::exception& ex) {
        return fail(ex, "FcSeiSort");
    }
}

}  // namespace fieldbook
