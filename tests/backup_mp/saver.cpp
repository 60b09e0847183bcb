// A program that saves into a job database in a loop through the suite's own engine, as
// another program of the suite does beside the backup program: open, one transaction that
// adds a row and updates the saver's own row, commit, close. Each save whose commit returned
// OK is written to the log (its number, when it began and when the commit returned, in the
// system's monotonic nanoseconds), synced, before the next save begins.
//
//   backup_mp_saver <database> <log> <saver number> <job letter> <stop file> [longest pause ms]
//
// The rows: 標石番号 "s<saver>:<n>;" for save n, and the saver's own row "h<saver>;" whose
// 標石番号Dum is the number of the last save; both in HyousekiNo. Ends when the stop file
// exists.

#include "dao/Dao.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

long long now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) return 2;
    const std::string dbPath = argv[1];
    const std::string logPath = argv[2];
    const std::string id = argv[3];
    const std::string job = argv[4];
    const std::string stop = argv[5];
    const unsigned pause = argc == 7 ? static_cast<unsigned>(std::stoi(argv[6])) + 1 : 15;
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log < 0) return 3;
    std::mt19937 rng(static_cast<unsigned>(std::stoi(id) * 7919 + ::getpid()));
    dao::Workspace& ws = dao::DBEngine::Workspaces(0);
    const std::string own = "h" + id + ";";
    std::error_code ec;
    for (long long n = 1; !std::filesystem::exists(stop, ec); ++n) {
        const std::string mark = "s" + id + ":" + std::to_string(n) + ";";
        const long long began = now();
        bool saved = false;
        dao::Database db;
        try {
            db = ws.OpenDatabase(dbPath);
            dao::Transaction tx;
            db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号) VALUES (?, ?)", {vb::Variant(job), vb::Variant(mark)});
            db.Execute("UPDATE HyousekiNo SET 標石番号Dum = ? WHERE 標石番号 = ?",
                       {vb::Variant(std::to_string(n)), vb::Variant(own)});
            if (db.RecordsAffected() == 0)
                db.Execute("INSERT INTO HyousekiNo (JobId, 標石番号, 標石番号Dum) VALUES (?, ?, ?)",
                           {vb::Variant(job), vb::Variant(own), vb::Variant(std::to_string(n))});
            tx.commit();
            saved = true;
        } catch (const std::exception&) {
        }
        if (saved) {
            const std::string line = std::to_string(n) + " " + std::to_string(began) + " " + std::to_string(now()) + "\n";
            if (::write(log, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || ::fsync(log) != 0)
                return 4;
        }
        try {
            if (db.isOpen()) db.Close();
        } catch (const std::exception&) {
        }
        // A short pause, as a person's saves leave between them.
        std::this_thread::sleep_for(std::chrono::milliseconds(saved ? rng() % pause : 5 + rng() % 20));
    }
    ::close(log);
    return 0;
}
