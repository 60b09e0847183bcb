#include <QApplication>

#include "reports/Reports.h"
#include "sheet/Print.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Prompter.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    QApplication app(argc, argv);
    ui::initApplication();
    ui::setAppTitle("RAVOPRINT");
    sheet::installQtOutput();
    reports::Main();
    // The program ends when its last form is unloaded.
    return ui::exec();
}
