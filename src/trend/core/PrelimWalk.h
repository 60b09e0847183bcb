#pragma once
// How the preliminary report counts distances along the one walk of a route, shared by the
// report's cumulative distances and by the start of a report inside a route.
#include "shared/RouteWalk.h"

#include <optional>
#include <vector>

namespace trend {

// The route keys of the rows the report's walk reads: its own route's, and the rows of the
// routes before and after it that hold a leg of a pair whose other leg is in its route.
inline constexpr const char* kPrOwnRoute = "";
inline constexpr const char* kPrRouteBefore = "<";
inline constexpr const char* kPrRouteAfter = ">";

// The cumulative distances of a walk's rows as the report counts them: every section once, a
// benchmark observed twice once by the mean of its two legs (a whole number, half up),
// counted at its first leg, in the route that leg is in; each route's count starts at its
// first row from the start distance (a route opening with a pair's second leg counts nothing
// for it: the route before counted the pair).
struct PrRuikei {
    // The distance counted from the walk's first row up to each row, from the start distance.
    std::vector<double> along;
    // What each row's 累計 shows: the second start of a short pair stands at its first
    // start's distance; a long pair's rows show none until the row its mean shows on.
    std::vector<std::optional<double>> shown;
};

PrRuikei prRuikeiOf(const routewalk::Walk& walk, double startDistance);

}  // namespace trend
