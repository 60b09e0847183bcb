#pragma once
// Another program that tries, again and again, to read a database through the engine while this
// process changes it: a child process (not a thread of this one) that opens the file, reads its
// schema with no wait for locks and closes it, in a loop. Between changeBegins() and changeEnds()
// the change must keep it out: readsDuringChange() counts the reads it made that began and ended
// wholly inside that span (0 when this process kept the engine's lock all along).

#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace daotest {

class OtherProcessReader {
public:
    explicit OtherProcessReader(const std::string& path) {
        void* mem = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        shared_ = new (mem) Shared();
        pid_ = ::fork();
        if (pid_ == 0) {
            run(path);
            ::_exit(0);
        }
        // The reader is under way before the test goes on.
        while (shared_->attempts.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~OtherProcessReader() {
        shared_->stop = 1;
        int status = 0;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
        ::munmap(shared_, sizeof(Shared));
    }
    OtherProcessReader(const OtherProcessReader&) = delete;
    OtherProcessReader& operator=(const OtherProcessReader&) = delete;

    // Marks the change begun, and waits until the reader has tried at least `tries` times in it.
    void changeBegins() { shared_->phase = 1; }
    void awaitTries(long tries) {
        const long from = shared_->attemptsInside.load();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (shared_->attemptsInside.load() < from + tries && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void changeEnds() { shared_->phase = 0; }
    long readsDuringChange() const { return shared_->readsInside.load(); }
    long triesDuringChange() const { return shared_->attemptsInside.load(); }
    // Reads made in all (outside a change the reader does read).
    long reads() const { return shared_->reads.load(); }

private:
    struct Shared {
        std::atomic<int> phase{0};
        std::atomic<int> stop{0};
        std::atomic<long> attempts{0};
        std::atomic<long> reads{0};
        std::atomic<long> attemptsInside{0};
        std::atomic<long> readsInside{0};
    };

    void run(const std::string& path) {
        while (!shared_->stop.load()) {
            const int before = shared_->phase.load();
            sqlite3* db = nullptr;
            bool read = false;
            if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
                sqlite3_busy_timeout(db, 0);
                sqlite3_stmt* st = nullptr;
                if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr) == SQLITE_OK)
                    read = sqlite3_step(st) == SQLITE_ROW;
                sqlite3_finalize(st);
            }
            sqlite3_close_v2(db);
            const int after = shared_->phase.load();
            shared_->attempts.fetch_add(1);
            if (read) shared_->reads.fetch_add(1);
            if (before == 1 && after == 1) {
                shared_->attemptsInside.fetch_add(1);
                if (read) shared_->readsInside.fetch_add(1);
            }
        }
    }

    Shared* shared_ = nullptr;
    pid_t pid_ = -1;
};

}  // namespace daotest
