// The computation of a loaded preliminary report: run differences, heights down the
// route, forward/backward pair means and cumulative distances.
#include "trend/core/Prelim.h"
#include "trend/core/PrelimText.h"

#include "vb/Conversion.h"
#include "vb/Error.h"
#include "vb/Format.h"
#include "shared/RouteWalk.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace trend {

using text::fmt;
using text::trimBlanks;

namespace {

// The cell as a number, an empty cell counting as 0; a non-numeric text is an error.
double tz(const std::string& cell) {
    const std::string t = trimBlanks(cell);
    return t.empty() ? 0.0 : text::cdbl(t);
}
// The cell converted as it stands: an empty cell is an error.
double strict(const std::string& cell) { return text::cdbl(cell); }
double val(const std::string& cell) { return vb::Val(cell); }
std::string plain(double d) { return vb::numberToText(d); }
// The floor of x written with at most 15 significant digits.
double intOfString(double x) { return std::floor(text::cdbl(vb::numberToText(x))); }
double r4(double x) { return intOfString(x * 10000 + 0.5) / 10000; }

bool endsWith(const std::string& s, char c) { return !s.empty() && s.back() == c; }
std::string base(const std::string& s) { return s.empty() ? s : s.substr(0, s.size() - 1); }

Outcome failOn(const std::exception& ex, const char* title) {
    return Outcome::failed(ex.what(), title, Common::Icon::Critical);
}

// Row r starts a pair found by the computation: its number ends in "F", its base is one
// of the pairs found and the benchmark four rows below is the same base with "B".
bool pairStart(const PrGrid& g, const PrState& st, int r) {
    const std::string& no = g.cell(r, pcBench);
    if (no.size() < 2 || !endsWith(no, 'F')) return false;
    const std::string b = base(no);
    if (std::find(st.pairNames.begin(), st.pairNames.end(), b) == st.pairNames.end()) return false;
    return r + 4 < g.Rows() && g.cell(r + 4, pcBench) == b + "B";
}

// The benchmark rows of the grid, from row 1 down to the first without a number.
std::vector<int> benchRows(const PrGrid& g) {
    std::vector<int> rows;
    for (int r = 1; r < g.Rows() && !trimBlanks(g.cell(r, pcBench)).empty(); r += 2) rows.push_back(r);
    return rows;
}

// The one walk of the route over the grid's benchmark rows `at`: each row's benchmark, date,
// route marker and the interval below it (中数 and 距離 of its section row), `own[i]` the
// height known at row i (blank: none; empty list: no heights known).
routewalk::Walk gridWalk(const PrGrid& g, int grade, const std::vector<int>& at, const std::vector<std::string>& own) {
    std::vector<routewalk::Row> rows;
    rows.reserve(at.size());
    static const std::string none;
    for (std::size_t i = 0; i < at.size(); ++i) {
        const int r = at[i];
        const bool below = r + 1 < g.Rows();
        rows.push_back(routewalk::Row::stored("", g.cell(r, pcBench), trimBlanks(g.cell(r, pcDate)),
                                              below ? g.cell(r + 1, pcChusu) : none, below ? g.cell(r + 1, pcDist) : none,
                                              own.empty() ? none : own[i], trimBlanks(g.cell(r, pcRouteEnd))));
    }
    routewalk::Options opt;
    opt.grade = grade;
    return routewalk::Walk(rows, opt);
}

// The heights of the benchmark rows from the one walk of the route: a benchmark observed twice
// stands at the mean of its two estimates and the route goes on from it; after an interval that
// was not observed the benchmark passed before, else its own known height `own[i]` (a height
// typed after a break), starts the chain again. Each row shows the height the walk gives it.
routewalk::Walk walkHeights(PrGrid& g, const PrState& st, const std::vector<int>& at,
                            const std::vector<std::string>& own) {
    routewalk::Walk walk = gridWalk(g, st.tokyu, at, own);
    for (std::size_t i = 0; i < at.size(); ++i) {
        const std::optional<double> h = walk.shown(i);
        g.cell(at[i], pcChusu) = h ? fmt(*h, st.formats.hyoko) : std::string();
    }
    return walk;
}

// The base numbers of the pairs of a walk, in grid order: a forward benchmark without its
// last letter "F".
std::vector<std::string> walkPairNames(const PrGrid& g, const std::vector<int>& at, const routewalk::Walk& walk) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < at.size(); ++i) {
        const routewalk::Role role = walk[i].role;
        if (role != routewalk::Role::ShortF && role != routewalk::Role::LongF) continue;
        const std::string no = trimBlanks(g.cell(at[i], pcBench));
        names.push_back(endsWith(no, 'F') && no.size() > 1 ? base(no) : no);
    }
    return names;
}

