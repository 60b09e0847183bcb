/*
 * Gives the receiver its status slot, one transfer run, the launch of the display program and the
 * serial button's character. A StatusSlot owns its handle, and receiveToCheckFile only borrows it,
 * so the slot has to outlive the run.
 */
#include "Transfer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

#include "vb/Error.h"

namespace ravorecv {

StatusSlot::StatusSlot() : handle_(mailbox::openI(StatusSlotName, 1)) {
    if (handle_ == mailbox::InvalidHandle) {
        std::printf("Could not open status slot %s\n", StatusSlotName);
        std::fflush(stdout);
    }
    mailbox::writeI(handle_, StatusReady);
}

StatusSlot::~StatusSlot() { mailbox::closeI(handle_); }

int receiveToCheckFile(const SourceChoice& choice, mailbox::Handle slot, const std::string& folder,
                       const SourceOptions& options, const RunTimings& timings) {
    DataSource source(options);
    source.mode = choice.mode;
    source.dataFilePath = choice.dataFilePath;
    ReceiveRun run(source, slot, folder, timings);
    return run.ReceiveToCheckFile();
}

std::string startKestrum() {
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("Kestrum.exe");
#else
    const QString name = QStringLiteral("Kestrum");
#endif
    const QString path = QDir::current().filePath(name);
    QProcess process;
    process.setProgram(path);
    process.setWorkingDirectory(QDir::currentPath());
    if (process.startDetached()) return {};
    // An absent program gets the text of error 53 (file not found); the process's own reason is
    // used when the file exists.
    const std::string why = QFileInfo::exists(path) ? process.errorString().toStdString() : vb::errorText(53);
    return QDir::toNativeSeparators(path).toStdString() + "\r" + why;
}

char comButtonCharacter(const std::string& folder) {
    const char c = ReceiveRun::firstCharacter(folder + "/Com_Data.tmp");
    // Where char is signed, bytes from 0x80 up are negative and fall to the first test.
    return c < 0x20 || c > 0x7E ? '5' : c;
}

}  // namespace ravorecv
