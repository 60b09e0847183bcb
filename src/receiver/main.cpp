#include <QApplication>

#include "RavorecvApp.h"
#include "ui/Application.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    ui::startWarmUp({.width = 350, .height = 260});
    QApplication app(argc, argv);
    ravorecv::CRavorecvApp program;
    // The status slot and Com_Data.tmp need no window: they are done here, while the font
    // configuration is still being read on its thread (initApplication waits for it).
    program.prepare();
    ui::initApplication();
    program.InitInstance();
    return 0;
}
