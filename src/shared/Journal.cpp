#include "shared/Journal.h"
#include "vb/Utf8Path.h"

#include "shared/BackupFolder.h"
#include "shared/CrashPoint.h"
#include "shared/FirstStart.h"
#include "shared/KeptNotice.h"

#include "dao/Dao.h"
#include "dao/Hold.h"
#include "vb/AtomicFile.h"
#include "vb/Error.h"
#include "vb/LockFile.h"
#include "vb/TempSweep.h"
#include "win/FileLock.h"
#include "win/Profile.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string_view>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>

namespace Common {
namespace fs = std::filesystem;

namespace {

std::vector<std::string> fields(std::string line) {
    // (Blanks that pad a field to its width end the line.)
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    std::vector<std::string> f;
    std::string cur;
    for (char c : line) {
        if (c == ' ') {
            f.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    f.push_back(cur);
    return f;
}

// The state's name, padded to one width: with the count of done operations written at a fixed
// width too, the journal's progress takes the same bytes whatever it is, so that it can be
// written over the file in place where the disk has no room for a new copy (see saveProgress).
const char* stateName(Journal::State s) {
    switch (s) {
    case Journal::State::Prepare: return "prepare";
    case Journal::State::Commit: return "commit ";
    case Journal::State::Undo: return "undo   ";
    }
    return "prepare";
}

// The count of done operations at its fixed width.
std::string doneText(std::size_t done) {
    std::string n = std::to_string(done);
    return std::string(n.size() < 10 ? 10 - n.size() : 0, '0') + n;
}

// Whether the held database holds any table (an emptied one holds none).
bool holdsTables(dao::DatabaseHold& hold) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(hold.connection(), "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    long long n = 0;
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW) {
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) dao::raiseFileInUse(hold.path());
        vb::raise(3343, "Unrecognized database format '" + hold.path() + "'.");
    }
    return n > 0;
}

// Whether an operation can tell from the disk whether it ran, so that an undo may undo it
// even when the process stopped before its progress was written.
bool tellsFromDisk(const JournalOp& op) {
    switch (op.kind) {
    case JournalOp::Move:
    case JournalOp::RemoveFile:
    case JournalOp::WriteFile:
    case JournalOp::WriteIni:
    case JournalOp::EmptyDatabase:
    case JournalOp::FillDatabase: return true;
    case JournalOp::ClearMaster:
    case JournalOp::ReplaceDatabase: return false;
    }
    return false;
}

bool isInside(const fs::path& inner, const fs::path& outer) {
    const fs::path i = inner.lexically_normal(), o = outer.lexically_normal();
    auto a = i.begin(), b = o.begin();
    for (; b != o.end(); ++a, ++b) {
        if (b->empty()) continue;  // a trailing separator
        if (a == i.end() || *a != *b) return false;
    }
    return true;
}

// Removes path with everything in it but the files `keep` (and the folders holding them).
void removeAllBut(const fs::path& path, const std::vector<fs::path>& keep) {
    std::error_code ec;
    bool holds = false;
    for (const fs::path& k : keep) holds = holds || isInside(k, path);
    if (!holds) {
        fs::remove_all(path, ec);
        return;
    }
    for (const fs::path& k : keep)
        if (k.lexically_normal() == path.lexically_normal()) return;
    if (!fs::is_directory(fs::symlink_status(path, ec))) return;
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(path, ec)) entries.push_back(e.path());
    for (const fs::path& e : entries) removeAllBut(e, keep);
}

// The journal locks this process holds, by journal path: every Journal object of a path shares
// the one lock (a second open of the lock file would be refused it).
std::map<std::string, std::weak_ptr<win::FileLock>>& heldLocks() {
    static std::map<std::string, std::weak_ptr<win::FileLock>> locks;
    return locks;
}

// This process's lock of the journal at path, taken when not yet held. Not held when another
// live process holds it (heldElsewhere) or when the lock file cannot be made (error).
std::shared_ptr<win::FileLock> lockOf(const std::string& path) {
    auto& locks = heldLocks();
    if (auto held = locks[path].lock(); held && held->held()) return held;
    auto lock = std::make_shared<win::FileLock>(Journal::lockPath(path));
    if (lock->held()) locks[path] = lock;
    return lock;
}

// The bytes of a file the journal writes or puts back, or nothing when there is none.
std::optional<std::string> fileBytes(const std::string& path) { return readChangeFile(path, JournalSizeLimit, "ファイル"); }

// Whether a step needs the state it replaces recorded before it may be written down.
bool needsOldState(const JournalOp& op) { return op.kind == JournalOp::WriteFile || op.kind == JournalOp::WriteIni; }

// The journals of a program folder, in the order a start recovers them.
constexpr const char* FolderJournals[] = {FirstStartJournalFile, CatalogJournalFile, BackupJournalFile};

// The folder of a path, with its separator ("" for a bare name).
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Whether this process holds the journal at path (a change of its own stands there).
bool heldHere(const std::string& path) {
    const auto it = heldLocks().find(path);
    if (it == heldLocks().end()) return false;
    const std::shared_ptr<win::FileLock> held = it->second.lock();
    return held && held->held();
}

[[noreturn]] void refuseRunning(const std::string& journalPath) { vb::raise(3045, runningChangeText(journalPath)); }

// ---- Paths as a journal records them ----

// The journal's first line: 3 records paths relative to its folders with the mark of its backup
// root and the step begun there; 2 (the release before) the paths alone; 1 (an earlier release)
// wrote them whole.
constexpr const char* ChangeJournalHead = "RAVO-JOURNAL 3";
constexpr const char* RelativeChangeJournalHead = "RAVO-JOURNAL 2";
constexpr const char* EarlierChangeJournalHead = "RAVO-JOURNAL 1";

// Whether a field of a step of kind k names a file (the others hold bytes, ini names and values).
bool namesPath(JournalOp::Kind k, const std::string JournalOp::*f) {
    switch (k) {
    case JournalOp::Move:
    case JournalOp::FillDatabase: return f == &JournalOp::a || f == &JournalOp::b;
    case JournalOp::RemoveFile:
    case JournalOp::WriteFile:
    case JournalOp::WriteIni:
    case JournalOp::ClearMaster: return f == &JournalOp::a;
    case JournalOp::ReplaceDatabase:
    case JournalOp::EmptyDatabase: return f == &JournalOp::a || f == &JournalOp::b || f == &JournalOp::c;
    }
    return false;
}

// The folders a journal's paths are recorded against: its program folder (the folder it lies
// in) and that folder's backup root (the parent folder's VandrelBackUp), each with its separator.
struct Roots {
    std::string prog, backup;
};

std::string backupRootOf(const std::string& prog) {
    if (prog.size() < 2) return {};
    const std::string folder = prog.substr(0, prog.size() - 1);
    const std::size_t slash = folder.find_last_of("/\\");
    if (slash == std::string::npos) return {};
    return folder.substr(0, slash + 1) + "VandrelBackUp/";
}

Roots rootsOf(const std::string& journalPath) {
    Roots r;
    r.prog = folderOf(journalPath);
    r.backup = backupRootOf(r.prog);
    return r;
}

bool startsWith(const std::string& s, const std::string& head) {
    return !head.empty() && s.size() > head.size() && s.compare(0, head.size(), head) == 0;
}

// The recorded form of a path: "P" and the rest below the program folder, "B" and the rest
// below the backup root, or (where allowed: a file chosen outside the folder) "X" and the path
// as it is. Empty stays empty.
// A path's tag and its rest, put together by appending (GCC's -O3 finds a false overlap in a
// one-character literal added to a string).
std::string tagged(char tag, std::string_view rest) {
    std::string t;
    t.reserve(rest.size() + 1);
    t += tag;
    t.append(rest);
    return t;
}

std::string recordedPath(const Roots& r, const std::string& p, bool outsideAllowed, const std::string& journal) {
    if (p.empty()) return p;
    if (startsWith(p, r.prog) && namesBelowFolder(p.substr(r.prog.size())))
        return tagged('P', std::string_view(p).substr(r.prog.size()));
    if (startsWith(p, r.backup) && namesBelowFolder(p.substr(r.backup.size())))
        return tagged('B', std::string_view(p).substr(r.backup.size()));
    if (outsideAllowed) {
        // Whole, as a later process (another working folder) finds it.
        std::error_code ec;
        const fs::path whole = fs::absolute(vb::utf8Path(p), ec);
        return tagged('X', ec ? p : vb::utf8Text(whole));
    }
    vb::raise(5, "The journal '" + journal + "' cannot name '" + p + "', which lies outside its program folder");
}

bool isAbsolute(const std::string& p) {
    return !p.empty() && (p[0] == '/' || p[0] == '\\' || (p.size() > 2 && p[1] == ':'));
}

// The words of a journal that is not this folder's: it is named and never acted on.
[[noreturn]] void refuseForeign(const std::string& journal, const std::string& named) {
    throw JournalStop(75, "中断していた変更の記録「" + journal + "」は、このプログラムフォルダの外（「" + named +
                              "」）を指しているため、完了させることも元に戻すこともしません。");
}

// The folder a journal of an earlier release was written in: the folders its paths share (a
// backup root's paths apart), "" when they share none.
std::string earlierFolder(const std::vector<std::string>& paths) {
    std::vector<std::string> common;
    bool first = true;
    for (const std::string& p : paths) {
        if (p.find("/VandrelBackUp/") != std::string::npos || p.find("\\VandrelBackUp\\") != std::string::npos) continue;
        std::vector<std::string> parts;
        std::size_t start = 0;
        for (std::size_t sep = p.find_first_of("/\\"); sep != std::string::npos; sep = p.find_first_of("/\\", start)) {
            parts.push_back(p.substr(start, sep + 1 - start));
            start = sep + 1;
        }
        if (first) {
            common = parts;
            first = false;
            continue;
        }
        std::size_t n = 0;
        while (n < common.size() && n < parts.size() && common[n] == parts[n]) ++n;
        common.resize(n);
    }
    std::string folder;
    for (const std::string& c : common) folder += c;
    return folder.size() > 1 ? folder : std::string();
}

// The words of a journal of an earlier release written in another folder: it is carried out
// where it was written, under the folder's earlier name.
[[noreturn]] void refuseEarlierElsewhere(const std::string& journal, const std::string& folder) {
    if (pathExists(folder))
        throw JournalStop(75, "中断していた変更の記録「" + journal + "」は、以前のリリースが別のプログラムフォルダ「" + folder +
                                  "」で書いたものです。変更の記録は残してあり、「" + folder +
                                  "」のプログラムで起動すると、そちらで続きを行います。このフォルダのジョブは変更していません。");
    throw JournalStop(75, "中断していた変更の記録「" + journal + "」は、以前のリリースがプログラムフォルダの名前が「" + folder +
                              "」だったときに書いたものです。変更の記録は残してあり、プログラムフォルダの名前を「" + folder +
                              "」に戻して起動すると続きを行います。");
}

// The marks in the backup root that the journal at journalPath holds go (it has none on the
// disk, or is about to make a new one).
void removeLeftMarks(const std::string& journalPath) { removeLeftBackupMarks(journalPath, rootsOf(journalPath).backup); }

// The words of a step whose file is not where the journal says.
[[noreturn]] void refuseMissing(const std::string& journal, const std::string& missing) {
    throw JournalStop(76, "中断していた変更の続きに必要な「" + missing + "」が見つからないため、続きを行えませんでした。"
                          "変更の記録「" + journal + "」は残してあり、「" + missing +
                          "」が見つかる状態で起動すると続きを行います。");
}

// A recorded path resolved against the folder the journal lies in.
std::string resolvedPath(const Roots& r, const std::string& recorded, bool outsideAllowed, const std::string& journal) {
    if (recorded.empty()) return recorded;
    const std::string rest = recorded.substr(1);
    if (recorded[0] == 'P' && !r.prog.empty() && namesBelowFolder(rest)) return r.prog + rest;
    if (recorded[0] == 'B' && !r.backup.empty() && namesBelowFolder(rest)) return r.backup + rest;
    if (recorded[0] == 'X' && outsideAllowed && isAbsolute(rest)) return rest;
    refuseForeign(journal, recorded[0] == 'P' || recorded[0] == 'B' || recorded[0] == 'X' ? rest : recorded);
}

bool sameFolder(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ec;
    return fs::equivalent(vb::utf8Path(a), vb::utf8Path(b), ec) && !ec;
}

// The roots that a journal of an earlier release (its paths written whole) was written under,
// when they are those of the folder it lies in now: the same text, or the same folders by
// another path (a link). Nothing when a path lies elsewhere.
std::optional<Roots> earlierRoots(const std::vector<std::string>& paths, const Roots& here) {
    const auto fits = [&](const Roots& r) {
        for (const std::string& p : paths) {
            const bool inProg = startsWith(p, r.prog) && namesBelowFolder(p.substr(r.prog.size()));
            const bool inBackup = startsWith(p, r.backup) && namesBelowFolder(p.substr(r.backup.size()));
            if (!inProg && !inBackup) return false;
        }
        return true;
    };
    if (fits(here)) return here;
    // The folder the paths were written under, found among their folders by what it is.
    std::set<std::string> tried;
    for (const std::string& p : paths) {
        for (std::size_t slash = p.find_first_of("/\\", 1); slash != std::string::npos;
             slash = p.find_first_of("/\\", slash + 1)) {
            const std::string folder = p.substr(0, slash + 1);
            if (!tried.insert(folder).second) continue;
            Roots r;
            if (sameFolder(folder, here.prog)) {
                r.prog = folder;
                r.backup = backupRootOf(folder);
                // The backup root goes with the folder's parent: the same one, or none named.
                bool backupNamed = false;
                for (const std::string& q : paths) backupNamed = backupNamed || startsWith(q, r.backup);
                if (backupNamed && !sameFolder(r.backup, here.backup)) return std::nullopt;
            } else if (!here.backup.empty() && sameFolder(folder, here.backup)) {
                r.backup = folder;
            } else {
                continue;
            }
            if (fits(r)) return r;
        }
    }
    return std::nullopt;
}

// What the first saves of changes found left and recovered, until taken.
std::vector<std::string>& toldBySave() {
    static std::vector<std::string> told;
    return told;
}

// An ini file that could not be written: the profile functions say no more, so its bytes are
// written again as they stand, which meets the same refusal and tells it in the standard texts
// (a full disk, a file or folder that cannot be written), naming the file.
[[noreturn]] void raiseIniWriteError(const std::string& ini) {
    std::optional<std::string> now;
    try {
        now = fileBytes(ini);
    } catch (const vb::Error&) {
        vb::raiseWriteError(EACCES, ini);
    }
    vb::replaceFile(ini, now ? *now : std::string());
    if (!now) removeAll(ini);
    vb::raiseWriteError(EIO, ini);
}

}  // namespace

