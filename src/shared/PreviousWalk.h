#pragma once
// The previous survey's walk of the routes: the rows of the present survey, each with the
// previous survey's mean of its interval (Row::diff) and its previous height (Row::own), less
// the benchmarks the previous survey did not have. The office sets the previous mean from the
// benchmark before a new point to the benchmark after it on the interval before the new point
// and leaves the new point's previous date and mean blank: left out of the walk, the new point
// has no previous height and the benchmark after it takes the height the mean reaches.

#include "shared/RouteWalk.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace routewalk {

// The rows of benchmarks new since the previous survey (1), none when the list is empty.
// `rows`: each row with its present date (Row::dated) and its previous mean (Row::diff);
// `previousDated[i]`: row i's interval carries a previous date. A new point is a benchmark
// inside a route, reached and left along observed intervals and no leg of a pair, whose
// interval has neither a previous date nor a previous mean, while the previous survey reaches
// it: the interval before it (or before the new points right before it) carries a previous
// date and mean. Previous means entered without dates tell no new point: a benchmark after a
// blank mean there ends a broken chain, and its own previous height stands.
inline std::vector<char> newPointsOf(const std::vector<Row>& rows, const std::vector<char>& previousDated) {
    bool any = false;
    for (std::size_t j = 1; j + 1 < rows.size() && !any; ++j)
        any = rows[j].dated && !rows[j].diff && !previousDated[j] && rows[j - 1].dated && rows[j - 1].diff &&
              previousDated[j - 1];
    if (!any) return {};
    std::vector<char> out(rows.size(), 0);
    // The walk of the present survey tells the legs of pairs.
    const Walk now(rows, Options{});
    for (std::size_t j = 1; j + 1 < rows.size(); ++j) {
        const Point& p = now[j];
        if (p.routeStart || p.routeEnd || p.role != Role::Plain || !p.observed) continue;
        if (!rows[j - 1].dated || now[j - 1].meanLine || rows[j].bench == rows[j - 1].bench) continue;
        if (rows[j + 1].route != rows[j].route) continue;
        if (previousDated[j] || rows[j].diff) continue;
        if ((rows[j - 1].diff && previousDated[j - 1]) || out[j - 1]) out[j] = 1;
    }
    return out;
}

// The previous survey's walk over `rows` less the new points (carryAfterBreak off: after a
// break a benchmark takes its own previous height, else none). `at[i]`: the walk row of row
// i, none for a new point.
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
    std::size_t k = 0;
    for (std::size_t j = 0; j < rows.size(); ++j) {
        if (!absent.empty() && absent[j]) continue;
        out.at[j] = k;
        if (k != j) rows[k] = std::move(rows[j]);
        ++k;
    }
    rows.resize(k);
    Options opt;
    opt.grade = grade;
    opt.carryAfterBreak = false;
    opt.givenEnds = false;  // the previous chain goes on to the route's end
    out.walk = Walk(rows, opt);
    return out;
}

}  // namespace routewalk
