#include <QApplication>

#include "dao/Dao.h"

#include "corr/Forms.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Prompter.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    ui::startWarmUp({.width = 360, .height = 293});
    QApplication app(argc, argv);
    // The job named on the command line is opened while the start form is built and painted;
    // the form's load takes that connection.
    dao::openAhead(win::CommandLine());
    ui::initApplication();
    ui::setAppTitle("RAVOCORR");
    // The start form paints first; it opens and reads the job once it is on the screen.
    ui::deferStartLoad();
    if (!ravocorr::Main()) return 0;
    // The program ends when its last form is unloaded.
    return ui::exec();
}
