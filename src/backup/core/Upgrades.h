#pragma once
// Column upgrades and the primary key of the databases the job export works on.

#include "backup/core/Notice.h"
#include "dao/Dao.h"

namespace backup {

// Add ZenkaiData.SaveOrder LONG and KansokuHead.路線番号 TEXT(8) when missing. An error
// while finding out whether the column is there is shown (its description, critical
// icon, the operation's name as title) and the database stays as it was; an error of
// the ALTER statement itself passes to the caller.
void sub_ZenkaiDataAddColumn(dao::Database& db, const NoticeSink& notices = {});
void sub_KansokuHeadAddColumn(dao::Database& db, const NoticeSink& notices = {});

// Makes the index PrimaryKey of EditData the table's primary key on (JobId, 事業番号,
// 路線番号, 観測日, 鎖部No, GroupCount): drops it when present and creates it anew.
// Errors pass to the caller, who runs this inside a transaction so that a failure
// (rows repeating the key) leaves the table with the index it had.
void sub_IndexAdd(dao::Database& db);

}  // namespace backup
