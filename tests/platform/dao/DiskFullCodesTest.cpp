// The engine's failure codes and the system's error numbers beside them, as the operator reads
// them: every code the layer tells as the disk full, the file in use, read-only or no
// database, and the codes and stale system errors that are none of these, through the three
// places that tell a failure (a statement or an open, a hold's step, a copy into a held
// database).

#include "DaoTestSupport.h"

#include "dao/Internal.h"

#include <sqlite3.h>

#include <cerrno>
#include <functional>
#include <string>

namespace {

const std::string kPath = "/ジョブ/A/RAVOBASE.mdb";

// What one place tells of a failure: the error's number and description; number 0 when it
// leaves the failure to the engine's own message (a statement's file check returns).
struct Told {
    long number = 0;
    std::string description;
};

Told tell(const std::function<void()>& raise) {
    try {
        raise();
    } catch (const vb::Error& e) {
        return {e.Number, e.Description};
    }
    return {};
}

const std::string kFull = "ディスクの空き容量が不足しているため、'" + kPath + "' に書き込めませんでした。";
const std::string kInUse = "'" + kPath + "' は既に使用中のため、使用できませんでした。";
const std::string kReadOnly = "'" + kPath + "' またはそのフォルダが読み取り専用のため、書き込めませんでした。";
const std::string kLocked = "データベース '" + kPath +
                            "' はロックされているため、読み書きできませんでした。"
                            "他のプログラムがバックアップやリストアをしている場合は、終わってからやり直してください。";
const std::string kNoDatabase = "データベースの形式 '" + kPath + "' を認識できません。";

enum class Meaning { Full, InUse, ReadOnly, NoDatabase, Other };

struct CodeCase {
    const char* name;
    int rc;        // extended result code
    int sysErrno;  // the connection's system error
    Meaning meaning;
};

// The message each place gives for a meaning. A statement's file check leaves a damaged file
// and any other failure to the engine's message (number 0 here); a hold's step tells only the
// file in use and the disk full, everything else as the engine's reserved error (3000).
Told statementTold(Meaning m) {
    switch (m) {
    case Meaning::Full: return {3026, kFull};
    case Meaning::InUse: return {3260, kLocked};
    case Meaning::ReadOnly: return {3027, kReadOnly};
    default: return {};
    }
}
Told holdTold(Meaning m) {
    switch (m) {
    case Meaning::Full: return {61, kFull};
    case Meaning::InUse: return {3045, kInUse};
    default: return {3000, ""};
    }
}
Told copyTold(Meaning m) {
    switch (m) {
    case Meaning::Full: return {61, kFull};
    case Meaning::InUse: return {3045, kInUse};
    case Meaning::ReadOnly: return {75, kReadOnly};
    case Meaning::NoDatabase: return {3343, kNoDatabase};
    default: return {3000, ""};
    }
}

class EngineCodes : public ::testing::TestWithParam<CodeCase> {};

TEST_P(EngineCodes, EachPlaceTellsTheOperatorTheCause) {
    const CodeCase& c = GetParam();
    const struct {
        const char* place;
        Told told, expected;
    } places[] = {
        {"statement or open", tell([&] { dao::detail::raiseFileProblem(kPath, c.rc, c.sysErrno); }),
         statementTold(c.meaning)},
        {"hold step", tell([&] { dao::detail::raiseHoldFailure(c.rc, c.sysErrno, kPath, "engine text"); }),
         holdTold(c.meaning)},
        {"copy into a hold", tell([&] { dao::detail::raiseBackupFailure(c.rc, c.sysErrno, kPath); }),
         copyTold(c.meaning)},
    };
    EXPECT_EQ(dao::detail::outOfSpace(c.rc, c.sysErrno), c.meaning == Meaning::Full);
    for (const auto& p : places) {
        EXPECT_EQ(p.told.number, p.expected.number) << p.place << ": " << p.told.description;
        if (!p.expected.description.empty()) {
            EXPECT_EQ(p.told.description, p.expected.description) << p.place;
        }
        // Only the disk full says the disk is full.
        EXPECT_EQ(p.told.description.find("ディスクの空き容量") != std::string::npos, c.meaning == Meaning::Full)
            << p.place << ": " << p.told.description;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, EngineCodes,
    ::testing::Values(
        // The disk without room, by the engine's code alone.
        CodeCase{"full", SQLITE_FULL, 0, Meaning::Full},
        CodeCase{"full_beside_a_stale_error", SQLITE_FULL, EIO, Meaning::Full},
        CodeCase{"log_index_cannot_grow_4874", SQLITE_IOERR_SHMSIZE, 0, Meaning::Full},
        // The disk without room, by the system's error of a failed file call.
        CodeCase{"write_no_space", SQLITE_IOERR_WRITE, ENOSPC, Meaning::Full},
        CodeCase{"write_over_quota", SQLITE_IOERR_WRITE, EDQUOT, Meaning::Full},
        CodeCase{"write_past_largest_file", SQLITE_IOERR_WRITE, EFBIG, Meaning::Full},
        CodeCase{"sync_no_space", SQLITE_IOERR_FSYNC, ENOSPC, Meaning::Full},
        CodeCase{"truncate_no_space", SQLITE_IOERR_TRUNCATE, ENOSPC, Meaning::Full},
        CodeCase{"log_index_open_no_space", SQLITE_IOERR_SHMOPEN, ENOSPC, Meaning::Full},
        CodeCase{"open_no_space", SQLITE_CANTOPEN, ENOSPC, Meaning::Full},
        CodeCase{"read_only_no_space", SQLITE_READONLY, ENOSPC, Meaning::Full},
        // Other failures of a file call are no full disk.
        CodeCase{"write_device_error", SQLITE_IOERR_WRITE, EIO, Meaning::Other},
        CodeCase{"read_without_error", SQLITE_IOERR_READ, 0, Meaning::Other},
        CodeCase{"log_index_map", SQLITE_IOERR_SHMMAP, 0, Meaning::Other},
        CodeCase{"plain_io_error", SQLITE_IOERR, 0, Meaning::Other},
        // A stale system error beside a failure that is no file call says nothing of the disk.
        CodeCase{"error_beside_stale_no_space", SQLITE_ERROR, ENOSPC, Meaning::Other},
        CodeCase{"constraint_beside_stale_no_space", SQLITE_CONSTRAINT_UNIQUE, ENOSPC, Meaning::Other},
        CodeCase{"misuse_beside_stale_quota", SQLITE_MISUSE, EDQUOT, Meaning::Other},
        // Read-only files and folders.
        CodeCase{"read_only", SQLITE_READONLY, 0, Meaning::ReadOnly},
        CodeCase{"read_only_file_system", SQLITE_READONLY, EROFS, Meaning::ReadOnly},
        CodeCase{"open_denied", SQLITE_CANTOPEN, EACCES, Meaning::ReadOnly},
        CodeCase{"write_denied", SQLITE_IOERR_WRITE, EACCES, Meaning::ReadOnly},
        // Locks of another program.
        CodeCase{"busy", SQLITE_BUSY, 0, Meaning::InUse},
        CodeCase{"busy_snapshot", SQLITE_BUSY_SNAPSHOT, 0, Meaning::InUse},
        CodeCase{"locked", SQLITE_LOCKED, 0, Meaning::InUse},
        CodeCase{"locked_shared_cache", SQLITE_LOCKED_SHAREDCACHE, ENOSPC, Meaning::InUse},
        // Damaged files.
        CodeCase{"not_a_database", SQLITE_NOTADB, 0, Meaning::NoDatabase},
        CodeCase{"corrupt", SQLITE_CORRUPT, 0, Meaning::NoDatabase}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
