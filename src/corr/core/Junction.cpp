// The height a route starts from at a junction (the end of the route before it) or on a
// benchmark of an earlier route (where that route stands at it), as the one walk of the
// project's routes gives it, by the rules of the screen that asks.

#include "corr/core/Corr.h"
#include "corr/core/SetWalk.h"

#include "schema/Rows.h"
#include "vb/Strings.h"

namespace corr::core {

std::optional<double> junctionStart(dao::Database& db, const SetKey& key, const std::string& firstRoute,
                                    const std::string& firstBench, const routewalk::Options& opt) {
    // The routes before the set's first record's own route (a set of data kind "1" spans
    // several routes).
    if (firstBench.empty() || firstRoute.empty()) return std::nullopt;
    using KSD = schema::KansokuSeikaDataRow;
    dao::Recordset rs = db.OpenRecordset(
        schema::Columns<KSD>{KSD::路線番号, KSD::標石番号, KSD::観測年月日, KSD::中数, KSD::距離, KSD::標高,
                             KSD::RosenEndDataFlg}
                .selectFrom() +
            " WHERE JobId = ? AND 事業番号 = ? AND DataKubun = ? AND 路線番号 < ? ORDER BY 路線番号, SaveOrder",
        dao::dbOpenSnapshot, {key.job, key.project, key.code, firstRoute});
    // The records as the screens' own loads give them to the walk.
    SetRows rows;
    for (; !rs.IsEOF(); rs.MoveNext())
        rows.add(trimOrEmpty(rs.Fields(0).Value()), trimOrEmpty(rs.Fields(1).Value()),
                 trimOrEmpty(rs.Fields(2).Value()), trimOrEmpty(rs.Fields(3).Value()),
                 trimOrEmpty(rs.Fields(4).Value()), trimOrEmpty(rs.Fields(5).Value()),
                 trimOrEmpty(rs.Fields(6).Value()));
    rs.Close();
    return startAfter(rows, firstRoute, firstBench, opt);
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
