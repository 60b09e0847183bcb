#include <QApplication>

#include "RavorecvApp.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ravorecv::CRavorecvApp program;
    program.InitInstance();
    return 0;
}
