#pragma once
// The job's masters as list items, and the display numbers of benchmarks (HyousekiNo).
// Each procedure traps its own errors: a failed Outcome with the notice, and what
// was done before the error stays (items already listed are returned).

#include "fieldbook/core/Fieldbook.h"

#include "dao/Dao.h"

#include <string>
#include <vector>

namespace fieldbook {

// Items "code;name" of the instrument, observer and rod masters, in the order the
// database delivers the rows, read through the caller's open job database.
Outcome FcAccSetCmbShiyouKikaimei(dao::Database& db, const Job& job, std::vector<std::string>& items);
Outcome FcAccSetCmbKansokushamei(dao::Database& db, const Job& job, std::vector<std::string>& items);
Outcome FcAccSetCmbShiyouHyoushakumei(dao::Database& db, const Job& job, std::vector<std::string>& items);

// The job's distinct project numbers, and its distinct route numbers, ascending.
Outcome FcAccComJigyoBangoMstSetCmb(const Job& job, std::vector<std::string>& items);
Outcome FcAccComRosenBangoMstSetCmb(const Job& job, std::vector<std::string>& items);

// The display number of benchmark `no`: its HyousekiNo display number when one is
// recorded (not Null), else `no` itself.
Outcome FcHyousekiNoLook(const Job& job, const std::string& no, std::string& shown);

// Records the display numbers of the project's benchmarks from KansokuSeikaData: one
// HyousekiNo row per benchmark number. An empty project does nothing. True, also then.
Outcome FcHyousekiNoSave(const Job& job, const std::string& project);
// The same on an open database (inside the caller's transaction); errors pass to the caller.
void saveHyousekiNo(dao::Database& db, const Job& job, const std::string& project);

}  // namespace fieldbook
