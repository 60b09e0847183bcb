#include "RavorecvApp.h"

#include <QDir>

#include "RavorecvDlg.h"
#include "ui/Prompter.h"

namespace ravorecv {

int CRavorecvApp::InitInstance() {
    const StatusSlot slot;  // "ready" from here on, closed when the program ends
    int result = -1;
    CRavorecvDlg dlg;
    dlg.startKestrum = kestrumStarter;
    ui::prompter().showModal(&dlg, [&dlg] { dlg.exec(); });
    if (dlg.result() == QDialog::Accepted && dlg.sourceMode() != 0)
        result = receiveToCheckFile({dlg.sourceMode(), dlg.dataFilePath()}, slot.handle(),
                                    QDir::currentPath().toStdString(), sourceOptions, timings);
    return result;
}

}  // namespace ravorecv