bool namesBelowFolder(const std::string& rest) {
    if (rest.empty() || rest[0] == '/' || rest[0] == '\\' || rest.find(':') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= rest.size()) {
        std::size_t end = rest.find_first_of("/\\", start);
        if (end == std::string::npos) end = rest.size();
        const std::string part = rest.substr(start, end - start);
        if (part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string runningChangeText(const std::string& journalPath) {
    const std::string name = journalPath.substr(folderOf(journalPath).size());
    if (name == BackupJournalFile)
        return "このプログラムフォルダでは、別のバックアップまたはリストアを実行中です。終了してから、やり直してください。";
    if (name == CatalogJournalFile)
        return "このプログラムフォルダでは、ジョブの登録・変更、ジョブのフォルダの作成、またはジョブの自動バックアップを"
               "実行中です。終了してから、やり直してください。";
    if (isOwedJournalName(name)) return owedRunningText();
    if (name == FirstStartJournalFile)
        return "このプログラムフォルダでは、初回起動の処理を実行中です。終了してから、やり直してください。";
    return "Could not use '" + journalPath + "'; file already in use.";
}

void recoverBeforeChange(const std::string& appDir, std::vector<std::string>* told) {
    if (!told) told = &toldBySave();
    // What earlier recoveries kept and nobody has shown yet is told first.
    takeKeptNotices(appDir, *told);
    // Steps owed to the backup root (older than any journal of the folder: every change's first
    // write passes here) first, so that a mark they wait for is not taken for one left.
    for (const std::string& owedPath : owedJournals(appDir)) {
        if (heldHere(owedPath)) continue;
        if (Journal::recoverIfHot(owedPath, told) == Journal::Recovery::Running) refuseRunning(owedPath);
    }
    for (const char* file : FolderJournals) {
        const std::string path = appDir + file;
        if (heldHere(path)) continue;  // this process's own change
        if (Journal::recoverIfHot(path, told) == Journal::Recovery::Running) refuseRunning(path);
    }
}

std::vector<std::string> Journal::takeToldBySave() {
    std::vector<std::string> told;
    told.swap(toldBySave());
    return told;
}

JournalOp JournalOp::writeFile(const std::string& path, std::string bytes) {
    JournalOp op;
    op.kind = WriteFile;
    op.a = path;
    op.b = std::move(bytes);
    if (std::optional<std::string> old = fileBytes(path)) {
        op.c = std::move(*old);
        op.hasOld = true;
    }
    op.oldRecorded = true;
    return op;
}

JournalOp JournalOp::writeIni(const std::string& iniFile, const std::string& section, const std::string& key,
                              const std::string& value) {
    JournalOp op;
    op.kind = WriteIni;
    op.a = iniFile;
    op.b = section;
    op.c = key;
    op.d = value;
    // A default no value can hold tells a key that is not there.
    const std::string absent = "\x01";
    const std::string old = win::GetPrivateProfileString(section, key, absent, 4096, iniFile);
    if (old != absent) {
        op.e = old;
        op.hasOld = true;
    }
    op.oldRecorded = true;
    return op;
}

bool pathExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(vb::utf8Path(path), ec));
}

void removeAll(const std::string& path) noexcept {
    std::error_code ec;
    fs::remove_all(vb::utf8Path(path), ec);
}

void renamePath(const std::string& from, const std::string& to) {
    if (!pathExists(from)) vb::raise(76);
    if (pathExists(to)) vb::raise(58);
    std::error_code ec;
    fs::rename(vb::utf8Path(from), vb::utf8Path(to), ec);
    if (!ec) return;
    // The refusal is told by its real cause, in the standard texts: what was to be moved gone
    // meanwhile (moved or removed by another program) or the target's folder missing as a path
    // not found, the target taken meanwhile as 58, a full disk as 61, a folder that cannot be
    // written as read-only, anything else as a failed write, each naming the path concerned.
    if (!pathExists(from)) vb::raise(76, "Path not found: '" + from + "'.");
    const fs::path parent = vb::utf8Path(to).parent_path();
    std::error_code pec;
    if (!parent.empty() && !fs::is_directory(parent, pec)) vb::raise(76, "Path not found: '" + vb::utf8Text(parent) + "'.");
    if (ec.value() == EEXIST || ec.value() == ENOTEMPTY) vb::raise(58);
    vb::raiseWriteError(ec.value(), from);
}

bool removeHeldDatabase(const std::string& path) {
    if (!pathExists(path)) return true;
    std::unique_ptr<dao::DatabaseHold> own;
    try {
        dao::DatabaseHold& hold = dao::wholeHold(path, own);
        (void)hold;
        // No other program has the file open while it is held: it goes while the hold stands,
        // and its side files after it (the hold's end leaves the names alone then).
        std::error_code ec;
        if (!fs::remove(vb::utf8Path(path), ec) || ec) return false;
        for (const char* side : {"-wal", "-shm", "-journal"}) removeAll(path + side);
        return true;
    } catch (const vb::Error&) {
        return false;
    }
}

void copyDatabaseAtomically(const std::string& from, const std::string& to) {
    // The copy is written under a temporary of this process's own (pid and count), which the
    // start's sweep removes once this process has gone; nothing else beside `to` is touched, so
    // that another process's copy to the same file keeps its temporary.
    dao::copyDatabaseFile(from, to);
}

void Journal::takeLock() {
    if (lock_ && lock_->held()) return;
    std::shared_ptr<win::FileLock> lock = lockOf(path_);
    if (lock->heldElsewhere()) dao::raiseFileInUse(path_);  // a change of another program runs
    // A file system without locks cannot keep other programs off the change: told as such.
    if (!lock->held() && vb::locksUnavailable(lock->error()))
        vb::raise(3050, "Could not lock files in '" + folderOf(path_) + "': its file system provides no file locks.");
    // A folder where the lock file cannot be made cannot take the journal either: told naming it.
    if (!lock->held()) vb::raiseWriteError(lock->error() ? lock->error() : EACCES, path_);
    lock_ = lock;
}

void Journal::save() {
    // (A journal read back from the disk is written again as it stands: one of an earlier
    // release may hold such steps, which its undo leaves alone.)
    for (const JournalOp& op : ops)
        if (!readBack_ && needsOldState(op) && !op.oldRecorded)
            vb::raise(5, "A step of the journal '" + path_ + "' lacks the state it replaces ('" + op.a + "')");
    // A change's first write: what processes left in the folder is recovered first, and never
    // written over.
    if (!readBack_ && !heldHere(path_)) enter();
    // The lock first: from the first step on, no other process takes the journal for one whose
    // owner has gone.
    takeLock();
    // The backup root's mark before the journal first names the root: a journal never names a
    // root that does not hold its mark.
    if (!readBack_ && !earlierRelease_ && backupMark_.empty() && namesBackup()) makeMark();
    vb::replaceFile(path_, text());
    written_ = true;
}

void Journal::enter() {
    std::vector<std::string> told;
    const std::string folder = folderOf(path_);
    bool folderJournal = false;
    for (const char* file : FolderJournals) folderJournal = folderJournal || folder + file == path_;
    for (int round = 0;; ++round) {
        recoverBeforeChange(folder, &told);
        if (!folderJournal && recoverIfHot(path_, &told) == Recovery::Running) refuseRunning(path_);
        takeLock();
        if (!pathExists(path_)) break;
        // A journal whose owner ended between the look and the lock: recovered under the lock
        // (which its end lets go), then the lock is taken again.
        if (round == 3) refuseRunning(path_);
        recoverIfHot(path_, &told);
    }
    toldBySave().insert(toldBySave().end(), told.begin(), told.end());
}

std::string Journal::text() const {
    // Every path relative to the journal's own folders (see Journal.h).
    const Roots roots = rootsOf(path_);
    const auto rec = [&](const std::string& p) { return hexOfBytes(recordedPath(roots, p, false, path_)); };
    const auto field = [&](const JournalOp& op, const std::string JournalOp::*f) {
        return namesPath(op.kind, f) ? rec(op.*f) : hexOfBytes(op.*f);
    };
    std::ostringstream o;
    // A journal of the release before is written back as it was read (no mark, no step begun).
    o << (earlierRelease_ ? RelativeChangeJournalHead : ChangeJournalHead) << "\n";
    o << "state " << stateName(state) << "\n";
    o << "done " << doneText(done) << "\n";
    if (!earlierRelease_) {
        o << "begun " << doneText(backupStep_) << "\n";
        if (!backupMark_.empty()) o << "mark " << backupMark_ << "\n";
        if (!backupRootId_.empty()) o << "root " << hexOfBytes(backupRootId_) << "\n";
        if (owed()) o << "holder " << hexOfBytes(holderName_) << "\n";
    }
    for (const auto& s : staged) o << "staged " << rec(s) << "\n";
    for (const auto& op : ops)
        o << "op " << static_cast<int>(op.kind) << ' ' << field(op, &JournalOp::a) << ' ' << field(op, &JournalOp::b)
          << ' ' << field(op, &JournalOp::c) << ' ' << field(op, &JournalOp::d) << ' ' << field(op, &JournalOp::e)
          << ' ' << (op.hasOld ? 1 : 0) << ' ' << (op.oldRecorded ? 1 : 0) << "\n";
    for (const auto& s : cleanup) o << "cleanup " << rec(s) << "\n";
    for (const auto& s : drop) o << "drop " << rec(s) << "\n";
    if (point) o << "point " << point << "\n";
    if (!notice.empty()) o << "notice " << hexOfBytes(notice) << "\n";
    // (A file chosen outside the folder is swept as it is named.)
    for (const auto& s : sweep) o << "sweep " << hexOfBytes(recordedPath(roots, s, true, path_)) << "\n";
    if (!finishedNotice.empty()) o << "finished " << hexOfBytes(finishedNotice) << "\n";
    o << "end\n";
    return o.str();
}

void Journal::saveProgress() {
    try {
        save();
        return;
    } catch (const vb::Error&) {
        // A disk without room for a new copy of the journal: the progress (state and count,
        // at their fixed widths) is written over the file in place, which takes no new block,
        // when the file on the disk is this journal in every other byte.
        if (!writeProgressInPlace()) throw;
    }
}

bool Journal::writeProgressInPlace() const {
    if (!lock_ || !lock_->held()) return false;
    const std::string want = text();
    const std::optional<std::string> now = fileBytes(path_);
    if (!now || now->size() != want.size()) return false;
    // The header (up to the end of the count's line, or of the step begun in the backup root)
    // is all that may differ.
    std::size_t header = 0;
    for (int lines = 0; lines < (earlierRelease_ ? 3 : 4); ++lines) {
        header = want.find('\n', header);
        if (header == std::string::npos) return false;
        ++header;
    }
    if (now->compare(header, std::string::npos, want, header, std::string::npos) != 0) return false;
    if (now->compare(0, header, want, 0, header) == 0) return true;
#ifdef _WIN32
    return false;
#else
    const int fd = ::open(vb::utf8Path(path_).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::pwrite(fd, want.data(), header, 0) == static_cast<ssize_t>(header) && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
#endif
}

std::optional<Journal> Journal::load(const std::string& path) {
    // (Never waited on: a journal that is no regular file of a journal's size is refused in words.)
    const std::optional<std::string> bytes = readChangeFile(path, JournalSizeLimit, "中断していた変更の記録");
    if (!bytes) return std::nullopt;
    return read(path, *bytes);
}

namespace {

// A number of a journal: decimal digits only (no sign, blank, point or anything else), at most
// max; nothing for anything else, whatever its length.
std::optional<std::size_t> journalNumber(const std::string& text, std::size_t max) {
    if (text.empty() || text.size() > 20) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    unsigned long long v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v > max) return std::nullopt;
    return static_cast<std::size_t>(v);
}

// A value as the words of a damaged journal show it: short printable text as it stands, else
// nothing (the line and its key say where).
std::string shownValue(const std::string& v) {
    if (v.empty()) return "（空）";
    if (v.size() > 40) return std::string();
    for (unsigned char c : v)
        if (c < 0x21 || c > 0x7e) return std::string();
    return "「" + v + "」";
}

}  // namespace

std::string damagedJournalText(const std::string& journal, std::size_t line, const std::string& what) {
    const std::string where = line > 0 ? std::to_string(line) + " 行目：" : std::string();
    return "中断していた変更の記録「" + journal + "」は壊れている（" + where + what +
           "）ため、読み込みませんでした。ジョブとバックアップフォルダには何もしていません。「" + journal +
           "」は残してあります。ジョブとそのバックアップを確かめたうえで、「" + journal +
           "」をこのフォルダの外へ移してください（移すまで、このフォルダでの起動と変更は行いません）。";
}

Journal Journal::read(const std::string& path, const std::string& bytes) {
    Journal j(path);
    j.readBack_ = true;
    // Every line is one the journal's version writes, each single one at most once, every number
    // whole and in range: anything else refuses the journal as damaged, naming the line, before
    // anything is acted on.
    std::size_t lineNo = 0;
    const auto damaged = [&](const std::string& what) -> void {
        throw JournalStop(75, damagedJournalText(path, lineNo, what));
    };
    const auto hexValue = [&](const std::string& key, const std::string& hex) {
        try {
            return bytesOfHex(hex);
        } catch (const vb::Error&) {
            damaged("「" + key + "」の値が16進の文字列ではない");
        }
        return std::string();
    };
    int version = 0;  // 0 until the head is read
    bool end = false;
    std::set<std::string> seen;
    // Numbers whose range depends on the steps read after them: (line, key, value).
    struct Pending {
        std::size_t line;
        std::string key, value;
    };
    std::vector<Pending> counts;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t stop = bytes.find('\n', start);
        if (stop == std::string::npos) stop = bytes.size();
        const std::string line = bytes.substr(start, stop - start);
        start = stop + 1;
        ++lineNo;
        const auto f = fields(line);
        const std::string& key = f[0];
        if (lineNo == 1) {
            if (f.size() == 2 && key == "RAVO-JOURNAL" && (f[1] == "1" || f[1] == "2" || f[1] == "3"))
                version = f[1][0] - '0';
            else
                damaged("先頭の行が変更の記録の見出し（RAVO-JOURNAL 1、2、3）ではない");
            continue;
        }
        if (end) damaged("「end」の行の後にも行がある");
        const bool single = key == "state" || key == "done" || key == "begun" || key == "mark" || key == "root" ||
                            key == "holder" || key == "point" || key == "notice" || key == "finished" || key == "end";
        const bool listed = key == "staged" || key == "cleanup" || key == "drop" || key == "sweep" || key == "op";
        if (!single && !listed) {
            const std::string shown = shownValue(key);
            damaged("記録にない種類の行" + (shown == "（空）" ? "（空の行）" : shown));
        }
        // The backup folder's lines came with version 3.
        if (version < 3 && (key == "begun" || key == "mark" || key == "root" || key == "holder"))
            damaged("「" + key + "」の行は RAVO-JOURNAL " + std::to_string(version) + " の記録にはない");
        if (single && !seen.insert(key).second) damaged("「" + key + "」の行が二つある");
        const std::size_t want = key == "end" ? 1 : key == "op" ? 9 : 2;
        // (An early journal of the first version wrote steps without the record of their old state.)
        if (f.size() != want && !(key == "op" && version == 1 && f.size() == 8))
            damaged("「" + key + "」の行の欄の数が合わない");
        if (key == "end") {
            end = true;
        } else if (key == "state") {
            if (f[1] == "prepare")
                j.state = State::Prepare;
            else if (f[1] == "commit")
                j.state = State::Commit;
            else if (f[1] == "undo")
                j.state = State::Undo;
            else
                damaged("「state」の値" + shownValue(f[1]) + "が prepare、commit、undo のどれでもない");
        } else if (key == "done" || key == "begun" || key == "point") {
            counts.push_back({lineNo, key, f[1]});
        } else if (key == "mark") {
            bool hex = f[1].size() <= 64;
            for (char c : f[1]) hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
            if (!hex) damaged("「mark」の値" + shownValue(f[1]) + "が変更の印の番号ではない");
            j.backupMark_ = f[1];
        } else if (key == "root") {
            j.backupRootId_ = hexValue(key, f[1]);
        } else if (key == "holder") {
            j.holderName_ = hexValue(key, f[1]);
            if (j.holderName_.empty() || j.holderName_ == "." || j.holderName_ == ".." ||
                j.holderName_.find_first_of("/\\") != std::string::npos)
                damaged("「holder」の値がこのフォルダの変更の記録の名前ではない");
        } else if (key == "staged") {
            j.staged.push_back(hexValue(key, f[1]));
        } else if (key == "cleanup") {
            j.cleanup.push_back(hexValue(key, f[1]));
        } else if (key == "drop") {
            j.drop.push_back(hexValue(key, f[1]));
        } else if (key == "notice") {
            j.notice = hexValue(key, f[1]);
        } else if (key == "sweep") {
            j.sweep.push_back(hexValue(key, f[1]));
        } else if (key == "finished") {
            j.finishedNotice = hexValue(key, f[1]);
        } else if (key == "op") {
            JournalOp op;
            const std::optional<std::size_t> kind = journalNumber(f[1], JournalOp::FillDatabase);
            if (!kind)
                damaged("「op」の手順の種類" + shownValue(f[1]) + "が 0 から " + std::to_string(JournalOp::FillDatabase) +
                        " までの数ではない");
            op.kind = static_cast<JournalOp::Kind>(*kind);
            op.a = hexValue(key, f[2]);
            op.b = hexValue(key, f[3]);
            op.c = hexValue(key, f[4]);
            op.d = hexValue(key, f[5]);
            op.e = hexValue(key, f[6]);
            const auto flag = [&](const std::string& v) {
                if (v != "0" && v != "1") damaged("「op」の値" + shownValue(v) + "が 0 か 1 ではない");
                return v == "1";
            };
            op.hasOld = flag(f[7]);
            // A journal of an earlier release recorded no old state where it wrote none.
            op.oldRecorded = f.size() == 9 ? flag(f[8]) : op.hasOld;
            j.ops.push_back(std::move(op));
        }
    }
    if (version == 0) {
        lineNo = 0;
        damaged("空のファイル");
    }
    if (!end) {
        lineNo = 0;
        damaged("最後の「end」の行がなく、途中で切れている");
    }
    for (const char* required : {"state", "done"})
        if (!seen.count(required)) {
            lineNo = 0;
            damaged(std::string("「") + required + "」の行がない");
        }
    if (version == 3 && !seen.count("begun")) {
        lineNo = 0;
        damaged("「begun」の行がない");
    }
    // The counts against the steps read: done and the step begun at most the number of steps (the
    // step begun also the mark of a backup folder left to itself), the point at most one past it.
    const std::size_t n = j.ops.size();
    for (const Pending& c : counts) {
        lineNo = c.line;
        const std::size_t max = c.key == "point" ? n + 1 : c.key == "begun" ? LeftAlone : n;
        const std::optional<std::size_t> v = journalNumber(c.value, max);
        if (!v || (c.key == "begun" && *v > n && *v != LeftAlone))
            damaged("「" + c.key + "」の値" + shownValue(c.value) + "が 0 から " + std::to_string(c.key == "point" ? n + 1 : n) +
                    " までの数ではない");
        (c.key == "done" ? j.done : c.key == "begun" ? j.backupStep_ : j.point) = *v;
    }
    j.earlierRelease_ = version < 3;
    const bool earlier = version == 1;

    // The paths, resolved against the folder the journal lies in (see Journal.h).
    const Roots here = rootsOf(path);
    std::vector<std::string*> named;  // every path but the swept ones
    for (auto* list : {&j.staged, &j.cleanup, &j.drop})
        for (auto& s : *list)
            if (!s.empty()) named.push_back(&s);
    for (auto& op : j.ops)
        for (std::string JournalOp::*f : {&JournalOp::a, &JournalOp::b, &JournalOp::c, &JournalOp::d, &JournalOp::e})
            if (namesPath(op.kind, f) && !(op.*f).empty()) named.push_back(&(op.*f));
    if (earlier) {
        // Written whole: acted on only where they are this folder's paths.
        std::vector<std::string> paths;
        for (const std::string* p : named) paths.push_back(*p);
        const std::optional<Roots> then = earlierRoots(paths, here);
        if (!then) {
            // Written in another folder (this one under its earlier name, or another one): named
            // with that folder, where a start carries it out.
            const std::string folder = earlierFolder(paths);
            if (!folder.empty() && !sameFolder(folder, here.prog)) refuseEarlierElsewhere(path, folder);
            for (const std::string& p : paths)
                if (!startsWith(p, here.prog) && !startsWith(p, here.backup)) refuseForeign(path, p);
            refuseForeign(path, path);
        }
        for (std::string* p : named)
            *p = startsWith(*p, then->prog) ? here.prog + p->substr(then->prog.size())
                                            : here.backup + p->substr(then->backup.size());
    } else {
        for (std::string* p : named) *p = resolvedPath(here, *p, false, path);
        for (auto& s : j.sweep) s = resolvedPath(here, s, true, path);
    }
    for (const auto& op : j.ops)
        for (const std::string JournalOp::*f : {&JournalOp::a, &JournalOp::b, &JournalOp::c})
            if (namesPath(op.kind, f) && startsWith(op.*f, here.backup)) j.namesBackupRoot_ = true;
    j.recordedBeforeMade_ = j.state == State::Prepare;
    return j;
}

