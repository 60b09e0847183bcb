#include <QApplication>

#include "deviation/Forms.h"
#include "ui/Application.h"
#include "ui/Prompter.h"
#include "win/Path.h"
#include "win/SingleInstance.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    QApplication app(argc, argv);
    // A second start while the program runs ends at once, without a message.
    win::SingleInstance guard("RAVODEV");
    if (guard.alreadyRunning()) return 0;
    ui::initApplication();
    ui::setAppTitle("RAVODEV");
    // The menu and the screens replace each other; the program ends through the menu.
    app.setQuitOnLastWindowClosed(false);
    if (!ravodev::Main()) return 0;
    return app.exec();
}
