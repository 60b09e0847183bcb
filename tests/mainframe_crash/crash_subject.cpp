// The crash-test build of the main frame's core, run by the crash test: carries out one
// catalogue update, a first start, a new job's folder, an automatic backup or a chain of
// journalled renames on a program folder, stopping at the step that RAVO_CRASH_AT names. Shows
// what it was told (stderr), then prints the number of steps passed, the showing among them;
// exit 0 on success, 1 on failure, 86 when stopped. Mode "autobackup-killed-copying" stops
// half-way through writing the backup's copy of the database (or of the bin_data file named
// after the job), as a kill in a long write would.

#include "Scenarios.h"

#include "mainframe/core/JobFolders.h"
#include "shared/CrashPoint.h"
#include "support/KillWhileWriting.h"
#include "shared/BackupFolder.h"
#include "shared/FirstStart.h"
#include "shared/Journal.h"
#include "shared/KeptNotice.h"
#include "vb/FileCalls.h"
#include "vb/TempSweep.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// What a change told the operator of a change that a process left (on stderr, one a line),
// shown as the program shows it: each kept notice goes once shown.
void printTold(const std::vector<std::string>& told) {
    const auto print = [](const std::string& t) { std::fprintf(stderr, "told: %s\n", t.c_str()); };
    Common::showTold(told, print);
    Common::showTold(Common::Journal::takeToldBySave(), print);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string mode = argv[1];
    const std::string appDir = argv[2];
    std::vector<std::string> told;
    try {
        if ((mode == "update" || mode == "xupdate") && argc == 4) {
            const int which = std::atoi(argv[3]);
            const auto& list = mode == "update" ? crashtest::scenarios() : crashtest::crossScenarios();
            const auto& s = list.at(static_cast<std::size_t>(which));
            mainframe::core::Catalog catalog(appDir, appDir + "RAVOinf.ini");
            // As a catalogue window opened now: what a process left is finished or undone
            // before the window reads the job list its rows come from.
            std::optional<mainframe::core::CatalogFailure> failure;
            try {
                Common::recoverBeforeChange(appDir, &told);
            } catch (const std::exception& e) {
                failure = mainframe::core::CatalogFailure{"fnc_blnExecuteType", Common::numberedError(e), {}, {}};
            }
            if (!failure) failure = catalog.update(s.rows, s.company, catalog.readList());
            printTold(told);
            printTold(catalog.told());
            std::printf("steps %d\n", Common::crashPointsPassed());
            if (failure) std::fprintf(stderr, "%s: %s\n", failure->title.c_str(), failure->message.c_str());
            return failure ? 1 : 0;
        }
        if (mode == "newjob" && argc == 4) {
            mainframe::core::prepareJobFolder(appDir, argv[3], &told);
            printTold(told);
            std::printf("steps %d\n", Common::crashPointsPassed());
            return 0;
        }
        if (mode == "start" && (argc == 3 || (argc == 4 && std::string(argv[3]) == "giveup"))) {
            // The start's own steps on the program folder: what processes left is finished or
            // undone and told, then the temporaries of ended writes go. Steps still owed to a
            // backup folder not beside it are asked about (printed as "asked:"), and with
            // "giveup" the office's answer gives them up.
            Common::recoverInterruptedChanges(appDir, &told);
            vb::sweepProgramFolder(appDir);
            printTold(told);
            for (const Common::OwedWaiting& w : Common::waitingOwedJournals(appDir)) {
                std::fprintf(stderr, "asked: %s\n", w.question.c_str());
                if (argc == 4 && Common::giveUpOwedJournal(w.path))
                    std::fprintf(stderr, "said: %s\n", Common::owedGivenUpText(w.path).c_str());
            }
            std::printf("steps %d\n", Common::crashPointsPassed());
            return 0;
        }
        if ((mode == "autobackup" || mode == "autobackup-killed-copying") && (argc == 4 || argc == 5)) {
            const std::string job = argv[3];
            // The file whose copy is killed half-way: the database unless another is named.
            ravo::test::KillWhileWriting calls(argc == 5 ? argv[4] : "RAVOBASE.mdb");
            std::optional<vb::UseFileCalls> use;
            if (mode == "autobackup-killed-copying") use.emplace(calls);
            mainframe::core::autoBackUp(appDir, job, appDir + job + "/RAVOBASE.mdb", &told);
            printTold(told);
            std::printf("steps %d\n", Common::crashPointsPassed());
            return 0;
        }
        if (mode == "chain" && argc == 4) {
            // A chain of renames (A to A_WORK, then X to A) and a file written, in one journal;
            // with "undo" a start that finds it stopped before its end undoes it.
            Common::Journal j(appDir + "chain.journal");
            j.ops.push_back({Common::JournalOp::Move, appDir + "A", appDir + "A_WORK"});
            j.ops.push_back({Common::JournalOp::Move, appDir + "X", appDir + "A"});
            Common::JournalOp list{Common::JournalOp::WriteFile, appDir + "list.txt", "after"};
            list.c = "before";
            list.hasOld = true;
            list.oldRecorded = true;
            j.ops.push_back(list);
            if (std::string(argv[3]) == "undo") j.point = j.ops.size();
            if (std::string(argv[3]) == "point1") j.point = 1;  // finished by a start once the first rename is done
            j.commit();
            std::printf("steps %d\n", Common::crashPointsPassed());
            return 0;
        }
        if (mode == "firststart") {
            Common::runFirstStart(appDir);
            std::printf("steps %d\n", Common::crashPointsPassed());
            return 0;
        }
    } catch (const std::exception& e) {
        printTold(told);
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 2;
}
