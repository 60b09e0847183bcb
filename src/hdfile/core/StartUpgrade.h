#pragma once
// The job database brought to the current layout as the program starts. Every upgrade of
// the job database looks at one column (or a table's key) to decide whether it runs; on a
// current database, the common case, all of them together are read in two statements here
// instead of a table definition for each table. Only when that read finds something not as
// an upgrade wants it, or cannot tell, does the whole list run (schema::upgradeJobDatabase),
// each step looking at its table itself: it then runs every upgrade that is needed, and
// fails as it fails.

#include "dao/Dao.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace hdfile::core {

// True only when every step of schema::jobDatabaseUpgrades() would find its table current
// (the names, kinds and key as the step wants them, written exactly as the master writes
// them). False when one would run or when this cannot tell. Errors reading the database pass
// to the caller.
bool jobLayoutCurrent(dao::Database& db);

// jobLayoutCurrent read ahead while the program starts: on a thread of its own, on a
// connection of its own to the file that only reads and is closed once read, so that nothing
// stays open that could hold up a save.
class JobLayoutReadAhead {
public:
    // Starts the read of the job database file `path`.
    explicit JobLayoutReadAhead(const std::string& path);
    // Waits for the read to end.
    ~JobLayoutReadAhead();
    JobLayoutReadAhead(const JobLayoutReadAhead&) = delete;
    JobLayoutReadAhead& operator=(const JobLayoutReadAhead&) = delete;
    // True once the read has ended and found the layout current. False while it runs (this
    // never waits for it), when it found the layout not current, and when it could not read
    // the file (missing, locked, no database).
    bool foundCurrent() const;
    // Waits for the read to end.
    void wait();

private:
    enum State : int { kReading, kCurrent, kNotCurrent };
    std::atomic<int> state_{kReading};
    std::thread worker_;
};

// Runs schema::upgradeJobDatabase unless jobLayoutCurrent (also when jobLayoutCurrent
// cannot read the database); returns the statements run. With `ahead`, the read ahead of the
// same file, a layout found current there is not read again. Raises as
// schema::upgradeJobDatabase does (schema::UpgradeFailed).
std::vector<std::string> upgradeJobAtStart(dao::Database& db, JobLayoutReadAhead* ahead = nullptr);

}  // namespace hdfile::core