void Journal::requireFound(const std::string& path) const {
    if (!pathExists(path)) refuseMissing(path_, path);
}

void Journal::requireFolder(const std::string& path) const {
    const std::string folder = folderOf(path);
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(vb::utf8Path(folder), ec)) refuseMissing(path_, folder);
}

// ---- The backup root as the change's own ----

bool Journal::inBackup(const std::string& p) const {
    const std::string root = rootsOf(path_).backup;
    return !root.empty() && startsWith(p, root);
}

bool Journal::inBackup(const JournalOp& op) const {
    for (const std::string JournalOp::*f : {&JournalOp::a, &JournalOp::b, &JournalOp::c})
        if (namesPath(op.kind, f) && inBackup(op.*f)) return true;
    return false;
}

std::string Journal::backupRoot() const { return rootsOf(path_).backup; }

bool Journal::namesBackup() const {
    for (const auto* list : {&staged, &cleanup, &drop, &sweep})
        for (const std::string& p : *list)
            if (inBackup(p)) return true;
    for (const JournalOp& op : ops)
        if (inBackup(op)) return true;
    return false;
}

std::string Journal::markPath() const { return backupMarkPath(rootsOf(path_).backup, backupMark_); }

void Journal::makeMark() {
    // A mark this journal's earlier change left (killed between writing its mark and its
    // journal) goes: that change left nothing else, and this journal is the only one of its name.
    removeLeftMarks(path_);
    const std::string root = rootsOf(path_).backup;
    backupMark_ = newBackupMarkId();
    backupRootId_ = folderIdentity(root);
    writeBackupMark(markPath(), path_);
    markHeld_ = true;
}

