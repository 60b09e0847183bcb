#include "win/Process.h"

#include "vb/Error.h"
#include "win/Path.h"
#include "win/WaitLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <map>
#include <memory>

namespace win {

namespace {

bool isProgramFile(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile();
}

// The resolved file of an explicit path, trying it without ".exe" too.
QString findPath(const std::string& path) {
    QString p = QString::fromStdString(resolvePath(path));
    if (isProgramFile(p)) return QFileInfo(p).absoluteFilePath();
    if (p.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        p = QString::fromStdString(resolvePath(path.substr(0, path.size() - 4)));
        if (isProgramFile(p)) return QFileInfo(p).absoluteFilePath();
    }
    return {};
}

// Processes started by Shell that have not been read as ended yet, and the exit codes of
// those that have. The QProcess objects are never destroyed while their program runs:
// destroying one would kill the program, and a program started without waiting must
// outlive the reads of its starter.
struct Registry {
    std::map<std::int64_t, QProcess*> running;
    std::map<std::int64_t, long> ended;
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed, see above
    return *r;
}

long exitCodeOf(const QProcess& p) {
    return p.exitStatus() == QProcess::NormalExit ? static_cast<long>(p.exitCode()) : -1L;
}

// Starts the program of commandLine; throws vb::Error on failure.
std::unique_ptr<QProcess> startProcess(const std::string& commandLine, const std::string& workingDirectory) {
    if (commandLine.find_first_not_of(' ') == std::string::npos) vb::raise(5);
    const CommandLineParts parts = splitCommandLine(commandLine);
    const std::string program = findProgram(parts.program);
    if (program.empty()) vb::raise(53);

    auto p = std::make_unique<QProcess>();
    p->setProgram(QString::fromStdString(program));
    QStringList args;
    for (const auto& a : parts.arguments) args << QString::fromStdString(a);
    p->setArguments(args);
    if (!workingDirectory.empty()) {
        const QString dir = QString::fromStdString(resolvePath(workingDirectory));
        if (!QFileInfo(dir).isDir()) vb::raise(76);
        p->setWorkingDirectory(dir);
    }
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->setStandardInputFile(QProcess::nullDevice());
    p->start();
    if (!p->waitForStarted(-1)) vb::raise(70);
    return p;
}

}  // namespace

CommandLineParts splitCommandLine(const std::string& commandLine) {
    CommandLineParts parts;
    std::size_t i = commandLine.find_first_not_of(' ');
    if (i == std::string::npos) return parts;
    std::size_t restStart = std::string::npos;
    if (commandLine[i] == '"') {
        const std::size_t close = commandLine.find('"', i + 1);
        if (close == std::string::npos) {
            parts.program = commandLine.substr(i + 1);
        } else {
            parts.program = commandLine.substr(i + 1, close - i - 1);
            restStart = close + 1;
        }
    } else {
        // Try each blank, then the end of the line, as the end of the program path,
        // shortest first; without a match the path ends at the first blank.
        std::vector<std::size_t> ends;
        for (std::size_t b = commandLine.find(' ', i); b != std::string::npos; b = commandLine.find(' ', b + 1))
            ends.push_back(b);
        ends.push_back(std::string::npos);
        std::size_t chosen = ends.front();
        for (std::size_t e : ends) {
            const std::size_t len = e == std::string::npos ? std::string::npos : e - i;
            if (!findProgram(commandLine.substr(i, len)).empty()) {
                chosen = e;
                break;
            }
        }
        if (chosen == std::string::npos) {
            parts.program = commandLine.substr(i);
        } else {
            parts.program = commandLine.substr(i, chosen - i);
            restStart = chosen;
        }
    }
    if (restStart != std::string::npos) {
        const std::size_t a = commandLine.find_first_not_of(' ', restStart);
        if (a != std::string::npos) parts.arguments.push_back(commandLine.substr(a));
    }
    return parts;
}

std::string findProgram(const std::string& program) {
    if (program.empty()) return {};
    const std::string native = nativePath(program);
    if (native.find('/') != std::string::npos) return findPath(program).toStdString();

    // A bare name: the program folder, the current directory, then PATH.
    for (const std::string& dir : {AppPath(), QDir::currentPath().toStdString()}) {
        const QString found = findPath(dir + "/" + program);
        if (!found.isEmpty()) return found.toStdString();
    }
    QString name = QString::fromStdString(program);
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty() && name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        name.chop(4);
        found = QStandardPaths::findExecutable(name);
    }
    return found.toStdString();
}

std::int64_t Shell(const std::string& commandLine, WindowStyle, const std::string& workingDirectory) {
    std::unique_ptr<QProcess> p = startProcess(commandLine, workingDirectory);
    const std::int64_t id = p->processId();
    Registry& r = registry();
    r.ended.erase(id);
    r.running[id] = p.release();
    return id;
}

long GetExitCodeProcess(std::int64_t processId) {
    Registry& r = registry();
    if (auto e = r.ended.find(processId); e != r.ended.end()) return e->second;
    auto it = r.running.find(processId);
    if (it == r.running.end()) return 0;
    QProcess* p = it->second;
    if (p->state() != QProcess::NotRunning) p->waitForFinished(0);  // collects an ended program
    if (p->state() != QProcess::NotRunning) return STILL_ACTIVE;
    const long code = exitCodeOf(*p);
    r.ended[processId] = code;
    r.running.erase(it);
    p->deleteLater();
    return code;
}

bool IsProcessActive(std::int64_t processId) {
    if (registry().running.count(processId) == 0) return false;
    GetExitCodeProcess(processId);  // moves an ended process out of the running ones
    return registry().running.count(processId) != 0;
}

void StopProcess(std::int64_t processId) {
    Registry& r = registry();
    auto it = r.running.find(processId);
    if (it == r.running.end()) return;
    it->second->kill();
    it->second->waitForFinished(5000);
    GetExitCodeProcess(processId);  // moves it to the ended ones
}

long ShellAndWait(const std::string& commandLine, WindowStyle, const std::string& workingDirectory) {
    std::unique_ptr<QProcess> p = startProcess(commandLine, workingDirectory);
    const auto limit = waitLimit();
    bool limitReached = false;
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QObject::connect(p.get(), &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer limitTimer;
        if (limit) {
            limitTimer.setSingleShot(true);
            QObject::connect(&limitTimer, &QTimer::timeout, &loop, [&] {
                limitReached = true;
                loop.quit();
            });
            limitTimer.start(*limit);
        }
        if (p->state() != QProcess::NotRunning) loop.exec();
        if (p->state() != QProcess::NotRunning && !limitReached) {
            // The caller's application is quitting: leave the program running.
            const std::int64_t id = p->processId();
            registry().running[id] = p.release();
            return STILL_ACTIVE;
        }
    } else if (!p->waitForFinished(limit ? static_cast<int>(limit->count()) : -1)) {
        limitReached = p->state() != QProcess::NotRunning;
    }
    if (limitReached && p->state() != QProcess::NotRunning) {
        // Only under a wait limit (tests): the program is stopped rather than left behind.
        reportWaitLimitReached("program still running: " + commandLine);
        p->kill();
        p->waitForFinished(5000);
        return STILL_ACTIVE;
    }
    return exitCodeOf(*p);
}

}  // namespace win
