/*
 * Carries out the runtime's file statements over std::filesystem and turns failures into numbered
 * runtime errors. Most functions test their paths first, so that a missing file, a missing folder
 * or a taken name gets its own number, then act and hand a remaining error code to raiseFor. Dir
 * and Kill share one wildcard lister. Dir keeps its result in the process-wide g_dir, without a
 * lock, so a new pattern replaces a listing still under way.
 */
#include "vb/FileSystem.h"
#include "vb/FileCalls.h"
#include "vb/Utf8Path.h"

#include "vb/DateTime.h"
#include "vb/Error.h"
#include "vb/Unicode.h"

#include <QChar>
#include <QDateTime>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vb {
namespace fs = std::filesystem;

namespace {

// Folds one code point to one code point, so "?" still stands for one character; those above
// U+FFFF stay as they are.
std::u32string folded(std::string_view s) {
    std::u32string c = toCodePoints(s);
    for (auto& ch : c)
        if (ch <= 0xFFFF) ch = QChar(static_cast<char16_t>(ch)).toCaseFolded().unicode();
    return c;
}

// A "*" tries each length from zero up and recurses on the rest. For "*.txt" and "a.b.txt" the try
// at index 1 fails on ".b.txt" and the one at index 3 succeeds.
bool wildMatch(const std::u32string& pat, size_t pi, const std::u32string& name, size_t ni) {
    while (pi < pat.size()) {
        if (pat[pi] == '*') {
            while (pi < pat.size() && pat[pi] == '*') ++pi;
            if (pi == pat.size()) return true;
            for (size_t k = ni; k <= name.size(); ++k)
                if (wildMatch(pat, pi, name, k)) return true;
            return false;
        }
        if (ni >= name.size()) return false;
        if (pat[pi] != '?' && pat[pi] != name[ni]) return false;
        ++pi;
        ++ni;
    }
    return ni == name.size();
}

bool matches(std::string_view pattern, std::string_view name) {
    std::u32string p = folded(pattern);
    // Taken literally, the pattern would demand a dot and miss a name such as "README".
    if (p == U"*.*") return true;  // every name, with or without an extension
    return wildMatch(p, 0, folded(name), 0);
}

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Matching entries of a folder: names only, sorted without regard to case.
std::vector<std::string> listMatches(std::string_view pattern, bool dirs, bool files) {
    fs::path p = utf8Path(pattern);
    fs::path folder = p.parent_path();
    // A pattern ending in a separator lists the whole folder.
    const std::string namePat = p.has_filename() ? utf8Text(p.filename()) : std::string(1, '*');
    fs::path listFolder = folder.empty() ? fs::path(".") : folder;
    std::vector<std::string> out, dots;
    std::error_code ec;
    // A missing folder gives an empty list, not an error.
    if (!fs::is_directory(listFolder, ec)) return out;
    if (dirs) {
        for (const char* dot : {".", ".."})
            if (matches(namePat, dot) && fs::absolute(listFolder, ec) != listFolder.root_path()) dots.emplace_back(dot);
    }
    // An error partway ends the loop and keeps the names found so far.
    for (fs::directory_iterator it(listFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        bool isDir = it->is_directory(e2);
        // Whatever is not a directory counts as a file.
        if (isDir ? !dirs : !files) continue;
        std::string name = utf8Text(it->path().filename());
        if (matches(namePat, name)) out.push_back(name);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const std::string& a, const std::string& b) { return folded(a) < folded(b); });
    dots.insert(dots.end(), out.begin(), out.end());
    return dots;
}

struct DirState {
    std::vector<std::string> names;
    size_t next = 0;
    bool started = false;
};
DirState g_dir;

// Does not return: even with a clear error code it raises the fallback, which MkDir relies on.
void raiseFor(const std::error_code& ec, long fallback) {
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted) raise(70);
    if (ec == std::errc::no_such_file_or_directory) raise(76);
    raise(fallback);
}

}  // namespace

std::string Dir(std::string_view pattern, int attributes) {
    // Files are listed in either case; vbDirectory adds folders to them.
    g_dir.names = listMatches(pattern, (attributes & vbDirectory) != 0, true);
    g_dir.next = 0;
    g_dir.started = true;
    return Dir();
}