// Whether the change as recorded has anything left to do in its backup root, finished or undone
// from where it stands (what it names there, whether or not the root found holds it: the mark
// outlives the journal, so a journal whose mark is gone was never done with its root).
bool Journal::backupLeft() const {
    const auto names = [&](const std::vector<std::string>& list) {
        for (const std::string& p : list)
            if (inBackup(p)) return true;
        return false;
    };
    if (state == State::Commit && done >= point) {
        for (std::size_t i = done; i < ops.size(); ++i)
            if (inBackup(ops[i])) return true;
        return names(cleanup) || names(drop) || names(sweep);
    }
    for (std::size_t i = 0; i < done; ++i)
        if (inBackup(ops[i])) return true;
    if (state == State::Commit && done < ops.size() && inBackup(ops[done])) return true;
    return names(staged) || names(sweep);
}

void Journal::leaveBackup(const std::string& words) {
    backupWords_ = words;
    backupStep_ = LeftAlone;
    // Recorded before anything else is done: a later recovery of this journal leaves it too.
    saveProgress();
}

bool Journal::claimBackup() {
    if (earlierRelease_ || leavesBackup() || !namesBackup()) return true;
    const std::string root = rootsOf(path_).backup;
    const bool left = backupLeft();
    const std::string origin = owed() ? folderOf(path_) + holderName_ : path_;
    const BackupClaimFound found = claimBackupFolder(root, backupMark_, backupRootId_, path_, origin);
    switch (found.claim) {
    case BackupClaim::Own: markHeld_ = true; return true;
    case BackupClaim::Missing:
        // Steps owed to a backup root wait until the folder stands beside it again.
        if (owed()) return false;
        // A folder reached where its parent holds no backup root (another mount point): it
        // stops here, untouched, and a start that reaches the root goes on.
        if (left) refuseMissing(path_, root);
        return true;
    case BackupClaim::NotItsFolder:
        if (owed()) return false;
        // The root beside is not the change's: what is left to do in its own stays owed to it.
        if (left) leaveBackup(backupOwedText(path_, root, oweBackup(), found.home));
        return true;
    case BackupClaim::Done:
        if (left) leaveBackup(backupNotMarkedText(path_, root));
        return true;
    case BackupClaim::HeldElsewhere:
        if (left) leaveBackup(backupHeldElsewhereText(path_, root, found.holder));
        return true;
    }
    return true;
}

