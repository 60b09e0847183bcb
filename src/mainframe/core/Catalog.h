#pragma once
// The rules of the job catalogue without its window: the checks of the entry line and of
// all rows, the job list, and the update that creates, deletes, renames and regrades
// jobs, all or nothing across folders, databases, the job list and the company name.
//
// The update first takes every changed job database whole (no other program has it open
// until the update ends), builds its rewritten copy beside it (copied through the engine and
// rewritten in one transaction) and every new job folder under a name of its own; a failure
// there removes what was built and changes nothing. Then a journal lists the moves of the
// folders' other entries, the job list and the company name, and the databases' contents:
// every job database keeps its file, and its content goes to its job's new letter through
// the engine (emptied with a copy kept for an undo, then filled). They are carried out; a
// failure undoes the done ones, and a process stopped part-way is undone, or once every
// database is emptied finished, by the next start (recoverInterruptedChanges) or, before it
// reads anything, by the next change of the program folder (Common::recoverBeforeChange).

#include <optional>
#include <string>
#include <vector>

namespace mainframe::core {

// One row of the catalogue's grid: current letter ("" for a new row), new letter or
// "削除", the names and grade as edited, and whether it differs from what was loaded.
struct CatalogRow {
    std::string cur, neu, name, kanji, grade;
    bool changed = false;
};

// What a failed update reports: the box of the failing procedure (title and text), the
// statement that failed (empty when none) and the job concerned.
struct CatalogFailure {
    std::string title;
    std::string message;
    std::string statement;
    std::string job;
    // Refused: the job list or the company name is not the one the window read (nothing changed;
    // the window reads both again).
    bool readChanged = false;
};

// What a catalogue window read of what an update writes: the job list file (its bytes, or that
// there was none) and the stored company name (nothing when the key is not there).
struct CatalogRead {
    bool exists = false;
    std::string bytes;
    std::optional<std::string> company;
    bool operator==(const CatalogRead&) const = default;
};

class Catalog {
public:
    static constexpr const char* Delete = "削除";

    // appDir: the program folder with its separator; iniFile: its RAVOinf.ini.
    Catalog(std::string appDir, std::string iniFile);

    // The backup root beside the program folder, with its separator.
    std::string backupRoot() const;

    // The message of the first failing check of the entry line, or "" when all pass.
    // Lengths count the bytes of the text as it is stored (Shift-JIS, blanks included).
    static std::string checkEntry(const std::string& id, const std::string& name, const std::string& kanji,
                                  const std::string& grade);
    // The message of the first failing check of all rows before an update, or "". The company
    // name takes what the printed sheets show whole (schema::kCompanyLength characters, blanks
    // around it not counted); a name stored earlier (`storedCompany`) and left as it was passes.
    static std::string checkRows(const std::vector<CatalogRow>& rows, const std::string& company,
                                 const std::string& storedCompany = {});
    // The message for a company name longer than the sheets print whole.
    static std::string companyLengthMessage();

    // The job list lines of the rows (letter, names, grade), in letter order.
    static std::vector<std::string> jobListLines(const std::vector<CatalogRow>& rows);

    // The job list file and the stored company name as they are now (read before the window
    // loads its rows and its company name).
    CatalogRead readList() const;
    // The refusal of an update whose rows were read from a job list that another program has
    // changed since.
    static std::string listChangedMessage();
    // The refusal of an update from a window that read a company name another program has
    // changed since.
    static std::string companyChangedMessage();

    // Carries out the changed rows, writes the job list and the company name; all or
    // nothing. Nothing when it succeeded. `read` is what the window read: when the job list or
    // the company name, read under the change's lock, is no longer that one, the update is
    // refused (readChanged) and nothing changes, since the rows would put job names over other
    // jobs' data and the company name would put back a name another program has replaced.
    std::optional<CatalogFailure> update(const std::vector<CatalogRow>& rows, const std::string& company,
                                         const CatalogRead& read);
    // What the last update finished or undid first of a change that a process left part-way,
    // for the operator (empty when it found none), whether the update then succeeded or not.
    const std::vector<std::string>& told() const { return told_; }

private:
    std::vector<std::string> told_;
    std::string appDir_;
    std::string iniFile_;
};

}  // namespace mainframe::core
