// Tarvikview and Morvikview: the same program built for two data collector models.
#include <QApplication>
#include <QDir>

#include "bookview/Forms.h"
#include "sheet/Print.h"
#include "ui/Application.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    // The start window of both models is about 389 by 157 pixels.
    ui::startWarmUp({.width = 389, .height = 157});
    QApplication app(argc, argv);
    // The start window's file steps (dir.tmp, the two path files) need no window: they run
    // here, while the font configuration is still being read on its thread, which
    // initApplication waits for. Their failure is shown once the windows are made.
    bookview::StartSteps steps = bookview::runStartSteps(QDir::currentPath().toStdString());
    ui::initApplication();
    sheet::installQtOutput();
    // The start window alone; the others are made when it opens the data window.
#ifdef BOOKVIEW_SECOND_MODEL
    bookview::Program program(bookview::core::secondModel(), true);
#else
    bookview::Program program(bookview::core::firstModel(), true);
#endif
    // The program ends when its start window closes.
    program.onEnd = [] { QCoreApplication::quit(); };
    program.start(std::move(steps));
    return app.exec();
}
