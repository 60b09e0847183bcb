// The run of a data kind "1" group a saved report belongs to (see ReportRun.h).

#include "shared/ReportRun.h"

#include "dao/Dao.h"
#include "vb/Conversion.h"

namespace routeedges {

std::optional<Span> runOfSeveral(dao::Database& db, const Scope& scope, const std::string& route) {
    if (scope.kind != "1" || route.size() < 6) return std::nullopt;
    const Span span = spanOf(db, scope, route);
    // A number of the group outside the run: the group has another run.
    dao::Params params{vb::Variant(scope.job), vb::Variant(scope.project), vb::Variant(scope.kind),
                       vb::Variant(route.substr(2, 4)), vb::Variant(span.first), vb::Variant(span.last)};
    dao::Recordset rs = db.OpenRecordset(
        "SELECT 路線番号 FROM KansokuSeikaData WHERE JobId = ? AND 事業番号 = ? AND DataKubun = ? AND "
        "substr(路線番号, 3, 4) = ? AND (路線番号 < ? OR 路線番号 > ?) LIMIT 1",
        dao::dbOpenSnapshot, params);
    const bool other = !rs.IsEOF();
    rs.Close();
    if (!other) return std::nullopt;
    return span;
}

}  // namespace routeedges
