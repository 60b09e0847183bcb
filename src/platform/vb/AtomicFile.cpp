#include "vb/AtomicFile.h"

#include "vb/Error.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>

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

namespace {

fs::path toPath(std::string_view utf8) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

long errorForErrno(int err) {
    switch (err) {
    case ENOSPC:
    case EFBIG:
#ifdef EDQUOT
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

std::atomic<unsigned> g_counter{0};

#ifdef _WIN32
int openTemp(const fs::path& p) {
    return _wopen(p.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int writeSome(int fd, const char* data, std::size_t n) {
    return _write(fd, data, static_cast<unsigned>(n > 0x40000000 ? 0x40000000 : n));
}
bool syncFile(int fd) { return _commit(fd) == 0; }
int closeFile(int fd) { return _close(fd); }
bool renameOver(const fs::path& from, const fs::path& to) {
    return MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
void syncFolder(const fs::path&) {}
unsigned processId() { return static_cast<unsigned>(GetCurrentProcessId()); }
#else
int openTemp(const fs::path& p) { return ::open(p.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666); }
int writeSome(int fd, const char* data, std::size_t n) { return static_cast<int>(::write(fd, data, n > 0x40000000 ? 0x40000000 : n)); }
bool syncFile(int fd) { return ::fsync(fd) == 0; }
int closeFile(int fd) { return ::close(fd); }
bool renameOver(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()) == 0; }
// The rename itself is made durable by syncing the folder that holds both names.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
unsigned processId() { return static_cast<unsigned>(::getpid()); }
#endif

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::open(std::string_view path) {
    discard();
    const fs::path p = toPath(path);
    std::error_code ec;
    const fs::path folder = p.parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) raise(76);
    if (fs::is_directory(p, ec)) raise(75);
    // A read-only file stays as it is, as it would if it were written in place.
    const auto st = fs::status(p, ec);
    if (!ec && fs::exists(st) && (st.permissions() & fs::perms::owner_write) == fs::perms::none) raise(75);

    path_ = std::string(path);
    const std::string base = p.filename().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = "." + base + "." + std::to_string(processId()) + "-" +
                                 std::to_string(g_counter.fetch_add(1)) + ".tmp";
        const fs::path t = folder / toPath(name);
        const int fd = openTemp(t);
        if (fd >= 0) {
            fd_ = fd;
            const std::u8string u = t.u8string();
            temp_.assign(u.begin(), u.end());
            return;
        }
        if (errno != EEXIST) {
            const int err = errno;
            path_.clear();
            raise(errorForErrno(err));
        }
    }
    path_.clear();
    raise(75);
}

void AtomicFile::fail(long number) {
    discard();
    raise(number);
}

void AtomicFile::write(std::string_view bytes) {
    if (fd_ < 0) raise(52);
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const int n = writeSome(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errorForErrno(errno));
        }
        if (n == 0) fail(61);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::commit() {
    if (fd_ < 0) raise(52);
    if (!syncFile(fd_)) fail(errorForErrno(errno));
    const int fd = fd_;
    fd_ = -1;
    if (closeFile(fd) != 0) {
        const int err = errno;
        fd_ = -1;
        std::error_code ec;
        fs::remove(toPath(temp_), ec);
        temp_.clear();
        raise(errorForErrno(err));
    }
    const fs::path target = toPath(path_);
    if (!renameOver(toPath(temp_), target)) {
        const int err = errno;
        std::error_code ec;
        fs::remove(toPath(temp_), ec);
        temp_.clear();
        raise(errorForErrno(err) == 57 ? 75 : errorForErrno(err));
    }
    temp_.clear();
    syncFolder(target.parent_path());
}

void AtomicFile::discard() noexcept {
    if (fd_ >= 0) {
        closeFile(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        std::error_code ec;
        fs::remove(toPath(temp_), ec);
        temp_.clear();
    }
}

void replaceFile(std::string_view path, std::string_view bytes) {
    AtomicFile f(path);
    f.write(bytes);
    f.commit();
}

}  // namespace vb
