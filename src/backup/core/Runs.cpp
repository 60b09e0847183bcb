#include "backup/core/Runs.h"
#include "vb/FileCalls.h"
#include "vb/Utf8Path.h"

#include "backup/core/Dump.h"
#include "backup/core/JobLine.h"
#include "backup/core/Maintenance.h"
#include "dao/Dao.h"
#include "lha/Lha.h"
#include "schema/Schema.h"
#include "schema/Upgrade.h"
#include "shared/CrashPoint.h"
#include "shared/FirstStart.h"
#include "shared/JobTables.h"
#include "shared/Journal.h"
#include "shared/KeptNotice.h"
#include "vb/AtomicFile.h"
#include "vb/Error.h"
#include "vb/Sjis.h"
#include "vb/TempSweep.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

namespace backup {

namespace fs = std::filesystem;
using Common::Journal;
using Common::JournalOp;

// The main frame's start finishes an interrupted run too.
static_assert(std::string_view(RunJournalFile) == Common::BackupJournalFile);

namespace {

constexpr const char* DatabaseFile = "RAVOBASE.mdb";

// The compaction's work copies in the program folder (Maintenance.h).
std::array<std::string, 2> workCopiesOf(const std::string& appDir) {
    return {appDir + CompactedFile, appDir + PreviousFile};
}

// Called by the run's compaction once it holds its work copies, before it touches them: they are
// written down among what the journal's undo removes, so that a run killed from then on leaves
// none of them after the next start.
void writeDownWorkCopies(Journal& journal, const std::string& appDir) {
    for (const std::string& w : workCopiesOf(appDir))
        if (std::find(journal.staged.begin(), journal.staged.end(), w) == journal.staged.end())
            journal.staged.push_back(w);
    journal.save();
}

// A run that ends in this process, whether it completed or stopped, leaves the work copies as
// the compaction left them (until the next compaction): they are taken off what its undo removes.
void keepWorkCopies(Journal& journal, const std::string& appDir) {
    for (const std::string& w : workCopiesOf(appDir))
        journal.staged.erase(std::remove(journal.staged.begin(), journal.staged.end(), w), journal.staged.end());
}
constexpr std::array<const char*, 5> JobSubfolders = {"bin_data", "bmp_data", "datmorvik", "dattarvik", "map_data"};
constexpr const char* JobLetters = "ABCDEFGHIJ";
constexpr const char* EndedText = "終了しました";
constexpr const char* RestartText = "一旦終了しますので、当システムを再起動してください。";
constexpr const char* OtherJobText =
    "指定したファイルは、選択中のジョブＩＤのバックアップではありません。\rリストアを中止します。";
constexpr const char* KeptText = "リストアを中止しました。データは元のままです。";
constexpr const char* NotClearedText = "バックアップを中止しました。元のデータは削除していません。";
// A run that failed after it began changing files and could not put them back: its journal
// stays, and the next start of the main frame or of this program finishes or undoes it.
constexpr const char* RestoreLeftText =
    "リストアを中止しましたが、データを元に戻せませんでした。次回の起動時に完了させるか、元に戻します。";
constexpr const char* ClearLeftText =
    "バックアップを中止しましたが、元のデータの削除を取り消せませんでした。次回の起動時に完了させるか、元に戻します。";
// What a start tells when it undoes a restore or a deleting backup that a stopped process left
// part-way (the job as it was before the run, with what programs saved into it since).
constexpr const char* RestoreUndoneText = "リストアは完了しませんでした。リストア前のデータに戻しました。";
constexpr const char* ClearUndoneText =
    "バックアップしてから元のデータを削除する処理は完了しませんでした。元のデータは削除していません。";
// What a start tells when it finishes such a run that a stopped process left past its point.
constexpr const char* RestoreFinishedText = "中断していたリストアを完了させました。";
constexpr const char* ClearFinishedText =
    "中断していた、バックアップしてから元のデータを削除する処理を完了させました。元のデータは削除しました。";
constexpr const char* InJobFolderText =
    "指定したファイルはジョブのフォルダの中にあります。\rジョブのフォルダの外のファイルを指定してください。";


std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string lastFour(const std::string& s) { return s.size() >= 4 ? s.substr(s.size() - 4) : s; }

std::string readBytes(const std::string& path) {
    std::ifstream in(vb::utf8Path(path), std::ios::binary);
    if (!in) vb::raise(53, "File not found: " + path);
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) vb::raise(57, "Device I/O error: " + path);
    return ss.str();
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// Whether path lies inside folder (or is it), after resolving both.
bool isInside(const std::string& path, const std::string& folder) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(vb::utf8Path(path), ec);
    const fs::path f = fs::weakly_canonical(vb::utf8Path(folder), ec);
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty()) continue;  // a trailing separator
        if (pi == p.end() || *pi != *fi) return false;
    }
    return true;
}

// A name beside path that nothing uses yet: path + suffix, then with a number.
std::string freeName(const std::string& path, const std::string& suffix) {
    std::string name = path + suffix;
    for (int i = 2; Common::pathExists(name); ++i) name = path + suffix + std::to_string(i);
    return name;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(vb::utf8Path(a), vb::utf8Path(b), ec);
}

// Whether two paths name the same file, whether or not it exists yet.
bool samePath(const std::string& a, const std::string& b) {
    if (sameFile(a, b)) return true;
    std::error_code ec;
    return fs::weakly_canonical(vb::utf8Path(a), ec) == fs::weakly_canonical(vb::utf8Path(b), ec);
}

void makeFolder(const std::string& path) {
    std::error_code ec;
    fs::create_directories(vb::utf8Path(path), ec);
    if (ec) vb::raiseWriteError(ec.value(), path);
    vb::shareWithFolder(vb::utf8Path(path));
}

void removeFile(const std::string& path) noexcept {
    std::error_code ec;
    fs::remove(vb::utf8Path(path), ec);
}

void touchFile(const std::string& path) { vb::replaceFile(path, ""); }

struct StepError {
    std::string label;
    long number = 0;
    std::string description;
};

// Runs the steps; the first error is returned with the step label in force.
template <class F>
std::optional<StepError> runSteps(std::string& label, F steps) {
    try {
        steps();
        return std::nullopt;
    } catch (const lha::Error& e) {
        return StepError{label, 57, e.what()};
    } catch (const std::exception& e) {
        return StepError{label, vb::errorNumber(e), vb::errorDescription(e)};
    }
}

Message info(const std::string& text) { return {text, ProgramTitle, Icon::Information}; }

