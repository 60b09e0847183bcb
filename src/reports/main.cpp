#include <QApplication>

#include "reports/Reports.h"
#include "sheet/Print.h"
#include "ui/Application.h"
#include "ui/Prompter.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    QApplication app(argc, argv);
    ui::initApplication();
    ui::setAppTitle("RAVOPRINT");
    sheet::installQtOutput();
    // The menu hides while a report form is open; the program ends with the menu.
    app.setQuitOnLastWindowClosed(false);
    reports::Main();
    return app.exec();
}
