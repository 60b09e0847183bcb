/*
 * Runs one receiver session: prepare() opens the status slot, the dialog picks the source, and the
 * transfer reports through that slot.
 */
#include "RavorecvApp.h"

#include <QDir>

#include "RavorecvDlg.h"
#include "ui/Prompter.h"

namespace ravorecv {

void CRavorecvApp::prepare() {
    if (slot_) return;
    slot_ = std::make_unique<StatusSlot>();  // "ready" from here on, closed when the run ends
    comCharacter_ = comButtonCharacter(QDir::currentPath().toStdString());
}

int CRavorecvApp::InitInstance() {
    prepare();
    // Closes the slot on every way out, exceptions included. Declared before dlg, it is destroyed
    // after it, so the slot outlives the dialog.
    struct Close {
        std::unique_ptr<StatusSlot>& slot;
        ~Close() { slot.reset(); }
    } close{slot_};
    int result = -1;
    CRavorecvDlg dlg(nullptr, comCharacter_);
    dlg.startKestrum = kestrumStarter;
    ui::prompter().showModal(&dlg, [&dlg] { dlg.exec(); });
    if (dlg.result() == QDialog::Accepted && dlg.sourceMode() != 0)
        result = receiveToCheckFile({dlg.sourceMode(), dlg.dataFilePath()}, slot_->handle(),
                                    QDir::currentPath().toStdString(), sourceOptions, timings);
    return result;
}

}  // namespace ravorecv
