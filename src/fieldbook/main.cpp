#include <QApplication>

#include "fieldbook/Forms.h"
#include "ui/Prompter.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    QApplication app(argc, argv);
    ui::setAppTitle("RAVOBOOK");
    if (!fieldbook::Main()) return 0;
    return app.exec();
}