// Pass 3: a benchmark without a previous observation keeps no previous values.
void clearMissingPrevious(PrGrid& g) {
    for (int row = 1; row < g.Rows() - 1; row += 2) {
        if (!g.cell(row, pcBench).empty() && g.cell(row, pcPrevDate).empty() && g.cell(row - 1, pcPrev).empty()) {
            g.cell(row, pcPrev).clear();
            g.cell(row, pcHendo).clear();
        }
    }
}

// The data kind whose grid carries no pair marks: two round trips.
bool walkedKind(const PrGrid& g) { return g.Rows() > 1 && trimBlanks(g.cell(1, pcKind)) == "1"; }

}  // namespace

Outcome FcPrCalculate(PrGrid& g, PrState& st) {
    try {
        const int n = st.recCount;
        const PrFormats& f = st.formats;
        // Pass 1: run I minus run II in millimetres, run II taking the sign of run I. When
        // run I is 0 it has no sign to lend; the runs then differ by run II itself.
        for (int i = 1; i <= n - 1; ++i) {
            const int iv = 2 * i;
            const double one = val(g.cell(iv, pcRun1)), two = val(g.cell(iv, pcRun2));
            const double s = one > 0 ? 1 : one < 0 ? -1 : (two > 0 ? -1 : 1);
            const double twoSigned = std::fabs(two) * s;
            if (!g.cell(iv, pcRun2).empty()) g.cell(iv, pcOufuku) = fmt((one - twoSigned) * 1000, f.oufukuSa);
        }

        // Two round trips: the heights and the pairs come from the one walk of the route (its
        // grid carries no pair marks). The heights the load put on the rows (a blank stored
        // height reads 0) count as known only when not 0.
        if (walkedKind(g)) {
            const std::vector<int> at = benchRows(g);
            std::vector<std::string> own;
            for (std::size_t i = 0; i < at.size(); ++i) {
                const std::string t = trimBlanks(g.cell(at[i], pcChusu));
                own.push_back(i == 0 || (!t.empty() && val(t) != 0) ? t : std::string());
            }
            const routewalk::Walk walk = walkHeights(g, st, at, own);
            st.pairNames = walkPairNames(g, at, walk);
            clearMissingPrevious(g);
            return true;
        }

        // Pass 2: heights down the route and the means of benchmark pairs.
        st.pairNames.clear();
        // The heights of the benchmarks passed so far: after an interval that was not observed
        // (the end of a section), a benchmark passed before is at that height again.
        std::map<std::string, std::string> passed;
        int r = 1;
        while (r < 2 * n - 1) {
            const std::string& no = g.cell(r, pcBench);
            bool pair = false, tied = false;
            std::string b;
            if (endsWith(no, 'F') && r + 4 < g.Rows()) {
                b = base(no);
                const std::string& partner = g.cell(r + 4, pcBench);
                if (!partner.empty() && endsWith(partner, 'B') && base(partner) == b) {
                    tied = trimBlanks(g.cell(r, pcRouteEnd)) == "-3";
                    // Untied, both legs reach one benchmark (F → X, B → X); a backward benchmark
                    // that goes on elsewhere is no second leg of a pair.
                    pair = tied || (r + 6 < g.Rows() && !g.cell(r + 2, pcBench).empty() &&
                                    g.cell(r + 6, pcBench) == g.cell(r + 2, pcBench));
                }
            }
            if (!pair) {
                passed[no] = g.cell(r, pcChusu);
                // After a section end: the benchmark passed before, a backward one where its
                // forward twin stands.
                auto again = passed.end();
                if (trimBlanks(g.cell(r + 1, pcChusu)).empty()) {
                    const std::string& next = g.cell(r + 2, pcBench);
                    again = passed.find(next);
                    if (again == passed.end() && endsWith(next, 'B') && next != no) again = passed.find(base(next) + "F");
                }
                if (again != passed.end() && again->first != no) g.cell(r + 2, pcChusu) = again->second;
                else g.cell(r + 2, pcChusu) = fmt(tz(g.cell(r, pcChusu)) + tz(g.cell(r + 1, pcChusu)), f.hyoko);
                r += 2;
            } else if (!tied) {
                st.pairNames.push_back(b);
                const double m = tz(g.cell(r, pcChusu)) + tz(g.cell(r + 1, pcChusu));
                g.cell(r + 2, pcChusu) = fmt(m, f.hyoko);
                const double p = tz(g.cell(r, pcPrev)) + tz(g.cell(r + 1, pcPrev));
                double d = tz(g.cell(r + 1, pcDist));
                g.cell(r + 4, pcChusu) = g.cell(r, pcChusu);
                const double m2 = tz(g.cell(r + 4, pcChusu)) + tz(g.cell(r + 5, pcChusu));
                g.cell(r + 6, pcChusu) = fmt(m2, f.hyoko);
                g.cell(r + 4, pcPrev) = g.cell(r, pcPrev);
                const double p2 = tz(g.cell(r + 4, pcPrev)) + tz(g.cell(r + 5, pcPrev));
                d += tz(g.cell(r + 5, pcDist));
                g.cell(r + 8, pcChusu) = fmt(r4((m2 + m) / 2), f.hyoko);
                g.cell(r + 8, pcPrev) = fmt(r4((p2 + p) / 2), f.hyoko);
                g.cell(r + 8, pcDist) = plain(intOfString(d / 2 + 0.5));
                r += 8;
            } else {
                st.pairNames.push_back(b);
                // The heights of column `col` at the tied benchmark: one determination from
                // each leg, from the benchmark before it, and their mean.
                // The benchmark after the pair goes on from their mean: by the backward
                // benchmark's own observed interval when there is one; back at the benchmark
                // the pair was observed from, at that benchmark's height.
                auto tiedMeans = [&](int col) {
                    const double m = strict(g.cell(r - 2, col)) + strict(g.cell(r - 1, col));
                    g.cell(r, col) = fmt(m, f.hyoko);
                    g.cell(r + 2, col) = g.cell(r - 2, col);
                    const double m2 = strict(g.cell(r + 2, col)) + strict(g.cell(r + 3, col));
                    g.cell(r + 4, col) = fmt(m2, f.hyoko);
                    const double mean = r4((m2 + m) / 2);
                    const bool onward = r + 5 < g.Rows() && !trimBlanks(g.cell(r + 5, col)).empty();
                    const bool back = r + 6 < g.Rows() && !g.cell(r + 6, pcBench).empty() &&
                                      g.cell(r + 6, pcBench) == g.cell(r - 2, pcBench);
                    if (onward) g.cell(r + 6, col) = fmt(r4(mean + strict(g.cell(r + 5, col))), f.hyoko);
                    else if (back) g.cell(r + 6, col) = g.cell(r - 2, col);
                    else g.cell(r + 6, col) = fmt(mean, f.hyoko);
                };
                tiedMeans(pcChusu);
                // Without previous values (a benchmark or leg the previous survey did not
                // have) the pair has no previous mean: its previous cells stay as loaded.
                const bool previous = !trimBlanks(g.cell(r - 2, pcPrev)).empty() &&
                                      !trimBlanks(g.cell(r - 1, pcPrev)).empty() &&
                                      !trimBlanks(g.cell(r + 3, pcPrev)).empty();
                if (previous) tiedMeans(pcPrev);
                r += 6;
            }
        }

        clearMissingPrevious(g);
        return true;
    } catch (const std::exception& ex) {
        return failOn(ex, "FcPrCalculate");
    }
}