bool Journal::backupStepFits(std::size_t i, bool forward) const {
    const JournalOp& op = ops[i];
    if (op.kind != JournalOp::Move) return true;
    const bool a = pathExists(op.a), b = pathExists(op.b);
    const bool before = a && !b, after = !a && b;
    // The step begun last (or, in a journal that records a step done before making it, the last
    // one recorded) may have run or not.
    const bool unsure = backupStep_ == i + 1 || (recordedBeforeMade_ && i + 1 == done);
    return forward ? before || (unsure && after) : after || (unsure && before);
}

bool Journal::beginBackupStep(std::size_t i, bool forward) {
    if (leavesBackup()) return false;
    if (earlierRelease_) return true;
    if (readBack_ && !backupStepFits(i, forward)) {
        // Names not as the journal's progress leaves them (another process or a copy acted on the
        // root meanwhile): neither done nor undone here, and the root is left to itself.
        const JournalOp& op = ops[i];
        const bool a = pathExists(op.a), b = pathExists(op.b);
        std::string found;
        if (!a && !b)
            found = "「" + op.a + "」も「" + op.b + "」も見つからない";
        else if (a && b)
            found = "「" + (forward ? op.b : op.a) + "」がすでにある";
        else
            found = "「" + (a ? op.b : op.a) + "」が見つからない";
        leaveBackup(backupStepMissingText(path_, rootsOf(path_).backup, found));
        return false;
    }
    if (backupStep_ != i + 1) {
        backupStep_ = i + 1;
        saveProgress();
    }
    return true;
}

