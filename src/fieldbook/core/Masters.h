#pragma once
// The job's masters as list items, and the display numbers of benchmarks (HyousekiNo).
// Each procedure traps its own errors: false with the message in *message, and what
// was done before the error stays (items already listed are returned).

#include "fieldbook/core/Fieldbook.h"

#include "dao/Dao.h"

#include <string>
#include <vector>

namespace fieldbook {

// Items "code;name" of the instrument, observer and rod masters, in the order the
// database delivers the rows, read through the caller's open job database.
bool FcAccSetCmbShiyouKikaimei(dao::Database& db, const Job& job, std::vector<std::string>& items,
                               Message* message = nullptr);
bool FcAccSetCmbKansokushamei(dao::Database& db, const Job& job, std::vector<std::string>& items,
                              Message* message = nullptr);
bool FcAccSetCmbShiyouHyoushakumei(dao::Database& db, const Job& job, std::vector<std::string>& items,
                                   Message* message = nullptr);

// The job's distinct project numbers, and its distinct route numbers, ascending.
bool FcAccComJigyoBangoMstSetCmb(const Job& job, std::vector<std::string>& items, Message* message = nullptr);
bool FcAccComRosenBangoMstSetCmb(const Job& job, std::vector<std::string>& items, Message* message = nullptr);

// The display number of benchmark `no`: its HyousekiNo display number when one is
// recorded (not Null), else `no` itself.
bool FcHyousekiNoLook(const Job& job, const std::string& no, std::string& shown, Message* message = nullptr);

// Records the display numbers of the project's benchmarks from KansokuSeikaData: one
// HyousekiNo row per benchmark number. An empty project does nothing. True, also then.
bool FcHyousekiNoSave(const Job& job, const std::string& project, Message* message = nullptr);
// The same on an open database (inside the caller's transaction); errors pass to the caller.
void saveHyousekiNo(dao::Database& db, const Job& job, const std::string& project);

}  // namespace fieldbook
