#include "win/SingleInstance.h"

#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
    // A lock of the open file, not of its contents: nothing is written, so starting a program
    // waits on no disk. A second open of the file, in this process or another, is refused the
    // lock while this one is open.
    const std::string path = lockFilePath(programName);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        fd_ = fd;
    else
        ::close(fd);
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0) ::close(fd_);  // closing the file releases its lock
}

}  // namespace win
