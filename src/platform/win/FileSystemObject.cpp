#include "win/FileSystemObject.h"

#include "vb/AtomicFile.h"
#include "vb/Error.h"
#include "vb/FileCalls.h"
#include "win/Path.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace win {

namespace {

QString withoutTrailingSeparators(QString p) {
    while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
    return p;
}

QString resolved(const std::string& path) { return withoutTrailingSeparators(QString::fromStdString(resolvePath(path))); }

bool endsWithSeparator(const std::string& path) {
    return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

QString joinPath(const QString& dir, const QString& name) {
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

// The folder part and the name part of a native path.
std::pair<QString, QString> splitLast(const QString& native) {
    const qsizetype slash = native.lastIndexOf(u'/');
    if (slash < 0) return {QStringLiteral("."), native};
    return {slash == 0 ? QStringLiteral("/") : native.left(slash), native.mid(slash + 1)};
}

// The read-only attribute: the owner may not write (the bit counts even for a user who
// could write anyway), or the file cannot be written by this user at all.
bool isReadOnly(const QString& path) {
    const QFileInfo fi(path);
    return !fi.isWritable() || !(fi.permissions() & QFileDevice::WriteOwner);
}

// The file's own read-only attribute (not a folder or disk that cannot be written).
bool hasReadOnlyAttribute(const QString& path) { return !(QFileInfo(path).permissions() & QFileDevice::WriteOwner); }

bool hasWildcard(const QString& name) { return name.contains(u'*') || name.contains(u'?'); }

bool wildcardMatch(const QString& name, const QString& pattern) {
    // Iterative matching with backtracking to the last "*".
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

// The entries of spec: with a wildcard in its last component every matching file (or
// folder) of its folder, else the one entry when it exists as that kind.
QStringList matching(const std::string& spec, bool folders) {
    const QString native = withoutTrailingSeparators(QString::fromStdString(nativePath(spec)));
    auto [dirPart, namePart] = splitLast(native);
    QStringList out;
    if (!hasWildcard(namePart)) {
        const QFileInfo fi(resolved(spec));
        if (folders ? fi.isDir() : fi.isFile()) out << fi.filePath();
        return out;
    }
    const QString dir = withoutTrailingSeparators(QString::fromStdString(resolvePath(dirPart.toStdString())));
    if (namePart == u"*.*") namePart = QStringLiteral("*");
    const QDir d(dir);
    if (!d.exists()) return out;
    const auto kind = folders ? QDir::Dirs : QDir::Files;
    for (const QString& e : d.entryList(kind | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        if (wildcardMatch(e, namePart)) out << joinPath(dir, e);
    return out;
}

// Raises the error of a failed write of path (a file or a folder) for the system's error:
// a full disk (61) or a read-only file, folder or disk (75) in the standard texts naming it.
[[noreturn]] void raiseWriteFailure(const std::error_code& ec, const QString& path) {
    vb::raiseWriteError(ec.default_error_condition().value(), path.toStdString());
}


// Removes a folder with everything in it; a removal the folder or the disk refuses says so,
// naming the folder.
void removeFolder(const QString& path) {
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(path.toStdString()), ec);
    if (ec) raiseWriteFailure(ec, path);
    vb::shareWithFolder(std::filesystem::path(path.toStdString()));
}

void makeFolder(const QString& path) {
    std::error_code ec;
    if (!std::filesystem::create_directory(std::filesystem::path(path.toStdString()), ec) && !ec)
        ec = std::make_error_code(std::errc::file_exists);
    if (ec) raiseWriteFailure(ec, path);
}

// Copies one file; the target is replaced only once the copy is complete and synced. The copy
// is written under a temporary name of its own (vb::AtomicFile: the process's id and a count),
// so that two copies to one target never write or rename each other's file, and a start
// removes the temporary of a copy whose process was killed (vb::sweepStaleTemporaries), never
// that of a copy still running. A write that fails names the target.
void copyOneFile(const QString& source, const QString& target, bool overwrite) {
    const QFileInfo t(target);
    if (t.exists()) {
        if (t.isDir()) vb::raise(70);
        if (!overwrite) vb::raise(58);
        if (isReadOnly(target)) vb::raise(70);
    }
    const auto [dir, name] = splitLast(target);
    if (!QFileInfo(dir).isDir()) vb::raise(76);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) vb::raise(70);
    vb::AtomicFile out(target.toStdString());
    std::vector<char> buf(1 << 16);
    for (;;) {
        const qint64 n = in.read(buf.data(), static_cast<qint64>(buf.size()));
        if (n < 0) vb::raise(70);  // (the temporary goes with out)
        if (n == 0) break;
        out.write(std::string_view(buf.data(), static_cast<std::size_t>(n)));
    }
    out.commit();
}

// Target of a folder copy or move: into destination when it ends with a separator.
QString folderTarget(const QString& source, const std::string& destination) {
    if (endsWithSeparator(destination)) {
        const QString into = resolved(destination);
        if (!QFileInfo(into).isDir()) vb::raise(76);
        return withoutTrailingSeparators(
            QString::fromStdString(resolvePath(joinPath(into, splitLast(source).second).toStdString())));
    }
    return resolved(destination);
}

bool isInside(const QString& path, const QString& folder) {
    const QString a = QFileInfo(path).absoluteFilePath();
    const QString b = QFileInfo(folder).absoluteFilePath();
    return a == b || a.startsWith(joinPath(b, QString()));
}

// Copies the contents of folder source into the existing folder target, merging.
void copyTree(const QString& source, const QString& target) {
    const QDir s(source);
    for (const QFileInfo& e : s.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString to = withoutTrailingSeparators(QString::fromStdString(resolvePath(joinPath(target, e.fileName()).toStdString())));
        if (e.isDir()) {
            const QFileInfo t(to);
            if (t.exists() && !t.isDir()) vb::raise(58);
            if (!t.exists()) makeFolder(to);
            copyTree(e.filePath(), to);
        } else {
            copyOneFile(e.filePath(), to, true);
        }
    }
}

bool holdsReadOnlyFile(const QString& folder) {
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (hasReadOnlyAttribute(it.filePath())) return true;
    }
    return false;
}

QString textParent(const std::string& path, QString* lastName) {
    QString p = QString::fromStdString(path);
    const auto isSep = [](QChar c) { return c == u'\\' || c == u'/'; };
    while (p.size() > 1 && isSep(p.back()) && !(p.size() == 3 && p[1] == u':')) p.chop(1);
    const bool root = (p.size() == 1 && isSep(p[0])) || (p.size() == 3 && p[1] == u':' && isSep(p[2]));
    if (root) {  // a root has neither parent nor name
        if (lastName) lastName->clear();
        return {};
    }
    qsizetype i = p.size() - 1;
    while (i >= 0 && !isSep(p[i])) --i;
    if (lastName) *lastName = p.mid(i + 1);
    if (i < 0) return {};
    QString parent = p.left(i);
    if (parent.isEmpty()) return p.left(1);                                 // "/a" → "/"
    if (parent.size() == 2 && parent[1] == u':') return p.left(3);          // "C:\a" → "C:\"
    while (parent.size() > 1 && isSep(parent.back())) parent.chop(1);
    return parent;
}

}  // namespace

bool matchesWildcard(const std::string& name, const std::string& pattern) {
    QString p = QString::fromStdString(pattern);
    if (p == u"*.*") p = QStringLiteral("*");
    return wildcardMatch(QString::fromStdString(name), p);
}

bool FileSystemObject::FileExists(const std::string& path) const {
    if (path.empty()) return false;
    return QFileInfo(resolved(path)).isFile();
}

bool FileSystemObject::FolderExists(const std::string& path) const {
    if (path.empty()) return false;
    return QFileInfo(resolved(path)).isDir();
}

std::string FileSystemObject::CreateFolder(const std::string& path) const {
    const QString p = resolved(path);
    if (p.isEmpty()) vb::raise(5);
    if (QFileInfo::exists(p)) vb::raise(58);
    if (!QFileInfo(splitLast(p).first).isDir()) vb::raise(76);
    makeFolder(p);
    return p.toStdString();
}

void FileSystemObject::CopyFile(const std::string& source, const std::string& destination, bool overwrite) const {
    const QString name = splitLast(withoutTrailingSeparators(QString::fromStdString(nativePath(source)))).second;
    const QStringList files = matching(source, false);
    if (files.isEmpty()) vb::raise(53);
    if (hasWildcard(name) || endsWithSeparator(destination)) {
        const QString into = resolved(destination);
        if (!QFileInfo(into).isDir()) vb::raise(76);
        for (const QString& f : files) {
            const QString target = QString::fromStdString(resolvePath(joinPath(into, QFileInfo(f).fileName()).toStdString()));
            copyOneFile(f, target, overwrite);
        }
        return;
    }
    copyOneFile(files.front(), resolved(destination), overwrite);
}

void FileSystemObject::CopyFolder(const std::string& source, const std::string& destination, bool overwrite) const {
    const QString s = resolved(source);
    if (!QFileInfo(s).isDir()) vb::raise(76);
    const QString target = folderTarget(s, destination);
    if (isInside(target, s)) vb::raise(70);
    const QFileInfo t(target);
    if (t.exists()) {
        if (!t.isDir() || !overwrite) vb::raise(58);
    } else {
        if (!QFileInfo(splitLast(target).first).isDir()) vb::raise(76);
        makeFolder(target);
    }
    copyTree(s, target);
}

void FileSystemObject::MoveFolder(const std::string& source, const std::string& destination) const {
    const QString s = resolved(source);
    if (!QFileInfo(s).isDir()) vb::raise(76);
    const QString target = folderTarget(s, destination);
    if (QFileInfo::exists(target)) vb::raise(58);
    if (isInside(target, s)) vb::raise(70);
    if (!QFileInfo(splitLast(target).first).isDir()) vb::raise(76);
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(s.toStdString()), std::filesystem::path(target.toStdString()), ec);
    if (!ec) return;
    // Another file system: copy, then remove the source. A rename that the folder or the
    // disk refuses outright says so, naming the folder.
    if (ec != std::errc::cross_device_link) raiseWriteFailure(ec, target);
    makeFolder(target);
    try {
        copyTree(s, target);
    } catch (...) {
        QDir(target).removeRecursively();
        throw;
    }
    removeFolder(s);
}

void FileSystemObject::DeleteFile(const std::string& spec, bool force) const {
    const QStringList files = matching(spec, false);
    if (files.isEmpty()) vb::raise(53);
    for (const QString& f : files) {
        if (hasReadOnlyAttribute(f)) {
            if (!force) vb::raise(70);
            QFile::setPermissions(f, QFile::permissions(f) | QFileDevice::WriteOwner);
        }
        // A file the folder or the disk refuses to let go says so, naming it.
        std::error_code ec;
        if (!std::filesystem::remove(std::filesystem::path(f.toStdString()), ec) && !ec)
            ec = std::make_error_code(std::errc::no_such_file_or_directory);
        if (ec) raiseWriteFailure(ec, f);
    }
}

void FileSystemObject::DeleteFolder(const std::string& spec, bool force) const {
    const QStringList folders = matching(spec, true);
    if (folders.isEmpty()) vb::raise(76);
    for (const QString& f : folders) {
        if (!force && holdsReadOnlyFile(f)) vb::raise(70);
        removeFolder(f);
    }
}

std::string FileSystemObject::GetParentFolderName(const std::string& path) const {
    return textParent(path, nullptr).toStdString();
}

std::string FileSystemObject::GetFileName(const std::string& path) const {
    QString name;
    textParent(path, &name);
    return name.toStdString();
}

}  // namespace win
