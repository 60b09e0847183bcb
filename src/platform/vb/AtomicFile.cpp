/*
 * Writes new content to a temporary file and puts it in place of the old one by a rename. The
 * order is open, any number of writes, then commit; temp_ and fd_ show how much there is to clean
 * up, and discard undoes whatever they still name. Failures are turned from errno into an error
 * number and a text with the path, and the temporary file is removed before the error is raised.
 */
#include "vb/AtomicFile.h"
#include "vb/TempSweep.h"
#include "vb/Utf8Path.h"

#include "vb/Error.h"
#include "vb/FileCalls.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vb {
namespace fs = std::filesystem;

namespace {

long errorForErrno(int err) {
    switch (err) {
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
    // Guarded because not every platform defines it; a used-up quota counts as a full disk.
    case EDQUOT:
#endif
        return 61;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return 75;
    case ENOENT:
    case ENOTDIR:
        return 76;
    default:
        return 57;
    }
}

// The English text of a failed write naming the path; raise() gives the operator the
// Japanese text of the same number (see ErrorTexts.cpp) with the path in it.
std::string writeErrorText(long number, const std::string& path) {
    switch (number) {
    case 61: return "Not enough space on disk to write '" + path + "'.";
    case 75: return "Cannot write '" + path + "'. The file or its folder is read-only.";
    case 76: return "Path not found: '" + path + "'.";
    default: return "Cannot write '" + path + "'.";
    }
}

// Shared by all AtomicFile objects and atomic, so that threads writing at once draw different
// numbers for their temporary names.
std::atomic<unsigned> g_counter{0};

}  // namespace

long writeErrorNumber(int err) { return errorForErrno(err); }

void raiseWriteError(int err, std::string_view path) {
    const long number = errorForErrno(err);
    raise(number, writeErrorText(number, std::string(path)));
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::open(std::string_view path) {
    discard();
    const fs::path p = utf8Path(path);
    std::error_code ec;
    const fs::path folder = p.parent_path();
    const std::string named(path);
    // A bare file name has no folder part and skips this check.
    if (!folder.empty() && !fs::is_directory(folder, ec)) raise(76, writeErrorText(76, utf8Text(folder)));
    if (fs::is_directory(p, ec)) raise(75, writeErrorText(75, named));
    // A read-only file stays as it is, as it would if it were written in place.
    const auto st = fs::status(p, ec);
    // On POSIX a rename needs write permission on the folder, not on the file it replaces, so
    // without this check a read-only file would be replaced.
    if (!ec && fs::exists(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none)
        raise(75, writeErrorText(75, named));

    path_ = std::string(path);
    const std::string base = p.filename().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = writeTemporaryName(base, g_counter.fetch_add(1));
        // Same folder as the target, so the rename stays within one file system.
        const fs::path t = folder / utf8Path(name);
        const int fd = fileCalls().createNew(t);
        if (fd >= 0) {
            fd_ = fd;
            temp_ = utf8Text(t);
            return;
        }
        // EEXIST means the name is taken, and the next attempt draws a new number; other errors
        // end the search at once.
        if (errno != EEXIST) {
            // Saved first, since later calls may overwrite errno.
            const int err = errno;
            path_.clear();
            raiseWriteError(err, named);
        }
    }
    path_.clear();
    raise(75, writeErrorText(75, named));
}

void AtomicFile::fail(long number) {
    const std::string named = path_;
    discard();
    raise(number, writeErrorText(number, named));
}

void AtomicFile::write(std::string_view bytes) {
    if (fd_ < 0) raise(52);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // One call may take part of the bytes: if 4 of 10 are written, p moves on by 4 and 6 are left.
    while (left > 0) {
        const long n = fileCalls().write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errorForErrno(errno));
        }
        // No progress counts as a full disk; otherwise the loop would never end.
        if (n == 0) fail(61);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::commit() {
    if (fd_ < 0) raise(52);
    // The content must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (!fileCalls().sync(fd_)) fail(errorForErrno(errno));
    const int fd = fd_;
    // Cleared before closing, so that discard cannot close the same descriptor again.
    fd_ = -1;
    if (fileCalls().close(fd) != 0) {
        const int err = errno;
        fd_ = -1;
        std::error_code ec;
        fs::remove(utf8Path(temp_), ec);
        temp_.clear();
        raiseWriteError(err, path_);
    }
    const fs::path target = utf8Path(path_);
    if (!fileCalls().rename(utf8Path(temp_), target)) {
        const int err = errno;
        std::error_code ec;
        fs::remove(utf8Path(temp_), ec);
        temp_.clear();
        // A rename failure outside the table, such as EBUSY, would give 57 and is reported as 75
        // instead.
        const long number = errorForErrno(err) == 57 ? 75 : errorForErrno(err);
        raise(number, writeErrorText(number, path_));
    }
    // The temporary name no longer exists, so discard must find nothing to remove.
    temp_.clear();
    // The rename itself is made durable by syncing the folder that holds both names.
    fileCalls().syncFolder(target.parent_path());
}

// Also run by the destructor, so the removal takes an error_code instead of throwing.
void AtomicFile::discard() noexcept {
    if (fd_ >= 0) {
        fileCalls().close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        std::error_code ec;
        fs::remove(utf8Path(temp_), ec);
        temp_.clear();
    }
}

void replaceFile(std::string_view path, std::string_view bytes) {
    // If write or commit raises, the destructor of f cleans up what is left.
    AtomicFile f(path);
    f.write(bytes);
    f.commit();
}

}  // namespace vb
