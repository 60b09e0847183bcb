#pragma once
// The journal of RAVOBOOK's height-difference save, and the start-up recovery that RAVOBOOK
// and RAVOHOME both run.
//
// The save writes the job's EditTextData rows and the text file Ravotext.txt, two stores. Before
// the database commits, it writes down beside the file (RAVOBOOK.journal) what the file is to
// hold and a fingerprint of the job's rows as the committed transaction leaves them. A start
// that finds the journal compares the fingerprint with the database: equal, the transaction
// went through and the file is written; different, it did not and the file stays. Either way
// the table and the file agree, whichever program starts first.

#include "dao/Dao.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Common {

inline constexpr const char* HeightDiffTextFile = "Ravotext.txt";
inline constexpr const char* HeightDiffJournalFile = "RAVOBOOK.journal";

// The journal of a save of the file at textPath: RAVOBOOK.journal in the same folder.
std::string heightDiffJournalPath(const std::string& textPath);

// A fingerprint of the job's EditTextData rows (every column but JobId, in RECNO order), as
// the connection sees them (its own uncommitted rows included).
std::uint64_t heightDiffFingerprint(dao::Database& db, const std::string& jobId);

// Writes the journal of a save of textPath as a whole: the database, the job, the fingerprint
// of the rows the transaction leaves, and the file's new bytes. Errors are raised.
void writeHeightDiffJournal(const std::string& textPath, const std::string& dbPath, const std::string& jobId,
                            std::uint64_t fingerprint, std::string_view bytes);

// Finishes a height-difference save that a process left part-way: the file at textPath gets
// the journal's bytes when the journalled transaction was committed, and the journal goes.
// The journal names the database by its place in the journal's folder, resolved where the
// folder is found. False when there was no journal. Errors (a database that cannot be read or
// is not found, a journal naming a database outside its folder: JournalStop) are thrown and
// the journal stays.
bool recoverHeightDiffSave(const std::string& textPath);

// What the start of RAVOBOOK and of RAVOHOME does for the program folder appDir (ending with a
// separator) before anything else looks at it: a height-difference save left part-way is
// finished or undone (one whose database cannot be read now stays for the next start), and
// the temporaries of writes that killed programs left in the folder and in the job folders go.
// Why a save left part-way stays (its database not found, its journal of another folder) is
// added to told, when given.
void finishInterruptedSaves(const std::string& appDir, std::vector<std::string>* told = nullptr);

}  // namespace Common
