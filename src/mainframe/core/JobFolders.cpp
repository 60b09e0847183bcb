#include "JobFolders.h"

#include "dao/Dao.h"
#include "shared/CrashPoint.h"
#include "shared/FirstStart.h"
#include "shared/Journal.h"
#include "vb/AtomicFile.h"
#include "vb/Error.h"
#include "vb/FileCalls.h"
#include "vb/Utf8Path.h"
#include "win/FileSystemObject.h"

#include <filesystem>

namespace mainframe::core {

namespace fs = std::filesystem;

namespace {

// What the change's first journal write found left and finished or undid (a change that a
// process left between the door's recovery and the write), added to told for the caller to show.
void takeFoundBySave(std::vector<std::string>* told) {
    if (!told) return;  // kept for whoever takes them (Journal::takeToldBySave)
    for (std::string& t : Common::Journal::takeToldBySave()) told->push_back(std::move(t));
}

void makeFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directory(vb::utf8Path(path), ec);
    if (ec) vb::raiseWriteError(ec.value(), path);
    vb::shareWithFolder(vb::utf8Path(path));
}

void requireJobId(const std::string& id) {
    if (id.empty() || id == "." || id == ".." || id.find_first_of("/\\:") != std::string::npos)
        vb::raise(5);  // a job id that could leave its folder
}

}  // namespace

void prepareJobFolder(const std::string& appDir, const std::string& letter, std::vector<std::string>* told) {
    requireJobId(letter);
    const std::string master = appDir + "RAVOBASE.mdb";
    const std::string jobDir = appDir + letter;
    std::error_code ec;
    // What a process left part-way on the program folder is finished or undone before the
    // folder is looked at (a catalogue change or a restore may have the job's folder aside).
    Common::recoverBeforeChange(appDir, told);
    if (fs::is_directory(vb::utf8Path(jobDir), ec)) {
        // A folder left without its database (or a subfolder) is made whole; a new job
        // always starts from the program folder's master.
        for (const char* sub : JobSubfolders)
            if (!fs::is_directory(vb::utf8Path(jobDir + "/" + sub), ec)) makeFolder(jobDir + "/" + sub);
        if (!Common::pathExists(jobDir + "/RAVOBASE.mdb")) dao::copyDatabaseFile(master, jobDir + "/RAVOBASE.mdb");
        return;
    }
    // The new folder is built under a name of its own and takes the job's name whole.
    const std::string staged = jobDir + ".new";
    Common::Journal journal(appDir + Common::CatalogJournalFile);
    journal.staged.push_back(staged);
    journal.save();
    takeFoundBySave(told);
    // A part-built folder that no journal names goes, under this change's journal only: one that
    // another process is building meanwhile is its own.
    fs::remove_all(vb::utf8Path(staged), ec);
    RAVO_CRASH_POINT("new job: written down");
    try {
        makeFolder(staged);
        for (const char* sub : JobSubfolders) makeFolder(staged + "/" + sub);
        RAVO_CRASH_POINT("new job: folders made");
        dao::copyDatabaseFile(master, staged + "/RAVOBASE.mdb");
        RAVO_CRASH_POINT("new job: database copied");
    } catch (...) {
        try {
            journal.undo();
        } catch (const std::exception&) {
        }
        throw;
    }
    journal.ops.push_back({Common::JournalOp::Move, staged, jobDir});
    journal.commit();
    RAVO_CRASH_POINT("new job: in place");
}

std::string backupRootOf(const std::string& appDir) {
    const std::string folder = appDir.substr(0, appDir.size() - 1);
    return folder.substr(0, folder.find_last_of("/\\") + 1) + "VandrelBackUp";
}

