// The journal's lock between processes: changes of one process and recoveries of another, in a
// loop, on the same journal. A recovery that only looks (no journal there, or one whose owner is
// alive) never makes a change refuse as though another change ran.

#include "shared/Journal.h"

#include "vb/Error.h"
#include "vb/LockFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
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

// The lock file of a journal that this process may not open (another user's, readable by that
// user alone) cannot tell whether its owner lives: it counts as an owner that does. The journal
// is left alone, asked as running, and a change of the folder is refused in words; once the
// lock file can be opened again the journal, whose owner had gone, is recovered.
std::string g_refusedLock;
int refusingOpen(const char* path, int flags, unsigned mode) {
    if (path == g_refusedLock) {
        errno = EACCES;
        return -1;
    }
    return ::open(path, flags, static_cast<mode_t>(mode));
}

TEST(JournalLock, ALockFileThatCannotBeOpenedCountsAsALivingOwner) {
    char name[] = "/tmp/ravo_lockuser-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const std::string dir = std::string(name) + "/";
    const std::string journal = dir + "RAVOSAFE.journal";
    const std::string staged = dir + "staged";
    // The owner: writes the journal, then ends without its change ending.
    const pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        Common::Journal j(journal);
        j.staged.push_back(staged);
        j.save();
        std::ofstream(staged) << "x";
        ::_exit(0);
    }
    ::waitpid(owner, nullptr, 0);
    ASSERT_TRUE(fs::exists(journal));
    ASSERT_TRUE(fs::exists(Common::Journal::lockPath(journal)));

    g_refusedLock = Common::Journal::lockPath(journal);
    const vb::LockFileOpen before = vb::setLockFileOpen(refusingOpen);
    EXPECT_TRUE(Common::Journal::running(journal));
    EXPECT_EQ(Common::Journal::recoverIfHot(journal), Common::Journal::Recovery::Running);
    try {
        Common::recoverBeforeChange(dir, nullptr);
        ADD_FAILURE() << "a change went ahead";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.Number, 3045);
        EXPECT_EQ(e.Description, Common::runningChangeText(journal));
    }
    EXPECT_TRUE(fs::exists(journal));
    EXPECT_TRUE(fs::exists(staged));
    vb::setLockFileOpen(before);

    EXPECT_EQ(Common::Journal::recoverIfHot(journal), Common::Journal::Recovery::Done);
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_FALSE(fs::exists(staged));
    fs::remove_all(name);
}

}  // namespace
