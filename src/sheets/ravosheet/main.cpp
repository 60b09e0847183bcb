#include <QApplication>

#include "sheets/SheetForms.h"
#include "ui/Application.h"
#include "ui/Prompter.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    QApplication app(argc, argv);
    ui::initApplication();
    ui::setAppTitle("RAVOSHEET");
    // The forms replace each other; the program ends through its return button or the
    // menu's close box, never because no window is showing for a moment.
    app.setQuitOnLastWindowClosed(false);
    if (!ravosheet::Main()) return 0;
    return app.exec();
}
