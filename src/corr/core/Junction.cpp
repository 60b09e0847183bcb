// The height a route starts from at a junction: the end of the route before it, as the one
// walk of the project's routes gives it.

#include "corr/core/Corr.h"

#include "shared/RouteWalk.h"

#include "schema/Rows.h"

namespace corr::core {

std::optional<double> junctionStart(dao::Database& db, const SetKey& key, const std::string& firstRoute,
                                    const std::string& firstBench, const Formats& f) {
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
    std::vector<routewalk::Row> rows;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string mean = trimOrEmpty(rs.Fields(3).Value());
        const std::string flag = trimOrEmpty(rs.Fields(6).Value());
        // An interval was observed when it has a date, or (records made without dates) a mean
        // that is neither a pair's nor a route end's.
        const bool observed = !trimOrEmpty(rs.Fields(2).Value()).empty() ||
                              (!mean.empty() && flag != "-3" && flag != "-2" && flag != "-1");
        const std::string given = trimOrEmpty(rs.Fields(5).Value());
        rows.push_back(routewalk::Row::stored(trimOrEmpty(rs.Fields(0).Value()), trimOrEmpty(rs.Fields(1).Value()),
                                              observed ? "1" : "", mean, trimOrEmpty(rs.Fields(4).Value()),
                                              given == "0" ? std::string() : given, flag));
    }
    rs.Close();
    if (rows.empty() || rows.back().bench != vb::Trim(firstBench)) return std::nullopt;
    routewalk::Options opt;
    opt.grade = f.unitsPerMetre == 10000 ? 1 : 2;
    opt.zeroStart = true;
    const routewalk::Walk walk(rows, opt);
    return walk.routes().back().end;
}

}  // namespace corr::core
