#pragma once
// Small helpers of the masters tests: reading rows back from a job database.

#include "dao/Dao.h"
#include "vb/Conversion.h"

#include <string>
#include <vector>

namespace masters_test {

// The values of one column of the rows a query gives, as text ("<Null>" for Null).
inline std::vector<std::string> column(const std::string& dbPath, const std::string& sql, const std::string& col,
                                       const dao::Params& params = {}) {
    dao::Workspace ws;
    dao::Database db = ws.OpenDatabase(dbPath);
    dao::Recordset rs = db.OpenRecordset(sql, dao::dbOpenSnapshot, params);
    std::vector<std::string> out;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const vb::Variant v = rs[col].Value();
        out.push_back(v.isNull() ? "<Null>" : vb::CStr(v));
    }
    rs.Close();
    db.Close();
    return out;
}

}  // namespace masters_test
