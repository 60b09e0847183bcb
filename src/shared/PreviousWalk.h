#pragma once
// The previous survey's walk of the routes: the rows of the present survey, each with the
// previous survey's mean of its interval (Row::diff) and its previous height (Row::own), less
// the benchmarks the previous survey did not have. The previous survey is walked with the
// present survey's shape where it matches (pairs, section ends, junctions) and its own where it
// does not: the office sets the previous mean from the benchmark before a new point (or a new
// pair, or new points in a row) to the benchmark after it on the interval before, and leaves the
// new rows' previous dates and means blank: left out of the walk, they have no previous height
// and the benchmark after them takes the height the mean reaches. The variation editor and the
// variation correction tell the new rows by the one rule of lackedRows.

#include "shared/RouteWalk.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace routewalk {

// The rows of benchmarks the previous survey did not have (1), by the present survey's shape
// (`now`, the walk of `rows`): none when the list is empty. `none[j]`: row j's interval carries
// no previous value at all (no previous date, no previous mean); `given[j]`: it carries a
// previous section (its date and mean). The previous survey passed over a benchmark when the
// section before it carries a previous section and its own carries none, and the route goes on
// past it along observed intervals: the previous section ran from the benchmark before it
// straight to the benchmark after it. Such a benchmark is
// - a plain benchmark reached and left along observed intervals;
// - a short pair (P, xF, P, xB) whose backward benchmark carries no previous section and one
//   of whose starts does while the other carries none (the office puts the section over the
//   pair on either P row): xF, the second P and xB, the route going on from xB (the previous
//   section spans all three; the second P itself is the benchmark the previous survey had at
//   P, which previousWalk puts where the first P stands);
// - a long pair (xF, X, xB, X [, X]) whose legs carry no previous section: xF, X, xB (and the
//   second leg's X where a third X row carries the mean on), the route going on from X;
// and so is each such benchmark right after one (new points in a row, a new point right after
// a new pair). A first benchmark of a route has no section before it, and a last one none after
// it: the section next to it carries no previous values, and the chain breaks there (its own
// previous height, else none). A benchmark the present survey levels past (one the previous
// survey had between two of this survey's) is no row at all: the office gives the section
// over it the previous survey's joined mean, an ordinary section.
inline std::vector<char> lackedRows(const Walk& now, const std::vector<Row>& rows, const std::vector<char>& none,
                                    const std::vector<char>& given) {
    const std::size_t n = rows.size();
    std::vector<char> out;
    for (std::size_t j = 1; j < n; ++j) {
        const Point& p = now[j];
        // The last row of a route is new only where its interval was observed on to a benchmark
        // the rows do not hold (a route read without its end).
        if (p.routeStart || (p.routeEnd && (p.role != Role::Plain || !p.observed))) continue;
        // Reached from a section the previous survey levelled past this benchmark, or right
        // after a benchmark it did not have.
        const bool fromPrevious = (given[j - 1] && rows[j - 1].dated && !now[j - 1].meanLine &&
                                   rows[j - 1].bench != rows[j].bench) ||
                                  (!out.empty() && out[j - 1]);
        auto goesOn = [&](std::size_t last) {
            return last + 1 < n && rows[last + 1].route == rows[j].route && now[last].observed && !now[last].routeEnd;
        };
        auto shortPair = [&] {
            return j + 2 < n && now[j + 1].role == Role::ShortRoot && now[j + 2].role == Role::ShortB && none[j + 2] &&
                   goesOn(j + 2);
        };
        // A short pair whose first start P carries nothing and whose second start carries the
        // section over it, observed on to xB.
        const bool fromSecondStart = !fromPrevious && p.role == Role::ShortF && none[j - 1] && rows[j - 1].dated &&
                                     !now[j - 1].meanLine && shortPair() && given[j + 1] && rows[j + 1].dated;
        if (!fromPrevious && !fromSecondStart) continue;
        auto mark = [&](std::size_t from, std::size_t to) {
            if (out.empty()) out.assign(n, 0);
            for (std::size_t k = from; k <= to; ++k) out[k] = 1;
        };
        switch (p.role) {
        case Role::Plain:
            // A short pair's start P whose second row carries the section over the pair is no
            // new benchmark: the pair is.
            if (p.observed && none[j] &&
                !(j + 2 < n && now[j + 1].role == Role::ShortF && now[j + 2].role == Role::ShortRoot && given[j + 2]))
                mark(j, j);
            break;
        case Role::ShortF:
            if (fromSecondStart || (shortPair() && none[j + 1])) mark(j, j + 2);
            break;
        case Role::LongF:
            if (j + 3 < n && now[j + 1].role == Role::LongX1 && now[j + 2].role == Role::LongB &&
                now[j + 3].role == Role::LongX2 && none[j] && none[j + 2]) {
                if (now[j + 3].meanLine) mark(j, j + 3);
                else if (!now[j + 3].routeEnd && j + 4 < n && rows[j + 4].route == rows[j].route) mark(j, j + 2);
            }
            break;
        default: break;
        }
    }
    return out;
}