// ---- Backup -----------------------------------------------------------------------

// The database, its side files, and the copies a restore or a copy stages beside it
// ("RAVOBASE.mdb.restoring", "RAVOBASE.mdb.old", "RAVOBASE.mdb.copying", with their side files):
// none of them is part of a backup.
bool isDatabaseFileName(const std::string& name) { return lower(name).rfind("ravobase.mdb", 0) == 0; }

// The job folder's files as archive members under the job letter, without the database and
// without the temporaries of unfinished writes; a folder under which no such file lies is a
// folder member of its own, so that empty folders come back with a restore.
std::vector<lha::Member> jobFolderMembers(const std::string& jobFolder, const std::string& jobId) {
    std::vector<lha::Member> members;
    std::vector<lha::Member> folders;
    const fs::path root = vb::utf8Path(jobFolder);
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::file_status st = it->symlink_status();
        const std::string name = jobId + "/" + vb::utf8Text(it->path().lexically_relative(root).generic_u8string());
        if (fs::is_directory(st)) {
            folders.push_back({name, it->path()});
            continue;
        }
        if (!fs::is_regular_file(st)) continue;  // links are not followed
        const std::string file = vb::utf8Text(it->path().filename());
        if (isDatabaseFileName(file) || vb::isWriteTemporaryName(file)) continue;
        members.push_back({name, it->path()});
    }
    for (lha::Member& f : folders) {
        const std::string prefix = f.name + "/";
        const bool holdsFile = std::any_of(members.begin(), members.end(),
                                           [&](const lha::Member& m) { return m.name.rfind(prefix, 0) == 0; });
        if (!holdsFile) members.push_back(std::move(f));
    }
    std::sort(members.begin(), members.end(), [](const lha::Member& a, const lha::Member& b) { return a.name < b.name; });
    return members;
}

// Copies folder from into folder to, replacing files of the same name; an entry of from named
// leftOut (at its top) is not copied. A folder that cannot be written or a full disk is told
// naming the folder.
void copyFolderOver(const std::string& from, const std::string& to, const std::string& leftOut = {}) {
    if (!fs::is_directory(vb::utf8Path(from))) vb::raise(76, "Path not found: '" + from + "'.");
    makeFolder(to);
    constexpr auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    std::error_code ec;
    if (leftOut.empty()) {
        fs::copy(vb::utf8Path(from), vb::utf8Path(to), options, ec);
    } else {
        for (fs::directory_iterator it(vb::utf8Path(from), ec), end; !ec && it != end; it.increment(ec)) {
            if (vb::utf8Text(it->path().filename()) == leftOut) continue;
            fs::copy(it->path(), vb::utf8Path(to) / it->path().filename(), options, ec);
            if (ec) break;
        }
    }
    if (ec) vb::raiseWriteError(ec.value(), to);
}

// JobData.txt's bytes with the lines of a job left out (by their first character).
std::string jobListWithout(const std::string& listPath, const std::string& jobId) {
    std::vector<std::string> kept;
    for (std::string& line : rawLines(readBytes(listPath)))
        if (line.empty() || line[0] != jobId[0]) kept.push_back(std::move(line));
    return joinLines(kept);
}

// Hands what a recovery finished or undid to the sink, each kept notice let go once handed on.
void tellRecovered(const std::vector<std::string>& told, const NoticeSink& notices) {
    Common::showTold(told, [&](const std::string& t) { tell(notices, {t, ProgramTitle, Icon::Exclamation}); });
}

// What a run does first, as a start does: a change on the program folder that a stopped process
// left (a first start, a catalogue change, a run of this program) is finished or undone, and
// what the undo of a restore or a deleting backup means is told. A change that another live
// process is making is left alone and stops this run, in words naming that change: a job in
// the middle of a letter exchange is neither backed up nor restored into.
void recoverStopped(const std::string& appDir, const NoticeSink& notices) {
    std::vector<std::string> told;
    const auto tellAll = [&] { tellRecovered(told, notices); };
    try {
        Common::recoverBeforeChange(appDir, &told);
    } catch (...) {
        tellAll();
        throw;
    }
    tellAll();
}

// What a run's first journal write found left (a change that a process left between the run's
// recovery and its write) and finished or undid, told as the recovery tells it.
void tellFoundBySave(const NoticeSink& notices) { tellRecovered(Journal::takeToldBySave(), notices); }

}  // namespace

bool isJobLetter(const std::string& jobId) {
    return jobId.size() == 1 && std::string(JobLetters).find(jobId[0]) != std::string::npos;
}

std::string withBackupExtension(const std::string& path) {
    const std::string ext = lower(lastFour(path));
    if (ext == ".lzh" || ext == ".txt") return path;
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path.substr(0, dot) + ".lzh";
    return path + ".lzh";
}

bool isTextBackupName(const std::string& path) { return lower(lastFour(path)) == ".txt"; }
bool isTextRestoreName(const std::string& path) { return lastFour(path) == ".txt"; }

