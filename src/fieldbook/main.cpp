#include <QApplication>

#include "dao/Dao.h"

#include "fieldbook/Forms.h"
#include "fieldbook/fText.h"
#include "fieldbook/fSuijyun.h"
#include "fieldbook/fHendo.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Prompter.h"
#include "win/Path.h"

int main(int argc, char** argv) {
    win::setCommandLine(argc, argv);
    ui::startWarmUp({.width = 320, .height = 276});
    QApplication app(argc, argv);
    // The job named on the command line is opened while the start form is built and painted;
    // the form's load takes that connection.
    dao::openAhead(win::CommandLine());
    // The start's steps that need no window run while the fonts are still being read.
    ui::initApplication([] { fieldbook::prepareStart(); });
    ui::setAppTitle("RAVOBOOK");
    // The menu's third button opens the height-difference editor, which shows the menu again.
    fieldbook::fMain::TaskForms[2] = [] { fieldbook::forms::fText->Show(); };
    fieldbook::fText::ShowMenu = [] { fieldbook::forms::fMain->Show(); };
    // The fourth button opens the levelling form, which shows the menu again.
    fieldbook::fMain::TaskForms[3] = [] { fieldbook::forms::fSuijyun->Show(); };
    fieldbook::fSuijyun::ShowMenu = [] { fieldbook::forms::fMain->Show(); };
    // The fifth button opens the variation form, which shows the menu again.
    fieldbook::fMain::TaskForms[4] = [] { fieldbook::forms::fHendo->Show(); };
    fieldbook::fHendo::ShowMenu = [] { fieldbook::forms::fMain->Show(); };
    // The start form paints first; it opens and reads the job once it is on the screen.
    ui::deferStartLoad();
    if (!fieldbook::Main()) return 0;
    // The program ends when its last form is unloaded.
    return ui::exec();
}
