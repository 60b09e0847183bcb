#pragma once
// What the report sources of the trend core share beyond text helpers: the key of a
// stored report and the display numbers of the job's benchmarks.
#include "trend/core/Prelim.h"
#include "trend/core/PrelimText.h"

#include "vb/Strings.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace trend::text {

// The key of a stored report: project, route (padded, trimmed, class character and
// characters 3 to 6), report number and data kind.
struct ReportKey {
    std::string jigyo, padded, trimmedRoute, cls, core, sokuhouNo, kind;

    // Fills the route's forms from a route as chosen or typed.
    void setRoute(const std::string& route) {
        padded = padRoute(route);
        trimmedRoute = trimBlanks(padded);
        cls = vb::Left(padded, 1);
        core = vb::Mid(padded, 3, 4);
    }
    // The report's route condition: kind "1" every route sharing characters 3 to 6,
    // otherwise the route itself.
    std::string routeCondition(dao::Params& params) const {
        if (kind == "1") {
            params.push_back(vb::Variant(core));
            return " AND substr(路線番号,3,4) = ?";
        }
        params.push_back(vb::Variant(trimmedRoute));
        return " AND rtrim(路線番号) = ? COLLATE NOCASE";
    }
};

// The columns of a recordset, each looked up by its name once and then read by position:
// a walk asks for the same names in the same order on every row, so the search starts
// after the column found last and meets the next one at once.
class Columns {
public:
    explicit Columns(const dao::Recordset& rs) : rs_(rs) {}
    vb::Variant operator[](const char* name) {
        const std::size_t n = cache_.size();
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = (next_ + k) % n;
            if (cache_[i].first == name || std::strcmp(cache_[i].first, name) == 0) {
                next_ = i + 1;
                return cache_[i].second.Value();
            }
        }
        cache_.emplace_back(name, rs_[name]);
        next_ = cache_.size();
        return cache_.back().second.Value();
    }

private:
    const dao::Recordset& rs_;
    std::vector<std::pair<const char*, dao::Field>> cache_;
    std::size_t next_ = 0;
};

// Display numbers by benchmark: the first HyousekiNo row's number when it is not Null,
// else the benchmark number itself.
inline std::map<std::string, std::string> displayNumbers(dao::Database& db, const Job& job) {
    std::map<std::string, std::string> out;
    dao::Recordset rs = db.OpenRecordset(std::string("SELECT 標石番号, 標石番号Dum FROM ") + TblHyousekiNo +
                                             " WHERE JobId = ?",
                                         dao::dbOpenSnapshot, dao::Params{vb::Variant(job.jobId)});
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const std::string no = asText(rs["標石番号"].Value());
        if (out.count(no)) continue;
        const vb::Variant shown = rs["標石番号Dum"].Value();
        out.emplace(no, shown.isNull() ? no : vb::CStr(shown));
    }
    return out;
}

}  // namespace trend::text