RunOutcome backupRun(const BackupRequest& rq, const NoticeSink& notices, const CaptionSink& caption) {
    RunOutcome out;
    if (rq.dest.empty()) return out;
    out.ran = true;
    const std::string dest = withBackupExtension(rq.dest);
    out.dest = dest;
    const bool textOnly = isTextBackupName(dest);
    const std::string jobFolder = rq.appDir + rq.jobId;
    const std::string jobDb = jobFolder + "/" + DatabaseFile;
    const std::string dump = jobFolder + "/" + DumpFile;
    const std::string flag = rq.appDir + FlagFile;

    // While the chosen file is written (under a temporary name beside it), the run's journal
    // names it: a killed run leaves that temporary, and the next start removes it.
    Journal destJournal(rq.appDir + RunJournalFile);
    bool destJournalStands = false;
    const auto endDestJournal = [&] {
        if (!destJournalStands) return;
        destJournalStands = false;
        keepWorkCopies(destJournal, rq.appDir);
        try {
            destJournal.undo();
        } catch (const std::exception&) {
        }
    };

    bool clearLeftByFailure = false;
    // Whether the work files (the dump, the flag file) are this run's: only once its journal,
    // which names them, stands under this run's lock. A run refused before that (another run
    // of this program holds the journal) leaves that run's work files alone.
    bool ownsWorkFiles = false;
    const auto stopped = [&](const std::string& text) {
        endDestJournal();
        tell(notices, {text, ProgramTitle, Icon::Exclamation});
        if (rq.clearAfter)
            tell(notices, {clearLeftByFailure ? ClearLeftText : NotClearedText, ProgramTitle, Icon::Exclamation});
        if (ownsWorkFiles) {
            removeFile(flag);
            if (!sameFile(dump, dest)) removeFile(dump);
        }
        return out;
    };
    if (!isJobLetter(rq.jobId)) return stopped("システムエラーです");
    if (rq.clearAfter && isInside(dest, jobFolder)) return stopped(InJobFolderText);

    std::string label;
    bool clearLeft = false;  // a failed deletion that could not be undone
    bool noJobFolder = false;
    // The words of a refusal because another change of the program folder runs: not a failure
    // of a step, so they are shown as they stand, without a step label and an error number.
    std::string refusedBy;
    const auto refusalOf = [&](const auto& step) {
        try {
            step();
        } catch (const std::exception& e) {
            if (vb::errorNumber(e) == 3045) refusedBy = vb::errorDescription(e);
            throw;
        }
    };
    const auto failure = runSteps(label, [&] {
        label = "バックアップ準備時エラー";
        // A change a stopped process left is recovered before the job folder is looked for: a
        // deleting backup stopped with the folder aside puts it back or finishes its deletion.
        refusalOf([&] { recoverStopped(rq.appDir, notices); });
        if (!fs::is_directory(vb::utf8Path(jobFolder))) {
            noJobFolder = true;
            return;
        }
        // Temporaries that an earlier killed write of this backup file left beside it go.
        vb::sweepStaleTemporaries(vb::utf8Text(vb::utf8Path(dest).parent_path()), false, vb::utf8Text(vb::utf8Path(dest).filename()));
        // The run's work files (the dump in the job folder, the flag file) are written down
        // before they are made: a run killed at any step leaves none of them after the next
        // start, nor a temporary of the dump or of the chosen file.
        destJournal.sweep = {dest, dump};
        if (rq.clearAfter) destJournal.notice = ClearUndoneText;
        if (!samePath(dump, dest)) destJournal.staged.push_back(dump);
        destJournal.staged.push_back(flag);
        refusalOf([&] { destJournal.save(); });
        tellFoundBySave(notices);
        destJournalStands = true;
        ownsWorkFiles = true;
        RAVO_CRASH_POINT("backup: work files written down");

        label = "地図データ複写時エラー";
        copyFolderOver(rq.appDir + "map_data", jobFolder + "/map_data");
        RAVO_CRASH_POINT("backup: map data copied");

        // A save another program has in progress ends first, and none comes between the dump
        // and the compaction: the dump holds every saved row. A deleting backup then takes
        // the database whole until the job is gone, so that nothing saved later is lost
        // with it; a database that another program keeps open stops it.
        label = "バックアップ準備時エラー";
        std::optional<DatabaseHold> hold(std::in_place, jobDb);
        hold->holdSaves();
        label = "ＤＢ内容保存時エラー";
        if (!DumpDataBase(jobDb, dump, rq.saveTime, rq.comment, caption, notices).ok)
            throw vb::Error(75, "DB.txt");
        RAVO_CRASH_POINT("backup: dump written");
        if (rq.clearAfter) {
            label = "データの削除時エラー";
            hold->holdWhole();
        }

        label = "ＤＢ最適化時エラー";
        OptimizeDataBase(*hold, rq.appDir, caption, [&] { writeDownWorkCopies(destJournal, rq.appDir); });
        if (!rq.clearAfter) hold.reset();
        RAVO_CRASH_POINT("backup: database compacted");

        if (textOnly) {
            label = "ファイル作成時エラー";
            const std::string bytes = readBytes(dump);
            if (!sameFile(dump, dest)) vb::replaceFile(dest, bytes);
            RAVO_CRASH_POINT("backup: dump copied");
            label = "ファイル確認時エラー";
            if (readBytes(dest) != bytes) vb::raise(57, "'" + dest + "' does not read back as written");
        } else {
            vb::replaceFile(flag, rq.jobId + "\r\n");
            label = "アーカイブ作成時エラー";
            std::vector<lha::Member> members = {{FlagFile, vb::utf8Path(flag)}};
            if (rq.editDataOnly) {
                members.push_back({rq.jobId + "/" + DumpFile, vb::utf8Path(dump)});
            } else {
                for (lha::Member& m : jobFolderMembers(jobFolder, rq.jobId)) members.push_back(std::move(m));
                // An archive without the job's dump cannot give the job back: a dump gone from
                // the folder stops the run (and a deleting backup deletes nothing).
                const std::string dumpMember = rq.jobId + "/" + DumpFile;
                if (std::none_of(members.begin(), members.end(), [&](const lha::Member& m) { return m.name == dumpMember; }))
                    vb::raise(53, "File not found: " + dump);
            }
            lha::writeArchive(vb::utf8Path(dest), members);
            RAVO_CRASH_POINT("backup: archive written");
            label = "アーカイブ確認時エラー";
            lha::verifyArchive(vb::utf8Path(dest), members);
        }
        RAVO_CRASH_POINT("backup: file checked");

        if (rq.clearAfter) {
            // The backup is on disk and reads back as written: the job goes, its folder and
            // its line of the job list together.
            label = "データの削除時エラー";
            const std::string list = rq.appDir + JobListFile;
            const std::string listBytes = jobListWithout(list, rq.jobId);
            // This journal takes the place of the one that names the chosen file.
            Journal journal(rq.appDir + RunJournalFile);
            journal.sweep = {dest};
            journal.cleanup.push_back(flag);
            journal.notice = ClearUndoneText;
            journal.finishedNotice = ClearFinishedText;
            // Killed after the commit and before its end is told, the next start tells it.
            journal.keepsFinishedNotice = true;
            journal.staged = destJournal.staged;  // the run's work files go with an undo
            destJournalStands = false;
            const std::string old = freeName(jobFolder, ".deleted");
            journal.ops.push_back({JournalOp::Move, jobFolder, old});
            // Once the job folder is aside no program can reach the job's database by its path:
            // from here a start finishes the change. Stopped before, the job stays (with what
            // programs saved into it since the stop) and the start says it was not deleted.
            journal.point = journal.ops.size();
            journal.ops.push_back(JournalOp::writeFile(list, listBytes));
            // Last, through the engine on the hold: the database (its file unmoved under the
            // hold) is emptied, so that a program that opened the job meanwhile finds no rows to
            // save into once the hold ends, rather than a file about to go.
            if (Common::pathExists(jobDb)) {
                journal.ops.push_back({JournalOp::ReplaceDatabase, old + "/" + DatabaseFile, std::string()});
                // The emptied database goes only while held whole (so no other program has it
                // open), then its side files; one that another program has open stays parked.
                journal.drop.push_back(old + "/" + DatabaseFile);
            }
            journal.cleanup.push_back(old);
            try {
                journal.commit();
            } catch (...) {
                // Undone, the journal is gone; still there, the job is not as it was.
                clearLeft = Common::pathExists(journal.path());
                throw;
            }
        }
    });
    if (noJobFolder) return stopped("システムエラーです");
    if (failure) {
        clearLeftByFailure = clearLeft;
        if (!refusedBy.empty()) return stopped(refusedBy);
        // The dump reported its own failure; the other steps are told here.
        if (failure->label == "ＤＢ内容保存時エラー")
            return stopped(failure->label);
        std::string text = failure->label + " Err=" + std::to_string(failure->number);
        if (!failure->description.empty()) text += "\r" + failure->description;
        return stopped(text);
    }
    endDestJournal();
    removeFile(flag);
    if (!rq.clearAfter && !sameFile(dump, dest)) removeFile(dump);
    RAVO_CRASH_POINT("backup: work files removed");
    out.ok = true;
    tell(notices, info(EndedText));
    if (rq.clearAfter) {
        tell(notices, info(RestartText));
        // Told: the words kept for a kill before this point go.
        Common::dropOwnNotices(rq.appDir + RunJournalFile);
        try {
            touchFile(rq.appDir + EndMarkerFile);
        } catch (const std::exception&) {
        }
        out.endProgram = true;
    }
    return out;
}