void autoBackUp(const std::string& appDir, const std::string& jobId, const std::string& dbPath,
                std::vector<std::string>* told) {
    win::FileSystemObject fso;
    if (jobId.empty() || jobId.find_first_of("/\\:.") != std::string::npos)
        vb::raise(5);  // a job id that could leave the backup folder
    // The backup root is a sibling of the program folder.
    const std::string root = backupRootOf(appDir);
    const std::string jobBackup = root + "/" + jobId;
    const std::string binBackup = jobBackup + "/bin_data";
    const std::string parking = root + "/tmp";
    // What a process left part-way is finished or undone first, as the next start does: an
    // earlier backup's bin_data that a failed or killed backup left parked goes back (so that it
    // is never taken for a stale parking folder), and a restore or a catalogue change left
    // part-way is not copied as the job's backup. What an undo means for the operator (a restore
    // or a deleting backup that did not complete) goes to told, as a start tells it.
    // A change that another process is making on the program folder (a restore, a deleting
    // backup, a catalogue change) is not copied part-way: the backup says so, naming the change.
    Common::recoverBeforeChange(appDir, told);

    if (!fso.FolderExists(root)) fso.CreateFolder(root);
    Common::Journal journal(appDir + Common::CatalogJournalFile);
    const bool first = !fso.FolderExists(binBackup);
    if (first) {
        // The job's first backup: what it makes (the job's backup folder when it has none, else
        // its bin_data) is written down before it is made, so that a backup that fails or is
        // killed before it is whole leaves no part-copied bin_data, nor a temporary of a copy
        // in it, after the next start. An earlier backup is never named here.
        journal.staged.push_back(fso.FolderExists(jobBackup) ? binBackup : jobBackup);
        journal.save();
        takeFoundBySave(told);
        if (!fso.FolderExists(jobBackup)) fso.CreateFolder(jobBackup);
        fso.CreateFolder(binBackup);
    } else {
        // The earlier backup's bin_data is parked while the new one is copied. The parking is
        // written down first: a backup that fails or is killed from here on leaves the journal,
        // and the next start puts the earlier bin_data back in place of the part-made one.
        const std::string fresh = jobBackup + "/bin_data.new";
        journal.staged.push_back(fresh);
        journal.ops.push_back({Common::JournalOp::Move, binBackup, parking});
        journal.ops.push_back({Common::JournalOp::Move, fresh, binBackup});
        journal.save();
        takeFoundBySave(told);
        // What no journal names goes only under this backup's journal: the parking folder and a
        // new bin_data of another process's backup running meanwhile are that backup's.
        Common::removeAll(fresh);  // an empty folder that no journal names
        if (fso.FolderExists(parking)) fso.DeleteFolder(parking, false);  // no journal names it
        fso.CreateFolder(fresh);
        // Each move is written down as done before it is made: undoing a move not yet made
        // leaves both names as they are.
        for (const Common::JournalOp& op : journal.ops) {
            ++journal.done;
            journal.save();
            Common::renamePath(op.a, op.b);
            RAVO_CRASH_POINT("auto backup: folder moved");
        }
    }
    RAVO_CRASH_POINT("auto backup: earlier bin_data parked");
    const std::string jobBin = appDir + jobId + "/bin_data";
    if (!fso.FolderExists(jobBin)) vb::raise(76, "Path not found: '" + jobBin + "'.");  // named, as the copy does not
    fso.CopyFolder(jobBin, binBackup, true);
    RAVO_CRASH_POINT("auto backup: bin_data copied");
    dao::copyDatabaseFile(dbPath, jobBackup + "/RAVOBASE.mdb");
    RAVO_CRASH_POINT("auto backup: database copied");
    // The new backup is whole: the parked one goes, then the journal.
    // A parking folder that a failed backup left (no journal names it) goes while this backup
    // still holds its journal.
    if (first && fso.FolderExists(parking)) fso.DeleteFolder(parking, false);
    journal.state = Common::Journal::State::Commit;
    if (!first) journal.cleanup.push_back(parking);
    journal.save();
    journal.finish();
}

}  // namespace mainframe::core
