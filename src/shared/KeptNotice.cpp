#include "shared/KeptNotice.h"

#include "shared/BackupFolder.h"
#include "shared/CrashPoint.h"
#include "vb/AtomicFile.h"
#include "vb/LockFile.h"
#include "vb/TempSweep.h"
#include "vb/Utf8Path.h"
#include "win/FileLock.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace Common {
namespace fs = std::filesystem;

namespace {

constexpr const char* NoticeInfix = ".notice.";
constexpr const char* JournalNoticeInfix = ".journal.notice.";
constexpr const char* LockSuffix = ".lock";

// A notice this process holds until it is shown (or, its own, dropped).
struct Held {
    std::string text;
    std::string path;
    std::string journal;  // the journal whose change kept it ("" for one taken from the folder)
    bool own = false;
    std::unique_ptr<win::FileLock> lock;
};

std::vector<Held>& held() {
    static std::vector<Held> h;
    return h;
}

bool holdsHere(const std::string& path) {
    return std::any_of(held().begin(), held().end(), [&](const Held& h) { return h.path == path; });
}

// The bytes of a notice (or of its journal), nothing when there is none or it cannot be read: a
// file of that name that is no regular file of a sane size (a FIFO, a device) is never waited
// on, nor shown.
std::optional<std::string> readAll(const std::string& path, std::uintmax_t limit = std::uintmax_t(1) << 20) {
    try {
        return readChangeFile(path, limit, "変更の知らせ");
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The journal's last write in nanoseconds since the epoch (0 when it cannot be read).
long long lastWrite(const std::string& path) {
#ifndef _WIN32
    struct stat st {};
    if (::stat(vb::utf8Path(path).c_str(), &st) != 0) return 0;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
#else
    std::error_code ec;
    const auto t = fs::last_write_time(vb::utf8Path(path), ec);
    return ec ? 0 : static_cast<long long>(t.time_since_epoch().count());
#endif
}

// The notice's file for the journal as it stands: the same journal gives the same name, by
// whatever path its folder is reached (renamed, another mount point, a link): the name comes
// from the journal's own name within its folder, its last write and its bytes.
std::string noticePathFor(const std::string& journalPath) {
    const long long when = lastWrite(journalPath);
    std::uint64_t h = 1469598103934665603ULL;
    const auto mix = [&h](const std::string& s) {
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ULL;
    };
    const std::size_t slash = journalPath.find_last_of("/\\");
    mix(slash == std::string::npos ? journalPath : journalPath.substr(slash + 1));
    mix(std::to_string(when));
    mix(readAll(journalPath, JournalSizeLimit).value_or(std::string()));
    std::string time = std::to_string(when < 0 ? 0 : when);
    time.insert(0, time.size() < 20 ? 20 - time.size() : 0, '0');
    static const char* digits = "0123456789abcdef";
    std::string hash(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4) hash[static_cast<std::size_t>(i)] = digits[h & 15];
    return journalPath + NoticeInfix + time + "-" + hash;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The held notice goes: its file, then its lock (whose file goes with it).
void letGo(std::vector<Held>::iterator it) {
    std::error_code ec;
    fs::remove(vb::utf8Path(it->path), ec);
    if (it->lock) it->lock->release();
    held().erase(it);
}

}  // namespace

Kept keepNotice(const std::string& journalPath, const std::string& text, bool own) {
    try {
        const std::string path = noticePathFor(journalPath);
        if (holdsHere(path)) return Kept::HeldAlready;
        // The lock first: no other program takes the notice for one whose process has gone
        // while this one is about to show it.
        auto lock = std::make_unique<win::FileLock>(path + LockSuffix);
        if (!lock->held()) return lock->heldElsewhere() ? Kept::HeldAlready : Kept::NotKept;
        vb::replaceFile(path, text);
        held().push_back({text, path, journalPath, own, std::move(lock)});
        return Kept::Kept;
    } catch (...) {
        return Kept::NotKept;
    }
}

void takeKeptNotices(const std::string& folder, std::vector<std::string>& told) {
    std::vector<std::pair<std::string, std::string>> found;  // (order, path)
    std::error_code ec;
    for (fs::directory_iterator it(vb::utf8Path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = vb::utf8Text(it->path().filename());
        const std::size_t at = name.find(JournalNoticeInfix);
        if (at == std::string::npos || vb::isWriteTemporaryName(name)) continue;
        const std::string path = folder + name;
        if (endsWith(name, LockSuffix)) {
            // The lock of a notice whose process ended after removing it, before letting go.
            const std::string notice = path.substr(0, path.size() - std::string(LockSuffix).size());
            std::error_code e;
            if (!fs::exists(fs::symlink_status(vb::utf8Path(notice), e))) vb::removeUnownedLockFile(path);
            continue;
        }
        found.push_back({name.substr(at + std::string(JournalNoticeInfix).size()), path});
    }
    std::sort(found.begin(), found.end());
    for (const auto& [order, path] : found) {
        (void)order;
        if (holdsHere(path)) continue;
        try {
            auto lock = std::make_unique<win::FileLock>(path + LockSuffix);
            if (!lock->held()) continue;  // another program holds it and shows it
            const std::optional<std::string> text = readAll(path);
            std::error_code e;
            if (!text || !fs::exists(fs::symlink_status(vb::utf8Path(path), e))) {
                lock->release();  // shown and removed meanwhile
                continue;
            }
            told.push_back(*text);
            held().push_back({*text, path, std::string(), false, std::move(lock)});
        } catch (...) {
        }
    }
}

void showTold(const std::vector<std::string>& told, const std::function<void(const std::string&)>& show) {
    for (const std::string& t : told) {
        show(t);
        RAVO_CRASH_POINT("notice shown");
        const auto it =
            std::find_if(held().begin(), held().end(), [&](const Held& h) { return !h.own && h.text == t; });
        if (it != held().end()) letGo(it);
    }
}

void dropOwnNotices(const std::string& journalPath) {
    for (auto it = held().begin(); it != held().end();) {
        if (it->own && it->journal == journalPath) {
            letGo(it);
            it = held().begin();
        } else {
            ++it;
        }
    }
}

}  // namespace Common