// ---- Restore ----------------------------------------------------------------------

namespace {

// Whether a dump holds rows of a job other than jobId in the job tables.
bool dumpOfOtherJob(const DumpSummary& summary, const std::string& jobId) {
    for (const char* table : Common::JobTables) {
        const auto it = summary.jobIds.find(table);
        if (it == summary.jobIds.end()) continue;
        for (const std::string& id : it->second)
            if (id != jobId) return true;
    }
    return false;
}

// A dump that must fully load into a staged database: its rows go in, and none is refused.
// summary is what readDumpSummary read of the dump (read once for the job check and here).
// workCopiesTaken: what the compaction calls once it holds its work copies (OptimizeDataBase).
void reloadInto(const std::string& dumpPath, const DumpSummary& summary, const std::string& dbPath,
                const std::string& appDir, const CaptionSink& caption, const NoticeSink& notices,
                std::string& comment, const std::function<void()>& workCopiesTaken) {
    if (!summary.readable) vb::raise(53, "File not found: " + dumpPath);
    if (!summary.isDump) throw vb::Error(13, "'" + dumpPath + "' はバックアップのデータではありません。");
    // A cut or damaged dump would replace whole tables with part of their rows.
    if (!summary.fault.empty()) throw vb::Error(62, summary.fault);
    // A dump that lacks tables, or names one the database does not know, would empty them.
    if (const std::string fault = dumpTablesFault(summary, databaseTableNames(dbPath)); !fault.empty())
        throw vb::Error(62, fault);
    if (!ClearDataBase(dbPath, caption, notices)) throw vb::Error(3000, "ClearDataBase");
    RAVO_CRASH_POINT("restore: staged database cleared");
    const LoadResult loaded = LoadDataBase(summary, dbPath, caption);
    if (!loaded.fault.empty()) throw vb::Error(62, loaded.fault);
    // The database that the dump goes into could not be written: told as such (the backup is
    // not at fault), without the name of the run's work copy.
    if (loaded.writeErrorNumber == 61 || loaded.writeErrorNumber == 3026)
        throw vb::Error(61, "ディスクの空き容量が不足しているため、データベースに書き込めませんでした。");
    if (loaded.writeErrorNumber == 75 || loaded.writeErrorNumber == 3027)
        throw vb::Error(75, "データベースまたはそのフォルダが書き込み禁止のため、データベースに書き込めませんでした。");
    if (loaded.writeErrorNumber != 0) throw vb::Error(loaded.writeErrorNumber, "データベースに書き込めませんでした。（" + loaded.writeError + "）");
    if (!loaded.ok) throw vb::Error(75, "'" + dumpPath + "' を読み込めません。");
    if (loaded.refused > 0 || loaded.skippedValues > 0)
        throw vb::Error(3022, "データを読み込めませんでした（行 " + std::to_string(loaded.refused) + " 件、値 " +
                                  std::to_string(loaded.skippedValues) + " 件）。");
    comment = loaded.comment;
    // What will be put in place is checked against the dump it was made from: every row and
    // value of the dump is in the staged database as the dump holds it. (The compaction
    // that follows rewrites the file, not its rows, and leaves its work files behind.)
    if (const std::string fault = reloadedFault(summary, dbPath); !fault.empty()) throw vb::Error(3022, fault);
    RAVO_CRASH_POINT("restore: dump reloaded");
    OptimizeDataBase(dbPath, appDir, caption, workCopiesTaken);
}

// JobData.txt's bytes with the job's line replaced by the line read from its database.
std::string jobListWith(const std::string& listPath, const std::string& jobId, const std::string& dbPath) {
    std::string line;
    try {
        line = fnc_GetJobDataLine(dbPath);
    } catch (const std::exception&) {
        line.clear();  // the old line stays
    }
    std::vector<std::string> lines = rawLines(readBytes(listPath));
    if (!line.empty())
        for (std::string& l : lines)
            if (!l.empty() && l[0] == jobId[0]) l = vb::toSjis(line);
    return joinLines(lines);
}

// The database file of a job folder and its side files: what stays in place when the folder's
// other files are exchanged.
bool isLiveDatabaseEntry(const std::string& name) {
    for (const char* side : {"", "-wal", "-shm", "-journal"})
        if (name == std::string(DatabaseFile) + side) return true;
    return false;
}

// The first half of putting a staged database's content into a live one through the engine,
// never by a rename over it (so that a program opening the job meanwhile sees the old database
// or the new one): the live database is emptied on its hold, a copy of its content taken first
// for an undo (JournalOp::EmptyDatabase). Every database of a change is emptied before the
// change's point: an emptied database takes no save, so a start that finds the change past it
// finishes it over nothing saved since, and one that finds it before undoes it.
void emptyDatabase(Journal& journal, const std::string& live) {
    const std::string kept = freeName(live, ".old");
    journal.staged.push_back(kept);
    for (const char* side : {"", "-wal", "-shm", "-journal"}) journal.cleanup.push_back(kept + side);
    journal.ops.push_back({JournalOp::EmptyDatabase, live, {}, kept});
}

// The second half: the emptied live database is filled with the staged one's content
// (JournalOp::FillDatabase). A live database that is not there yet is simply the staged one,
// moved into place. The staged copy goes once the change is done.
void replaceDatabase(Journal& journal, const std::string& staged, const std::string& live) {
    if (!Common::pathExists(live)) {
        journal.ops.push_back({JournalOp::Move, staged, live});
        for (const char* side : {"-wal", "-shm", "-journal"}) journal.cleanup.push_back(staged + side);
        return;
    }
    journal.ops.push_back({JournalOp::FillDatabase, live, staged});
    for (const char* side : {"", "-wal", "-shm", "-journal"}) journal.cleanup.push_back(staged + side);
}

// The steps after the change's point, with the filling of the emptied databases first: a start
// that cannot take a database (another program has it open) stops before any folder or list has
// moved, and the program folder stays as the change left it at its point.
void fillsFirst(Journal& journal) {
    std::stable_partition(journal.ops.begin() + static_cast<std::ptrdiff_t>(journal.point), journal.ops.end(),
                          [](const JournalOp& op) { return op.kind == JournalOp::FillDatabase; });
}

// The job list's step: the job's line replaced by the line read from its restored database,
// the list's bytes as they are now recorded for an undo. Nothing when there is no list.
void writeJobList(Journal& journal, const std::string& list, const std::string& jobId, const std::string& dbPath) {
    if (Common::pathExists(list)) journal.ops.push_back(JournalOp::writeFile(list, jobListWith(list, jobId, dbPath)));
}

// The operations that put a staged job folder in place of the live one: the live folder's files
// and folders go aside into a folder of their own, the staged ones take their place, and the
// database keeps its file while the staged database's content is written into it (its emptying
// comes before the change's point: emptyDatabase). The staged folder, with its database, goes
// once the change is done.
void replaceJobFolder(Journal& journal, const std::string& staged, const std::string& live) {
    const std::string aside = freeName(live, ".old");
    journal.staged.push_back(aside);
    journal.save();
    makeFolder(aside);
    journal.cleanup.push_back(aside);
    std::vector<std::string> liveNames, stagedNames;
    for (const auto& e : fs::directory_iterator(vb::utf8Path(live))) liveNames.push_back(vb::utf8Text(e.path().filename()));
    for (const auto& e : fs::directory_iterator(vb::utf8Path(staged)))
        stagedNames.push_back(vb::utf8Text(e.path().filename()));
    std::sort(liveNames.begin(), liveNames.end());
    std::sort(stagedNames.begin(), stagedNames.end());
    for (const std::string& n : liveNames)
        if (!isLiveDatabaseEntry(n)) journal.ops.push_back({JournalOp::Move, live + "/" + n, aside + "/" + n});
    for (const std::string& n : stagedNames)
        if (!isLiveDatabaseEntry(n)) journal.ops.push_back({JournalOp::Move, staged + "/" + n, live + "/" + n});
    const std::string stagedDb = staged + "/" + DatabaseFile;
    if (Common::pathExists(stagedDb)) replaceDatabase(journal, stagedDb, live + "/" + DatabaseFile);
    journal.cleanup.push_back(staged);
}

// Operations that put a staged file or folder in place of a live one.
void replacePath(Journal& journal, const std::string& staged, const std::string& live) {
    if (Common::pathExists(live)) {
        const std::string old = freeName(live, ".old");
        journal.ops.push_back({JournalOp::Move, live, old});
        journal.cleanup.push_back(old);
    }
    journal.ops.push_back({JournalOp::Move, staged, live});
}

// Whether an unpacked job folder holds no file but the dump.
bool holdsDumpOnly(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(vb::utf8Path(folder), ec)) return true;
    for (auto it = fs::recursive_directory_iterator(vb::utf8Path(folder)); it != fs::recursive_directory_iterator(); ++it)
        if (!it->is_directory() && it->path().lexically_relative(vb::utf8Path(folder)) != fs::path(DumpFile)) return false;
    return true;
}

