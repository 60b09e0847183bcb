/*
 * Makes the system calls behind a replaceable file layer, once for Windows and once for POSIX, and
 * holds the pointer to the layer in use. Callers reach it through fileCalls(), which loads an
 * atomic pointer that starts at the plain system object. UseFileCalls swaps that pointer and later
 * restores what it found, so nested uses must end in reverse order. On POSIX, createNew also
 * derives the new file's permissions from its parent folder.
 */
#include "vb/FileCalls.h"

#include <atomic>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vb {
namespace fs = std::filesystem;

#ifdef _WIN32
int FileCalls::createNew(const fs::path& p) {
    return _wopen(p.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
}
long FileCalls::write(int fd, const char* data, std::size_t n) {
    // One call moves at most 1 GiB, so the count fits the narrower types. A larger request ends
    // short, and the caller must go on from the returned count.
    return _write(fd, data, static_cast<unsigned>(n > 0x40000000 ? 0x40000000 : n));
}
int FileCalls::openRead(const fs::path& p) { return _wopen(p.c_str(), _O_RDONLY | _O_BINARY); }
long FileCalls::read(int fd, char* data, std::size_t n) {
    return _read(fd, data, static_cast<unsigned>(n > 0x40000000 ? 0x40000000 : n));
}
bool FileCalls::sync(int fd) { return _commit(fd) == 0; }
int FileCalls::close(int fd) { return _close(fd); }
bool FileCalls::rename(const fs::path& from, const fs::path& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
// MOVEFILE_WRITE_THROUGH already waits until the rename is on disk.
void FileCalls::syncFolder(const fs::path&) {}
void shareWithFolder(int, const fs::path&) {}
void shareWithFolder(const fs::path&) {}
#else
namespace {

// The mode of a file or folder made in a folder of mode `folder`.
mode_t sharedMode(mode_t folder, bool isFolder) {
    // The owner gets full access, the other classes exactly the folder's bits.
    if (isFolder) return 0700 | (folder & 0077);
    mode_t m = 0600;
    // Write access to the folder implies read and write on the file: a folder of 0775 gives 0664,
    // one of 0750 gives 0640.
    if (folder & S_IWGRP) m |= 060;
    else if (folder & S_IRGRP) m |= 040;
    if (folder & S_IWOTH) m |= 006;
    else if (folder & S_IROTH) m |= 004;
    return m;
}

bool folderMode(const fs::path& path, mode_t& mode) {
    const fs::path parent = path.parent_path();
    struct stat st {};
    // A bare file name has an empty parent, which means the current folder.
    if (::stat(parent.empty() ? "." : parent.c_str(), &st) != 0) return false;
    mode = st.st_mode;
    return true;
}

}  // namespace

void shareWithFolder(int fd, const fs::path& path) {
    mode_t folder = 0;
    struct stat st {};
    // Only the owner's own files are changed. The setgid bit is carried over because fchmod
    // replaces the whole mode.
    if (!folderMode(path, folder) || ::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) return;
    (void)::fchmod(fd, sharedMode(folder, S_ISDIR(st.st_mode)) | (st.st_mode & S_ISGID));
}

void shareWithFolder(const fs::path& path) {
    mode_t folder = 0;
    struct stat st {};
    if (!folderMode(path, folder) || ::lstat(path.c_str(), &st) != 0 || st.st_uid != ::geteuid()) return;
    // lstat sees a symbolic link itself, and the link is skipped here because chmod would change
    // its target.
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return;
    (void)::chmod(path.c_str(), sharedMode(folder, S_ISDIR(st.st_mode)) | (st.st_mode & S_ISGID));
}

int FileCalls::createNew(const fs::path& p) {
    // O_EXCL makes an existing name fail. The umask may narrow 0666, which shareWithFolder then
    // corrects.
    const int fd = ::open(p.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) shareWithFolder(fd, p);
    return fd;
}
long FileCalls::write(int fd, const char* data, std::size_t n) {
    return static_cast<long>(::write(fd, data, n > 0x40000000 ? 0x40000000 : n));
}
int FileCalls::openRead(const fs::path& p) { return ::open(p.c_str(), O_RDONLY | O_CLOEXEC); }
long FileCalls::read(int fd, char* data, std::size_t n) {
    return static_cast<long>(::read(fd, data, n > 0x40000000 ? 0x40000000 : n));
}
bool FileCalls::sync(int fd) { return ::fsync(fd) == 0; }
int FileCalls::close(int fd) { return ::close(fd); }
bool FileCalls::rename(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()) == 0; }
void FileCalls::syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
#endif

namespace {
FileCalls g_system;
std::atomic<FileCalls*> g_inUse{&g_system};
}  // namespace

FileCalls& fileCalls() { return *g_inUse.load(); }

// The layer is not owned and must outlive this object.
UseFileCalls::UseFileCalls(FileCalls& calls) : previous_(g_inUse.exchange(&calls)) {}
UseFileCalls::~UseFileCalls() { g_inUse.store(previous_); }

}  // namespace vb
