#pragma once
// The run a saved report of data kind "1" (two round trips) belongs to. Such a report is stored
// under the group of its route numbers (characters 3 to 6); where the group's route numbers lie
// apart in route-number order (see routeedges::spanOf) each run of them is a route of its own,
// and its reports are told from the other runs' by the route numbers of their rows.

#include "shared/RouteEdges.h"

#include <optional>
#include <string>

namespace routeedges {

// The span of the run that holds route number `route` (8 characters, as stored) where its
// group has more than one run in the observed results; none where the data kind is not "1" or
// the group is one run (its reports stay keyed by the group alone).
std::optional<Span> runOfSeveral(dao::Database& db, const Scope& scope, const std::string& route);

}  // namespace routeedges
