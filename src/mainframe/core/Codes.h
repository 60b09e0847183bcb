#pragma once
// Classification codes of the route, observer, instrument and rod masters: one character
// in the order "1" to "9", "A" to "Z", then the half-width katakana ｱ to ﾝ.

#include "dao/Dao.h"

#include <string>
#include <vector>

namespace mainframe::core {

const std::vector<std::string>& codeSequence();
// The code that follows `highest`, or "" when none follows (ﾝ, or a character outside
// the sequence).
std::string codeAfter(const std::string& highest);
// The code column of one of the four code tables; 3078 for any other table.
std::string codeColumnOf(const std::string& table);
// The next code for a new row of job jobId in table: the one after the job's highest code,
// or, when none follows, the first code of the sequence that the job does not use yet
// (codes compare without regard to case, as the column does). "" when every code is used.
std::string nextFreeCode(dao::Database& db, const std::string& table, const std::string& jobId);

}  // namespace mainframe::core
