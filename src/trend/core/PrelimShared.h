#pragma once
// What the report sources of the trend core share beyond text helpers: the key of a
// stored report and the display numbers of the job's benchmarks.
#include "trend/core/Prelim.h"
#include "trend/core/PrelimText.h"

#include "schema/Rows.h"
#include "shared/ReportRun.h"

#include "vb/Strings.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace trend::text {

// The key of a stored report: project, route (padded, trimmed, class character and
// characters 3 to 6), report number and data kind; for data kind "1" where the group has
// several runs, the run's route numbers (`findRun`).
struct ReportKey {
    std::string jigyo, padded, trimmedRoute, cls, core, sokuhouNo, kind;
    std::optional<routeedges::Span> run;

    // Fills the route's forms from a route as chosen or typed.
    void setRoute(const std::string& route) {
        padded = padRoute(route);
        trimmedRoute = trimBlanks(padded);
        cls = vb::Left(padded, 1);
        core = vb::Mid(padded, 3, 4);
    }
    // Kind "1": the run of the route's group the route belongs to, where the group has
    // several runs in the job's results (one-run groups stay keyed by the group alone).
    void findRun(dao::Database& db, const std::string& jobId) {
        run.reset();
        if (kind == "1") run = routeedges::runOfSeveral(db, routeedges::Scope{jobId, jigyo, kind, true}, padded);
    }
    // The report's route condition: kind "1" every route sharing characters 3 to 6 (of the
    // route's run, where its group has several), otherwise the route itself. Row is the row
    // type of the table the condition reads.
    template <class Row>
    std::string routeCondition(dao::Params& params) const {
        const std::string route = schema::nameOf<Row>(Row::路線番号);
        if (kind == "1") {
            params.push_back(vb::Variant(core));
            if (!run) return " AND substr(" + route + ",3,4) = ?";
            params.push_back(vb::Variant(run->first));
            params.push_back(vb::Variant(run->last));
            return " AND substr(" + route + ",3,4) = ? AND " + route + " BETWEEN ? AND ?";
        }
        params.push_back(vb::Variant(trimmedRoute));
        return " AND rtrim(" + route + ") = ? COLLATE NOCASE";
    }
};

// Display numbers by benchmark: the first HyousekiNo row's number when it is not Null,
// else the benchmark number itself.
inline std::map<std::string, std::string> displayNumbers(dao::Database& db, const Job& job) {
    std::map<std::string, std::string> out;
    using H = schema::HyousekiNoRow;
    static const schema::Columns<H> cols{H::標石番号, H::標石番号Dum};
    dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + schema::whereEq<H>({H::JobId}), dao::dbOpenSnapshot,
                                         dao::Params{vb::Variant(job.jobId)});
    H row;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        cols.read(rs, row);
        const std::string no = asText(row[H::標石番号]);
        if (out.count(no)) continue;
        const vb::Variant& shown = row[H::標石番号Dum];
        out.emplace(no, shown.isNull() ? no : vb::CStr(shown));
    }
    return out;
}

}  // namespace trend::text
