#pragma once
// The backup folder a journalled change steps into (the program folder's parent's
// "VandrelBackUp", the jobs' automatic backups under their letters), and the steps of a change
// still owed to it. The backup folder is found by its place beside the program folder, but a
// recovery acts there only as on its change's own:
//
// - Before a journal first names the backup folder, the change leaves its mark there
//   ("RavoChange.<id>.mark", written whole, naming the journal that holds it), and the journal
//   records the mark's id and the folder's identity (the file system's number of the folder: the
//   same folder reached by another path, or under a renamed parent, keeps it; a copy of it, or
//   another installation's folder, has its own).
// - The backup folder is the change's own while the mark and the journal stand to each other as
//   they stood when the change began: the mark held by the journal (Own); or left by a journal
//   no longer found where the mark says, or by one that stands beside another backup folder
//   (the whole installation, the program folder with its backup folder, renamed, moved or
//   copied with its parent: the mark is taken over) - unless the backup folder that journal
//   stood beside still holds the mark while the journal has gone from it (the program folder
//   moved alone, the mark copied here without its journal: not its folder). The identity
//   recorded tells the folder the change began in at once; a journal of the release before,
//   which records a mark but no identity, is told by the mark and journal alone.
// - The folder the journal records, without the mark, has had the change's steps there done by
//   another copy of the program folder (or lost the mark by hand): its steps are left, the
//   folder named. Likewise a folder whose mark another journal beside it holds and still
//   records (a copy of the program folder beside this one, started first; or, in a copy of the
//   whole installation, the journal standing where the mark's holder stood): that journal
//   carries them on.
// - A folder beside that is not the one the journal records (the program folder moved alone
//   under another parent, or the mark copied there) is left as it is, and what the change still
//   owes its own backup folder stays owed: before the journal goes, those steps are written with
//   their progress, the way the change goes (finished or undone), the mark and the folder's
//   identity, as a journal of their own beside it ("<journal>.owed.<mark id>.journal", an owed
//   journal). The start says so, naming both folders (the one the change began in where the
//   mark tells it). Every later start and change of the program folder looks at the owed
//   journals first: not beside its backup folder, an owed journal waits, and every start asks
//   the office, naming what stays where, whether to give its steps up (the owed journal goes,
//   never a backup); beside it (its mark held by the journal it came from,
//   or by it) its steps are finished or undone there and told; beside its folder without the
//   mark (another copy did them), or with the mark another journal holds, it goes, named.
//   A mark whose owed journal stands is never taken for one a killed change left.
// - A journal of the release before ("RAVO-JOURNAL 2", or older) records no mark nor folder: it
//   acts on the backup folder beside only where the names its steps there leave (a backup
//   moved, its parked "_WORK" name) are there as its progress leaves them, and where that
//   tells: some parked name of it found, or steps that each name a backup of their own (done
//   twice they change nothing). Otherwise its steps in the backup folder are left, the names
//   given, and its program folder's steps are finished or undone.
// - Journals, marks and the journal a mark names are read only as regular files of a sane size
//   (Common::readChangeFile): a FIFO, a device, a link to one, or a file too large is refused in
//   words naming it, never waited on.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Common {

// ---- Files a recovery reads ----

// The largest journal and mark that a recovery reads.
inline constexpr std::uintmax_t JournalSizeLimit = std::uintmax_t(64) << 20;
inline constexpr std::uintmax_t MarkSizeLimit = std::uintmax_t(64) << 10;
// The bytes of the file at path, or nothing when there is none. Read only when it is a regular
// file (or a link to one) of at most limit bytes: anything else (a FIFO, a device, a link to one
// or to nothing, a larger file) is refused without waiting, in words naming what
// ("中断していた変更の記録") and the path (JournalStop, 75). A file that cannot be read raises 75.
std::optional<std::string> readChangeFile(const std::string& path, std::uintmax_t limit, const std::string& what);

// Bytes as the journal and the mark write them (two lowercase hex digits each), and back
// (vb error 5, "Broken journal", for text that is not such).
std::string hexOfBytes(const std::string& bytes);
std::string bytesOfHex(const std::string& hex);

// The identity of the folder at path as the file system numbers it ("" when it cannot be read).
std::string folderIdentity(const std::string& path);

// ---- The mark ----

std::string newBackupMarkId();
// The mark of id in the backup folder root (ending with its separator).
std::string backupMarkPath(const std::string& root, const std::string& id);
// Writes the mark as a whole, naming the journal that holds it.
void writeBackupMark(const std::string& markPath, const std::string& journalPath);
// The journal that holds the mark; nothing when there is no mark, "" when the file is no mark.
// A mark that is no regular file of a mark's size is refused in words (JournalStop).
std::optional<std::string> backupMarkHolder(const std::string& markPath);
// The journal that the mark of bytes names, "" when the bytes are no mark (touching nothing).
std::string backupMarkHolderOf(const std::string& bytes);
// Whether two journal paths name the same journal: the same text, or the same file name in the
// same folder reached by another path.
bool sameJournal(const std::string& a, const std::string& b);
// The marks in root held by the journal at journalPath go (it has none on the disk, or is about
// to make a new one): not one whose owed journal stands beside the journal, nor one that cannot
// be read as a mark.
void removeLeftBackupMarks(const std::string& journalPath, const std::string& root);

// ---- Whose the backup folder beside is ----

