#include <QApplication>

#include "dao/Dao.h"

#include "deviation/Forms.h"
#include "shared/Common.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Prompter.h"
#include "win/Path.h"
#include "win/SingleInstance.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    ui::startWarmUp({.width = 373, .height = 187});
    QApplication app(argc, argv);
    // The job named on the command line is opened while the start form is built and painted;
    // the form's load takes that connection.
    dao::openAhead(win::CommandLine());
    // A second start while the program runs ends at once, without a message.
    win::SingleInstance guard("RAVODEV");
    if (guard.alreadyRunning()) return 0;
    // The current job is read while the font configuration is still being read, where it is.
    ui::initApplication(Common::ReadCurrentJobAhead);
    ui::setAppTitle("RAVODEV");
    // The start form paints first; it opens and reads the job once it is on the screen.
    ui::deferStartLoad();
    if (!ravodev::Main()) return 0;
    // The program ends when its last form is unloaded.
    return ui::exec();
}
