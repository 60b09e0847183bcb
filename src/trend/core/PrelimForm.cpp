// Start values of the trend program's menu and preliminary report form.
#include "trend/core/PrelimForm.h"

#include "schema/Rows.h"
#include "trend/core/Prelim.h"
#include "vb/Conversion.h"

namespace trend {

// Both functions run one query on the caller's database and turn a missing row into a plain value,
// an empty string or false. Neither catches exceptions, so a failing query reaches the caller.
std::string readExeDir(dao::Database& db) { return schema::readExeDir(db).value_or(std::string()); }

bool seikaDataExists(dao::Database& db, const std::string& jobId) {
    using K = schema::KansokuSeikaDataRow;
    static const schema::Columns<K> cols{K::JobId};
    // One row settles the question, so LIMIT 1 spares reading the rest of a large job.
    dao::Recordset rs = db.OpenRecordset(cols.selectFrom() + schema::whereEq<K>({K::JobId}) + " LIMIT 1",
                                         dao::dbOpenSnapshot, dao::Params{vb::Variant(jobId)});
    const bool any = !rs.IsEOF();
    rs.Close();
    return any;
}

}  // namespace trend
