#include "RavorecvApp.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

#include "RavorecvDlg.h"
#include "mailbox/Mailbox.h"
#include "ui/Prompter.h"
#include "vb/Error.h"

namespace ravorecv {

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
    const std::string why = QFileInfo::exists(path) ? process.errorString().toStdString() : vb::errorText(53);
    return QDir::toNativeSeparators(path).toStdString() + "\r" + why;
}

int CRavorecvApp::InitInstance() {
    const mailbox::Handle slot = mailbox::openI(StatusSlotName, 1);
    if (slot == mailbox::InvalidHandle) {
        std::printf("Could not open status slot %s\n", StatusSlotName);
        std::fflush(stdout);
    }
    mailbox::writeI(slot, StatusReady);

    int result = -1;
    {
        CRavorecvDlg dlg;
        dlg.startKestrum = kestrumStarter;
        ui::prompter().showModal(&dlg, [&dlg] { dlg.exec(); });
        if (dlg.result() == QDialog::Accepted && dlg.sourceMode() != 0) {
            DataSource source(sourceOptions);
            source.mode = dlg.sourceMode();
            source.dataFilePath = dlg.dataFilePath();
            ReceiveRun run(source, slot, QDir::currentPath().toStdString(), timings);
            result = run.ReceiveToCheckFile();
        }
    }
    mailbox::closeI(slot);
    return result;
}

}  // namespace ravorecv
