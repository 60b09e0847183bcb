/*
 * Turns paths written with backslashes and drive letters into native ones, and keeps the program's
 * folder and command line. nativePath works on the text alone, replacing a drive prefix with the
 * folder from driveRoot; resolvePath then looks on disk for names that differ only in case.
 * setDriveRoot and setCommandLine store process-wide values that the other functions read under
 * one mutex.
 */
#include "win/Path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cctype>
#include <map>
#include <mutex>

namespace win {

namespace {

std::mutex g_mutex;
std::map<char, std::string> g_driveRoots;
std::string g_commandLine;
std::string g_programPath;

}  // namespace

std::string driveRoot(char drive) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    {
        // A folder given to setDriveRoot comes first, then the environment variable, then the home
        // folder. The last two are looked up on each call and not stored.
        std::lock_guard lock(g_mutex);
        auto it = g_driveRoots.find(letter);
        if (it != g_driveRoots.end()) return it->second;
    }
    const QByteArray env = qgetenv((std::string("RAVO_DRIVE_") + letter).c_str());
    QString root = env.isEmpty() ? QDir::homePath() : QString::fromLocal8Bit(env);
    while (root.size() > 1 && root.endsWith(u'/')) root.chop(1);
    return root.toStdString();
}

void setDriveRoot(char drive, const std::string& folder) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    std::string f = folder;
    while (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
    std::lock_guard lock(g_mutex);
    g_driveRoots[letter] = f;
}

std::string nativePath(const std::string& path) {
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    // Only a letter and colon at the end or before a slash count as a drive, so "C:x" stays as it
    // is. With C at /home/u, "c:\data" becomes "/home/u//data" here, and the loop below reduces
    // the double slash to one.
    if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
        (p.size() == 2 || p[2] == '/')) {
        p = driveRoot(p[0]) + "/" + p.substr(2);
    }
    std::string out;
    out.reserve(p.size());
    for (char c : p) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    return out;
}

std::string resolvePath(const std::string& path) {
    const QString native = QString::fromStdString(nativePath(path));
    if (native.isEmpty()) return {};
    const bool absolute = native.startsWith(u'/');
    const bool trailing = native.size() > 1 && native.endsWith(u'/');
    const QStringList parts = native.split(u'/', Qt::SkipEmptyParts);

    QString result = absolute ? QStringLiteral("/") : QString();
    // Turns false at the first name not found in any case; the rest of the path is then added as
    // written, so a path still to be created resolves too.
    bool searching = true;
    for (const QString& part : parts) {
        const QString base = result.isEmpty() ? QStringLiteral(".") : result;
        QString chosen = part;
        if (searching && part != u"." && part != u"..") {
            // The exact spelling wins, and the folder is listed only when that is missing. With
            // "Data" on disk, "data" becomes "Data".
            const QString exact = result + part;
            if (!QFileInfo::exists(exact)) {
                QDir dir(base);
                if (!dir.exists()) {
                    searching = false;
                } else {
                    const QStringList entries =
                        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                    bool found = false;
                    for (const QString& e : entries) {
                        if (e.compare(part, Qt::CaseInsensitive) == 0) {
                            chosen = e;
                            found = true;
                            break;
                        }
                    }
                    if (!found) searching = false;
                }
            }
        }
        result += chosen;
        result += u'/';
    }
    // The loop ends each part with a slash; the last one stays only if the given path had it.
    if (!parts.isEmpty() && !trailing) result.chop(1);
    if (result.isEmpty()) result = native;  // "/" or only separators
    return result.toStdString();
}

std::string AppPath() {
    QString dir;
    if (QCoreApplication::instance()) {
        dir = QCoreApplication::applicationDirPath();
    } else {
        std::lock_guard lock(g_mutex);
        // A relative program path is resolved against the current folder at the time of this call.
        if (!g_programPath.empty()) dir = QFileInfo(QString::fromStdString(g_programPath)).absolutePath();
    }
    if (dir.isEmpty()) dir = QDir::currentPath();
    while (dir.size() > 1 && dir.endsWith(u'/')) dir.chop(1);
    return dir.toStdString();
}

std::string CommandLine() {
    std::lock_guard lock(g_mutex);
    return g_commandLine;
}

void setCommandLine(int argc, const char* const* argv) {
    std::string line;
    // Starts at 1 because the program's own path is kept apart, for AppPath to use while there is
    // no application object.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    std::lock_guard lock(g_mutex);
    g_commandLine = line;
    g_programPath = argc > 0 && argv[0] ? argv[0] : "";
}

}  // namespace win
