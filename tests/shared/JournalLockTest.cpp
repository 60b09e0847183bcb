// The journal's lock between processes: changes of one process and recoveries of another, in a
// loop, on the same journal. A recovery that only looks (no journal there, or one whose owner is
// alive) never makes a change refuse as though another change ran.

#include "shared/Journal.h"

#include "vb/Error.h"
#include "vb/LockFile.h"
#include "support/ForkedProcess.h"
#include "shared/FirstStart.h"
#include "vb/FileSystem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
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
// user alone): while its owner lives and holds it, it counts as that owner's. The journal is left
// alone, asked as running, and a change of the folder is refused in words. Once the owner has
// gone, the lock that nobody holds is no living owner: the journal is recovered, though the
// lock file still cannot be opened.
std::string g_refusedLock;
ino_t g_refusedInode = 0;  // the file of another user's (a new one at that path is this user's)
int refusingOpen(const char* path, int flags, unsigned mode) {
    struct stat st {};
    if (path == g_refusedLock && ::stat(path, &st) == 0 && st.st_ino == g_refusedInode) {
        errno = EACCES;
        return -1;
    }
    return ::open(path, flags, static_cast<mode_t>(mode));
}

TEST(JournalLock, ALockFileThatCannotBeOpenedCountsAsALivingOwnerOnlyWhileHeld) {
    char name[] = "/tmp/ravo_lockuser-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const std::string dir = std::string(name) + "/";
    const std::string journal = dir + "RAVOSAFE.journal";
    const std::string staged = dir + "staged";
    // The owner: writes the journal and holds it, its change not ended.
    testsupport::ForkedProcess owner([&](const auto& holdHere) {
        Common::Journal j(journal);
        j.staged.push_back(staged);
        j.save();
        std::ofstream(staged) << "x";
        holdHere();
    });
    ASSERT_TRUE(owner.started());
    ASSERT_TRUE(fs::exists(journal));
    ASSERT_TRUE(fs::exists(Common::Journal::lockPath(journal)));

    g_refusedLock = Common::Journal::lockPath(journal);
    struct stat st {};
    ASSERT_EQ(::stat(g_refusedLock.c_str(), &st), 0);
    g_refusedInode = st.st_ino;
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

    // The owner ends as a killed program ends: its lock goes with it, its file stays.
    owner.kill();
    EXPECT_FALSE(Common::Journal::running(journal));
    EXPECT_EQ(Common::Journal::recoverIfHot(journal), Common::Journal::Recovery::Done);
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_FALSE(fs::exists(staged));
    vb::setLockFileOpen(before);
    fs::remove_all(name);
}

// Two users of one program folder, each with a private umask (the folder itself open to both).
// A change the first user's program left when it ended is finished or undone by the second
// user's next change; one that the first user's program is still making refuses the second's in
// words. Also where the lock file is the first user's alone (as an earlier release made it).
// Acting as two users needs root: skipped otherwise.
constexpr uid_t kFirstUser = 65534;  // nobody
constexpr uid_t kSecondUser = 1;     // daemon

void becomeUser(uid_t uid) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(90);
    ::umask(077);
}

// Runs work as user uid in a process of its own; its exit code.
template <class Work>
int asUser(uid_t uid, Work work) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        becomeUser(uid);
        ::_exit(work());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(JournalLock, AChangeAnotherUserLeftIsTakenOverByTheNextUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as two users needs root";
    struct Case {
        const char* name;
        bool ownerAlive;
        bool privateLockFile;  // the lock file readable by its user alone
    } cases[] = {
        {"left by a program that ended", false, false},
        {"left with a private lock file", false, true},
        {"made now by a program that runs", true, false},
        {"made now, with a private lock file", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char name[] = "/tmp/ravo_users-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        ASSERT_EQ(::chmod(name, 0777), 0);
        const std::string dir = std::string(name) + "/";
        const std::string journal = dir + Common::CatalogJournalFile;
        const std::string staged = dir + "A.new";
        // The first user's change, written down and begun; then `end` (its program holds on,
        // or ends as a killed program ends, the journal staying).
        const auto begin = [&](const auto& end) {
            Common::Journal j(journal);
            j.staged.push_back(staged);
            j.save();
            vb::MkDir(staged);
            std::ofstream(staged + "/RAVOBASE.mdb") << "x";
            if (c.privateLockFile) ::chmod(Common::Journal::lockPath(journal).c_str(), 0600);
            end();
        };
        std::unique_ptr<testsupport::ForkedProcess> owner;
        if (c.ownerAlive) {
            owner = std::make_unique<testsupport::ForkedProcess>([&](const auto& holdHere) {
                becomeUser(kFirstUser);
                begin(holdHere);
            });
            ASSERT_TRUE(owner->started());
        } else {
            ASSERT_EQ(asUser(kFirstUser, [&] {
                          begin([] { ::_exit(0); });
                          return 0;
                      }),
                      0);
        }
        ASSERT_TRUE(fs::exists(journal));
        // The second user's change: 0 recovered and went ahead, 1 refused as running, 2 other.
        const int second = asUser(kSecondUser, [&] {
            try {
                std::vector<std::string> told;
                Common::recoverBeforeChange(dir, &told);
                return fs::exists(journal) || fs::exists(staged) ? 3 : 0;
            } catch (const vb::Error& e) {
                if (e.Number == 3045 && e.Description == Common::runningChangeText(journal)) return 1;
                std::fprintf(stderr, "%ld: %s\n", e.Number, e.Description.c_str());
                return 2;
            }
        });
        EXPECT_EQ(second, c.ownerAlive ? 1 : 0);
        EXPECT_EQ(fs::exists(journal), c.ownerAlive);
        owner.reset();
        fs::remove_all(name);
    }
}

}  // namespace
