#pragma once
// The stored rows around a route of the observed results (KansokuSeikaData), read one way for
// every program: the route's first and last SaveOrder, up to two rows at each of its ends, the
// last rows of the route before it and the first rows of the route after it.
//
// Routes follow one another as the levelling lays them out: the job's records of a project and
// data kind in route-number and SaveOrder order. A route is one route number; for data kind "1"
// (two round trips) route numbers next to each other in that order that agree in characters 3
// to 6 are one route (their SaveOrder counts on across them). The same characters further on,
// behind a route number of another group, are a route of their own: its SaveOrder starts at 1
// again, so SaveOrder alone never tells one such route from another of its group.
//
// The nearest route before (after) is the one whose last (first) records stand just before
// (after) the route in that order; where it holds one record only, that record alone.
// Every value is bound as a parameter.

#include "shared/RouteWalk.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dao {
class Database;
}

namespace routeedges {

// One stored record, its texts as stored ("" for Null).
struct Record {
    std::string route, bench, date, chusu, distance, height, flag;
    long saveOrder = 0;
    std::string source;  // 標高区分: where the levelling save records the height comes from
    // The record as a row of the walk, under the route key `key`.
    routewalk::Row row(std::string key) const {
        return routewalk::Row::stored(std::move(key), bench, date, chusu, distance, height, flag, source);
    }
};

// The same texts as views, valid while the reader's call to the sink lasts.
struct RecordView {
    std::string_view route, bench, date, chusu, distance, height, flag;
    long saveOrder = 0;
    std::string_view source;
};

// Which records: the job, the project (事業番号) and the data kind; `nullKind0`: data kind "0"
// also takes records whose kind is Null.
struct Scope {
    std::string job, project, kind;
    bool nullKind0 = false;
};

// The route numbers a route spans, as stored (8 characters): `first` to `last` in route-number
// order. Every data kind but "1": the route number alone.
struct Span {
    std::string first, last;
};

// Whether two route numbers are of one route of the data kind when next to each other.
bool sameRoute(const std::string& kind, std::string_view a, std::string_view b);

// The span of the route that holds route number `route` (kind "1": the route numbers next to it
// in route-number order agreeing in characters 3 to 6, read once; it alone when it has no
// record).
Span spanOf(dao::Database& db, const Scope& scope, const std::string& route);

struct Edges {
    long firstOrder = -1, lastOrder = -1;  // the route's first and last SaveOrder; -1: no record
    std::vector<Record> first, last;       // up to two records at each end, in SaveOrder order
    std::vector<Record> before, after;     // the route before's last records, the route after's first
};

// What is read; each side is one read over the project's records.
struct Ask {
    bool first = false, last = false;    // the route's first (last) records, and its first (last) SaveOrder
    bool orders = false;                 // the first and last SaveOrder without the records
    bool before = false, after = false;  // the routes around
};

Edges read(dao::Database& db, const Scope& scope, const Span& span, const Ask& ask);

// In one read over the project's records: every record of the route numbers before `firstRoute`
// (when given) to `before`, in route-number and SaveOrder order, and the first records of the
// route after `lastRoute` (when given) into `after`. For a reader that walks every route before
// a set (an earlier route's benchmark) and the route after it.
void readAround(dao::Database& db, const Scope& scope, const std::optional<std::string>& firstRoute,
                const std::optional<std::string>& lastRoute, const std::function<void(const RecordView&)>& before,
                std::vector<Record>& after);

}  // namespace routeedges
