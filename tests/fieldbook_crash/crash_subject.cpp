// The crash-test build of the height-difference save, run by the crash test. Modes:
//   save <db> <text file>     saves a fixed grid of two routes for job A
//   start <program folder>    what the start of RAVOBOOK or RAVOHOME does: finishes or undoes a killed
//                             save and sweeps the temporaries of killed writes
// Stops at the step that RAVO_CRASH_AT names; prints the number of steps passed.
// Exit 0 on success, 1 on failure, 86 when stopped.

#include "fieldbook/core/HeightDiff.h"
#include "shared/CrashPoint.h"
#include "shared/HeightDiffJournal.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    using namespace fieldbook;
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    bool ok = false;
    if (mode == "save" && argc == 4) {
        TextGrid g;
        g.moveRow(4);
        const char* benches[] = {"", "新１", "新２", "", "新３"};
        for (int r : {1, 2, 4}) {
            g.cell(r, tcJigyo) = r < 4 ? "P1" : "P2";
            g.cell(r, tcRosen) = "R";
            g.cell(r, tcBench) = benches[r];
            g.cell(r, tcHeight1) = std::to_string(r) + ".125";
        }
        const Outcome saved = FcTextSave(Job{argv[2], "A"}, g, argv[3], {});
        ok = bool(saved);
        if (!ok) std::fprintf(stderr, "%s\n", saved.notice().text.c_str());
    } else if (mode == "start") {
        ok = true;
        Common::finishInterruptedSaves(std::string(argv[2]) + "/");
    } else {
        return 2;
    }
    std::printf("steps %d\n", Common::crashPointsPassed());
    return ok ? 0 : 1;
}
