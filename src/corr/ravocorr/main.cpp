#include <QApplication>

#include "corr/Forms.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Prompter.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    ui::startWarmUp();
    QApplication app(argc, argv);
    ui::initApplication();
    ui::setAppTitle("RAVOCORR");
    // The start form paints first; it opens and reads the job once it is on the screen.
    ui::deferStartLoad();
    if (!ravocorr::Main()) return 0;
    // The program ends when its last form is unloaded.
    return ui::exec();
}