namespace {

// The cumulative distances of the first n benchmark rows from the one walk of the route:
// every section once, a benchmark observed twice once by the mean of its two legs (a whole
// number, half up), counted at its first leg. The second start of a short pair stands at
// its first start's distance; a long pair's rows show none until the row its mean shows
// on. The last benchmark row's 距離 takes the total.
void walkRuikei(PrGrid& g, const PrState& st, int n, double startDistance) {
    std::vector<int> at = benchRows(g);
    if (static_cast<int>(at.size()) > n) at.resize(static_cast<std::size_t>(n));
    if (at.empty()) return;
    const routewalk::Walk walk = gridWalk(g, st.tokyu, at, {});
    using routewalk::Role;
    const std::size_t m = at.size();
    std::vector<double> counted(m, 0.0);
    for (std::size_t i = 0; i < m; ++i) counted[i] = walk[i].distance;
    for (std::size_t i = 0; i + 2 < m; ++i) {
        const bool shortPair = walk[i + 1].role == Role::ShortF && walk[i + 2].role == Role::ShortRoot;
        const bool longPair = walk[i].role == Role::LongF && walk[i + 2].role == Role::LongB;
        if (!shortPair && !longPair) continue;
        counted[i] = intOfString((walk[i].distance + walk[i + 2].distance) / 2 + 0.5);
        counted[i + 1] = 0;  // a long pair: the way from its first mark to the second is no section
        counted[i + 2] = 0;
    }
    g.cell(1, pcDist) = plain(startDistance);
    double sum = startDistance;
    for (std::size_t i = 0; i < m; ++i) {
        const Role role = walk[i].role;
        std::string shown = plain(sum);
        if (role == Role::ShortRoot && i >= 2) shown = g.cell(at[i - 2], pcRuikei);
        const bool meanBelow = i + 1 < m && walk[i + 1].role == Role::LongMean;
        if (role == Role::LongX1 || role == Role::LongB || (role == Role::LongX2 && meanBelow)) shown.clear();
        g.cell(at[i], pcRuikei) = shown;
        sum += counted[i];
    }
    g.cell(at.back(), pcDist) = plain(sum - counted[m - 1]);
}

// The cumulative-distance pass over the first n benchmarks from the starting distance.
void ruikeiPass(PrGrid& g, const PrState& st, int n, double startDistance) {
    if (walkedKind(g)) {
        walkRuikei(g, st, n, startDistance);
        return;
    }
    double sum = startDistance;
    g.cell(1, pcDist) = plain(sum);
    for (int i = 1; i <= n; ++i) {
        const int r = 2 * i - 1;
        g.cell(r, pcRuikei) = plain(sum);
        const bool start = pairStart(g, st, r);
        if (start && trimBlanks(g.cell(r, pcRouteEnd)) == "-3") {
            // Tied pair: the mean of the two legs from the benchmark before it.
            g.cell(r + 2, pcDist) = g.cell(r - 2, pcDist);
            g.cell(r + 2, pcRuikei) = g.cell(r - 2, pcRuikei);
            g.cell(r + 4, pcDist).clear();
            const double d = intOfString((strict(g.cell(r - 1, pcDist)) + strict(g.cell(r + 3, pcDist))) / 2 + 0.5);
            sum = d + strict(g.cell(r - 2, pcRuikei));
            g.cell(r, pcRuikei) = plain(sum);
            g.cell(r + 4, pcRuikei) = plain(sum);
            // The route goes on from the backward benchmark: its own section counts once.
            i += 2;
            sum += val(trimBlanks(g.cell(r + 5, pcDist)));
            if (i == n) g.cell(2 * n - 1, pcDist) = plain(sum);
            continue;
        }
        if (start) {
            // Plain pair: the mean distance written on the mean row r + 8.
            sum += tz(g.cell(r + 8, pcDist));
            g.cell(r + 8, pcRuikei) = plain(sum);
            i += 3;  // goes on at the mean row r + 8
            continue;
        }
        sum += val(trimBlanks(g.cell(r + 1, pcDist)));
        if (i == n) g.cell(2 * n - 1, pcDist) = plain(sum);
    }
}

// Benchmarks in the grid: the benchmark rows from row 1 down to the first without a number.
int benchmarkRows(const PrGrid& g) {
    int n = 0;
    for (int r = 1; r < g.Rows() && !trimBlanks(g.cell(r, pcBench)).empty(); r += 2) ++n;
    return n;
}

}  // namespace

