#pragma once
// Previous-survey sets kept in the job database: the grid saved under a key code as
// ZenkaiData rows (one per benchmark, with the interval to the next one), opened again,
// listed, and the two column upgrades of the table.
//
// A key code is trimmed of blanks wherever it is used (saved, listed, reopened, deleted), so
// a set is always found under the name the list shows; sets stored with blanks by an
// earlier release are found under their trimmed name too. A save replaces the set in one
// transaction: a value the table refuses leaves the set saved before it whole.

#include "hdfile/core/Zenkai.h"

#include "dao/Dao.h"

#include <string>
#include <vector>

namespace hdfile::core {

// 等級標石番号 becomes TEXT(13) when it has another size (at start).
void FcZeAlterTable(dao::Database& db);
// SaveOrder LONG is added when missing (before every save and reopening).
void AddColumn(dao::Database& db);

// The key code as it is saved and looked for: the typed text trimmed of blanks.
std::string zenkaiKey(const std::string& typed);

// The key codes of the job's saved sets, each once.
std::vector<std::string> FcZeFileList(dao::Database& db, const std::string& jobId);
// Whether the job holds a set under the key code.
bool zenkaiSetExists(dao::Database& db, const std::string& jobId, const std::string& key);

// The benchmarks a save takes from the grid's data rows (grid row 1 on): the row pairs down
// to the first benchmark row whose benchmark cell is empty.
long zenkaiRowsToSave(const std::vector<ZenkaiRow>& grid);

// Replaces the set of the key code by the grid's benchmarks, in one transaction; returns the
// rows saved. Project and route carry down from the last benchmark row that shows them.
long FcZeSaveDB(dao::Database& db, const std::string& jobId, const std::string& key,
                const std::vector<ZenkaiRow>& grid);
// The grid rows of a saved set, in SaveOrder: project and route shown where they change,
// the other cells trimmed.
std::vector<ZenkaiRow> FcZeReadDB(dao::Database& db, const std::string& jobId, const std::string& key);

}  // namespace hdfile::core
