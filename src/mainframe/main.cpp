#include <QApplication>

#include "Mainframe.h"
#include "mainframe/masters/Masters.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Prompter.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    ui::startWarmUp({.width = 440, .height = 347});
    QApplication app(argc, argv);
    // The start's steps that need no window run while the fonts are still being read.
    ui::initApplication([] { mainframe::prepareStart(); });
    ui::setAppTitle("RAVOHOME");
    // The job selection opens the job catalogue and the main menu the comment masters.
    masters::installHooks();
    // The start form paints first; it opens and reads the job once it is on the screen.
    ui::deferStartLoad();
    if (!mainframe::Main()) return 0;
    // The program ends when its last form is unloaded.
    return ui::exec();
}
