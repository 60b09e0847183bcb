#include <QApplication>

#include "dao/Dao.h"

#include "hdfile/core/StartUpgrade.h"
#include "hdfile/frmCSV.h"
#include "shared/Common.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Prompter.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    ui::startWarmUp({.width = 462, .height = 425});
    QApplication app(argc, argv);
    // The job named on the command line is opened while the start form is built and painted,
    // and its layout checked there; the form's load takes that connection and what it found.
    dao::openAhead(win::CommandLine(), hdfile::core::jobLayoutCurrentAhead);
    // The current job is read while the font configuration is still being read, where it is.
    ui::initApplication(Common::ReadCurrentJobAhead);
    ui::setAppTitle("RAVOEXPORT");
    // The start form paints first; it opens and reads the job once it is on the screen.
    ui::deferStartLoad();
    if (!ravoexport::Main()) return 0;
    // The program ends when its last form is unloaded.
    return ui::exec();
}