Outcome FcPrGridRuikeiCal(PrGrid& g, const PrState& st) {
    try {
        ruikeiPass(g, st, st.recCount, st.startRuikei);
        return true;
    } catch (const std::exception& ex) {
        return failOn(ex, "FcPrGridRuikeiCal");
    }
}

Outcome FcPrAccKyoriRuikei(PrGrid& g, const PrState& st) {
    const std::string& start = g.cell(1, pcDist);
    // Only a starting distance the operator can type (at the start of a route) is checked.
    if (trimBlanks(st.rosenTop) == "1" && start.find_first_not_of("1234567890") != std::string::npos) {
        return Outcome::failed("距離に数字以外が入力されています。", "", Common::Icon::Exclamation);
    }
    try {
        const int n = benchmarkRows(g);
        if (n > 0) ruikeiPass(g, st, n, val(trimBlanks(start)));
        return true;
    } catch (const std::exception& ex) {
        return failOn(ex, "FcPrAccKyoriRuikei");
    }
}

Outcome FcPrGridRuikeiCalReOpen(PrGrid& g, const PrState& st) {
    try {
        const int n = benchmarkRows(g);
        if (n > 0) ruikeiPass(g, st, n, val(trimBlanks(g.cell(1, pcDist))));
        return true;
    } catch (const std::exception& ex) {
        return failOn(ex, "FcPrGridRuikeiCalReOpen");
    }
}

Outcome FcPrCalculateKatamichi(PrGrid& g, const PrState& st) {
    try {
        const int rows = g.Rows();
        double sum = val(g.cell(1, pcDist));
        g.cell(1, pcRuikei) = (sum >= 0 ? " " : "") + plain(sum);
        for (int r = 1; r - 1 < rows - 1; r += 2) {
            g.moveRow(r + 1);
            const std::string date = g.cell(r, pcDate);
            sum += val(g.cell(r + 1, pcDist));
            if (date.empty()) {
                g.cell(r, pcDist) = plain(sum);
                g.cell(r, pcRuikei) = plain(sum);
                break;
            }
        }
        // Heights from the one walk of the route, each row's own height (as loaded) known.
        const std::vector<int> at = benchRows(g);
        std::vector<std::string> own;
        for (int r : at) own.push_back(trimBlanks(g.cell(r, pcChusu)));
        walkHeights(g, st, at, own);
        return true;
    } catch (const std::exception& ex) {
        return failOn(ex, "FcPrCalculateKatamichi");
    }
}

}  // namespace trend