// What an archive of the old format may hold at its top: the program folder's dump and master
// database, the two job lists, the job folders and the working map. Anything else (a program,
// an ini file, a journal) is no part of such a backup and refuses the archive.
constexpr std::array<const char*, 4> OldFormatFiles = {DumpFile, DatabaseFile, JobListFile, "JobSel.txt"};
constexpr const char* OldFormatMapFolder = "map_data";

// The first top-level member of an old-format archive that may not be restored, or empty.
std::string oldFormatStranger(const std::vector<lha::Listed>& listed) {
    for (const lha::Listed& m : listed) {
        const size_t slash = m.name.find('/');
        const std::string top = m.name.substr(0, slash);
        const bool folder = slash != std::string::npos || m.directory;
        const bool jobFolder = top.size() == 1 && std::string(JobLetters).find(top[0]) != std::string::npos;
        const bool fits = folder ? (jobFolder || top == OldFormatMapFolder)
                                 : std::find(OldFormatFiles.begin(), OldFormatFiles.end(), top) != OldFormatFiles.end();
        if (!fits) return top;
    }
    return {};
}

// One table of this version's job database with its columns in their stored order.
struct VersionTable {
    std::string name;
    std::vector<std::string> columns;
};

// Every table of this version's job database (and master) with its columns, from the schema
// the suite builds its master from. Worked out once, in a database in memory.
const std::vector<VersionTable>& versionTables() {
    static const std::vector<VersionTable> tables = [] {
        std::vector<VersionTable> out;
        sqlite3* db = nullptr;
        if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
            sqlite3_close(db);
            return out;
        }
        // A statement the engine cannot take leaves the list empty: no check is made from a
        // part of it.
        for (const std::string& st : schema::statements())
            if (lower(st.substr(0, 12)) == "create table" &&
                sqlite3_exec(db, st.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
                sqlite3_close(db);
                return out;
            }
        sqlite3_stmt* names = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", -1, &names, nullptr);
        while (names && sqlite3_step(names) == SQLITE_ROW)
            out.push_back({reinterpret_cast<const char*>(sqlite3_column_text(names, 0)), {}});
        sqlite3_finalize(names);
        for (VersionTable& t : out) {
            sqlite3_stmt* cols = nullptr;
            sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid", -1, &cols, nullptr);
            sqlite3_bind_text(cols, 1, t.name.c_str(), -1, SQLITE_TRANSIENT);
            while (cols && sqlite3_step(cols) == SQLITE_ROW)
                t.columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(cols, 0)));
            sqlite3_finalize(cols);
        }
        sqlite3_close(db);
        return out;
    }();
    return tables;
}

