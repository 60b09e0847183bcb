#pragma once
// Another program that has a database open (it has read it) until the object goes: a forked
// child opens the file through SQLite, reads its schema, tells the parent and waits.

#include <sqlite3.h>

#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class ProgramWithDatabaseOpen {
public:
    explicit ProgramWithDatabaseOpen(const std::string& path) {
        int ready[2], stop[2];
        if (::pipe(ready) != 0 || ::pipe(stop) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(stop[1]);
            sqlite3* db = nullptr;
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
            char c = 1;
            (void)!::write(ready[1], &c, 1);
            (void)!::read(stop[0], &c, 1);
            sqlite3_close(db);
            ::_exit(0);
        }
        char c = 0;
        (void)!::read(ready[0], &c, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        ::close(stop[0]);
        stop_ = stop[1];
    }
    ProgramWithDatabaseOpen(const ProgramWithDatabaseOpen&) = delete;
    ProgramWithDatabaseOpen& operator=(const ProgramWithDatabaseOpen&) = delete;
    ~ProgramWithDatabaseOpen() {
        if (stop_ >= 0) ::close(stop_);
        int status = 0;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
    }

private:
    pid_t pid_ = -1;
    int stop_ = -1;
};

}  // namespace testsupport
