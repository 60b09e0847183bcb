#pragma once
// The job database brought to the current layout as the program starts. Every upgrade of
// the job database looks at one column (or a table's key) to decide whether it runs; on a
// current database, the common case, all of them together are read in two statements here
// instead of a table definition for each table. Only when that read finds something not as
// an upgrade wants it, or cannot tell, does the whole list run (schema::upgradeJobDatabase),
// each step looking at its table itself: it then runs every upgrade that is needed, and
// fails as it fails.

#include "dao/Dao.h"

#include <any>
#include <string>
#include <vector>

namespace hdfile::core {

// True only when every step of schema::jobDatabaseUpgrades() would find its table current
// (the names, kinds and key as the step wants them, written exactly as the master writes
// them). False when one would run or when this cannot tell. Errors reading the database pass
// to the caller.
bool jobLayoutCurrent(dao::Database& db);

// jobLayoutCurrent as the read dao::openAhead runs on the job database it opens: its value
// is jobLayoutCurrent's (bool).
std::any jobLayoutCurrentAhead(dao::Database& db);

// Runs schema::upgradeJobDatabase unless jobLayoutCurrent (also when jobLayoutCurrent
// cannot read the database); returns the statements run. Raises as
// schema::upgradeJobDatabase does (schema::UpgradeFailed). On the connection opened ahead,
// the layout it found there (jobLayoutCurrentAhead) is taken instead of reading it again.
std::vector<std::string> upgradeJobAtStart(dao::Database& db);

}  // namespace hdfile::core