// How a table's columns differ from this version's (names compared as the engine compares
// them, in any case): the first column missing, foreign or out of place; empty when the same.
std::string columnsFault(const std::string& table, const std::vector<std::string>& want,
                         const std::vector<std::string>& have) {
    const auto in = [](const std::vector<std::string>& list, const std::string& name) {
        return std::any_of(list.begin(), list.end(), [&](const std::string& c) { return lower(c) == lower(name); });
    };
    for (const std::string& c : want)
        if (!in(have, c)) return "テーブル「" + table + "」に列「" + c + "」がありません";
    for (const std::string& c : have)
        if (!in(want, c)) return "テーブル「" + table + "」の列「" + c + "」は、このシステムの列ではありません";
    for (size_t i = 0; i < want.size(); ++i)
        if (lower(want[i]) != lower(have[i])) return "テーブル「" + table + "」の列「" + want[i] + "」の位置が違います";
    return {};
}

// Whether a database that an old-format archive brings may be put in place: it is a database
// of this system's engine, opens, passes the engine's quick check (which answers "ok" and
// nothing else) and holds every table of this version with this version's columns in their
// order, as the programs read and write them. Raises naming the job folder (or the master),
// the file, and the table and column otherwise. The check runs on the unpacked copy, beside
// which its side files from the archive lie as they will in place.
void checkArchivedDatabase(const std::string& path, const std::string& member, const std::string& owner) {
    const std::string refused = owner + "のデータベース「" + member + "」は、";
    const std::string tail = "リストアを中止します。";
    std::string head;
    {
        std::ifstream in(vb::utf8Path(path), std::ios::binary);
        head.resize(16);
        in.read(head.data(), 16);
        head.resize(static_cast<size_t>(in.gcount()));
    }
    if (head != std::string("SQLite format 3\0", 16))
        vb::raise(3343, refused +
                            "このシステムで開ける形式のデータベースではありません（壊れているか、旧バージョンのプログラム"
                            "の形式のデータベースです。旧バージョンの形式のデータベースは、このシステムでは開けません）。" +
                            tail);
    sqlite3* db = nullptr;
    const auto fail = [&](const std::string& why) {
        if (db) sqlite3_close(db);
        vb::raise(3343, refused + why + tail);
    };
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail("開けません。");
    std::vector<std::string> problems;
    std::vector<std::string> tables;
    const auto rows = [&](const char* sql, std::vector<std::string>& out) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return false;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            out.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
        }
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    };
    if (!rows("PRAGMA quick_check", problems) || problems != std::vector<std::string>{"ok"})
        fail("壊れています（データベースの検査で異常が見つかりました）。");
    if (!rows("SELECT name FROM sqlite_master WHERE type = 'table'", tables)) fail("壊れています。");
    // The engine finds a table by its name in any case, as the suite's statements do.
    for (std::string& t : tables) t = lower(t);
    for (const char* t : Common::JobTables)
        if (std::find(tables.begin(), tables.end(), lower(t)) == tables.end())
            fail("ジョブのデータベースではありません（テーブル「" + std::string(t) + "」がありません）。");
    // A database of an earlier release lacks the columns (and keys) that the job-open upgrades
    // add: the unpacked copy (a file of this run alone) is upgraded as a program would upgrade
    // the job when it opens it, and only then held against this version's columns. A column
    // that no upgrade adds still refuses the archive, naming its table and column.
    sqlite3_close(db);
    db = nullptr;
    try {
        dao::Database upgraded = dao::DBEngine::Workspaces(0).OpenDatabase(path);
        try {
            schema::upgradeJobDatabase(upgraded);
        } catch (...) {
            upgraded.Close();
            throw;
        }
        upgraded.Close();
    } catch (const std::exception& e) {
        fail("このシステムの形に更新できません（" + vb::errorDescription(e) + "）。");
    }
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) fail("開けません。");
    const std::vector<VersionTable>& version = versionTables();
    if (version.empty()) fail("検査できません（このシステムのテーブルの一覧を作れません）。");
    for (const VersionTable& t : version) {
        std::vector<std::string> columns;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid", -1, &st, nullptr) != SQLITE_OK)
            fail("壊れています。");
        sqlite3_bind_text(st, 1, t.name.c_str(), -1, SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const unsigned char* c = sqlite3_column_text(st, 0);
            columns.emplace_back(c ? reinterpret_cast<const char*>(c) : "");
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) fail("壊れています。");
        if (columns.empty()) fail("このシステムのデータベースの形ではありません（テーブル「" + t.name + "」がありません）。");
        if (const std::string why = columnsFault(t.name, t.columns, columns); !why.empty())
            fail("このシステムのデータベースの形ではありません（" + why + "）。");
    }
    sqlite3_close(db);
    db = nullptr;
}

void copyDatabase(const std::string& from, const std::string& to) {
    for (const char* s : {"", "-wal", "-shm", "-journal"}) removeFile(to + s);
    // A folder that cannot be written, or a disk without room for the copy, is told as such,
    // naming the copy, before the copy begins.
    {
        vb::AtomicFile probe(to);
        probe.discard();
    }
    std::error_code ec;
    std::uintmax_t size = fs::file_size(vb::utf8Path(from), ec);
    if (ec) size = 0;
    if (const std::uintmax_t wal = fs::file_size(vb::utf8Path(from + "-wal"), ec); !ec) size += wal;
    const fs::space_info room = fs::space(vb::utf8Path(to).parent_path(), ec);
    if (!ec && room.available < size) vb::raiseWriteError(ENOSPC, to);
    dao::copyDatabaseFile(from, to);
}

}  // namespace

