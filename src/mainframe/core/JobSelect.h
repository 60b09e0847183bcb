#pragma once
// Marking the chosen job in its database: the job row (the one job in use) and the
// program folder named in A_ExePath, written together or not at all.

#include "dao/Dao.h"

#include <string>

namespace mainframe::core {

struct ChosenJob {
    std::string letter;  // JobId
    std::string name;    // 地区名
    std::string kanji;   // 地区名漢字
    std::string grade;   // Tokyu as listed (a digit)
};

// Makes `job` the job in use in JobData (adding its row when missing, taking the mark from
// any other row) and points A_ExePath at appDir, in one transaction (db is open in the
// default workspace).
// Raises the engine's error when a statement fails; nothing is then changed.
void markChosenJob(dao::Database& db, const ChosenJob& job, const std::string& appDir);

}  // namespace mainframe::core
