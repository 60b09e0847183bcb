#pragma once
// RAVOTREND: what the whole program shares. The menu fMain fills the start values each
// time it loads; one window is open at a time: the menu closes itself before it shows a
// work form, and each work form shows the menu again when it closes.

#include "dao/Dao.h"
#include "shared/CoreTypes.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace ravotrend {

struct StartValues {
    std::string DbPath;    // the job database: the whole command line
    std::string CurJobId;
    std::int16_t CurTokyu = 0;
    std::string ExeDir;    // Exe_Dir of A_ExePath, with its trailing separator
};
extern StartValues Start;

// Takes the single-instance lock and shows the menu; false when another copy runs.
bool Main();
// Shows the menu again (a fresh one, which reads the start values anew).
void showMenu();
// Opens the job database of the start values.
dao::Database openJob();
// The job of the start values as the core takes it.
Common::Job currentJob();
// The error's description with the critical icon, titled with the routine's name.
void reportError(const std::exception& e, const std::string& routine);

// The menu's work forms by button index: 0 the preliminary report, 1 the continuous
// variation diagram, 2 the variation calculation book. A button without a form stays
// disabled; a work form's file makes itself known here by returning its opener from
// workFormOpener (fMain.cpp).
std::function<void()> workFormOpener(int index);

void resetForTests();

namespace forms {
// Releases every form of the program at once (tests).
void resetAll();
}  // namespace forms

}  // namespace ravotrend
