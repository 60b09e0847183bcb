// Start values of the trend program's menu and preliminary report form.
#include "trend/core/PrelimForm.h"

#include "trend/core/Prelim.h"
#include "vb/Conversion.h"

namespace trend {

std::string readExeDir(dao::Database& db) {
    dao::Recordset rs = db.OpenRecordset("A_ExePath", dao::dbOpenDynaset);
    std::string dir;
    if (!rs.IsEOF()) {
        const vb::Variant v = rs["Exe_Dir"].Value();
        if (!v.isNull()) dir = vb::CStr(v);
    }
    rs.Close();
    return dir;
}

bool seikaDataExists(dao::Database& db, const std::string& jobId) {
    dao::Recordset rs = db.OpenRecordset(std::string("SELECT JobId FROM ") + TblKansokuSeikaData +
                                             " WHERE JobId = ? LIMIT 1",
                                         dao::dbOpenSnapshot, dao::Params{vb::Variant(jobId)});
    const bool any = !rs.IsEOF();
    rs.Close();
    return any;
}

}  // namespace trend
