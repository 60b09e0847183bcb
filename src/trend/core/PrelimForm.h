#pragma once
// What the trend program's menu and preliminary report form read from the job database
// apart from the report and its lists: the program folder of A_ExePath and whether the job
// has observed results at all.

#include "dao/Dao.h"

#include <string>

namespace trend {

// Exe_Dir of the first A_ExePath row; empty when there is no row or it is Null.
std::string readExeDir(dao::Database& db);
// True when KansokuSeikaData holds a row of the job.
bool seikaDataExists(dao::Database& db, const std::string& jobId);

}  // namespace trend
