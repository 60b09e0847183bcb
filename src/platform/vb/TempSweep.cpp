#include "vb/TempSweep.h"
#include "vb/LockFile.h"
#include "vb/Utf8Path.h"

#include <QSysInfo>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace vb {

namespace fs = std::filesystem;

namespace {

bool allDigits(std::string_view s) {
    if (s.empty() || s.size() > 18) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool allHex(std::string_view s) {
    if (s.size() != 8) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool sweepOne(const fs::path& p, std::string_view baseName) {
    const std::string name = utf8Text(p.filename());
    long long pid = 0;
    std::string machine;
    if (!isWriteTemporaryName(name, &pid, &machine)) return false;
    if (!baseName.empty() && name.compare(1, baseName.size() + 1, std::string(baseName) + ".") != 0) return false;
    // Another machine's process cannot be asked whether it runs: its temporary stays.
    if (!machine.empty() && !isOwnMachineTag(machine)) return false;
    if (processRunning(pid)) return false;
    std::error_code ec;
    return fs::remove(p, ec) && !ec;
}

}  // namespace

bool isWriteTemporaryName(std::string_view name, long long* pid, std::string* machine) {
    constexpr std::string_view ext = ".tmp";
    if (name.size() < 1 + 1 + 1 + 1 + ext.size() || name.front() != '.' ||
        name.substr(name.size() - ext.size()) != ext)
        return false;
    const std::string_view inner = name.substr(1, name.size() - 1 - ext.size());  // <name>.<pid>[-<n>][@<machine>]
    const std::size_t dot = inner.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view tail = inner.substr(dot + 1);
    std::string_view tag;
    if (const std::size_t at = tail.find('@'); at != std::string_view::npos) {
        tag = tail.substr(at + 1);
        tail = tail.substr(0, at);
        if (!allHex(tag)) return false;
    }
    if (machine) *machine = std::string(tag);
    const std::size_t dash = tail.find('-');
    const std::string_view id = tail.substr(0, dash);
    if (!allDigits(id)) return false;
    if (dash != std::string_view::npos && !allDigits(tail.substr(dash + 1))) return false;
    if (pid) *pid = std::stoll(std::string(id));
    return true;
}

namespace {

std::string fnv1a(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    char out[9];
    std::snprintf(out, sizeof out, "%08x", static_cast<unsigned>(h));
    return std::string(out);
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

struct Machine {
    std::mutex mutex;
    std::optional<MachineNames> names;  // read once, or set by a test
    std::string tag;
    std::vector<std::string> own;
};

Machine& machine() {
    static Machine m;
    return m;
}

// Reads the machine's names on first use (the caller holds the mutex).
void settle(Machine& m) {
    if (m.names) return;
    MachineNames n;
    n.id = QString::fromLatin1(QSysInfo::machineUniqueId()).trimmed().toStdString();
    n.host = QSysInfo::machineHostName().toStdString();
    m.names = n;
    m.tag = machineTagOf(n.id, n.host);
    m.own = {m.tag};
    const std::string byHost = machineTagOf({}, n.host);
    if (byHost != m.tag) m.own.push_back(byHost);
}

}  // namespace

std::string machineTagOf(std::string_view machineId, std::string_view hostName) {
    // The machine's id stays when its host is renamed; the host name (as releases before
    // tagged) serves where the system keeps no id.
    if (!machineId.empty()) return fnv1a("machine-id:" + lower(std::string(machineId)));
    return fnv1a(lower(std::string(hostName)));
}

const std::string& machineTag() {
    Machine& m = machine();
    std::lock_guard<std::mutex> lock(m.mutex);
    settle(m);
    return m.tag;
}

bool isOwnMachineTag(std::string_view tag) {
    Machine& m = machine();
    std::lock_guard<std::mutex> lock(m.mutex);
    settle(m);
    return std::find(m.own.begin(), m.own.end(), tag) != m.own.end();
}

void setMachineForTests(std::optional<MachineNames> names) {
    Machine& m = machine();
    std::lock_guard<std::mutex> lock(m.mutex);
    m.names.reset();
    if (!names) return;  // read again from the system on next use
    m.names = names;
    m.tag = machineTagOf(names->id, names->host);
    m.own = {m.tag};
    const std::string byHost = machineTagOf({}, names->host);
    if (byHost != m.tag) m.own.push_back(byHost);
}

std::string writeTemporaryName(std::string_view base, unsigned long long n) {
#ifdef _WIN32
    const unsigned long long pid = GetCurrentProcessId();
#else
    const unsigned long long pid = static_cast<unsigned long long>(::getpid());
#endif
    return "." + std::string(base) + "." + std::to_string(pid) + "-" + std::to_string(n) + "@" + machineTag() + ".tmp";
}

bool processRunning(long long pid) {
    if (pid <= 0) return false;
#ifdef _WIN32
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
#else
    if (pid > 0x7fffffffLL) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

int sweepStaleTemporaries(const std::string& folder, bool deep, std::string_view baseName) {
    int removed = 0;
    std::error_code ec;
    const fs::path root = utf8Path(folder);
    if (!fs::is_directory(root, ec)) return 0;
    if (deep) {
        for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec) && !it->is_symlink(ec) && sweepOne(it->path(), baseName)) ++removed;
        }
    } else {
        for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec) && !it->is_symlink(ec) && sweepOne(it->path(), baseName)) ++removed;
    }
    return removed;
}

int sweepProgramFolder(const std::string& appDir) {
    int removed = sweepStaleTemporaries(appDir, false);
    for (char letter = 'A'; letter <= 'J'; ++letter) removed += sweepStaleTemporaries(appDir + letter, true);
    // The automatic backups beside the program folder ("VandrelBackUp", a folder per job).
    if (appDir.size() > 1) {
        const std::string folder = appDir.substr(0, appDir.size() - 1);
        const std::size_t slash = folder.find_last_of("/\\");
        if (slash != std::string::npos) removed += sweepStaleTemporaries(folder.substr(0, slash + 1) + "VandrelBackUp", true);
    }
    // A compaction of the backup program killed while it wrote its compacted copy leaves the
    // engine's journal of that copy: the copy was never finished, and both go. A compaction
    // that runs holds the compaction's lock from before it makes its copy until it is done: its
    // copy stays. The sweep looks under the lock, so that a compaction starting meanwhile waits
    // for the sweep's moment rather than losing its copy.
    LockFileTaken look = takeLockFile(appDir + CompactionLockFile, LockStrength::Look);
    if (look.ownedElsewhere) return removed;
    for (const char* copy : {"BkrstNEW.MDB", "Bkrst.MDB"}) {
        const fs::path journal = utf8Path(appDir + copy + "-journal");
        std::error_code ec;
        if (!fs::is_regular_file(journal, ec)) continue;
        if (fs::remove(journal, ec)) ++removed;
        fs::remove(utf8Path(appDir + copy), ec);
    }
    releaseLockFile(appDir + CompactionLockFile, look.fd);
    return removed;
}

}  // namespace vb
