#pragma once
// The current job read while a program's start waits for the font configuration, and the load
// that takes it: what each program's test of it does before the load, and where a case puts the
// current job.

#include "shared/Common.h"
#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

namespace ravo::test {

// Marks the job state with values no read leaves (job "Z", folder "unread/", grade 9, no
// database path) and, with ahead, runs the start's read-ahead as the program's start does.
// Checks that nothing was shown ahead (messagesShown, after it) and that a read-ahead that kept
// nothing left every mark. Gives whether the load is to take a job read ahead.
inline bool markJobAndReadAhead(bool ahead, const std::function<std::size_t()>& messagesShown,
                                const std::function<void()>& readAhead = Common::ReadCurrentJobAhead) {
    Common::CurJobId = "Z";
    Common::AppDir = "unread/";
    Common::DbPath.clear();
    Common::CurTokyu = 9;
    if (!ahead) return false;
    readAhead();
    const bool read = Common::CurrentJobReadAhead();
    EXPECT_EQ(messagesShown(), 0u) << "a message shown ahead";
    if (!read) {
        EXPECT_EQ(Common::CurJobId, "Z");
        EXPECT_EQ(Common::AppDir, "unread/");
        EXPECT_EQ(Common::CurTokyu, 9);
        EXPECT_EQ(Common::DbPath, "");
    }
    return read;
}

// Puts a case's current job in place: the line jobSel in JobSel.txt or, for nullptr, no
// JobSel.txt and job markedJob of grade marked current in the job database db.
inline void placeCurrentJob(const ProgramFolder& pf, const std::string& db, const char* jobSel, const char* markedJob,
                            int grade) {
    if (jobSel) {
        pf.writeJobSel(jobSel);
        return;
    }
    std::filesystem::remove(pf.path("JobSel.txt"));
    ProgramFolder::insertRows(db, "JobData", {"JobId", "Tokyu", "JikkouFlg"}, {{markedJob, grade, 1}});
}

// A case's name in its test's messages: its JobSel.txt line (or that there is none), and whether
// the command line names no database.
inline std::string readAheadCaseName(const char* jobSel, bool missingDb = false) {
    return std::string(jobSel ? jobSel : "no JobSel.txt") + (missingDb ? ", no database" : "");
}

// Both loads of one case, as the program's test loads it (load(ahead, readAhead)): first without
// the read-ahead, then with it, and whether the second took a job read ahead.
template <class Loaded>
struct LoadedBothWays {
    Loaded without;
    Loaded with;
    bool readAhead = false;
};

template <class Load>
auto loadWithoutAndWithReadAhead(Load&& load) {
    bool readAhead = false;
    auto without = load(false, readAhead);
    EXPECT_FALSE(readAhead) << "the load without the read-ahead took a job read ahead";
    auto with = load(true, readAhead);
    return LoadedBothWays<decltype(without)>{std::move(without), std::move(with), readAhead};
}

}  // namespace ravo::test
