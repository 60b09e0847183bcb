#pragma once
// The condition that selects one set of a correction or results table, with its bound values.

#include "corr/core/Corr.h"
#include "vb/Conversion.h"

#include <string>

namespace corr::core::detail {

// A stored text as it stands ("" for Null or Empty): what a reopen shows of a text the save
// stores as typed, so that the set opened and saved keeps it.
inline std::string storedText(const vb::Variant& v) { return v.isNull() || v.isEmpty() ? std::string() : vb::CStr(v); }

// " AND <q>事業番号 = ? AND <route condition> AND <q>DataKubun = ?" for the set's job,
// project, route (characters 3 to 6 only for data kind "1") and data kind; q is a table
// qualifier with its dot, or "".
inline std::string setCondition(const SetKey& key, const std::string& q, dao::Params& params) {
    std::string sql = " WHERE " + q + "JobId = ? AND " + q + "事業番号 = ?";
    params.push_back(key.job);
    params.push_back(key.project);
    if (key.code == "1") {
        sql += " AND Mid(" + q + "路線番号, 3, 4) = ? COLLATE NOCASE";
        params.push_back(routeGroup(key.route));
    } else {
        sql += " AND " + q + "路線番号 = ?";
        params.push_back(key.route);
    }
    sql += " AND " + q + "DataKubun = ?";
    params.push_back(key.code);
    return sql;
}

}  // namespace corr::core::detail
