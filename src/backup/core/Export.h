#pragma once
// The job export: copies the current job's tables into the databases of other jobs.
//
// Each target job is handled in one transaction: its column upgrades, the primary key
// of EditData and every chosen table, so that a failure leaves the target as it was.
// A second export of the same rows adds nothing twice:
// - keyed tables update the target row with the same key (a Null key finds the row
//   whose key is Null) or add the row;
// - whole copies and ZenkaiData add only the rows the target job does not hold yet
//   (every copied column equal);
// - EditData adds a section (the rows of one GroupCount) only when the target does
//   not hold all of its rows yet, with its GroupCount shifted past the target's largest;
// - EditTextData and KansokuSeikaData add a set (one 事業番号, 路線番号 and DataKubun)
//   only when the target's set does not hold the source set's rows in a run already;
//   the rows are numbered after the target's (RECNO after the whole table's largest,
//   which keeps RECNO unique within the job as the height-difference save writes it;
//   SaveOrder after the set's largest), and a target set that ends at the benchmark
//   where the source set begins is continued: its end row gives way to the source's
//   first row. Only that row of that set of the target job is deleted.

#include "backup/core/Notice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace backup {

// The database of a job: the job's folder in the program folder, then RAVOBASE.mdb.
std::string jobDatabasePath(const std::string& appDir, const std::string& jobLetter);

// The entries of the export tab's target list, read from the job list file at `jobListPath`:
// the first character of each line that is not empty and whose first character is not
// `own` (the first character of the source job's letter), in the file's order. Lines end
// with CR LF, LF or CR; the file is Shift-JIS. None when the file does not exist; error 75
// when it cannot be read.
std::vector<std::string> exportTargets(const std::string& jobListPath, const std::string& own);
// The two steps of exportTargets: the first character of every line of the job list that is
// not empty, in the file's order (read once, before the own job is known), and of those the
// ones that are not `own`.
std::vector<std::string> jobListLetters(const std::string& jobListPath);
std::vector<std::string> exportTargets(const std::vector<std::string>& letters, const std::string& own);

// The export tab's state when "開始" is pressed.
struct ExportRequest {
    std::string appDir;                 // the program folder, ending with the separator
    std::string sourceJob;              // the current job's letter
    std::vector<std::string> entries;   // the target list, in its order
    std::vector<bool> chosen;           // which entries are chosen (same length as entries)
    bool commentOnly = true;            // "コメントのみ"
    bool all = false;                   // "全て"
};

struct ExportOutcome {
    bool ran = false;        // the export run was started
    bool ok = false;         // every chosen target was handled
    bool dataFound = false;  // some source row was read
};

// The button "開始" of the export tab: checks the choices (the messages of the tab,
// exclamation icon, title "エクスポート処理"), runs the export and tells its outcome:
// "エクスポートが完了しました｡" or "エクスポートデータがありませんでした｡" (no icon).
ExportOutcome exportButton(const ExportRequest& request, const NoticeSink& notices);

// The export run over the chosen targets with table numbers 1 to tableCount. Returns
// false after a failure, which it reports: the last target statement is written to
// Err.txt of the program folder, and the error's number, "：" and description are
// shown (exclamation icon, title "fnc_TBLUpdate"); a failing primary key of EditData
// shows its description (critical icon, title "sub_IndexAdd"). The failing target is
// left as it was; targets handled before it keep their rows.
bool fnc_TBLUpdate(const std::string& appDir, const std::string& sourceJob, const std::vector<std::string>& targets,
                   int tableCount, bool& dataFound, const NoticeSink& notices);

}  // namespace backup
