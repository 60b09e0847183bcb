// One step of the backup program or the main frame on a program folder, as a process of its
// own, so that the multi-process test can let it run to its end or kill it at any moment.
//
//   backup_mp_step <step> <program folder with separator> [file]
//
// Steps: backup, backup-clear (the deleting backup), compact, restore (of file: a text dump,
// an archive of job A or an archive of the old format), exchange (jobs A and B change letters
// in the catalogue), rotation (jobs A, B and C take the letters B, C and A), delete (job A
// deleted in the catalogue), firststart, export (job A into
// job B, all tables), recover (the next start's recovery), start (the main frame's start
// before the job list: the recovery and the sweep of what killed saves left), catalogue (the
// catalogue window's opening: the recovery, then the job list read), autobackup (the main
// frame's automatic backup of job A; what its recovery tells is printed as "told: " lines). Exit 0 when the step completed, 1 when it refused or
// failed (its messages on the standard error), 2 for a wrong call.
//
// Built twice: backup_mp_step_crash has the numbered stopping points (shared/CrashPoint.h), so
// that a test can hold a change at one of its steps (RAVO_CRASH_AT with RAVO_CRASH_STOP) or end
// it there as a kill does (RAVO_CRASH_AT alone).

#include "backup/core/Export.h"
#include "backup/core/Maintenance.h"
#include "backup/core/Runs.h"
#include "mainframe/core/Catalog.h"
#include "mainframe/core/JobFolders.h"
#include "shared/FirstStart.h"
#include "shared/HeightDiffJournal.h"
#include "shared/Journal.h"
#include "shared/KeptNotice.h"
#include "vb/TextFile.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

// What a recovery told, shown as the programs show it ("told: " lines): each kept notice goes
// once shown.
void showTold(const std::vector<std::string>& told) {
    Common::showTold(told, [](const std::string& t) { std::fprintf(stderr, "told: %s\n", t.c_str()); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string step = argv[1];
    const std::string appDir = argv[2];
    const std::string file = argc > 3 ? argv[3] : "";
    const auto print = [](const backup::Message& n) { std::fprintf(stderr, "%s\n", n.text.c_str()); };
    try {
        if (step == "backup" || step == "backup-clear")
            return backup::backupRun({appDir, "A", file, "2026/12/16 10:00:00", "mp", false, step == "backup-clear"}, print)
                           .ok
                       ? 0
                       : 1;
        if (step == "compact") return backup::OptimizeDataBase(appDir + "A/RAVOBASE.mdb", appDir) ? 0 : 1;
        if (step == "restore")
            return backup::restoreRun({appDir, "A", file}, [](const backup::Message&) { return true; }, print).ok ? 0 : 1;
        if (step == "exchange" || step == "rotation" || step == "delete") {
            using R = mainframe::core::CatalogRow;
            const std::vector<R> rows =
                step == "exchange"
                    ? std::vector<R>{R{"A", "B", "AAA", "AAA漢字", "1", true}, R{"B", "A", "BBB", "BBB漢字", "1", true}}
                : step == "rotation"
                    ? std::vector<R>{R{"A", "B", "AAA", "AAA漢字", "1", true}, R{"B", "C", "BBB", "BBB漢字", "1", true},
                                     R{"C", "A", "CCC", "CCC漢字", "1", true}}
                    : std::vector<R>{R{"A", mainframe::core::Catalog::Delete, "AAA", "AAA漢字", "1", true},
                                     R{"B", "B", "BBB", "BBB漢字", "1", false}};
            mainframe::core::Catalog catalog(appDir, appDir + "RAVOinf.ini");
            const auto failure = catalog.update(rows, "会社", catalog.readList());
            showTold(catalog.told());
            if (failure) std::fprintf(stderr, "%s: %s\n", failure->title.c_str(), failure->message.c_str());
            return failure ? 1 : 0;
        }
        if (step == "firststart") {
            Common::runFirstStart(appDir);
            return 0;
        }
        if (step == "export") {
            bool found = false;
            return backup::fnc_TBLUpdate(appDir, "A", {"B"}, 34, found, print) ? 0 : 1;
        }
        if (step == "start") {
            std::vector<std::string> told;
            try {
                Common::recoverInterruptedChanges(appDir, &told);
            } catch (const std::exception& e) {
                showTold(told);
                std::fprintf(stderr, "%s\n開始時にエラーが発生しました。プログラムを終了します。\n", e.what());
                return 1;
            }
            showTold(told);
            Common::finishInterruptedSaves(appDir);
            return 0;
        }
        if (step == "catalogue") {
            std::vector<std::string> told;
            Common::recoverInterruptedChanges(appDir, &told);
            showTold(told);
            vb::TextFile list;
            list.openInput(appDir + "JobData.txt");
            while (!list.eof()) std::fprintf(stdout, "%s\n", list.lineInput().c_str());
            return 0;
        }
        if (step == "autobackup") {
            // What the backup's recovery tells the operator is printed, also when it then fails.
            std::vector<std::string> told;
            try {
                mainframe::core::autoBackUp(appDir, "A", appDir + "A/RAVOBASE.mdb", &told);
            } catch (const std::exception&) {
                showTold(told);
                throw;
            }
            showTold(told);
            return 0;
        }
        if (step == "recover") {
            std::vector<std::string> told;
            Common::recoverInterruptedChanges(appDir, &told);
            backup::recoverInterrupted(appDir, &told);
            showTold(told);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 2;
}
