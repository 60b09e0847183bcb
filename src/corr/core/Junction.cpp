// The height a route starts from at a junction (the end of the route before it) or on a
// benchmark of an earlier route (where that route stands at it), as the one walk of the
// project's routes gives it, by the rules of the screen that asks.

#include "corr/core/Corr.h"
#include "corr/core/SetWalk.h"

#include "schema/Rows.h"
#include "vb/Strings.h"

namespace corr::core {

namespace {

// The set's records of the routes `where` selects, in route and SaveOrder order, as the
// screens' own loads give them to the walk; at most `limit` records when limit > 0.
void readRecords(dao::Database& db, const SetKey& key, const std::string& where, const std::string& route,
                 SetRows& rows, int limit = 0) {
    using KSD = schema::KansokuSeikaDataRow;
    dao::Recordset rs = db.OpenRecordset(
        schema::Columns<KSD>{KSD::路線番号, KSD::標石番号, KSD::観測年月日, KSD::中数, KSD::距離, KSD::標高,
                             KSD::RosenEndDataFlg}
                .selectFrom() +
            " WHERE JobId = ? AND 事業番号 = ? AND DataKubun = ? AND 路線番号 " + where +
            " ? ORDER BY 路線番号, SaveOrder" + (limit > 0 ? " LIMIT " + std::to_string(limit) : std::string()),
        dao::dbOpenSnapshot, {key.job, key.project, key.code, route});
    for (; !rs.IsEOF(); rs.MoveNext())
        rows.add(trimOrEmpty(rs.Fields(0).Value()), trimOrEmpty(rs.Fields(1).Value()),
                 trimOrEmpty(rs.Fields(2).Value()), trimOrEmpty(rs.Fields(3).Value()),
                 trimOrEmpty(rs.Fields(4).Value()), trimOrEmpty(rs.Fields(5).Value()),
                 trimOrEmpty(rs.Fields(6).Value()));
    rs.Close();
}

}  // namespace

std::optional<double> junctionStart(dao::Database& db, const SetKey& key, const std::string& firstRoute,
                                    const std::string& firstBench, const routewalk::Options& opt) {
    // The routes before the set's first record's own route (a set of data kind "1" spans
    // several routes).
    if (firstBench.empty() || firstRoute.empty()) return std::nullopt;
    SetRows rows;
    readRecords(db, key, "<", firstRoute, rows);
    return startAfter(rows, firstRoute, firstBench, opt);
}

SetWalk walkSet(dao::Database& db, const SetKey& key, SetRows& rows, const routewalk::Options& opt) {
    std::vector<routewalk::Row>& own = rows.rows();
    SetWalk w;
    if (own.empty()) return w;
    // The set's first benchmark stands where the routes before it give it (a junction or an
    // earlier route's benchmark).
    const std::string firstRoute = vb::Trim(own.front().route.substr(0, own.front().route.find('\x1f'))).empty()
                                       ? std::string()
                                       : own.front().route.substr(0, own.front().route.find('\x1f'));
    const std::string lastRoute = own.back().route.substr(0, own.back().route.find('\x1f'));
    SetRows before;
    if (!firstRoute.empty() && !own.front().bench.empty()) readRecords(db, key, "<", firstRoute, before);
    if (const std::optional<double> start = startAfter(before, firstRoute, own.front().bench, opt))
        own.front().own = *start;
    // The walk sees the routes before the set and the first two records of the route after it,
    // so that a pair whose legs are in two routes is one pair on either side.
    SetRows after;
    if (!vb::Trim(lastRoute).empty()) readRecords(db, key, ">", lastRoute, after, 2);
    if (!after.rows().empty() && after.rows().back().route != after.rows().front().route) after.rows().pop_back();
    std::vector<routewalk::Row> all;
    all.reserve(before.rows().size() + own.size() + after.rows().size());
    all.insert(all.end(), before.rows().begin(), before.rows().end());
    all.insert(all.end(), own.begin(), own.end());
    all.insert(all.end(), after.rows().begin(), after.rows().end());
    w.offset = before.rows().size();
    w.walk = routewalk::Walk(all, opt);
    const std::vector<routewalk::Row>& b = before.rows();
    if (b.size() >= 2 && b[b.size() - 1].route == b[b.size() - 2].route)
        w.edges.before.assign(b.end() - 2, b.end());
    w.edges.after = after.rows();
    return w;
}

SetEdges edgesAround(dao::Database& db, const SetKey& key, const std::string& firstRoute,
                     const std::string& lastRoute) {
    SetEdges e;
    if (!vb::Trim(firstRoute).empty()) {
        SetRows before;
        readRecords(db, key, "<", firstRoute, before);
        const std::vector<routewalk::Row>& b = before.rows();
        if (b.size() >= 2 && b[b.size() - 1].route == b[b.size() - 2].route) e.before.assign(b.end() - 2, b.end());
    }
    if (!vb::Trim(lastRoute).empty()) {
        SetRows after;
        readRecords(db, key, ">", lastRoute, after, 2);
        if (!after.rows().empty() && after.rows().back().route != after.rows().front().route) after.rows().pop_back();
        e.after = std::move(after.rows());
    }
    return e;
}

namespace {

// Edge records as a walk of distances takes them: each observed interval's distance in km for
// its difference, no height of their own.
void appendAsDistances(std::vector<routewalk::Row>& out, const std::vector<routewalk::Row>& edge) {
    for (const routewalk::Row& e : edge) {
        routewalk::Row& r = out.emplace_back(e);
        r.own.reset();
        if (r.dated) r.diff = r.distance * 0.001;
        else r.diff.reset();
    }
}

}  // namespace

std::vector<double> distancesWithEdges(std::vector<routewalk::Row> rows, const SetEdges* edges, bool atStart,
                                       bool atEnd, const routewalk::Options& opt) {
    const std::size_t n = rows.size();
    if (edges && atStart && edges->before.size() == 2 && n >= 2) {
        // Does the first interval close a pair whose first leg ended the route before?
        std::vector<routewalk::Row> head;
        appendAsDistances(head, edges->before);
        head.insert(head.end(), rows.begin(), rows.begin() + 2);
        const routewalk::Walk w(head, opt);
        const routewalk::Role second = w[3].role;
        if (second == routewalk::Role::ShortB || second == routewalk::Role::LongX2) rows[0].diff = 0.0;
    }
    if (edges && atEnd) appendAsDistances(rows, edges->after);
    const routewalk::Walk w(rows, opt);
    std::vector<double> out(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) out[i] = w.height(i).value_or(0);
    return out;
}

std::optional<double> startAfter(SetRows& earlier, const std::string& firstRoute, const std::string& firstBench,
                                 const routewalk::Options& opt) {
    if (earlier.rows().empty()) return std::nullopt;
    // The set's first benchmark as a route of its own after them: the walk starts it where the
    // route before ends (a junction) or where an earlier route stands at it.
    earlier.add(firstRoute, vb::Trim(firstBench), {}, {}, {}, {}, {});
    const routewalk::Walk walk(earlier.rows(), opt);
    earlier.rows().pop_back();
    const routewalk::Route& start = walk.routes().back();
    if (!start.junction && !start.startFrom) return std::nullopt;
    return start.start;
}

std::optional<double> junctionStart(dao::Database& db, const SetKey& key, const std::string& firstRoute,
                                    const std::string& firstBench, const Formats& f) {
    return junctionStart(db, key, firstRoute, firstBench, setWalkOptions(f, true));
}

}  // namespace corr::core
