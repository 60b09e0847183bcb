#pragma once
// A job's folder in the program folder, made whole when the job is chosen, and the automatic
// backup of the job beside the program folder when the main frame ends.

#include <string>
#include <vector>

namespace mainframe::core {

// The subfolders of every job folder.
inline constexpr const char* JobSubfolders[] = {"bin_data", "datmorvik", "dattarvik", "bmp_data", "map_data"};

// Makes the folder of the job `letter` (appDir ends with a separator) whole. A new job's
// folder is built beside the program folder's jobs under a name of its own, with its
// subfolders and a copy of the program folder's master, and renamed into place as a whole
// (journalled as the catalogue's changes are: a start after a kill removes the part-built
// folder). A job folder that lacks its database (or a subfolder) gets it; what it holds stays.
// Raises the error of the step that failed; a folder that was not there stays absent. First, as
// every change of the program folder, it finishes or undoes what processes left part-way there
// (what that means for the operator added to told) and refuses while another process makes one
// (Common::recoverBeforeChange).
void prepareJobFolder(const std::string& appDir, const std::string& letter, std::vector<std::string>* told = nullptr);

// The backup root beside the program folder ("…/VandrelBackUp", without a separator).
std::string backupRootOf(const std::string& appDir);

// The automatic backup: the job's bin_data and its database (dbPath) into the folder named by
// the job in the backup root. The earlier backup's bin_data is parked in "tmp" while the new
// one is copied; the database is copied whole or not at all (dao::copyDatabaseFile). Raises
// the error of the step that failed; 3045 naming the change that another process is making on
// the program folder (nothing is copied then), after finishing or undoing the
// changes that processes left part-way, as a start does. The parking is journalled as the catalogue's changes are:
// a backup that fails or is killed after it leaves the journal, and the next start (or the next
// backup, first) puts the earlier bin_data back in place of the part-made one. A job's first
// backup writes down what it makes (its backup folder, or its bin_data) in the same way: the
// next start removes what a failed or killed first backup left part-made. What the undo of a
// stopped restore or deleting backup means for the operator is added to told (also when the
// backup then fails), for the caller to show.
void autoBackUp(const std::string& appDir, const std::string& jobId, const std::string& dbPath,
                std::vector<std::string>* told = nullptr);

}  // namespace mainframe::core
