/*
 * Runs a crash subject as a child process, reducing its exit and output to two numbers, and picks
 * its scratch location.
 */
#include "support/CrashDriver.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace ravo::test {

std::pair<int, int> runCrashSubject(const QString& subject, const QStringList& args, int stopAt, int timeoutMs) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RAVO_CRASH_AT", QString::number(stopAt));
    p.setProcessEnvironment(env);
    p.start(subject, args);
    // Also false when the subject could not be started, so that too gives {-1, -1}.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return {-1, -1};
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // "steps 12\n" gives 12; further output after the number makes toInt give 0, not -1.
    const int steps = out.startsWith("steps ") ? out.mid(6).trimmed().toInt() : -1;
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, steps};
}

QString crashScratchTemplate(const QString& name) {
    std::error_code ec;
    // With ec, a failed lookup gives false instead of throwing.
    if (std::filesystem::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm/" + name + "-XXXXXX";
    return QDir::tempPath() + "/" + name + "-XXXXXX";
}

}  // namespace ravo::test
