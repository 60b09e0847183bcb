#pragma once
// The upgrades of the job databases that the export reads and writes: the schema's one list
// (schema::upgradeJobDatabase), with the export's handling of a step that fails.

#include "backup/core/Notice.h"
#include "dao/Dao.h"

namespace backup {

// Brings the database to the current layout through schema::upgradeJobDatabase: among
// others ZenkaiData.SaveOrder LONG, KansokuHead.路線番号 TEXT(8) and the primary key of
// EditData on (JobId, 事業番号, 路線番号, 観測日, 鎖部No, GroupCount).
// - ZenkaiData or KansokuHead cannot be looked at (the table is missing): the error's
//   description is shown (critical icon, title "sub_ZenkaiDataAddColumn" or
//   "sub_KansokuHeadAddColumn"), the database stays as the steps before left it, and the
//   result is true: the export goes on.
// - The key of EditData cannot be made (rows repeat the key): its description is shown
//   (critical icon, title "sub_IndexAdd"), the table keeps the index it had, and the result
//   is false: the caller ends the export.
// - Any other failing step passes to the caller (schema::UpgradeFailed), its table as it was.
bool upgradeForExport(dao::Database& db, const NoticeSink& notices = {});

}  // namespace backup
