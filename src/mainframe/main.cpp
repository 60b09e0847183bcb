#include <QApplication>

#include "Mainframe.h"
#include "ui/Prompter.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    QApplication app(argc, argv);
    ui::setAppTitle("RAVOHOME");
    if (!mainframe::Main()) return 0;
    return app.exec();
}
