#include "win/SingleInstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace win {

std::string SingleInstance::lockFilePath(const std::string& programName) {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    QString name = QString::fromStdString(programName).toLower();
    for (QChar& c : name)
        if (!c.isLetterOrNumber() && c != u'-' && c != u'_') c = u'_';
    return (dir + QStringLiteral("/ravo-instance-") + name + QStringLiteral(".lock")).toStdString();
}

SingleInstance::SingleInstance(const std::string& programName) {
    auto lock = std::make_unique<QLockFile>(QString::fromStdString(lockFilePath(programName)));
    // Only a dead owner makes a lock stale, never its age: a program may run for days.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) lock_ = std::move(lock);
}

SingleInstance::~SingleInstance() = default;  // QLockFile unlocks on destruction

}  // namespace win
