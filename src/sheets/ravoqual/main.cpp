#include <QApplication>

#include "dao/Dao.h"

#include "sheets/QualForm.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Prompter.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    ui::startWarmUp({.width = 833, .height = 520});
    QApplication app(argc, argv);
    // The job named on the command line is opened while the start form is built and painted;
    // the form's load takes that connection.
    dao::openAhead(win::CommandLine());
    // The frames' picture and the current job are read while the font configuration is still
    // being read, where it is.
    ui::initApplication(ravoqual::readAhead);
    ui::setAppTitle("RAVOQUAL");
    // The start form paints first; it opens and reads the job once it is on the screen.
    ui::deferStartLoad();
    ravoqual::Main();
    // The program ends when its last form is unloaded.
    return ui::exec();
}
