#pragma once
// The comment masters of a job: its project numbers and the route, observer, instrument
// and levelling-rod masters. The stored texts they are composed into, the area lists, and
// every read, save and delete of their rows. Each save and each delete is one transaction
// of the default workspace (the database is open there). Failures raise the engine's
// error; nothing is then changed.

#include "dao/Dao.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mainframe::core {

// ---- Compositions ----

// The project number: code, a blank, then era, year, work kind, area and count.
std::string composeJigyoNo(const std::string& a, const std::string& b, const std::string& c,
                           const std::string& d, const std::string& e, const std::string& f);
// A year trimmed, with a leading "0" when it is one character long.
std::string padYear(const std::string& year);
// The base route number padded on the left with "0" to four characters.
std::string padBaseRoute(const std::string& base);
// The branch as stored in its column: "00" when empty, a leading "0" for one character.
std::string padBranch(const std::string& branch);
// The route number: code, a blank, the padded base number and the branch (two blanks
// when the branch box is empty).
std::string composeRosenNo(const std::string& code, const std::string& paddedBase, const std::string& branchBox);
// The instrument column: the name padded with blanks or cut to 18 characters, a blank
// and the instrument number.
std::string composeKikaimei(const std::string& name, const std::string& number);
// The rod column: the name padded or cut to 10 characters, a blank, rod A, a blank, rod B.
std::string composeHyoushakumei(const std::string& name, const std::string& rodA, const std::string& rodB);

// ---- Area lists and the parts of a project number as the lists show them ----

// The area entries offered for a work-kind digit ('1' to '9', '0'), in list order.
std::vector<std::string> areaEntriesFor(char workKind);
// Area names by two-digit area code as the call-up of a project number shows them; codes
// without a name hold "".
const std::array<std::string, 100>& callUpAreaNames();
// A stored era digit as its list entry ("4" → "4 平成"); any other text as it stands.
std::string eraEntry(const std::string& stored);
// A stored work-kind digit as its list entry ("2" → "2 検測"); any other text as it stands.
std::string workKindEntry(const std::string& stored);

// ---- The masters ----

enum class CommentMaster { Route, Observer, Instrument, Rod };

// The master's table and its classification code column (fixed names).
const char* masterTable(CommentMaster m);
const char* masterCodeColumn(CommentMaster m);

// One stored row: its columns by name.
using CommentRow = std::map<std::string, vb::Variant>;

// ---- Project numbers ----

struct ProjectNumber {
    std::string a, b, c, d, e, f;  // the six parts as stored (c padded, b/d/e their codes)
    std::string number() const { return composeJigyoNo(a, b, c, d, e, f); }
};

// The classification number a new project number of the job takes: one more than the
// highest one stored (1 when none is, a part that is no number counting as 0).
int nextProjectClassification(dao::Database& db, const std::string& jobId);
// Adds the job's project number with its parts, or edits the row of that number; either
// way it takes the grade and the area names.
void saveProjectNumber(dao::Database& db, const std::string& jobId, const ProjectNumber& p,
                       const std::string& grade, const std::string& areaName, const std::string& areaKanji);
// Deletes the job's rows of the project number.
void deleteProjectNumber(dao::Database& db, const std::string& jobId, const std::string& number);
// The job's project numbers, each once, in order.
std::vector<std::string> projectNumbers(dao::Database& db, const std::string& jobId);
// The job's row of the project number, if stored.
std::optional<CommentRow> projectNumberRow(dao::Database& db, const std::string& jobId, const std::string& number);

// ---- Master rows ----

// Routes: returns the route number stored ("1 001205"); `paddedBase` is the four-digit
// base number, `branchBox` the branch as typed (stored as padBranch of it).
std::string saveRoute(dao::Database& db, const std::string& jobId, const std::string& code,
                      const std::string& paddedBase, const std::string& branchBox);
// Observers: a kanji name left empty is stored as one blank.
void saveObserver(dao::Database& db, const std::string& jobId, const std::string& code, const std::string& name,
                  const std::string& kanji);
void saveInstrument(dao::Database& db, const std::string& jobId, const std::string& code, const std::string& name,
                    const std::string& number);
struct Rod {
    std::string name, rodA, rodB, coefficient, power, constant;
};
void saveRod(dao::Database& db, const std::string& jobId, const std::string& code, const Rod& rod);

// Deletes the job's routes of the route number.
void deleteRoute(dao::Database& db, const std::string& jobId, const std::string& rosenNo);
// Deletes the job's rows of the code in the observer, instrument or rod master.
void deleteMasterRow(dao::Database& db, const std::string& jobId, CommentMaster m, const std::string& code);

// The row a step from `boundary` reaches: the first row past it in code order ("forward"),
// or before it in reverse order; routes compare by route number, the others by code.
// `all` takes the first of every row of the job instead (in reverse code order when
// `allDescending` or when not forward). None past either end.
std::optional<CommentRow> stepRow(dao::Database& db, const std::string& jobId, CommentMaster m,
                                  const std::string& boundary, bool forward, bool all, bool allDescending);
// The entries of the master's call-up list in code order: the code, a blank and the
// route's base number and branch (trimmed, a blank between), or the record's name.
std::vector<std::string> callUpEntries(dao::Database& db, const std::string& jobId, CommentMaster m);
// The job's row of the code in the master, if stored.
std::optional<CommentRow> masterRow(dao::Database& db, const std::string& jobId, CommentMaster m,
                                    const std::string& code);

}  // namespace mainframe::core