// Every step first finds what it works on: a file that is not where the journal says stops it
// before it does anything or is recorded (JournalStop), rather than counting as not there.
void Journal::apply(const JournalOp& op) const {
    switch (op.kind) {
    case JournalOp::Move:
        // Done already when only the new name is there (the step ran before a stop).
        if (!pathExists(op.a) && pathExists(op.b)) return;
        requireFound(op.a);
        requireFolder(op.b);
        renamePath(op.a, op.b);
        return;
    case JournalOp::RemoveFile: removeAll(op.a); return;
    case JournalOp::WriteFile:
        requireFolder(op.a);
        vb::replaceFile(op.a, op.b);
        return;
    case JournalOp::WriteIni:
        requireFolder(op.a);
        if (!win::WritePrivateProfileString(op.b, op.c, op.d, op.a)) raiseIniWriteError(op.a);
        return;
    case JournalOp::ClearMaster:
        requireFound(op.a);
        clearMaster(op.a);
        return;
    case JournalOp::ReplaceDatabase:
        if (op.b.empty()) {
            // The database of a job that goes, emptied after every other step: the change is
            // done whatever this step meets, so a failure is reported, not undone.
            try {
                dao::replaceDatabaseContent(op.a, std::string());
            } catch (const vb::Error& e) {
                dao::DBEngine::reportFailure(e);
            } catch (const std::exception& e) {
                dao::DBEngine::reportFailure(vb::Error(0, e.what(), "Journal"));
            }
            return;
        }
        requireFound(op.a);
        requireFound(op.b);
        // The old content is kept first (once: a repeated step finds it there, whole, as the
        // copy is renamed into place only when complete).
        if (!op.c.empty() && !pathExists(op.c)) dao::copyDatabaseFile(op.a, op.c);
        dao::replaceDatabaseContent(op.a, op.b);
        return;
    case JournalOp::EmptyDatabase: {
        requireFound(op.a);
        requireFolder(op.c);
        std::unique_ptr<dao::DatabaseHold> own;
        dao::DatabaseHold& hold = dao::wholeHold(op.a, own);
        if (!holdsTables(hold)) return;  // emptied already (the copy of what it held is in c)
        // The copy is taken afresh: a save another program made after a stop is in it.
        dao::copyDatabaseFile(op.a, op.c);
        hold.writeFrom(std::string());
        return;
    }
    case JournalOp::FillDatabase: {
        requireFound(op.a);
        std::unique_ptr<dao::DatabaseHold> own;
        dao::DatabaseHold& hold = dao::wholeHold(op.a, own);
        if (holdsTables(hold)) return;  // filled already: saves made since then stay
        requireFound(op.b);
        hold.writeFrom(op.b);
        return;
    }
    }
}