enum class BackupClaim {
    Missing,        // no backup folder beside
    Own,            // the mark held by the journal (or by the journal its steps came from), or taken over
    Done,           // the folder the journal records, without the mark
    HeldElsewhere,  // the mark held by another journal that still records it (holder)
    NotItsFolder,   // not the folder the journal records: its steps there are owed to that one
};

struct BackupClaimFound {
    BackupClaim claim = BackupClaim::Missing;
    std::string holder;  // HeldElsewhere: the journal that holds the mark
    // NotItsFolder: the backup folder the change began in, where the mark tells it and it still
    // stands ("" unknown).
    std::string home;
};

// Whose the backup folder root is for the journal at journalPath that recorded the mark markId
// and the folder's identity recordedIdentity ("" not recorded: the mark is then never taken
// over). origin is the journal its steps came from (an owed journal's), else journalPath. A mark
// taken over is written anew naming journalPath. Refuses in words a mark, or a journal it names,
// that is no regular file of a sane size.
BackupClaimFound claimBackupFolder(const std::string& root, const std::string& markId, const std::string& recordedIdentity,
                                   const std::string& journalPath, const std::string& origin);

// ---- A journal of the release before ----

// The steps of such a journal that move something in the backup folder, in their order, with
// how far its progress goes: ran of them recorded done, and the one that may have run or not
// (unsure: ran when a step not yet recorded may have run, ran - 1 when the last one recorded may
// not have; npos none). forward: the change is finished from there, else undone.
struct EarlierBackupSteps {
    std::vector<std::pair<std::string, std::string>> moves;  // (from, to)
    std::size_t ran = 0;
    std::size_t unsure = static_cast<std::size_t>(-1);
    bool forward = false;
    std::vector<std::string> removed;  // what the recovery removes there (the cleanup, or the staged)
};

// Whether the journal may act on its backup steps: "" when it may, else what was found (for
// the words: "「…」が見つからない", "「…」がすでにある", or that the names cannot tell).
// exists tells whether a name is there.
// asLeft: where the names cannot tell, how many of the moves the journal's progress says ran.
std::string earlierBackupUnproven(const EarlierBackupSteps& steps, const std::function<bool(const std::string&)>& exists,
                                  std::size_t* asLeft = nullptr);
// Where the names cannot tell, which backup stands under which folder of the backup folder root
// (ending with its separator) if the journal's progress is true (asLeft moves ran), against the
// job whose backup it is once the change is finished or undone, and how the office puts them
// right; "" when every backup then stands under its own job's letter. Only folders found there
// are named (exists).
std::string earlierBackupStandingText(const EarlierBackupSteps& steps, std::size_t asLeft, const std::string& root,
                                      const std::function<bool(const std::string&)>& exists);

// ---- Owed journals ----

// The owed journal of the steps of the journal at journalPath (a journal of the program folder)
// owed to the backup folder of its mark markId.
std::string owedJournalPath(const std::string& journalPath, const std::string& markId);
// Whether a file name in a program folder is an owed journal's.
bool isOwedJournalName(const std::string& name);
// The owed journals of the program folder appDir (ending with its separator), oldest mark first
// (by name: the order does not matter, each has its own backup steps and mark).
std::vector<std::string> owedJournals(const std::string& appDir);

// ---- Words ----

// What the recovery that leaves a backup folder tells, ending with what to do.
std::string backupNotMarkedText(const std::string& journal, const std::string& root);
std::string backupHeldElsewhereText(const std::string& journal, const std::string& root, const std::string& holder);
// found: what was found against the journal's record ("「…」が見つからない", "「…」がすでにある").
std::string backupStepMissingText(const std::string& journal, const std::string& root, const std::string& found);
// A journal of the release before whose steps in the backup folder cannot be told done or not.
std::string earlierBackupUnprovenText(const std::string& journal, const std::string& root, const std::string& found);
// The steps owed to the journal's own backup folder, kept in owed while root beside is left;
// home: that folder, where it is known ("" not).
std::string backupOwedText(const std::string& journal, const std::string& root, const std::string& owed,
                           const std::string& home);
// What an owed journal still waiting for its backup folder leaves where (the owed journal in
// the program folder, the names its recorded progress leaves in that folder), asking whether
// the office gives its steps up (Yes) or keeps them for a later start (No).
std::string owedWaitingQuestion(const std::string& owed, const std::string& root, const std::vector<std::string>& left);
// The owed journals of the program folder appDir that wait for their backup folder (none that
// another live process holds), oldest mark first, each with owedWaitingQuestion's words. Asked at
// every start until their steps are done or given up. A journal that cannot be read is left
// to the recovery, which refuses it in words.
struct OwedWaiting {
    std::string path;
    std::string question;
};
std::vector<OwedWaiting> waitingOwedJournals(const std::string& appDir);
// Gives up the steps of the owed journal at path: the owed journal goes (with its lock file),
// never a backup. False, leaving it, when another live process holds it or path names no owed
// journal.
bool giveUpOwedJournal(const std::string& path);
// What the start says once an owed journal is given up.
std::string owedGivenUpText(const std::string& owed);
// What a recovery of an owed journal tells: finished, or undone.
std::string owedFinishedText(const std::string& owed, const std::string& root);
std::string owedUndoneText(const std::string& owed, const std::string& root);
// The refusal of a change while another process recovers an owed journal of the folder.
std::string owedRunningText();

}  // namespace Common
