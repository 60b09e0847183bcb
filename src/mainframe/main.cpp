#include <QApplication>

#include "Mainframe.h"
#include "ui/Prompter.h"
#include "win/Path.h"

#ifdef RAVO_WITH_MASTERS
#include "mainframe/masters/Masters.h"
#endif

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    QApplication app(argc, argv);
    ui::setAppTitle("RAVOHOME");
#ifdef RAVO_WITH_MASTERS
    masters::installHooks();
#endif
    if (!mainframe::Main()) return 0;
    return app.exec();
}