void Journal::revert(const JournalOp& op) const {
    switch (op.kind) {
    case JournalOp::Move:
        // Not made (only the old name is there); otherwise the new name must be found.
        if (!pathExists(op.b) && pathExists(op.a)) return;
        requireFound(op.b);
        renamePath(op.b, op.a);
        return;
    case JournalOp::RemoveFile: return;
    case JournalOp::WriteFile: {
        // Without the state it replaced the step cannot be undone: the file stays as it is.
        if (!op.oldRecorded) return;
        requireFolder(op.a);
        const std::optional<std::string> now = fileBytes(op.a);
        if (op.hasOld) {
            // A file that holds its old bytes (the step had not run) is left untouched.
            if (!now || *now != op.c) vb::replaceFile(op.a, op.c);
            return;
        }
        // There was no such file: the one the step wrote goes, and only that one.
        if (now && *now == op.b) removeAll(op.a);
        return;
    }
    case JournalOp::WriteIni: {
        if (!op.oldRecorded) return;
        requireFolder(op.a);
        const std::optional<std::string> old = op.hasOld ? std::optional<std::string>(op.e) : std::nullopt;
        if (!win::WritePrivateProfileString(op.b, op.c, old, op.a)) raiseIniWriteError(op.a);
        return;
    }
    case JournalOp::ClearMaster: return;  // one transaction, and the last operation
    case JournalOp::ReplaceDatabase:
        // Without a kept copy the step is the last one, and one transaction of the engine.
        if (op.c.empty()) return;
        // No copy where it is kept (its folder found): the content was never replaced.
        requireFolder(op.c);
        if (!pathExists(op.c)) return;
        requireFound(op.a);
        dao::replaceDatabaseContent(op.a, op.c);
        return;
    case JournalOp::EmptyDatabase: {
        // The database must be found; no copy where it is kept (its folder found): never emptied.
        requireFound(op.a);
        requireFolder(op.c);
        if (!pathExists(op.c)) return;
        std::unique_ptr<dao::DatabaseHold> own;
        dao::DatabaseHold& hold = dao::wholeHold(op.a, own);
        if (!holdsTables(hold)) hold.writeFrom(op.c);
        return;
    }
    case JournalOp::FillDatabase: {
        requireFound(op.a);
        std::unique_ptr<dao::DatabaseHold> own;
        dao::DatabaseHold& hold = dao::wholeHold(op.a, own);
        if (holdsTables(hold)) hold.writeFrom(std::string());
        return;
    }
    }
}

void Journal::revertIfRan(const JournalOp& op) const {
    if (op.kind == JournalOp::Move) {
        // Ran when only the new name is there. (Not recorded done, it is not recorded undone
        // either: neither name found leaves nothing to tell.)
        if (!pathExists(op.a) && pathExists(op.b)) renamePath(op.b, op.a);
        return;
    }
    // An emptying without its copy (the copy's folder found) never ran.
    if (op.kind == JournalOp::EmptyDatabase) {
        requireFolder(op.c);
        if (!pathExists(op.c)) return;
    }
    revert(op);
}

void Journal::removeStaged() const {
    for (const auto& s : staged) {
        if (leavesBackup() && inBackup(s)) continue;
        removeAll(s);
        // A staged database that was open when its process ended leaves its side files.
        for (const char* side : {"-wal", "-shm", "-journal"}) removeAll(s + side);
    }
}

void Journal::sweepTemporaries() const {
    for (const auto& s : sweep) {
        if (leavesBackup() && inBackup(s)) continue;
        const fs::path p = vb::utf8Path(s);
        vb::sweepStaleTemporaries(vb::utf8Text(p.parent_path()), false, vb::utf8Text(p.filename()));
    }
}

void Journal::removeJournal() {
    // What the change means for the operator stays beside the journal until it has been shown:
    // kept (synced) before the journal goes.
    heldAlready_ = false;
    const Kept kept = keep_.empty() ? Kept::NotKept : keepNotice(path_, keep_, keepOwn_);
    // A recovery stopped here keeps the same words again under the same name when it is run
    // again (a change's own words are not a step of their own).
    if (kept == Kept::Kept && !keepOwn_) RAVO_CRASH_POINT("notice kept");
    heldAlready_ = kept == Kept::HeldAlready;
    std::error_code ec;
    fs::remove(vb::utf8Path(path_), ec);
    if (ec) {
        if (kept == Kept::Kept && keepOwn_) dropOwnNotices(path_);  // the change is not over
        vb::raise(75, "'" + path_ + "' cannot be removed: " + ec.message());
    }
    // The change is over: the mark it held in the backup root goes (after the journal: a mark
    // outlives the journal that names it), then its lock (for every object of this journal in
    // the process).
    if (markHeld_ && !backupMark_.empty()) removeAll(markPath());
    markHeld_ = false;
    if (lock_) lock_->release();
    lock_.reset();
}

