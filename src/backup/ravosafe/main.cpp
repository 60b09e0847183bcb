#include <QApplication>

#include "backup/frmBakUpRestore.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Prompter.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    ui::startWarmUp({.width = 520, .height = 360});
    QApplication app(argc, argv);
    // The start's steps that need no window run while the fonts are still being read.
    ui::initApplication([] { ravosafe::prepareStart(); });
    ui::setAppTitle("RAVOSAFE");
    // The start form paints first; it opens and reads the job once it is on the screen.
    ui::deferStartLoad();
    if (!ravosafe::Main()) return 0;
    // The program ends when its last form is unloaded.
    return ui::exec();
}
