#include <QApplication>

#include "corr/Forms.h"
#include "ui/Application.h"
#include "ui/Prompter.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    QApplication app(argc, argv);
    ui::initApplication();
    ui::setAppTitle("RAVOCORR");
    // The menu and the screens replace each other; the program ends through the menu's
    // return button or its close box, never because no window is showing for a moment.
    app.setQuitOnLastWindowClosed(false);
    if (!ravocorr::Main()) return 0;
    return app.exec();
}
