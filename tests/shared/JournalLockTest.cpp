// The journal's lock between processes: changes of one process and recoveries of another, in a
// loop, on the same journal. A recovery that only looks (no journal there, or one whose owner is
// alive) never makes a change refuse as though another change ran.

#include "shared/Journal.h"

#include "vb/Error.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Counts {
    int cycles = 0;
    int refused = 0;  // 3045: another change holds the journal
    int failed = 0;   // anything else
};

TEST(JournalLock, AChangeIsNeverRefusedForARecoveryThatOnlyLooks) {
    const char* shm = "/dev/shm";
    std::string base = (fs::is_directory(shm) && ::access(shm, W_OK) == 0) ? "/dev/shm/ravo_lock-XXXXXX" : "/tmp/ravo_lock-XXXXXX";
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    ASSERT_NE(::mkdtemp(buf.data()), nullptr);
    const std::string dir = buf.data();
    const std::string journal = dir + "/RAVOSAFE.journal";
    const std::string stop = dir + "/stop";

    int results[2];
    ASSERT_EQ(::pipe(results), 0);
    // The recovering process: the recovery of a start, a catalogue window, an automatic backup or
    // a run, and the question whether a change runs, over and over until told to stop.
    const pid_t recoverer = ::fork();
    ASSERT_GE(recoverer, 0);
    if (recoverer == 0) {
        const auto until = Clock::now() + std::chrono::seconds(40);
        while (!fs::exists(stop) && Clock::now() < until) {
            try {
                (void)Common::Journal::recoverIfHot(journal);
                (void)Common::Journal::running(journal);
            } catch (...) {
            }
        }
        ::_exit(0);
    }
    // The changing process: a few thousand changes, each written down and undone.
    const pid_t changer = ::fork();
    ASSERT_GE(changer, 0);
    if (changer == 0) {
        Counts c;
        const auto until = Clock::now() + std::chrono::seconds(20);
        for (; c.cycles < 3000 && Clock::now() < until; ++c.cycles) {
            Common::Journal j(journal);
            j.staged.push_back(dir + "/staged");
            try {
                j.save();
                std::ofstream(dir + "/staged") << "x";
                j.undo();
            } catch (const vb::Error& e) {
                if (e.Number == 3045) ++c.refused;
                else ++c.failed;
            } catch (...) {
                ++c.failed;
            }
        }
        (void)!::write(results[1], &c, sizeof c);
        ::_exit(0);
    }
    ::close(results[1]);
    Counts c;
    const bool read = ::read(results[0], &c, sizeof c) == static_cast<ssize_t>(sizeof c);
    ::close(results[0]);
    ::waitpid(changer, nullptr, 0);
    std::ofstream(stop) << "";
    ::waitpid(recoverer, nullptr, 0);
    ASSERT_TRUE(read);
    EXPECT_GE(c.cycles, 500);  // enough changes to meet the recoveries
    EXPECT_EQ(c.refused, 0) << "changes refused as in use (of " << c.cycles << ") with no other change running";
    EXPECT_EQ(c.failed, 0);
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_FALSE(fs::exists(Common::Journal::lockPath(journal)));
    fs::remove_all(dir);
}

}  // namespace
