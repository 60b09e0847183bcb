#include <QApplication>

#include "trend/Program.h"
#include "ui/Application.h"
#include "ui/Prompter.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    QApplication app(argc, argv);
    ui::initApplication();
    ui::setAppTitle("RAVOTREND");
    // The menu and the work forms replace each other; the program ends through the menu's
    // return button or its close box, never because no window shows for a moment.
    app.setQuitOnLastWindowClosed(false);
    if (!ravotrend::Main()) return 0;
    return app.exec();
}
