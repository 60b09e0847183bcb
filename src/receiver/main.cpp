#include <QApplication>

#include "RavorecvApp.h"
#include "ui/Application.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    ui::startWarmUp();
    QApplication app(argc, argv);
    ui::initApplication();
    ravorecv::CRavorecvApp program;
    program.InitInstance();
    return 0;
}
