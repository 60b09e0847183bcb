// Copies of the file-system object made by processes of their own: two processes copying to one
// target each write under a temporary name of their own, so that the target is always a whole
// copy and neither copy fails; a copy killed part-way leaves its temporary, which the start's
// sweep removes, while the temporary of a copy still running stays.

#include "support/CopyProcesses.h"
#include "support/ForkedProcess.h"
#include "vb/FileCalls.h"
#include "vb/TempSweep.h"
#include "win/FileSystemObject.h"

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace file_copy_processes {

namespace fs = std::filesystem;

using testsupport::readAll;
using testsupport::writeAll;

using testsupport::othersIn;
using testsupport::StopsAfterFirstWrite;

TEST(FileCopyProcesses, TwoCopiesToOneTargetEachGiveAWholeTarget) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string dir = tmp.path().toStdString();
    // Two sources of different sizes and bytes, each larger than one block of the copy.
    const std::string a(300 * 1024, 'a'), b(200 * 1024 + 17, 'b');
    writeAll(dir + "/src/a.bmp", a);
    writeAll(dir + "/src/b.bmp", b);
    fs::create_directories(dir + "/map_data");
    const std::string target = dir + "/map_data/map.bmp";
    writeAll(target, a);

    constexpr int rounds = 150;
    std::vector<pid_t> copiers;
    for (const char* source : {"/src/a.bmp", "/src/b.bmp"}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            int code = 0;
            try {
                win::FileSystemObject fso;
                for (int i = 0; i < rounds; ++i) fso.CopyFile(dir + source, target, true);
            } catch (...) {
                code = 1;
            }
            std::_Exit(code);
        }
        ASSERT_GT(pid, 0);
        copiers.push_back(pid);
    }
    // A reader beside them finds the target whole every time.
    int reads = 0, broken = 0;
    for (;;) {
        int running = 0;
        for (pid_t p : copiers) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(p), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0)
                ++running;
        }
        const std::string now = readAll(target);
        ++reads;
        if (now != a && now != b) ++broken;
        if (running == 0) break;
    }
    for (pid_t p : copiers) {
        int status = 0;
        ASSERT_EQ(::waitpid(p, &status, 0), p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a copy failed";
    }
    EXPECT_GT(reads, 10);
    EXPECT_EQ(broken, 0) << "the target was read part-written";
    EXPECT_TRUE(othersIn(dir + "/map_data", {"map.bmp"}).empty());
}

TEST(FileCopyProcesses, TheSweepRemovesAKilledCopysTemporaryOnly) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const std::string dir = tmp.path().toStdString();
    const std::string big(512 * 1024, 'm');
    writeAll(dir + "/src/地図 1.bmp", big);
    writeAll(dir + "/map_data/地図 1.bmp", "old");
    const std::string target = dir + "/map_data/地図 1.bmp";
    const auto copier = [&](auto holdHere) {
        StopsAfterFirstWrite calls([&] { holdHere(); });
        vb::UseFileCalls use(calls);
        win::FileSystemObject().CopyFile(dir + "/src/地図 1.bmp", target, true);
    };
    testsupport::ForkedProcess killed(copier);
    testsupport::ForkedProcess running(copier);
    ASSERT_TRUE(killed.started());
    ASSERT_TRUE(running.started());
    ASSERT_EQ(othersIn(dir + "/map_data", {"地図 1.bmp"}).size(), 2u) << "each copy writes a file of its own";
    killed.kill();
    const std::vector<std::string> before = othersIn(dir + "/map_data", {"地図 1.bmp"});

    // The start's sweep of the working map data.
    EXPECT_EQ(vb::sweepStaleTemporaries(dir + "/map_data", true), 1);
    const std::vector<std::string> after = othersIn(dir + "/map_data", {"地図 1.bmp"});
    ASSERT_EQ(after.size(), 1u) << "the running copy's file goes, or the killed one's stays";
    EXPECT_NE(std::find(before.begin(), before.end(), after[0]), before.end());
    EXPECT_EQ(readAll(target), "old");
    running.kill();
    EXPECT_EQ(vb::sweepStaleTemporaries(dir + "/map_data", true), 1);
    EXPECT_TRUE(othersIn(dir + "/map_data", {"地図 1.bmp"}).empty());
}

}  // namespace file_copy_processes