// Whether a list of rows may hold a benchmark the previous survey did not have: a section
// without previous values right after one with them (a plain new point, or a pair's first leg
// and its second start).
inline bool mayLack(const std::vector<Row>& rows, const std::vector<char>& none, const std::vector<char>& given) {
    for (std::size_t j = 1; j < rows.size(); ++j)
        if (given[j - 1] && none[j] && (rows[j].dated || (j + 1 < rows.size() && none[j + 1]))) return true;
    return false;
}

// The rows of benchmarks new since the previous survey (1), none when the list is empty.
// `rows`: each row with its present date (Row::dated) and its previous mean (Row::diff);
// `previousDated[i]`: row i's interval carries a previous date. Previous means entered without
// dates tell no new point: a benchmark after a blank mean there ends a broken chain, and its
// own previous height stands.
inline std::vector<char> newPointsOf(const std::vector<Row>& rows, const std::vector<char>& previousDated) {
    const std::size_t n = rows.size();
    auto noneAt = [&](std::size_t j) { return !previousDated[j] && !rows[j].diff; };
    // The test of mayLack, without the lists made.
    bool any = false;
    for (std::size_t j = 1; j < n && !any; ++j)
        any = previousDated[j - 1] && rows[j - 1].diff && noneAt(j) && (rows[j].dated || (j + 1 < n && noneAt(j + 1)));
    if (!any) return {};
    std::vector<char> none(n), given(n);
    for (std::size_t j = 0; j < n; ++j) {
        none[j] = noneAt(j);
        given[j] = previousDated[j] && rows[j].diff;
    }
    // The walk of the present survey tells the legs of pairs.
    return lackedRows(Walk(rows, Options{}), rows, none, given);
}

// The previous survey's walk over `rows` less the new points (carryAfterBreak off: after a
// break a benchmark takes its own previous height, else none). `at[i]`: the walk row of row
// i, none for a new point. The second start P of a new short pair (P, xF, P, xB) is left out of
// the walk with the pair, the previous section over the pair standing on the first P, but it is
// the benchmark the previous survey had at P: it stands where the first P does.
struct PreviousWalk {
    Walk walk;
    std::vector<std::optional<std::size_t>> at;
    // The previous height row i shows: none for a new point; a pair leg's own estimate, except
    // at a route's end on a pair, which shows the pair's previous mean.
    std::optional<double> shown(std::size_t i) const {
        if (!at[i]) return std::nullopt;
        const Point& p = walk[*at[i]];
        return endsOnPairsOneHeight(p) ? p.height : p.shown;
    }
};

inline PreviousWalk previousWalk(std::vector<Row> rows, const std::vector<char>& previousDated, int grade) {
    const std::vector<char> absent = newPointsOf(rows, previousDated);
    PreviousWalk out;
    out.at.resize(rows.size());
    // The rows that are a new short pair's second start: left out, and the first start's row.
    std::vector<std::pair<std::size_t, std::size_t>> secondStarts;
    if (!absent.empty())
        for (std::size_t j = 2; j + 1 < rows.size(); ++j)
            if (absent[j] && absent[j - 1] && absent[j + 1] && !rows[j].bench.empty() &&
                rows[j].bench == rows[j - 2].bench && rows[j].route == rows[j - 2].route &&
                rows[j + 1].route == rows[j].route)
                secondStarts.emplace_back(j, j - 2);
    std::size_t k = 0;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        if (!absent.empty() && absent[j]) {
            // The section over new rows entered on one of them (a new pair's second start) is
            // the benchmark's before them, whose own interval carries none.
            if (rows[j].diff && k > 0 && !rows[k - 1].diff && rows[k - 1].route == rows[j].route)
                rows[k - 1].diff = rows[j].diff;
            continue;
        }
        out.at[j] = k;
        if (k != j) rows[k] = std::move(rows[j]);
        ++k;
    }
    rows.resize(k);
    for (const auto& [second, first] : secondStarts) out.at[second] = out.at[first];
    Options opt;
    opt.grade = grade;
    opt.carryAfterBreak = false;
    opt.givenEnds = false;  // the previous chain goes on to the route's end
    out.walk = Walk(rows, opt);
    return out;
}

}  // namespace routewalk