namespace {

// What the undo of op may write anew: a database's content written back through the engine
// (its pages pass through the engine's log first), a file's or ini key's old bytes. A rename
// takes nothing.
std::uintmax_t undoSpace(const JournalOp& op) {
    constexpr std::uintmax_t slack = 256 * 1024;  // the engine's log index, a folder's block
    const auto sizeOf = [](const std::string& path) -> std::uintmax_t {
        std::error_code ec;
        const std::uintmax_t n = fs::file_size(vb::utf8Path(path), ec);
        return ec ? 0 : n;
    };
    switch (op.kind) {
    case JournalOp::Move:
    case JournalOp::RemoveFile:
    case JournalOp::ClearMaster: return 0;
    case JournalOp::WriteFile: return op.hasOld ? op.c.size() + 8192 : 0;
    case JournalOp::WriteIni: return sizeOf(op.a) + 8192;
    case JournalOp::ReplaceDatabase: return op.c.empty() ? 0 : 2 * sizeOf(op.a) + slack;
    case JournalOp::EmptyDatabase: return 2 * sizeOf(op.a) + slack;
    case JournalOp::FillDatabase: return slack;
    }
    return 0;
}

// Takes bytes on the disk under path (given back when the file goes); false with errno set when
// the disk has no room for them.
bool takeSpace(const std::string& path, std::uintmax_t bytes) {
#ifdef _WIN32
    (void)path;
    (void)bytes;
    return true;
#else
    const int fd = ::open(vb::utf8Path(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // (Not synced: a start removes the file with the change, whatever it holds.)
    const int rc = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    const bool ok = rc == 0;
    ::close(fd);
    if (rc != 0) errno = rc;
    return ok;
#endif
}

}  // namespace

void Journal::commit() {
    state = State::Commit;
    done = 0;
    // An undo must not need room on the disk that a full disk no longer has: what its steps
    // write anew is taken beforehand under a file of the change's own, given back first when
    // the change is undone (and when it is finished).
    std::uintmax_t space = 0;
    for (const JournalOp& op : ops) space += undoSpace(op);
    const std::string reserve = reservePath(path_);
    if (space > 0) {
        staged.push_back(reserve);
        cleanup.push_back(reserve);
    }
    try {
        save();
    } catch (...) {
        // Not written down (a full disk): nothing of the change was done, and it goes as a
        // prepared one goes.
        state = State::Prepare;
        try {
            undo();
        } catch (...) {
        }
        throw;
    }
    RAVO_CRASH_POINT("journal committed");
    if (space > 0 && !takeSpace(reserve, space)) {
        const int err = errno;
        // A disk without the room: the change is not begun.
        if (err == ENOSPC
#ifdef EDQUOT
            || err == EDQUOT
#endif
        ) {
            undo();
            vb::raiseWriteError(err, path_);
        }
        // A file system that cannot set room aside (or refuses to): the reserve is a help for the
        // undo, not a condition of the change, which goes on without it.
        removeAll(reserve);
    }
    // A change that tells its own end afterwards keeps its finished notice as its journal goes.
    if (keepsFinishedNotice && !finishedNotice.empty()) {
        keep_ = finishedNotice;
        keepOwn_ = true;
    }
    try {
        finish();
    } catch (...) {
        keep_.clear();  // the change tells its own failure
        if (state == State::Commit) undo();
        throw;
    }
}

void Journal::finish() {
    while (done < ops.size()) {
        // A step in a backup root left to itself is passed over (the journal records the root left).
        if (inBackup(ops[done]) && !beginBackupStep(done, true)) {
            ++done;
            continue;
        }
        apply(ops[done]);
        RAVO_CRASH_POINT("operation carried out");
        ++done;
        saveProgress();
        RAVO_CRASH_POINT("progress written");
    }
    // Everything is in place: what was replaced goes. A database goes only while held whole;
    // one another program has open stays. What cannot be removed stays behind under its own
    // name and harms nothing.
    std::vector<fs::path> kept;
    for (const auto& d : drop) {
        if (leavesBackup() && inBackup(d)) continue;
        if (!removeHeldDatabase(d)) kept.push_back(vb::utf8Path(d));
        RAVO_CRASH_POINT("database removed");
    }
    for (const auto& c : cleanup) {
        if (leavesBackup() && inBackup(c)) continue;
        removeAllBut(vb::utf8Path(c), kept);
        RAVO_CRASH_POINT("old copy removed");
    }
    sweepTemporaries();
    removeJournal();
    RAVO_CRASH_POINT("journal removed");
}

void Journal::undo() {
    // A change that never wrote its journal has made nothing yet, and a journal on the disk is
    // another's (left for a recovery, or its owner's).
    if (!written_ && !readBack_ && !heldHere(path_)) return;
    // Only the journal's owner undoes it (another live process's change stays as it is).
    takeLock();
    // The room taken for the undo is given back before anything is put back.
    removeAll(reservePath(path_));
    // A prepared change has done nothing yet: its staged things go, with nothing to write down
    // first (a start undoes a prepared journal as it finds it).
    if (state != State::Undo && state != State::Prepare) {
        // The operation after the last one recorded done may have run before the process
        // stopped: one that can tell so from the disk is undone first (a rename in a chain,
        // whose name the next rename takes), before the undo is recorded.
        if (state == State::Commit && done < ops.size() && tellsFromDisk(ops[done])) {
            // (A step in the backup root that may have run is undone only where its names are
            // as it leaves them or found them.)
            if (!inBackup(ops[done]) || (earlierRelease_ && !leavesBackup()) ||
                (!leavesBackup() && (!readBack_ || backupStepFits(done, true))))
                revertIfRan(ops[done]);
            else if (!leavesBackup())
                beginBackupStep(done, true);  // leaves the root, naming the step's names
            RAVO_CRASH_POINT("unrecorded operation undone");
        }
        // Nothing more is undone before the disk says so: an undo that cannot be written down
        // (a full disk) leaves the change as the journal on the disk describes it.
        const State was = state;
        state = State::Undo;
        try {
            saveProgress();
        } catch (...) {
            state = was;
            throw;
        }
        RAVO_CRASH_POINT("undo begun");
    }
    while (done > 0) {
        if (!inBackup(ops[done - 1]) || beginBackupStep(done - 1, false)) revert(ops[done - 1]);
        RAVO_CRASH_POINT("operation undone");
        --done;
        saveProgress();
        RAVO_CRASH_POINT("undo progress written");
    }
    removeStaged();
    RAVO_CRASH_POINT("staged copies removed");
    sweepTemporaries();
    removeJournal();
    RAVO_CRASH_POINT("journal removed");
}

bool Journal::running(const std::string& path) {
    if (!pathExists(path)) return false;
    if (auto held = heldLocks()[path].lock(); held && held->held()) return false;  // this process's own
    // Asked without taking the lock: a change taking it at this moment is never refused for it.
    return win::FileLock::ownedElsewhere(lockPath(path));
}

bool Journal::recover(const std::string& path, std::vector<std::string>* told) {
    return recoverIfHot(path, told) == Recovery::Done;
}

Journal::Recovery Journal::recoverIfHot(const std::string& path, std::vector<std::string>* told) {
    std::shared_ptr<win::FileLock> own = heldLocks()[path].lock();
    if (own && !own->held()) own.reset();
    if (!pathExists(path)) {
        // A lock file that an owner killed just after removing its journal left behind goes;
        // one a live owner holds stays. (Looked at, not owned: a change taking the lock at this
        // moment waits for the look to pass rather than being refused.)
        if (!own) {
            vb::removeUnownedLockFile(lockPath(path));
            // So does a mark of its backup root that a change killed between writing the mark
            // and its journal left (none while a live owner holds the journal's lock).
            if (!win::FileLock::ownedElsewhere(lockPath(path))) removeLeftMarks(path);
        }
        return Recovery::None;
    }
    // A journal is acted on only when its owner has gone: its lock can be taken (or this
    // process, doing nothing else meanwhile, holds it already). It is first only looked at, and
    // owned once the journal is found under the look: a recovery that finds none (its owner
    // ended the change just before) never holds the lock as an owner would.
    std::shared_ptr<win::FileLock> lock =
        own ? own : std::make_shared<win::FileLock>(lockPath(path), win::FileLock::Strength::Look);
    if (lock->heldElsewhere()) return Recovery::Running;
    // A lock file that cannot be made (a folder that cannot be written): nobody holds the
    // journal, and the recovery meets the folder's refusal itself.
    // Read under the lock: an owner that ended its change just before took its journal with it.
    std::optional<Journal> j = load(path);
    if (!j) return Recovery::None;
    if (lock->held()) {
        if (!own) {
            if (!lock->becomeOwner()) return Recovery::Running;
            heldLocks()[path] = lock;
        }
        j->lock_ = lock;
    }
    lock.reset();
    // The backup root that steps of it name is found before anything is done: a folder reached
    // where its parent holds no backup root (another mount point) stops here, untouched. A root
    // that is not the change's own (its mark not there, or another copy's journal holding it) is
    // left to itself, named, while the program folder's steps are finished or undone.
    if (j->earlierRelease_) {
        if (j->namesBackupRoot_) {
            const std::string root = rootsOf(path).backup;
            std::error_code ec;
            if (!fs::is_directory(vb::utf8Path(root), ec)) refuseMissing(path, root);
        }
        j->checkEarlierBackup();
    } else if (!j->claimBackup()) {
        return Recovery::None;  // steps owed to a backup root not beside the folder: they wait
    }
    // Owed steps are told in words naming where they are done; left to another (done already, or
    // another journal's), nothing of theirs is done nor told so.
    if (j->owed()) {
        const std::string root = rootsOf(path).backup;
        if (j->leavesBackup()) {
            j->notice.clear();
            j->finishedNotice.clear();
        }
        if (!j->notice.empty()) j->notice = owedUndoneText(path, root);
        if (!j->finishedNotice.empty()) j->finishedNotice = owedFinishedText(path, root);
    }
    // The files it finishes or undoes may be the job database that the start opened ahead.
    dao::closeOpenedAhead();
    if (j->state == State::Commit && j->done >= j->point) {
        // The room taken for an undo is given back before the finish needs it (a start on a
        // disk that filled since).
        removeAll(reservePath(path));
        j->keep_ = j->finishedNotice;
        try {
            j->finish();
        } catch (const JournalStop&) {
            // A file not found: neither finished nor undone, the journal stays as it is.
            throw;
        } catch (...) {
            // Past its point a change is only finished: programs may have saved into what it
            // put in place since the stop. The journal stays for the next start.
            j->keep_ = j->notice;
            if (j->point == 0) j->undo();
            throw;
        }
        if (told && !j->finishedNotice.empty() && !j->heldAlready_) told->push_back(j->finishedNotice);
    } else {
        j->keep_ = j->notice;
        j->undo();
        if (told && !j->notice.empty() && !j->heldAlready_) told->push_back(j->notice);
    }
    if (told && !j->backupWords_.empty()) told->push_back(j->backupWords_);
    return Recovery::Done;
}

}  // namespace Common
