#pragma once
// The job-list line of a job, taken from its project master.

#include <string>
#include <vector>

namespace backup {

// The line of JobData.txt for the job whose database is at dbPath, from the first row
// of ComJigyoBangoMst: JobId, 地区名, 地区名漢字 and the grade digit ("1" when 等級名 is
// "一等" or "1級", else "2"), joined by ",". A Null field gives an empty field. The line
// stays one line of four fields whatever the names hold: a "," in a field is written
// as the full-width "，" and line breaks are left out. "" when the table has no row or
// the line would begin with a blank. Errors (no database, no table) pass to the caller.
std::string fnc_GetJobDataLine(const std::string& dbPath);

// One field of a job-list line as fnc_GetJobDataLine writes it.
std::string jobListField(const std::string& text);

// The lines of a file's bytes (a job list, a flag file) without their ends (CR LF, LF or CR).
std::vector<std::string> rawLines(const std::string& bytes);

}  // namespace backup