std::string Dir() {
    if (!g_dir.started) raise(5);
    if (g_dir.next >= g_dir.names.size()) {
        // The empty string ends the listing, and a further call without a pattern raises 5.
        g_dir.started = false;
        return {};
    }
    return g_dir.names[g_dir.next++];
}

std::int64_t FileLen(std::string_view path) {
    std::error_code ec;
    fs::path p = utf8Path(path);
    if (!fs::is_regular_file(p, ec)) raise(53);
    auto n = fs::file_size(p, ec);
    if (ec) raise(53);
    return static_cast<std::int64_t>(n);
}

Variant FileDateTime(std::string_view path) {
    std::error_code ec;
    fs::path p = utf8Path(path);
    if (!fs::exists(p, ec)) raise(53);
    // Qt gives the time in the local zone, which suits a Date, as it stores no zone.
    QDateTime local = QFileInfo(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()))).lastModified();
    if (!local.isValid()) raise(53);
    DateParts d{local.date().year(), local.date().month(), local.date().day(),
                local.time().hour(), local.time().minute(), local.time().second()};
    return Variant::date(serialFromParts(d));
}

void Kill(std::string_view pattern) {
    fs::path p = utf8Path(pattern);
    std::vector<fs::path> targets;
    std::error_code ec;
    if (hasWildcard(utf8Text(p.filename()))) {
        fs::path folder = p.parent_path();
        // The names are collected before the first removal, so deleting does not disturb the
        // iteration.
        for (const auto& n : listMatches(pattern, false, true)) targets.push_back(folder / utf8Path(n));
    } else if (fs::is_regular_file(p, ec)) {
        targets.push_back(p);
    }
    if (targets.empty()) raise(53);
    for (const auto& t : targets) {
        fs::remove(t, ec);
        // The first failure stops the loop; files already removed stay removed.
        if (ec) raiseFor(ec, 75);
    }
}

void MkDir(std::string_view path) {
    fs::path p = utf8Path(path);
    std::error_code ec;
    if (fs::exists(p, ec)) raise(75);
    fs::path parent = p.parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) raise(76);
    // create_directory also returns false without an error when the folder has appeared since the
    // check; that raises 75.
    if (!fs::create_directory(p, ec) || ec) raiseFor(ec, 75);
    shareWithFolder(p);
}

void RmDir(std::string_view path) {
    fs::path p = utf8Path(path);
    std::error_code ec;
    if (!fs::is_directory(p, ec)) raise(76);
    // is_empty returns false on an error too, so an unreadable folder also raises 75.
    if (!fs::is_empty(p, ec)) raise(75);
    fs::remove(p, ec);
    if (ec) raiseFor(ec, 75);
}

void FileCopy(std::string_view from, std::string_view to) {
    fs::path a = utf8Path(from), b = utf8Path(to);
    std::error_code ec;
    if (!fs::is_regular_file(a, ec)) raise(53);
    fs::path parent = b.parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) raise(76);
    if (fs::is_directory(b, ec)) raise(75);
    // Replaces an existing target file, unlike Name.
    fs::copy_file(a, b, fs::copy_options::overwrite_existing, ec);
    if (ec) raiseFor(ec, 75);
}

void Name(std::string_view from, std::string_view to) {
    fs::path a = utf8Path(from), b = utf8Path(to);
    std::error_code ec;
    if (!fs::exists(a, ec)) raise(53);
    // Needed because a POSIX rename would silently replace an existing file.
    if (fs::exists(b, ec)) raise(58);
    fs::path parent = b.parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) raise(76);
    fs::rename(a, b, ec);
    if (ec) raiseFor(ec, 75);
}

void ChDir(std::string_view path) {
    std::error_code ec;
    fs::path p = utf8Path(path);
    if (!fs::is_directory(p, ec)) raise(76);
    // Changes the folder for the whole process, and with it the meaning of relative paths in the
    // other functions.
    fs::current_path(p, ec);
    if (ec) raiseFor(ec, 75);
}

std::string CurDir() {
    std::error_code ec;
    // A failure gives an empty string and raises nothing.
    return utf8Text(fs::current_path(ec));
}

}  // namespace vb
