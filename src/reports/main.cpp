#include <QApplication>

#include "dao/Dao.h"

#include "reports/Reports.h"
#include "sheet/Print.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Prompter.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    ui::startWarmUp({.width = 413, .height = 488});
    QApplication app(argc, argv);
    // The job named on the command line is opened while the start form is built and painted;
    // the form's load takes that connection.
    dao::openAhead(win::CommandLine());
    // The menu's read that needs no window runs while the fonts are still being read.
    ui::initApplication([] { reports::prepareStart(); });
    ui::setAppTitle("RAVOPRINT");
    sheet::installQtOutput();
    // The start form paints first; it opens and reads the job once it is on the screen.
    ui::deferStartLoad();
    reports::Main();
    // The program ends when its last form is unloaded.
    return ui::exec();
}