RestoreOutcome restoreRun(const RestoreRequest& rq, const QuestionSink& ask, const NoticeSink& notices,
                          const CaptionSink& caption) {
    RestoreOutcome out;
    if (rq.source.empty() || rq.source == "*.lzh" || rq.source == "*.txt") return out;
    out.ran = true;
    out.dest = rq.source;
    const std::string& appDir = rq.appDir;
    const std::string jobFolder = appDir + rq.jobId;
    const std::string liveDb = jobFolder + "/" + DatabaseFile;

    std::string label;
    Journal journal(appDir + RunJournalFile);
    bool prepared = false;
    bool committing = false;  // the change began putting things in place
    const auto undoStaging = [&] {
        if (!prepared) return;
        prepared = false;
        keepWorkCopies(journal, appDir);
        try {
            journal.undo();
        } catch (const std::exception&) {
        }
    };
    const auto refuse = [&](const std::string& text, Icon icon, const std::string& title) {
        undoStaging();
        tell(notices, {text, title, icon});
        return out;
    };
    if (!isJobLetter(rq.jobId)) return refuse("システムエラーです", Icon::Critical, ProgramTitle);

    const bool textDump = isTextRestoreName(rq.source);
    out.kind = textDump ? 0 : -1;
    bool cancelled = false;
    bool otherJob = false;
    std::string strangerMember;  // an old-format archive's member that is no part of such a backup
    bool noJobFolder = false;
    const auto workCopiesTaken = [&] { writeDownWorkCopies(journal, appDir); };

    const auto failure = runSteps(label, [&] {
        if (!fs::is_regular_file(vb::utf8Path(rq.source))) vb::raise(53, "File not found: " + rq.source);
        // Everything is built beside the live files first; a start that finds the journal
        // in this state removes what was staged.
        label = "リストア準備時エラー";
        // A change a stopped process left is recovered before the job folder is looked for (a
        // deleting backup stopped with the folder aside puts it back or finishes).
        recoverStopped(appDir, notices);
        if (!fs::is_directory(vb::utf8Path(jobFolder))) {
            noJobFolder = true;
            return;
        }
        const std::string unpack = appDir + ".RAVOSAFE.unpack";
        const std::string newFolder = jobFolder + ".restoring";
        const std::string stagedDb = liveDb + ".restoring";
        journal.staged = {unpack, newFolder, stagedDb};
        journal.notice = RestoreUndoneText;
        journal.finishedNotice = RestoreFinishedText;
        // Killed after the commit and before its end is told, the next start tells it.
        journal.keepsFinishedNotice = true;
        // What an earlier run left under these names goes, side files of a database too: a
        // stale log or journal beside a staged copy would be replayed into it. Only under this
        // run's journal: a run that another process starts meanwhile keeps what it stages.
        journal.save();
        tellFoundBySave(notices);
        prepared = true;
        for (const std::string& s : journal.staged)
            for (const char* side : {"", "-wal", "-shm", "-journal"}) Common::removeAll(s + side);
        RAVO_CRASH_POINT("restore: journal prepared");
        label.clear();

        if (textDump) {
            const DumpSummary summary = readDumpSummary(rq.source);
            if (dumpOfOtherJob(summary, rq.jobId)) {
                otherJob = true;
                return;
            }
            label = "データ復元時エラー";
            copyDatabase(liveDb, stagedDb);
            RAVO_CRASH_POINT("restore: database staged");
            reloadInto(rq.source, summary, stagedDb, appDir, caption, notices, out.comment, workCopiesTaken);
            label = "データ入替時エラー";
            journal.ops.clear();
            const auto held = holdWhole({liveDb});  // no other program has the job open
            emptyDatabase(journal, liveDb);
            journal.point = journal.ops.size();
            replaceDatabase(journal, stagedDb, liveDb);
            writeJobList(journal, appDir + JobListFile, rq.jobId, stagedDb);
            fillsFirst(journal);
            committing = true;
            journal.commit();
            prepared = false;
            return;
        }

        label = "アーカイブ展開時エラー";
        const std::vector<lha::Listed> listed = lha::listArchive(vb::utf8Path(rq.source));
        lha::extractArchive(vb::utf8Path(rq.source), vb::utf8Path(unpack));
        RAVO_CRASH_POINT("restore: archive unpacked");
        const std::string flag = unpack + "/" + FlagFile;
        if (Common::pathExists(flag)) {
            out.kind = 1;
            // The job's folder is replaced: a chosen file inside it would go with it.
            if (isInside(rq.source, jobFolder)) vb::raise(75, InJobFolderText);
            const std::vector<std::string> lines = rawLines(readBytes(flag));
            if (lines.empty() || lines[0] != rq.jobId) {
                otherJob = true;
                return;
            }
            label = "データ復元時エラー";
            makeFolder(newFolder);
            // An archive of the edited data alone holds the dump and nothing of the job's
            // other files: those the job has now stay, rather than go with the old folder.
            if (holdsDumpOnly(unpack + "/" + rq.jobId)) copyFolderOver(jobFolder, newFolder);
            // The archive's dump is read where it was unpacked rather than copied along: it has
            // no place in the job folder (one that came from the live folder goes below).
            const std::string unpackedJob = unpack + "/" + rq.jobId;
            const std::string archivedDump = unpackedJob + "/" + DumpFile;
            const bool dumpUnpacked = fs::is_regular_file(vb::utf8Path(archivedDump));
            if (fs::is_directory(vb::utf8Path(unpackedJob)))
                copyFolderOver(unpackedJob, newFolder, dumpUnpacked ? DumpFile : "");
            for (const char* sub : JobSubfolders) makeFolder(newFolder + "/" + sub);
            const std::string newDb = newFolder + "/" + DatabaseFile;
            // The current database file stays; the archive's dump refills it.
            if (Common::pathExists(liveDb)) copyDatabase(liveDb, newDb);
            else if (!Common::pathExists(newDb)) vb::raise(53, "File not found: " + liveDb);
            RAVO_CRASH_POINT("restore: job folder staged");
            const std::string stagedDump = newFolder + "/" + DumpFile;
            const std::string dump = dumpUnpacked ? archivedDump : stagedDump;
            const DumpSummary summary = readDumpSummary(dump);
            if (dumpOfOtherJob(summary, rq.jobId)) {
                otherJob = true;
                return;
            }
            reloadInto(dump, summary, newDb, appDir, caption, notices, out.comment, workCopiesTaken);
            removeFile(stagedDump);
            label = "データ入替時エラー";
            journal.ops.clear();
            const auto held = holdWhole({liveDb});  // no other program has the job open
            if (Common::pathExists(liveDb)) emptyDatabase(journal, liveDb);
            journal.point = journal.ops.size();
            replaceJobFolder(journal, newFolder, jobFolder);
            writeJobList(journal, appDir + JobListFile, rq.jobId, newDb);
            journal.cleanup.push_back(unpack);
            fillsFirst(journal);
            committing = true;
            journal.commit();
            prepared = false;
            return;
        }

        // An archive of the old format: every job is replaced by the archive's content. Its
        // members are checked before the question: only what such a backup holds is restored.
        out.kind = 2;
        if (const std::string stranger = oldFormatStranger(listed); !stranger.empty()) {
            strangerMember = stranger;
            return;
        }
        if (!ask || !ask({"指定したファイルは、旧バージョンのバックアップにより作成されました。\r"
                          "全てのジョブをリストアします。続行しますか？",
                          WindowCaption, Icon::Question})) {
            cancelled = true;
            return;
        }
        for (const char* l = JobLetters; *l; ++l)
            if (isInside(rq.source, appDir + std::string(1, *l))) vb::raise(75, InJobFolderText);
        label = "データ復元時エラー";
        // Every database the archive brings is checked before anything live is touched.
        for (const char* l = JobLetters; *l; ++l) {
            const std::string job(1, *l);
            const std::string db = unpack + "/" + job + "/" + DatabaseFile;
            if (Common::pathExists(db)) checkArchivedDatabase(db, job + "/" + DatabaseFile, "ジョブのフォルダ「" + job + "」");
        }
        const std::string master = appDir + DatabaseFile;
        const std::string stagedMaster = unpack + "/" + DatabaseFile;
        if (Common::pathExists(stagedMaster)) checkArchivedDatabase(stagedMaster, DatabaseFile, "マスタ");
        if (!Common::pathExists(stagedMaster)) {
            if (!Common::pathExists(master)) vb::raise(53, "File not found: " + master);
            copyDatabase(master, stagedMaster);
        }
        for (const char* s : {"-wal", "-shm"}) removeFile(stagedMaster + s);
        RAVO_CRASH_POINT("restore: master staged");
        const std::string oldDump = unpack + "/" + DumpFile;
        reloadInto(oldDump, readDumpSummary(oldDump), stagedMaster, appDir, caption, notices, out.comment, workCopiesTaken);

        label = "データ入替時エラー";
        journal.ops.clear();
        // No other program has a job or the master open.
        std::vector<std::string> live = {appDir + DatabaseFile};
        for (const char* l = JobLetters; *l; ++l) live.push_back(appDir + std::string(1, *l) + "/" + DatabaseFile);
        const auto held = holdWhole(live);
        // Every live database is emptied first, its content kept for an undo: from then on no
        // program can save into a job or the master, and a start finishes the change.
        for (const std::string& db : live)
            if (Common::pathExists(db)) emptyDatabase(journal, db);
        journal.point = journal.ops.size();
        // A job folder whose database the archive brings keeps its database file, which takes
        // the archive's content through the engine; any other job folder goes aside whole.
        const auto keepsDatabase = [&](const std::string& letter) {
            return Common::pathExists(appDir + letter + "/" + DatabaseFile) &&
                   Common::pathExists(unpack + "/" + letter + "/" + DatabaseFile);
        };
        for (const char* l = JobLetters; *l; ++l) {
            const std::string folder = appDir + std::string(1, *l);
            if (!Common::pathExists(folder) || keepsDatabase(std::string(1, *l))) continue;
            const std::string old = freeName(folder, ".deleted");
            journal.ops.push_back({JournalOp::Move, folder, old});
            journal.cleanup.push_back(old);
        }
        for (const char* file : {JobListFile, "JobSel.txt"}) {
            const std::string live = appDir + file;
            if (!Common::pathExists(live)) continue;
            const std::string old = freeName(live, ".deleted");
            journal.ops.push_back({JournalOp::Move, live, old});
            journal.cleanup.push_back(old);
        }
        std::vector<std::string> entries;
        for (const auto& e : fs::directory_iterator(vb::utf8Path(unpack))) entries.push_back(vb::utf8Text(e.path().filename()));
        std::sort(entries.begin(), entries.end());
        for (const std::string& name : entries) {
            const std::string target = appDir + name;
            const std::string staged = unpack + "/" + name;
            if (isInside(rq.source, target)) vb::raise(75, InJobFolderText);
            if (name == DatabaseFile) {
                replaceDatabase(journal, staged, target);
            } else if (name.size() == 1 && std::string(JobLetters).find(name[0]) != std::string::npos) {
                if (keepsDatabase(name)) replaceJobFolder(journal, staged, target);
                else journal.ops.push_back({JournalOp::Move, staged, target});  // the job folder was moved aside above
            } else if (name != JobListFile && name != "JobSel.txt") {
                replacePath(journal, staged, target);
            } else {
                journal.ops.push_back({JournalOp::Move, staged, target});
            }
        }
        journal.cleanup.push_back(unpack);
        fillsFirst(journal);
        committing = true;
        journal.commit();
        prepared = false;
    });

    if (noJobFolder) return refuse("システムエラーです", Icon::Critical, ProgramTitle);
    if (otherJob) return refuse(OtherJobText, Icon::Critical, WindowCaption);
    if (!strangerMember.empty())
        return refuse("指定したファイルには、旧バージョンのバックアップにないもの「" + strangerMember +
                          "」が入っています。\rリストアを中止します。",
                      Icon::Critical, WindowCaption);
    if (cancelled) {
        undoStaging();
        return out;
    }
    if (failure) {
        undoStaging();
        if (!failure->label.empty()) tell(notices, {failure->label, ProgramTitle, Icon::Exclamation});
        tell(notices, {std::to_string(failure->number) + " ：" + failure->description, ProgramTitle, Icon::Exclamation});
        // The data is as it was only where the change was undone (its journal gone with it); a
        // journal still there is finished or undone by the next start.
        const bool left = committing && Common::pathExists(journal.path());
        tell(notices, {left ? RestoreLeftText : KeptText, ProgramTitle, Icon::Exclamation});
        return out;
    }
    RAVO_CRASH_POINT("restore: put in place");
    out.ok = true;
    tell(notices, info(EndedText));
    if (out.kind == 2)
        tell(notices, info("旧バージョンのバックアップファイルから全ジョブをリストアしました。\r" + std::string(RestartText)));
    else
        tell(notices, info(RestartText));
    // Told: the words kept for a kill before this point go.
    Common::dropOwnNotices(appDir + RunJournalFile);
    try {
        touchFile(appDir + EndMarkerFile);
    } catch (const std::exception&) {
    }
    out.endProgram = true;
    return out;
}

bool recoverInterrupted(const std::string& appDir, std::vector<std::string>* told) {
    return Journal::recover(appDir + RunJournalFile, told);
}

}  // namespace backup
